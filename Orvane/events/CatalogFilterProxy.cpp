/*
 * Presents the accepted events of the list as a flat model and keeps it in step with the list.
 * setFilter() stores a state and starts a timer; its timeout runs applyNow(), which rebuilds the
 * filter and has refilter() adjust the rows. The list's signals update the same table, rows_,
 * which together with shift_ maps rows both ways. A removal takes two steps: the shown rows go
 * before the list drops them, and the later ones are renumbered afterwards.
 */
#include "events/CatalogFilterProxy.h"

#include "events/EventListModel.h"

#include <QTimer>
#include <algorithm>

namespace orvane::events {

CatalogFilterProxy::CatalogFilterProxy(EventListModel& list, const std::vector<records::Source>& sources,
                                       QObject* parent)
    : QAbstractProxyModel(parent)
    , list_(list)
    , sources_(sources)
    , filter_(applied_, sources) {
    QAbstractProxyModel::setSourceModel(&list);
    connect(&list, &QAbstractItemModel::rowsInserted, this, &CatalogFilterProxy::sourceInserted);
    connect(&list, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            &CatalogFilterProxy::sourceAboutToBeRemoved);
    connect(&list, &QAbstractItemModel::rowsRemoved, this, &CatalogFilterProxy::sourceRemoved);
    connect(&list, &QAbstractItemModel::dataChanged, this, &CatalogFilterProxy::sourceChanged);
    // Only opens the reset; sourceReset() closes it once the list has its new rows.
    connect(&list, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(&list, &QAbstractItemModel::modelReset, this, &CatalogFilterProxy::sourceReset);
    // The list says every other change as a reset; a layout change is followed as one too.
    connect(&list, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] { beginResetModel(); });
    connect(&list, &QAbstractItemModel::layoutChanged, this, &CatalogFilterProxy::sourceReset);
    pause_ = new QTimer(this);
    pause_->setSingleShot(true);
    connect(pause_, &QTimer::timeout, this, &CatalogFilterProxy::applyNow);
    // sourceReset() ends with endResetModel(), so the first fill needs its own begin.
    beginResetModel();
    sourceReset();
}

void CatalogFilterProxy::setFilter(const CatalogFilterState& state, bool typing) {
    wanted_ = state;
    // Starting a running timer restarts it, so each key puts the filtering off again and the last
    // state given wins.
    pause_->start(typing ? typingPauseMs : choicePauseMs);
}

bool CatalogFilterProxy::pending() const {
    return pause_->isActive();
}

void CatalogFilterProxy::applyNow() {
    // Stopped so that a direct call is not followed by a second filtering from the timer. With
    // nothing pending, wanted_ still holds the last state, which is then evaluated again.
    pause_->stop();
    applied_ = wanted_;
    filter_ = CatalogFilter(applied_, sources_);
    refilter();
    emit filterApplied();
}

QModelIndex CatalogFilterProxy::index(int row, int column, const QModelIndex& parent) const {
    if (parent.isValid() || row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) {
        return {};
    }
    return createIndex(row, column);
}

QModelIndex CatalogFilterProxy::parent(const QModelIndex&) const {
    return {};
}

int CatalogFilterProxy::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int CatalogFilterProxy::columnCount(const QModelIndex& parent) const {
    // One column: the list's.
    return parent.isValid() ? 0 : 1;
}

bool CatalogFilterProxy::hasChildren(const QModelIndex& parent) const {
    return !parent.isValid() && !rows_.empty();
}

QModelIndex CatalogFilterProxy::mapToSource(const QModelIndex& proxyIndex) const {
    if (!proxyIndex.isValid() || proxyIndex.model() != this || proxyIndex.row() >= rowCount()) {
        return {};
    }
    return list_.index(sourceRow(proxyIndex.row()), proxyIndex.column());
}

QModelIndex CatalogFilterProxy::mapFromSource(const QModelIndex& sourceIndex) const {
    if (!sourceIndex.isValid() || sourceIndex.model() != &list_) {
        return {};
    }
    const int at = firstAtOrAfter(sourceIndex.row());
    // The search gives the next shown row when this one is filtered out, so the match has to be
    // checked.
    if (at >= rowCount() || sourceRow(at) != sourceIndex.row()) {
        return {};
    }
    return createIndex(at, sourceIndex.column());
}

bool CatalogFilterProxy::accepts(int sourceRow) const {
    const records::Event* event = list_.eventAt(sourceRow);
    return event && filter_.passes(*event);
}

int CatalogFilterProxy::firstAtOrAfter(int sourceRow) const {
    // The keys are stored less the shift, so the row sought is lowered too. With rows_ {0, 2, 5}
    // and shift_ 1, the list rows are 1, 3 and 6: asking for 3 looks for 2 and gives position 1,
    // asking for 4 looks for 3 and gives position 2.
    const auto at = std::lower_bound(rows_.begin(), rows_.end(), sourceRow - shift_);
    return static_cast<int>(at - rows_.begin());
}

void CatalogFilterProxy::shiftFrom(int position, int by) {
    // From position 0 on means all rows shown, so the shift alone carries the change; elsewhere
    // each later key is rewritten.
    if (position == 0) {
        shift_ += by;
        return;
    }
    for (auto it = rows_.begin() + position; it != rows_.end(); ++it) {
        *it += by;
    }
}

// The rows given must be ascending and fall between the list rows shown on either side of the
// position, or the binary search over rows_ breaks.
void CatalogFilterProxy::insertShown(int position, const std::vector<int>& sourceRows) {
    if (sourceRows.empty()) {
        return;
    }
    beginInsertRows(QModelIndex(), position, position + static_cast<int>(sourceRows.size()) - 1);
    std::vector<int> keys;
    keys.reserve(sourceRows.size());
    for (const int row : sourceRows) {
        keys.push_back(row - shift_);
    }
    rows_.insert(rows_.begin() + position, keys.begin(), keys.end());
    endInsertRows();
}

void CatalogFilterProxy::removeShown(int first, int last) {
    // Callers pass an empty range when none of the rows concerned is shown.
    if (first > last) {
        return;
    }
    beginRemoveRows(QModelIndex(), first, last);
    rows_.erase(rows_.begin() + first, rows_.begin() + last + 1);
    endRemoveRows();
}

void CatalogFilterProxy::sourceInserted(const QModelIndex& parent, int first, int last) {
    if (parent.isValid()) {
        return;
    }
    // Looked up in the old numbering, then the later rows are moved, and only then are the new
    // ones stored, since their keys use the new shift. With keys {0, 1} and a row put first, the
    // shift becomes 1 and the new row 0 gets key -1, so keys can be negative.
    const int at = firstAtOrAfter(first);
    shiftFrom(at, last - first + 1);
    std::vector<int> accepted;
    for (int row = first; row <= last; ++row) {
        if (accepts(row)) {
            accepted.push_back(row);
        }
    }
    insertShown(at, accepted);
}

void CatalogFilterProxy::sourceAboutToBeRemoved(const QModelIndex& parent, int first, int last) {
    if (!parent.isValid()) {
        // With list rows 1, 3 and 5 shown and 2 to 3 going, the positions are 1 and 2 - 1 = 1, so
        // just the row for 3 leaves. The list still holds its events here, so the mapping stays
        // valid for the view.
        removeShown(firstAtOrAfter(first), firstAtOrAfter(last + 1) - 1);
    }
}

void CatalogFilterProxy::sourceRemoved(const QModelIndex& parent, int first, int last) {
    if (!parent.isValid()) {
        // The rows shown after the ones taken out come next to them now.
        shiftFrom(firstAtOrAfter(first), -(last - first + 1));
    }
}

void CatalogFilterProxy::sourceChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                       const QList<int>& roles) {
    if (!topLeft.isValid() || topLeft.parent().isValid()) {
        return;
    }
    // From the last row up, so the positions of the rows above stay as they were.
    int changedFirst = -1;
    // Positions of the rows that stay shown, gathered into one range for a single dataChanged. If
    // rows at positions 4 to 6 change and the middle one drops out, the range goes from 6..6 to
    // 5..5 and ends as 4..5.
    int changedLast = -1;
    for (int row = bottomRight.row(); row >= topLeft.row(); --row) {
        const int at = firstAtOrAfter(row);
        const bool shown = at < rowCount() && sourceRow(at) == row;
        const bool wanted = accepts(row);
        if (shown && !wanted) {
            removeShown(at, at);
            // The rows noted so far lie below this one, so they move up with its removal.
            if (changedFirst >= 0) {
                --changedFirst;
                --changedLast;
            }
        } else if (!shown && wanted) {
            insertShown(at, {row});
            if (changedFirst >= 0) {
                ++changedFirst;
                ++changedLast;
            }
        } else if (shown) {
            changedFirst = at;
            changedLast = changedLast < 0 ? at : changedLast;
        }
    }
    if (changedFirst >= 0) {
        emit dataChanged(index(changedFirst, topLeft.column()), index(changedLast, bottomRight.column()),
                         roles);
    }
}

// Needs a reset already begun by the caller. The shift returns to 0, so the keys are plain list
// rows again.
void CatalogFilterProxy::sourceReset() {
    rows_.clear();
    shift_ = 0;
    for (int row = 0; row < list_.rowCount(); ++row) {
        if (accepts(row)) {
            rows_.push_back(row);
        }
    }
    endResetModel();
}

// The list itself stands still here, so shift_ and the list rows of the kept rows do not change.
// After the first pass all rows left are accepted ones, and the second need not test them again.
void CatalogFilterProxy::refilter() {
    // Out first, in runs from the end; then in, in runs from the start.
    for (int at = rowCount() - 1; at >= 0;) {
        if (accepts(sourceRow(at))) {
            --at;
            continue;
        }
        int first = at;
        while (first > 0 && !accepts(sourceRow(first - 1))) {
            --first;
        }
        removeShown(first, at);
        at = first - 1;
    }
    std::vector<int> run;
    int at = 0;
    for (int row = 0; row < list_.rowCount(); ++row) {
        const bool shown = at < rowCount() && sourceRow(at) == row;
        if (shown) {
            // The waiting rows go in just before this shown one. If only list row 3 is shown and
            // rows 0 to 4 are accepted, rows 0 to 2 go in at 0, and at becomes 0 + 3 + 1 = 4, past
            // row 3.
            insertShown(at, run);
            at += static_cast<int>(run.size()) + 1;
            run.clear();
        } else if (accepts(row)) {
            run.push_back(row);
        }
    }
    // Accepted rows after the last shown one have no shown row to trigger their insertion; here
    // that is row 4.
    insertShown(at, run);
}

} // namespace orvane::events
