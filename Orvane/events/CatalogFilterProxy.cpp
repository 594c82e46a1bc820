#include "events/CatalogFilterProxy.h"

#include "events/EventListModel.h"

#include <QTimer>

namespace orvane::events {

CatalogFilterProxy::CatalogFilterProxy(EventListModel& list, const std::vector<records::Source>& sources,
                                       QObject* parent)
    : QSortFilterProxyModel(parent)
    , list_(list)
    , sources_(sources)
    , filter_(applied_, sources) {
    setDynamicSortFilter(true);
    setSourceModel(&list);
    pause_ = new QTimer(this);
    pause_->setSingleShot(true);
    connect(pause_, &QTimer::timeout, this, &CatalogFilterProxy::applyNow);
}

void CatalogFilterProxy::setFilter(const CatalogFilterState& state, bool typing) {
    wanted_ = state;
    pause_->start(typing ? typingPauseMs : choicePauseMs);
}

bool CatalogFilterProxy::pending() const {
    return pause_->isActive();
}

void CatalogFilterProxy::applyNow() {
    pause_->stop();
    applied_ = wanted_;
    filter_ = CatalogFilter(applied_, sources_);
    invalidateFilter();
    emit filterApplied();
}

bool CatalogFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    if (sourceParent.isValid()) {
        return false;
    }
    const records::Event* event = list_.eventAt(sourceRow);
    return event && filter_.passes(*event);
}

} // namespace orvane::events
