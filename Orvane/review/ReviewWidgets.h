#pragma once
// Small building blocks the review screen and its inspector share: wrapped and selectable texts,
// dividers, a row of chips, and the one-line
// presentation of a hypothesis with who suggests it.

#include "records/Hypothesis.h"
#include "widgets/Symbols.h"
#include "widgets/WidgetParts.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>
#include <string>
#include <vector>

class QBoxLayout;
class QToolButton;
class QVBoxLayout;

namespace orvane::widgets {
class PaintedText;
class SelectableText;
} // namespace orvane::widgets

namespace orvane::review {

using widgets::clearLayout;
using widgets::divider;
using widgets::selectableText;
using widgets::stack;
using widgets::wrappedText;

// The items joined by `separator` (UTF-8).
QString joined(const std::vector<std::string>& items, const char* separator);
// A symbol of the icon font as a small text.
widgets::PaintedText* symbolText(const widgets::SymbolName& symbol, qreal size, const QColor& color,
                                 QWidget* parent);

// A hypothesis: its kind and strength, the tag of who suggests it, the reasons and what is not
// excluded.
class HypothesisRow : public QWidget {
    Q_OBJECT
public:
    HypothesisRow(const records::Hypothesis& h, const QString& tag, const QColor& tagColor,
                  QWidget* parent = nullptr);
};

} // namespace orvane::review
