/*
 * Lays out a tracked object's profile as one column of child widgets and fills them from a stored
 * set of inputs plus the chosen zoom. The constructor builds the widgets once; after that,
 * setInputs and setZoom change the stored state and call refresh, which copies it into the
 * children. The crop window is computed in coordinates of the full picture, moved into those of
 * the image at hand, and copied out for the portrait to paint. The portrait, the zoom buttons and
 * the chip area paint themselves from plain fields that refresh sets, so a change to those fields
 * needs a repaint request too.
 */
#include "events/ObjectProfileCard.h"

#include "presentation/Labels.h"
#include "presentation/Theme.h"
#include "widgets/Chip.h"
#include "widgets/ChoiceReading.h"
#include "widgets/ChoiceStops.h"
#include "widgets/ExpanderReading.h"
#include "widgets/FocusRing.h"
#include "widgets/KeyValueRow.h"
#include "widgets/PaintedText.h"
#include "widgets/SelectableText.h"
#include "widgets/StatusDot.h"
#include "widgets/Symbols.h"
#include "widgets/Typography.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace orvane::events {

using presentation::Theme;

namespace {

// The font comes in by value, so changing its weight leaves the caller's font as it was.
QFont cardWeighted(QFont font, QFont::Weight weight) {
    font.setWeight(weight);
    return font;
}

// Builds one key and value line and hands the value label back through the reference, so the
// caller's member points at a widget owned by the row. The key column is 78 pixels wide in each
// row, which lines the values up under one another.
QWidget* factRow(const QString& key, widgets::SelectableText*& value, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* keyView = new widgets::PaintedText(key, widgets::Typography::caption(), Theme::textTertiary(), row);
    keyView->setFixedWidth(78);
    value = new widgets::SelectableText(QString(), widgets::Typography::callout(), Theme::textPrimary(), row);
    value->setObjectName("fact:" + key);
    // Both labels hang from the top, so the key stays level with the first line of a value that is
    // taller than it.
    layout->addWidget(keyView, 0, Qt::AlignTop);
    layout->addWidget(value, 1, Qt::AlignTop);
    return row;
}

} // namespace

// The crop of the full picture, fitted into the box keeping its proportions.
class ObjectProfileCard::Portrait : public QWidget {
public:
    // The fixed height keeps the picture area from changing with the crop's proportions; the width
    // is left to the layout.
    explicit Portrait(QWidget* parent)
        : QWidget(parent) {
        setFixedHeight(180);
        setAccessibleName(QStringLiteral("Imagem ampliada do objeto"));
    }
    // The pixels to paint, already cut out. Empty means the unavailable text is drawn instead. It
    // is a plain field, so whoever sets it must also call update().
    std::optional<QImage> cut;
    bool smooth = false;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        QPainterPath shape;
        // The half pixel inset puts the middle of the one pixel border on pixel centres, so the
        // line comes out sharp and is not cut off at the widget's edge.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        painter.fillPath(shape, Qt::black);
        // The clip rounds the corners of the image as well, which would otherwise cover the black
        // shape with square ones.
        painter.setClipPath(shape);
        if (cut && !cut->isNull()) {
            // The crop grows by the largest factor that still fits both ways, then is centred. In
            // a box of 300 by 180, a 64 by 64 crop becomes 180 by 180 and starts at x = 150 - 90 =
            // 60, y = 0; a 64 by 32 crop becomes 300 by 150 and starts at x = 0, y = 90 - 75 = 15.
            QSizeF fitted = QSizeF(cut->size());
            fitted.scale(QSizeF(size()), Qt::KeepAspectRatio);
            const QRectF target(width() / 2.0 - fitted.width() / 2, height() / 2.0 - fitted.height() / 2,
                                fitted.width(), fitted.height());
            // Without smoothing, the enlarged picture pixels stay visible as hard squares.
            painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
            painter.drawImage(target, *cut);
        } else {
            painter.setPen(Theme::textTertiary());
            painter.setFont(widgets::Typography::caption());
            painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Imagem indisponível."));
        }
        // The clip has to go before the border is drawn, since it follows the same path and would
        // cut away the outer half of the line.
        painter.setClipping(false);
        painter.setPen(QPen(Theme::border(), 1));
        painter.drawPath(shape);
    }
};

// One zoom level as a capsule. A click does not change its look by itself: it goes to the card's
// setZoom, and refresh then sets the current flag on the buttons, so the card's zoom stays the one
// source of what is chosen.
class ObjectProfileCard::ZoomButton : public QAbstractButton {
public:
    ZoomButton(ObjectZoom level, QWidget* parent)
        : QAbstractButton(parent)
        , level(level) {
        setText(QString::fromStdString(ObjectZooms::buttonLabel(level)));
        setToolTip(QStringLiteral("Janela de até ") + QString::number(ObjectZooms::windowPixels(level)) +
                   QStringLiteral(" pixels da imagem disponível."));
        // A string_view need not end in a null character, so the length is given: two bytes are
        // read, and a raw value must have at least that many.
        setObjectName(QStringLiteral("zoom_") + QString::fromLatin1(ObjectZooms::rawValue(level).data(), 2));
        setCursor(Qt::PointingHandCursor);
    }
    ObjectZoom level;
    bool current = false;

    QSize sizeHint() const override {
        // The width is measured with the semibold font even when the button is not current, so
        // choosing a level changes no button's width and the row does not shift. A text 50 pixels
        // wide asks for 66.
        const QFontMetrics metrics(font(true));
        return {metrics.horizontalAdvance(text()) + 16, metrics.height() + 8};
    }

protected:
    // Hides QWidget::font() inside this class; painting and measuring both go through it.
    QFont font(bool semibold) const {
        return cardWeighted(widgets::Typography::caption(), semibold ? QFont::DemiBold : QFont::Normal);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(Qt::NoPen);
        painter.setBrush(current ? Theme::withOpacity(Theme::cyan(), 0.13)
                                 : Theme::withOpacity(Theme::textTertiary(), 0.1));
        painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
        painter.setPen(current ? Theme::cyan() : Theme::textSecondary());
        painter.setFont(font(current));
        painter.drawText(rect(), Qt::AlignCenter, text());
        widgets::paintFocusRing(painter, *this, capsule, capsule.height() / 2);
    }
};

// Chips laid out in rows that wrap at the card's width.
class ObjectProfileCard::ChipFlow : public QWidget {
public:
    using QWidget::QWidget;
    // The list is compared first because refresh calls this for each new set of inputs, mostly to
    // pass on what is there already. A real change needs both calls below: the number of rows may
    // differ, which concerns the layout, and the chips must be painted again.
    void setTexts(const std::vector<QString>& texts) {
        if (texts == texts_) {
            return;
        }
        texts_ = texts;
        updateGeometry();
        update();
    }
    const std::vector<QString>& texts() const { return texts_; }
    bool hasHeightForWidth() const override { return true; }
    // The height comes from the same placement that paintEvent uses, so the room the layout gives
    // matches what is painted at that width.
    int heightForWidth(int width) const override { return layOut(width).second; }
    // A nominal width for layouts that ask before the real one is known. As a chip is at least 110
    // wide, two need 110 + 6 + 110 = 226, so this hint counts one chip to a row.
    QSize sizeHint() const override { return {200, layOut(200).second}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        const auto [places, height] = layOut(width());
        for (std::size_t i = 0; i < texts_.size(); ++i) {
            widgets::Chip::paint(painter, places[i], texts_[i], Theme::orange());
        }
    }

private:
    // Places the chips left to right, starting a new row when the next one does not fit, and
    // returns their rectangles in the order of the texts with the total height. At width 300,
    // three chips of 110 by 20 start at x = 0 and x = 116; the third would end at 232 + 110 = 342,
    // so it goes to (0, 26) and the height is 46.
    std::pair<std::vector<QRectF>, int> layOut(int width) const {
        std::vector<QRectF> places;
        qreal x = 0;
        qreal y = 0;
        qreal rowHeight = 0;
        for (const QString& text : texts_) {
            QSizeF size = widgets::Chip::sizeFor(text);
            size.setWidth(std::max<qreal>(size.width(), 110));
            // The test on x keeps a chip wider than the whole area on the row it starts, where it
            // would otherwise leave an empty row above it.
            if (x > 0 && x + size.width() > width) {
                x = 0;
                y += rowHeight + 6;
                rowHeight = 0;
            }
            places.emplace_back(QPointF(x, y), size);
            x += size.width() + 6;
            rowHeight = std::max(rowHeight, size.height());
        }
        // Rounded up so that a fractional last row is not cut; without texts the height is zero.
        return {places, texts_.empty() ? 0 : int(std::ceil(y + rowHeight))};
    }
    std::vector<QString> texts_;
};

// Creates the children in the order they appear, top to bottom. Widgets belong to their Qt
// parents, so the members are plain pointers that are never deleted here.
ObjectProfileCard::ObjectProfileCard(QWidget* parent)
    : QWidget(parent) {
    setObjectName("objectProfileCard");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    // Header.
    auto* header = new QVBoxLayout;
    header->setSpacing(3);
    auto* caption = new widgets::PaintedText(QStringLiteral("PERFIL DO OBJETO"),
                                             widgets::Typography::systemFont(10, QFont::Bold, 1.1),
                                             Theme::textTertiary(), this);
    header->addWidget(caption);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(6);
    identifier_ = new widgets::SelectableText(
        QString(), cardWeighted(widgets::Typography::callout(), QFont::DemiBold), Theme::textPrimary(), this);
    identifier_->setObjectName("identifier");
    identifier_->setMaxLines(1);
    // The dot and the status text start with an invalid colour; refresh gives both the colour from
    // the inputs.
    statusDot_ = new widgets::StatusDot(QColor(), 6, this);
    status_ = new widgets::PaintedText(QString(), widgets::Typography::caption(), QColor(), this);
    status_->setObjectName("statusText");
    // With its width hint ignored, a long identifier takes what the row has left and neither
    // widens the card nor pushes the status out.
    identifier_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    nameRow->addWidget(identifier_, 1, Qt::AlignVCenter);
    nameRow->addSpacing(4);
    nameRow->addWidget(statusDot_, 0, Qt::AlignVCenter);
    nameRow->addWidget(status_, 0, Qt::AlignVCenter);
    header->addLayout(nameRow);
    staleChip_ = new widgets::Chip(QStringLiteral("Última observação"), Theme::orange(), this);
    staleChip_->setObjectName("staleChip");
    header->addWidget(staleChip_, 0, Qt::AlignLeft);
    column->addLayout(header);

    // The picture, or the empty box in its place.
    picture_ = new QWidget(this);
    picture_->setObjectName("picture");
    auto* pictureColumn = new QVBoxLayout(picture_);
    pictureColumn->setContentsMargins(0, 0, 0, 0);
    pictureColumn->setSpacing(4);
    portrait_ = new Portrait(picture_);
    portrait_->setObjectName("portrait");
    cropCaption_ =
        new widgets::PaintedText(QString(), widgets::Typography::caption2(), Theme::textTertiary(), picture_);
    cropCaption_->setObjectName("cropCaption");
    // The levels are one choice: a group of options, the current one chosen.
    auto* zoomBox = new QWidget(picture_);
    zoomBox->setObjectName("zoomRow");
    widgets::readAsChoices(zoomBox, widgets::ChoiceKind::options, QStringLiteral("Ampliação do recorte"));
    auto* zoomRow = new QHBoxLayout(zoomBox);
    zoomRow->setContentsMargins(0, 0, 0, 0);
    zoomRow->setSpacing(6);
    // The buttons appear in the order ObjectZooms gives. Each handler captures its own level by
    // value, as the loop variable is gone by the time of a click, and zoomButtons_ keeps the
    // pointers for refresh.
    for (ObjectZoom level : ObjectZooms::all()) {
        auto* button = new ZoomButton(level, zoomBox);
        widgets::readAsChoice(button, widgets::ChoiceKind::options);
        connect(button, &QAbstractButton::clicked, this, [this, level] { setZoom(level); });
        zoomButtons_.push_back(button);
        zoomRow->addWidget(button);
    }
    zoomRow->addStretch(1);
    widgets::ChoiceStops::keep(zoomBox);
    pictureColumn->addWidget(portrait_);
    cropCaption_->setTextAlignment(Qt::AlignHCenter);
    // Its line stays when it has nothing to say, so the picture's height never changes.
    QSizePolicy captionPolicy = cropCaption_->sizePolicy();
    captionPolicy.setRetainSizeWhenHidden(true);
    cropCaption_->setSizePolicy(captionPolicy);
    pictureColumn->addWidget(cropCaption_);
    pictureColumn->addWidget(zoomBox);
    column->addWidget(picture_);

    // The empty box stands where the picture goes, as tall as it: the card keeps its height when the
    // first picture comes (or goes), so nothing under it moves away from the pointer.
    emptyBox_ = new QWidget(this);
    emptyBox_->setObjectName("emptyBox");
    // The hint must be read after the picture's children have joined its layout, because it adds
    // up the portrait's 180 pixels, the caption, the zoom row and the two gaps of 4 between them.
    emptyBox_->setMinimumHeight(std::max(120, picture_->sizeHint().height()));
    emptyBox_->setAutoFillBackground(false);
    auto* emptyColumn = new QVBoxLayout(emptyBox_);
    emptyColumn->setContentsMargins(10, 10, 10, 10);
    emptyColumn->setSpacing(6);
    const QFont callout = widgets::Typography::callout();
    auto* finder = new widgets::PaintedText(widgets::Symbols::glyph(widgets::SymbolName("viewfinder")),
                                            widgets::Symbols::font(18), Theme::textTertiary(), emptyBox_);
    emptyMessage_ = new widgets::PaintedText(QString(), callout, Theme::textSecondary(), emptyBox_);
    emptyMessage_->setObjectName("emptyMessage");
    emptyMessage_->setMaxLines(0);
    emptyMessage_->setTextAlignment(Qt::AlignHCenter);
    // Equal stretches above and below keep the symbol and the message in the middle of the box.
    emptyColumn->addStretch(1);
    emptyColumn->addWidget(finder, 0, Qt::AlignHCenter);
    emptyColumn->addWidget(emptyMessage_);
    emptyColumn->addStretch(1);
    column->addWidget(emptyBox_);

    // Facts.
    auto* facts = new QVBoxLayout;
    facts->setSpacing(4);
    facts->addWidget(factRow(QStringLiteral("Aparência"), appearance_, this));
    facts->addWidget(factRow(QStringLiteral("Forma"), shape_, this));
    // These two rows are kept as members, unlike the two above, because refresh hides the whole
    // line, key included, when there is no value.
    sizeRow_ = factRow(QStringLiteral("Tamanho"), size_, this);
    trajectoryRow_ = factRow(QStringLiteral("Trajetória"), trajectory_, this);
    facts->addWidget(sizeRow_);
    facts->addWidget(trajectoryRow_);
    hypothesis_ = new widgets::SelectableText(QString(), callout, Theme::textSecondary(), this);
    hypothesis_->setObjectName("hypothesisSentence");
    facts->addWidget(hypothesis_);
    limitations_ = new ChipFlow(this);
    limitations_->setObjectName("limitations");
    facts->addWidget(limitations_);
    column->addLayout(facts);

    // Secondary measurements, closed at first.
    secondaryToggle_ = new QToolButton(this);
    secondaryToggle_->setObjectName("secondaryToggle");
    secondaryToggle_->setText(QStringLiteral("Medições secundárias"));
    secondaryToggle_->setCheckable(true);
    secondaryToggle_->setChecked(false);
    secondaryToggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    secondaryToggle_->setArrowType(Qt::RightArrow);
    widgets::readAsExpander(secondaryToggle_);
    secondaryToggle_->setAutoRaise(true);
    secondaryToggle_->setFont(callout);
    secondaryContent_ = new QWidget(this);
    secondaryContent_->setObjectName("secondaryContent");
    auto* secondaryColumn = new QVBoxLayout(secondaryContent_);
    secondaryColumn->setContentsMargins(0, 4, 0, 0);
    secondaryColumn->setSpacing(4);
    // Hidden to match the unchecked toggle, since the handler below runs only on a change. After
    // that the toggle alone decides the visibility; refresh leaves it as it is, so an open section
    // stays open when new inputs arrive.
    secondaryContent_->hide();
    connect(secondaryToggle_, &QToolButton::toggled, this, [this](bool open) {
        secondaryToggle_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        secondaryContent_->setVisible(open);
    });
    column->addWidget(secondaryToggle_, 0, Qt::AlignLeft);
    column->addWidget(secondaryContent_);

    originNote_ =
        new widgets::PaintedText(QString(), widgets::Typography::caption2(), Theme::textTertiary(), this);
    originNote_->setObjectName("originNote");
    originNote_->setMaxLines(0);
    // The replay card's note tells the frame's time, which changes with every frame: with equal
    // digits the note keeps its room and the card asks for no new layout.
    originNote_->setTabularDigits(true);
    column->addWidget(originNote_);
    // Comes last because refresh uses nearly all the child pointers set above. With the default
    // inputs it puts the card in its empty state.
    refresh();
}

// Replaces the whole set of inputs; nothing is merged with the previous one, so a field left unset
// clears what was shown.
void ObjectProfileCard::setInputs(ObjectProfileCardInputs inputs) {
    inputs_ = std::move(inputs);
    refresh();
}

// The new crop is cut from the image already held, so changing the zoom needs no new inputs.
void ObjectProfileCard::setZoom(ObjectZoom zoom) {
    zoom_ = zoom;
    refresh();
}

// Chooses between the two boxes and guards the optionals that crop dereferences. It does not
// promise a crop: a centre outside the picture passes here, and ObjectProfile::cropRect then
// returns nothing.
bool ObjectProfileCard::showsPicture() const {
    return inputs_.fullImage && inputs_.centerInImage && inputs_.imageSize && inputs_.imageSize->width() > 0;
}

// The result is in coordinates of the full picture, not of the image held; refresh subtracts
// imageOrigin before it cuts.
std::optional<QRect> ObjectProfileCard::crop() const {
    if (!showsPicture()) {
        return std::nullopt;
    }
    return ObjectProfile::cropRect(*inputs_.centerInImage, *inputs_.imageSize, zoom_);
}

// Brings the children in line with inputs_ and zoom_. It can be called again without a change, as
// the steps that build rows or touch buttons compare first.
void ObjectProfileCard::refresh() {
    identifier_->setFullText(inputs_.identifier);
    statusDot_->setColor(inputs_.statusColor);
    status_->setText(inputs_.statusText);
    status_->setColor(inputs_.statusColor);
    staleChip_->setVisible(inputs_.isStale);

    const bool picture = showsPicture();
    // One of the two boxes is visible at a time, so they take turns in the same place of the
    // column.
    picture_->setVisible(picture);
    emptyBox_->setVisible(!picture);
    const std::optional<QRect> window = crop();
    // Cleared first, so that when a condition below fails the portrait cannot go on showing the
    // pixels of the previous inputs.
    portrait_->cut.reset();
    if (picture && window) {
        const QImage& full = *inputs_.fullImage;
        // The image may be smaller than the size it was described with, or a part of the picture;
        // cut only what it holds.
        const QRect held = full.rect().translated(inputs_.imageOrigin);
        // QImage::copy does not fail beyond the image but fills with zero pixels, so a window that
        // is only partly held is not cut. Take a 200 by 200 image at origin (500, 300), which
        // holds x from 500 to 699 and y from 300 to 499: a 64 by 64 window at (568, 368) lies
        // inside and is copied from (68, 68).
        if (held.contains(*window)) {
            portrait_->cut = full.copy(window->translated(-inputs_.imageOrigin));
        }
    }
    // Only the widest window is smoothed; the two closer levels show the picture's own pixels.
    portrait_->smooth = zoom_ == ObjectZoom::x2;
    portrait_->update();
    cropCaption_->setVisible(window.has_value());
    if (window) {
        cropCaption_->setText(QStringLiteral("Recorte de ") + QString::number(window->width()) +
                              QStringLiteral(" × ") + QString::number(window->height()) +
                              QStringLiteral(" pixels"));
    }
    for (ZoomButton* button : zoomButtons_) {
        // Only buttons whose state differs are touched: going from x4 to x8 changes two and leaves
        // x2 alone. On the first call no button is current yet, so the starting level is marked
        // here.
        if (button->current != (button->level == zoom_)) {
            button->current = button->level == zoom_;
            widgets::setChoiceChosen(button, button->current);
            button->updateGeometry();
            button->update();
        }
    }
    // The standard sentence replaces only an absent message; a message that is present but empty
    // is shown as it is.
    emptyMessage_->setText(
        inputs_.emptyMessage.value_or(QStringLiteral("Sem recorte sincronizado para este objeto.")));

    appearance_->setFullText(inputs_.appearance);
    shape_->setFullText(inputs_.shape);
    // An absent size and an empty one count the same: the row is hidden and its old text cleared.
    // The trajectory below follows the same rule.
    const bool hasSize = inputs_.sizeText && !inputs_.sizeText->isEmpty();
    sizeRow_->setVisible(hasSize);
    size_->setFullText(hasSize ? *inputs_.sizeText : QString());
    const bool hasTrajectory = inputs_.trajectoryText && !inputs_.trajectoryText->isEmpty();
    trajectoryRow_->setVisible(hasTrajectory);
    trajectory_->setFullText(hasTrajectory ? *inputs_.trajectoryText : QString());
    hypothesis_->setFullText(inputs_.hypothesisSentence);
    std::vector<QString> chips;
    for (const std::string& key : inputs_.limitations) {
        chips.push_back(QString::fromStdString(presentation::Labels::limitation(key)));
    }
    limitations_->setTexts(chips);
    // A hidden widget takes no room in the layout, so a card without limitations has no gap here.
    limitations_->setVisible(!chips.empty());

    // The empty optional of a new card differs even from an empty list, so the first refresh does
    // build the content, with its line for no measurements.
    if (secondaryShown_ != inputs_.secondary) {
        secondaryShown_ = inputs_.secondary;
        rebuildSecondary();
    }
    originNote_->setText(inputs_.originNote);
}

void ObjectProfileCard::rebuildSecondary() {
    QLayout* rows = secondaryContent_->layout();
    // takeAt hands the layout item over to the caller but leaves the widget a child of
    // secondaryContent_, so both are deleted. The widget goes first because it is reached through
    // the item.
    while (QLayoutItem* item = rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // A line of text stands in for the rows, so the opened section is not blank.
    if (inputs_.secondary.empty()) {
        auto* none = new widgets::PaintedText(QStringLiteral("Sem medições secundárias."),
                                              widgets::Typography::caption(), Theme::textTertiary(),
                                              secondaryContent_);
        none->setObjectName("noSecondary");
        rows->addWidget(none);
    } else {
        for (const auto& [label, value] : inputs_.secondary) {
            auto* row = new widgets::KeyValueRow(label, value, Theme::textPrimary(), std::nullopt,
                                                 std::nullopt, secondaryContent_);
            row->setObjectName("secondaryRow");
            rows->addWidget(row);
        }
    }
}

// Qt paints a parent before its children, so this panel lies behind the labels and boxes.
void ObjectProfileCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.fillPath(shape, Theme::panelRaised());
    painter.setPen(QPen(Theme::border(), 1));
    painter.drawPath(shape);
    // The empty box's backdrop.
    if (emptyBox_->isVisible()) {
        // The box's geometry is in the card's coordinates, so the card can paint this backdrop
        // itself. The outline reuses the border pen set above.
        QPainterPath box;
        box.addRoundedRect(QRectF(emptyBox_->geometry()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        painter.fillPath(box, QColor(0, 0, 0, 128));
        painter.drawPath(box);
    }
}

} // namespace orvane::events
