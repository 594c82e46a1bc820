#pragma once
// The catalog's filter between the event list and the view. A new filter takes effect after a short
// pause: 500 ms while the operator types in the search field, 50 ms after a choice in a picker, so
// a burst of keys re-filters once. Rows keep the order of the list.
//
// The rows shown are kept as their list rows, in order, less a shift: an event put first into the
// list (the live path) moves every later row by one, and that is one change of the shift, so it
// costs the same however many rows there are. Events that change are filtered again. A new filter
// takes out and puts in rows in runs, so the view keeps its selection and place. Main thread only.

#include "events/CatalogFilter.h"

#include <QAbstractProxyModel>
#include <deque>
#include <vector>

class QTimer;

namespace orvane::events {

class EventListModel;

class CatalogFilterProxy : public QAbstractProxyModel {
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

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;

signals:
    void filterApplied();

private:
    bool accepts(int sourceRow) const;
    int sourceRow(int row) const { return rows_[static_cast<std::size_t>(row)] + shift_; }
    // The position of the first row shown whose list row is `sourceRow` or later.
    int firstAtOrAfter(int sourceRow) const;
    // Adds `by` to the list rows of the rows shown from `position` on.
    void shiftFrom(int position, int by);
    void insertShown(int position, const std::vector<int>& sourceRows);
    void removeShown(int first, int last);

    void sourceInserted(const QModelIndex& parent, int first, int last);
    void sourceAboutToBeRemoved(const QModelIndex& parent, int first, int last);
    void sourceRemoved(const QModelIndex& parent, int first, int last);
    void sourceChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles);
    void sourceReset();
    void refilter();

    EventListModel& list_;
    const std::vector<records::Source>& sources_;
    CatalogFilterState applied_;
    CatalogFilterState wanted_;
    CatalogFilter filter_;
    QTimer* pause_;
    // The list rows of the rows shown, ascending, each less `shift_`.
    std::deque<int> rows_;
    int shift_ = 0;
};

} // namespace orvane::events
