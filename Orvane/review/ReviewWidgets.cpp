/*
 * Builds the small shared pieces of the review screen from painted texts, a chip and layouts.
 * HypothesisRow does all its work in its constructor: a title line, then up to two text lines for
 * the lists the record carries. It keeps no copy of the record, so a changed hypothesis needs a
 * new row.
 */
#include "review/ReviewWidgets.h"

#include "presentation/Labels.h"
#include "presentation/Theme.h"
#include "widgets/Chip.h"
#include "widgets/PaintedText.h"
#include "widgets/SelectableText.h"
#include "widgets/Symbols.h"
#include "widgets/Typography.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace orvane::review {

using presentation::Labels;
using presentation::Theme;
using widgets::PaintedText;
using widgets::Typography;
using namespace widgets::symbol_literals;

// The separator goes only between items: {"a", "b"} with "; " gives "a; b", a single item stands
// alone, and an empty list gives an empty string.
QString joined(const std::vector<std::string>& items, const char* separator) {
    QStringList parts;
    for (const std::string& item : items) {
        parts << QString::fromStdString(item);
    }
    return parts.join(QString::fromUtf8(separator));
}

PaintedText* symbolText(const widgets::SymbolName& symbol, qreal size, const QColor& color, QWidget* parent) {
    return new PaintedText(widgets::Symbols::glyph(symbol), widgets::Symbols::font(size), color, parent);
}

HypothesisRow::HypothesisRow(const records::Hypothesis& h, const QString& tag, const QColor& tagColor,
                             QWidget* parent)
    : QWidget(parent) {
    setObjectName("hypothesisRow");
    auto* layout = stack(this, 3);
    auto* title = new QHBoxLayout();
    title->setSpacing(6);
    auto* icon = symbolText("exclamationmark.triangle"_sym, 12, Theme::orange(), this);
    // Fixed at its own size hint, so that the title line neither stretches nor squeezes the icon.
    icon->setFixedSize(icon->sizeHint());
    title->addWidget(icon);
    auto* kind = new PaintedText(QString::fromStdString(Labels::hypothesisKind(h.kind)),
                                 Typography::systemFont(12, QFont::Medium), Theme::textPrimary(), this);
    kind->setObjectName("hypothesisKind");
    title->addWidget(kind);
    auto* strength = new PaintedText(QString::fromStdString("· hipótese " + Labels::strength(h.strength)),
                                     Typography::caption(), Theme::textSecondary(), this);
    strength->setObjectName("hypothesisStrength");
    title->addWidget(strength);
    // The stretch takes the spare width and so pushes the tag to the far end of the line.
    title->addStretch(1);
    auto* chip = new widgets::Chip(tag, tagColor, this);
    chip->setObjectName("hypothesisTag");
    title->addWidget(chip);
    layout->addLayout(title);
    // An absent list and an empty one are treated alike: no widget is added, so no blank line is
    // left.
    if (h.reasons && !h.reasons->empty()) {
        layout->addWidget(selectableText(joined(*h.reasons, "; "), Typography::caption(),
                                         Theme::textSecondary(), this, "hypothesisReasons"));
    }
    if (h.notExcluded && !h.notExcluded->empty()) {
        layout->addWidget(wrappedText(QStringLiteral("Não excluído: ") + joined(*h.notExcluded, ", "),
                                      Typography::caption2(), Theme::textTertiary(), this,
                                      "hypothesisNotExcluded"));
    }
}

} // namespace orvane::review
