/*
 * Holds the rows of the segment list for Qt's model/view classes and draws each one. The model
 * keeps a vector of rows and swaps the whole of it in one reset. The delegate gets at a row only
 * through the model's roles, so a new kind of line needs a role here as well as drawing code.
 * Painting and measuring share the fonts and spacing below and must count the same lines, or text
 * would be cut off or leave a hole.
 */
#include "events/ContinuousHistoryList.h"

#include "events/ContinuousHistoryTexts.h"
#include "presentation/Theme.h"
#include "widgets/FocusRing.h"
#include "widgets/Typography.h"

#include <QFontMetrics>
#include <QPainter>

namespace orvane::events {

using presentation::Theme;

namespace {

constexpr int outer = 5;
constexpr int between = 4;
constexpr int sideMargin = 8;

const QFont& timeFont() {
    static const QFont font = widgets::Typography::monospacedFont(12);
    return font;
}
const QFont& captionFont() {
    static const QFont font = widgets::Typography::caption();
    return font;
}

} // namespace

void ContinuousSegmentListModel::setRows(std::vector<ContinuousSegmentRow> rows) {
    // A reset makes an attached view drop its selection and current row, so equal rows are turned
    // away first and a caller may pass the same list at every redraw.
    if (rows == rows_) {
        return;
    }
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

// A linear search from the top: if two rows had the same id, the first would be found.
std::optional<int> ContinuousSegmentListModel::rowOf(const std::string& id) const {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].id == id) {
            return static_cast<int>(i);
        }
    }
    return std::nullopt;
}

int ContinuousSegmentListModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: a valid parent is itself a row, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant ContinuousSegmentListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= static_cast<int>(rows_.size())) {
        return {};
    }
    const ContinuousSegmentRow& row = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return row.time;
    case Qt::AccessibleTextRole:
        // With time "10:00", camera "Garagem" and a gap this reads "10:00, Garagem, Trecho com
        // descontinuidade".
        return row.time + QStringLiteral(", ") + row.camera +
               (row.discontinuity
                    ? QStringLiteral(", ") + QString::fromUtf8(ContinuousHistoryTexts::discontinuityText)
                    : QString());
    case IDRole:
        return QString::fromStdString(row.id);
    case CameraRole:
        return row.camera;
    case DiscontinuityRole:
        return row.discontinuity;
    default:
        return {};
    }
}

void ContinuousSegmentDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
    painter->save();
    if (option.state & QStyle::State_Selected) {
        painter->fillRect(option.rect, Theme::withOpacity(Theme::selection(), 0.6));
    } else if (option.state & QStyle::State_MouseOver) {
        painter->fillRect(option.rect, Theme::withOpacity(Theme::selection(), 0.2));
    }
    const int width = option.rect.width() - 2 * sideMargin;
    int y = option.rect.top() + outer;
    // Draws one line at `y` and then moves `y` below it, so the calls must come in the order the
    // lines appear. Text wider than the row's inner width ends in an ellipsis.
    const auto drawLine = [&](const QFont& font, const QColor& color, const QString& text) {
        const QFontMetrics metrics(font);
        painter->setFont(font);
        painter->setPen(color);
        const QRect line(option.rect.left() + sideMargin, y, width, metrics.height());
        painter->drawText(line, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          metrics.elidedText(text, Qt::ElideRight, width));
        y += metrics.height() + between;
    };
    drawLine(timeFont(), Theme::textPrimary(), index.data(Qt::DisplayRole).toString());
    drawLine(captionFont(), Theme::textSecondary(),
             index.data(ContinuousSegmentListModel::CameraRole).toString());
    if (index.data(ContinuousSegmentListModel::DiscontinuityRole).toBool()) {
        drawLine(captionFont(), Theme::orange(),
                 QString::fromUtf8(ContinuousHistoryTexts::discontinuityText));
    }
    // The current row while the list holds the keyboard focus.
    if (option.state & QStyle::State_HasFocus) {
        widgets::paintFocusRing(*painter, QRectF(option.rect), 4);
    }
    painter->restore();
}

QSize ContinuousSegmentDelegate::sizeHint(const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const {
    const int caption = QFontMetrics(captionFont()).height();
    // Adds up what paint() draws: with a time line of 15 px and a caption line of 13 px this is 5
    // + 15 + 4 + 13 + 5 = 42, and 42 + 4 + 13 = 59 with the warning.
    int height = outer + QFontMetrics(timeFont()).height() + between + caption + outer;
    if (index.data(ContinuousSegmentListModel::DiscontinuityRole).toBool()) {
        height += between + caption;
    }
    return QSize(option.rect.width(), height);
}

} // namespace orvane::events
