/*
 * Builds the evidence panel as a tree of child widgets and replaces that tree whole whenever the
 * event changes. The constructor and `setEvent` both end in `rebuild`, which reads the stored
 * event and lays out either one notice row or a column for each entry of `columns`. Each column
 * looks up its keyframe by name and shows an image block with its time text, or a box saying that
 * nothing was recorded. Address, badge and time texts come from `EvidenceStill`, and loading is
 * left to the image blocks.
 */
#include "events/EvidenceGallery.h"

#include "events/EvidenceGalleryStill.h"
#include "presentation/Theme.h"
#include "records/Equality.h"
#include "records/EventQueries.h"
#include "records/Formatters.h"
#include "widgets/PaintedText.h"
#include "widgets/PanelModifier.h"
#include "widgets/RoundedFill.h"
#include "widgets/Symbols.h"
#include "widgets/Typography.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace orvane::events {

using presentation::Theme;
using widgets::PaintedText;
using widgets::Typography;
using namespace widgets::symbol_literals;

namespace {

QFont weighted(QFont font, QFont::Weight weight) {
    font.setWeight(weight);
    return font;
}

QWidget* symbolRow(const widgets::SymbolName& symbol, const QString& text, const QFont& font,
                   const QColor& color, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    // QFont reports a pixel size of -1 when the font was set in points, so the point size is the
    // fallback that keeps the symbol in scale with the text.
    const qreal size = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF();
    layout->addWidget(
        new PaintedText(widgets::Symbols::glyph(symbol), widgets::Symbols::font(size), color, row), 0,
        Qt::AlignVCenter);
    auto* label = new PaintedText(text, font, color, row);
    label->setObjectName("rowText");
    label->setMaxLines(0);
    layout->addWidget(label, 1, Qt::AlignVCenter);
    return row;
}

} // namespace

EventEvidenceGallery::EventEvidenceGallery(Parts model, records::Event event, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , event_(std::move(event)) {
    setObjectName("evidenceGallery");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // `rebuild` adds the body through `layout()`, so the outer layout must be installed before
    // this call.
    rebuild();
}

void EventEvidenceGallery::setEvent(records::Event event) {
    // An equal event leaves the widgets alone, so the stills on screen are not torn down and
    // requested again when the same value is set twice.
    if (event == event_) {
        return;
    }
    event_ = std::move(event);
    rebuild();
}

std::string EventEvidenceGallery::relativeTime(const records::Event& event,
                                               const records::Keyframe& keyframe) {
    return EvidenceStill::relativeTime(event, keyframe, "No início \u2022 ");
}

void EventEvidenceGallery::rebuild() {
    // The old body is destroyed only once control returns to the event loop. Hiding it first takes
    // it out of the layout's space at once, so the old and new bodies never show together.
    if (body_) {
        body_->hide();
        body_->deleteLater();
    }
    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* title =
        new PaintedText(QStringLiteral("Evidências do vídeo original"),
                        weighted(Typography::callout(), QFont::DemiBold), Theme::textPrimary(), content);
    title->setObjectName("galleryTitle");
    column->addWidget(title);

    // A missing keyframe list and an empty one are treated alike. A list with entries under other
    // names passes this test and gives columns that all read "Não registrado".
    if (!event_.keyframes || event_.keyframes->empty()) {
        QWidget* row = symbolRow("photo.badge.exclamationmark"_sym,
                                 QStringLiteral("Nenhum quadro-chave foi armazenado para este evento."),
                                 Typography::callout(), Theme::textSecondary(), content);
        row->setObjectName("noKeyframes");
        row->layout()->setContentsMargins(12, 12, 12, 12);
        column->addWidget(row);
    } else {
        auto* row = new QHBoxLayout();
        row->setSpacing(10);
        for (const Column& entry : columns) {
            // `this->` is needed because the local layout `column` hides the method of that name.
            // The equal stretch of 1 shares the width evenly, and the top alignment keeps captions
            // level when columns differ in height.
            row->addWidget(this->column(entry, content), 1, Qt::AlignTop);
        }
        column->addLayout(row);
    }
    body_ = widgets::panel(content, 12, false);
    body_->setParent(this);
    layout()->addWidget(body_);
    // `setParent` leaves a widget hidden, so the new body must be shown explicitly when the
    // gallery is already on screen.
    body_->show();
}

QWidget* EventEvidenceGallery::column(const Column& entry, QWidget* parent) {
    auto* view = new QWidget(parent);
    view->setObjectName(QStringLiteral("column_") + QString::fromLatin1(entry.name));
    // The Ignored horizontal policy discards the width the content would like, so a long time text
    // in one column cannot make it wider than the others.
    view->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* stack = new QVBoxLayout(view);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(5);
    auto* caption =
        new PaintedText(QString::fromUtf8(entry.caption), weighted(Typography::callout(), QFont::Medium),
                        Theme::textPrimary(), view);
    caption->setObjectName("columnCaption");
    stack->addWidget(caption);

    // The lookup gives a copy of the keyframe or nothing, so each column decides for itself: an
    // event with only an "edge" still shows one picture between two "Não registrado" boxes.
    if (const std::optional<records::Keyframe> keyframe = records::keyframe(event_, entry.name)) {
        const QString badge = QString::fromStdString(EvidenceStill::clipPosition(keyframe->mediaPtsS));
        // The block takes its event and name only at construction and has no setter for them,
        // which is why another event needs new columns.
        auto* block = new KeyframeImageBlock({model_.link, model_.linkOps}, event_, entry.name, badge, 8,
                                             QMargins(7, 3, 7, 3), view);
        stack->addWidget(block);
        const QString when = QString::fromStdString(relativeTime(event_, *keyframe));
        // Each still says which moment of the event it shows, and when: the stills of one gallery
        // would otherwise all be the same "Quadro-chave do evento".
        block->setAccessibleName(QStringLiteral("Quadro-chave do evento: ") +
                                 QString::fromUtf8(entry.caption));
        block->setAccessibleDescription(when);
        auto* time = new PaintedText(when, Typography::caption(), Theme::textSecondary(), view);
        time->setObjectName("relativeTime");
        time->setTabularDigits(true);
        stack->addWidget(time);
    } else {
        auto* box = new widgets::RoundedFill(Theme::panelRaised(), 8, view);
        box->setObjectName("notRecorded");
        box->setMinimumHeight(70);
        auto* centre = new QHBoxLayout(box);
        centre->addStretch(1);
        centre->addWidget(symbolRow("photo"_sym, QStringLiteral("Não registrado"), Typography::caption(),
                                    Theme::textTertiary(), box));
        centre->addStretch(1);
        stack->addWidget(box);
    }
    return view;
}

} // namespace orvane::events
