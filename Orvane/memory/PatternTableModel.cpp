/*
 * Serves rules to a table view and paints the two columns that need more than plain text. New data
 * enters through setPatterns(), which tells the view either to start over or to reread certain
 * rows. The view then asks data() for each role, and the delegate fetches the same roles through
 * the index. Qt::UserRole has a different type per column: the kind's text under the rule name, a
 * colour for the state. Model and delegate must agree on that.
 */
#include "memory/PatternTableModel.h"

#include "memory/MemoryTexts.h"
#include "memory/MemoryWidgets.h"
#include "presentation/Labels.h"
#include "presentation/Theme.h"
#include "records/Equality.h"
#include "widgets/StatusDot.h"
#include "widgets/Typography.h"

#include <QPainter>

namespace orvane::memory {

using presentation::Labels;
using presentation::Theme;
using widgets::Typography;

PatternTableModel::PatternTableModel(QObject* parent)
    : QAbstractTableModel(parent) {}

void PatternTableModel::setPatterns(std::vector<records::Pattern> patterns) {
    // Ids are compared position by position, so the same rules in another order count as different
    // rows. The size test must come first, because this form of std::equal reads as many elements
    // from the second range as the first one has.
    const bool sameRows =
        patterns.size() == patterns_.size() &&
        std::equal(patterns.begin(), patterns.end(), patterns_.begin(),
                   [](const records::Pattern& a, const records::Pattern& b) { return a.id == b.id; });
    if (!sameRows) {
        // A reset makes attached views drop their selection and current index. It is therefore
        // kept for changed ids or order, and the swap must happen between the begin and end calls.
        beginResetModel();
        patterns_ = std::move(patterns);
        endResetModel();
        return;
    }
    for (std::size_t row = 0; row < patterns.size(); ++row) {
        // Equal rows stay silent, so setting identical data causes no repaint. With three rows and
        // a change in the second, only row 1 is reported.
        if (patterns[row] == patterns_[row]) {
            continue;
        }
        patterns_[row] = std::move(patterns[row]);
        const int r = static_cast<int>(row);
        // The signal covers the whole row, since a changed rule may alter several columns at once,
        // as its state does for both "Estado" and "Contexto".
        emit dataChanged(index(r, 0), index(r, columnCount_ - 1));
    }
}

int PatternTableModel::rowOf(const std::string& id) const {
    // A linear search; if an id occurs twice, the first row wins.
    for (std::size_t row = 0; row < patterns_.size(); ++row) {
        if (patterns_[row].id == id) {
            return static_cast<int>(row);
        }
    }
    return -1;
}

int PatternTableModel::rowCount(const QModelIndex& parent) const {
    // A valid parent has no children, which keeps the table flat as Qt expects of a table model.
    return parent.isValid() ? 0 : static_cast<int>(patterns_.size());
}

int PatternTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columnCount_;
}

QVariant PatternTableModel::data(const QModelIndex& index, int role) const {
    // An index kept from a longer list may point past the end, so the row is checked before the
    // vector is read.
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const records::Pattern& pattern = patterns_[static_cast<std::size_t>(index.row())];
    // Answered before the column is looked at, so a cell in whichever column yields the rule's id.
    if (role == IdRole) {
        return QString::fromStdString(pattern.id);
    }
    switch (index.column()) {
    case rule:
        if (role == Qt::DisplayRole) {
            return QString::fromStdString(MemoryTexts::displayName(pattern));
        }
        // The kind is drawn under the name, and read after it.
        if (role == Qt::UserRole || role == Qt::AccessibleDescriptionRole) {
            return QString::fromStdString(Labels::patternKind(pattern.kind));
        }
        break;
    case origin:
        if (role == Qt::DisplayRole) {
            return QString::fromStdString(Labels::patternOrigin(pattern.origin));
        }
        if (role == Qt::ForegroundRole) {
            return Theme::textSecondary();
        }
        break;
    case state: {
        const presentation::StateLabel label = Labels::patternState(pattern.state);
        if (role == Qt::DisplayRole) {
            return QString::fromStdString(label.text);
        }
        // The colour is for the delegate's dot. It is not offered as Qt::ForegroundRole, and the
        // delegate writes the state's text in the primary colour.
        if (role == Qt::UserRole) {
            return label.color;
        }
        break;
    }
    case context: {
        // The label depends on the state as well as on the flag, so the same `useAsContext` can
        // read differently from one state to another.
        const presentation::StateLabel label =
            Labels::patternContextUsage(pattern.state, pattern.useAsContext);
        if (role == Qt::DisplayRole) {
            return QString::fromStdString(label.text);
        }
        // This column is painted by the base delegate, which takes the text colour from this role.
        if (role == Qt::ForegroundRole) {
            return label.color;
        }
        if (role == Qt::ToolTipRole) {
            return plainToolTip(QString::fromStdString(MemoryTexts::contextHelp(pattern)));
        }
        break;
    }
    default:
        break;
    }
    return {};
}

QVariant PatternTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only column headings are supplied; row headings and other roles get an empty value.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    switch (section) {
    case rule:
        return QStringLiteral("Regra");
    case origin:
        return QStringLiteral("Origem");
    case state:
        return QStringLiteral("Estado");
    case context:
        return QStringLiteral("Contexto");
    default:
        return {};
    }
}

void PatternRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    const int column = index.column();
    // "Origem" and "Contexto" keep the standard painting. The option is const, so a copy carries
    // the body font.
    if (column != PatternTableModel::rule && column != PatternTableModel::state) {
        QStyleOptionViewItem plain = option;
        plain.font = Typography::body();
        QStyledItemDelegate::paint(painter, plain, index);
        return;
    }
    // Background and selection as the style draws them, then our own content.
    QStyleOptionViewItem background = option;
    // initStyleOption() fills in the cell's text and icon from the model. They are cleared
    // afterwards, or the style would draw them beneath the content painted below.
    initStyleOption(&background, index);
    background.text.clear();
    background.icon = QIcon();
    option.widget->style()->drawControl(QStyle::CE_ItemViewItem, &background, painter, option.widget);

    // The view reuses this painter for other cells, so font and pen are put back by the matching
    // restore().
    painter->save();
    const QRectF cell = QRectF(option.rect).adjusted(6, 0, -6, 0);
    if (column == PatternTableModel::rule) {
        const QFont titleFont = Typography::body();
        const QFont kindFont = Typography::caption2();
        const QFontMetricsF titleMetrics(titleFont);
        const QFontMetricsF kindMetrics(kindFont);
        // The two lines and a gap of 1 are centred as one block. With line heights of 17 and 13
        // the total is 31, so in a cell 36 high the block starts 2.5 below the top.
        const qreal total = titleMetrics.height() + 1 + kindMetrics.height();
        const qreal top = cell.top() + (cell.height() - total) / 2;
        painter->setFont(titleFont);
        painter->setPen(Theme::textPrimary());
        painter->drawText(
            QRectF(cell.left(), top, cell.width(), titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
            titleMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, cell.width()));
        painter->setFont(kindFont);
        painter->setPen(Theme::textTertiary());
        painter->drawText(
            QRectF(cell.left(), top + titleMetrics.height() + 1, cell.width(), kindMetrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter,
            kindMetrics.elidedText(index.data(Qt::UserRole).toString(), Qt::ElideRight, cell.width()));
    } else {
        const QColor color = index.data(Qt::UserRole).value<QColor>();
        // Offsets count from the inset cell: the dot's centre is 10 from the column's left edge (6
        // + 4) and the text starts at 20 (6 + 14).
        widgets::StatusDot::paint(*painter, QPointF(cell.left() + 4, cell.center().y()), 8, color);
        painter->setFont(Typography::body());
        painter->setPen(Theme::textPrimary());
        const QRectF textRect = cell.adjusted(14, 0, 0, 0);
        painter->drawText(
            textRect, Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetricsF(Typography::body())
                .elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textRect.width()));
    }
    painter->restore();
}

QSize PatternRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // The base measures one line of display text, so the height is replaced to make room for two.
    // Its width ignores the kind's text, which is elided if the column is narrower.
    size.setHeight(rowHeight);
    return size;
}

} // namespace orvane::memory
