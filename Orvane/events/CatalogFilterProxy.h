#pragma once
// The catalog's filter between the event list and the view. A new filter takes effect after a short
// pause: 500 ms while the operator types in the search field, 50 ms after a choice in a picker, so
// a burst of keys re-filters once. Rows keep the order of the list. Main thread only.

#include "events/CatalogFilter.h"

#include <QSortFilterProxyModel>
#include <optional>
#include <vector>

class QTimer;

namespace orvane::events {

class EventListModel;

class CatalogFilterProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    static constexpr int typingPauseMs = 500;
    static constexpr int choicePauseMs = 50;

    // `sources` is the model's source list, read while the proxy lives.
    CatalogFilterProxy(EventListModel& list, const std::vector<records::Source>& sources,
                       QObject* parent = nullptr);

    // The filter to apply after the pause for typing or for a choice.
    void setFilter(const CatalogFilterState& state, bool typing);
    // Applies the pending filter now (also when the camera names it searches changed).
    void applyNow();
    const CatalogFilterState& applied() const { return applied_; }
    bool pending() const;

signals:
    void filterApplied();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    EventListModel& list_;
    const std::vector<records::Source>& sources_;
    CatalogFilterState applied_;
    CatalogFilterState wanted_;
    CatalogFilter filter_;
    QTimer* pause_;
};

} // namespace orvane::events
