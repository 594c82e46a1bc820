#pragma once
// The segment list of the continuous-history sheet: one row per segment, in the order the engine
// gave, each with its start time, its camera and, for a segment with a gap, a warning line.

#include <QAbstractListModel>
#include <QString>
#include <QStyledItemDelegate>
#include <optional>
#include <string>
#include <vector>

namespace orvane::events {

struct ContinuousSegmentRow {
    std::string id;
    QString time;
    QString camera;
    bool discontinuity = false;

    bool operator==(const ContinuousSegmentRow&) const = default;
};

class ContinuousSegmentListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { IDRole = Qt::UserRole + 1, CameraRole, DiscontinuityRole };

    using QAbstractListModel::QAbstractListModel;

    // Replaces the rows (a reset; nothing happens when they are the same).
    void setRows(std::vector<ContinuousSegmentRow> rows);
    const std::vector<ContinuousSegmentRow>& rows() const { return rows_; }
    // The row of segment `id`, or nothing.
    std::optional<int> rowOf(const std::string& id) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<ContinuousSegmentRow> rows_;
};

// Paints a row: the time with equal-width digits, the camera in the caption style and the warning
// in orange; 5 px above and below, 4 px between the lines.
class ContinuousSegmentDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace orvane::events
