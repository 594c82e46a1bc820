#pragma once
// The memory screen's rule table: one row per rule, in the order given, with the columns "Regra",
// "Origem", "Estado" and "Contexto". The rule's id is in `IdRole`; the delegate draws the two-line
// "Regra" cell (kind name in Qt::UserRole) and the dot of the "Estado" cell (colour in Qt::UserRole).

#include "records/Pattern.h"

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <vector>

namespace orvane::memory {

class PatternTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { rule, origin, state, context, columnCount_ };
    // The rule's id.
    static constexpr int IdRole = Qt::UserRole + 1;

    explicit PatternTableModel(QObject* parent = nullptr);

    // Replaces the rows: a reset when the ids differ, else the changed rows are reported.
    void setPatterns(std::vector<records::Pattern> patterns);
    const std::vector<records::Pattern>& patterns() const { return patterns_; }
    // The row of the rule with `id`, or -1.
    int rowOf(const std::string& id) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<records::Pattern> patterns_;
};

class PatternRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int rowHeight = 36;
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace orvane::memory
