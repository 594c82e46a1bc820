/*
 * Shows a single row of status items on a rounded translucent bar and scrolls it sideways when it
 * is wider than the window allows. The constructor builds every fixed item once; setStrip() then
 * shows, hides and fills them from ready-made texts, and rebuilds only the limitation chips. Each
 * text's minimum width follows its content, which widens the row, changes the scroll range and so
 * makes the edge fades appear. The two buttons report through callbacks that the owner may set.
 */
#include "observe/StatusStrip.h"

#include "observe/ObserveBars.h"
#include "presentation/Theme.h"
#include "widgets/Chip.h"
#include "widgets/PaintedText.h"
#include "widgets/StatusDot.h"
#include "widgets/Symbols.h"
#include "widgets/Typography.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QWheelEvent>
#include <cmath>

namespace orvane::observe {

using presentation::Theme;
using widgets::PaintedText;
using widgets::Typography;
using namespace widgets::symbol_literals;

namespace {

// How much of the header colour the bar lays over the window.
constexpr qreal stripOpacity = 0.62;

// The ground the strip's items lie on: the bar's translucent header colour over the window.
QColor stripGround(qreal opacity) {
    const QColor top = Theme::header();
    const QColor under = Theme::background();
    // Mixes one colour channel into an opaque value, since the fade must cover the items under it
    // while matching the translucent bar. At opacity 0.62, 100 over 50 gives 62 + 19 = 81.
    const auto mix = [opacity](int a, int b) {
        return static_cast<int>(std::lround(a * opacity + b * (1 - opacity)));
    };
    return QColor(mix(top.red(), under.red()), mix(top.green(), under.green()),
                  mix(top.blue(), under.blue()));
}

// A fade into the strip's ground over one end of the row with a chevron at the edge, shown while
// items lie beyond that end, so an item cut by the edge reads as "more this way" (the wheel scrolls
// to it) rather than as a sentence that ends there.
class EdgeFade : public QWidget {
public:
    EdgeFade(Qt::Edge edge, QWidget* parent)
        : QWidget(parent)
        , edge_(edge) {
        // The fade covers part of the row, so clicks and wheel turns there must reach what lies
        // under it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(edge == Qt::LeftEdge ? QStringLiteral("statusStripFadeLeft")
                                           : QStringLiteral("statusStripFadeRight"));
        // Stays hidden until placeFades() finds that the row runs past this end.
        hide();
    }

    // This constant hides QWidget::width() inside the class, so the painting code takes the real
    // width from rect().
    static constexpr int width = 40;
    static constexpr int chevronWidth = 16;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QColor ground = stripGround(stripOpacity);
        // Solid under the chevron, fading towards the row.
        const qreal solid = qreal(chevronWidth) / rect().width();
        // Gradient stops run from 0 at the left to 1 at the right. With width 40 and chevron 16,
        // `solid` is 0.4: the left fade is opaque from x = 0 to 16 and clears by 40, while the
        // right one is clear at 0 and opaque from 24 on.
        QLinearGradient fade(0, 0, rect().width(), 0);
        fade.setColorAt(edge_ == Qt::LeftEdge ? 1 : 0, Theme::withOpacity(ground, 0));
        fade.setColorAt(edge_ == Qt::LeftEdge ? solid : 1 - solid, ground);
        fade.setColorAt(edge_ == Qt::LeftEdge ? 0 : 1, ground);
        painter.fillRect(rect(), fade);
        const QRect mark = edge_ == Qt::LeftEdge
                               ? QRect(0, 0, chevronWidth, height())
                               : QRect(rect().width() - chevronWidth, 0, chevronWidth, height());
        // The chevron is a glyph of the symbol font, so that font must be set before the text is
        // drawn.
        painter.setFont(widgets::Symbols::font(Typography::callout().pixelSize()));
        painter.setPen(Theme::textSecondary());
        painter.drawText(
            mark, Qt::AlignCenter,
            widgets::Symbols::glyph(edge_ == Qt::LeftEdge ? "chevron.left"_sym : "chevron.right"_sym));
    }

private:
    Qt::Edge edge_;
};

// Scrolls sideways with the ordinary (vertical) wheel too: the strip has no vertical extent. Fades
// its ends while the row runs past them.
class SidewaysScrollArea : public QScrollArea {
public:
    // The fades are children of the scroll area, not of the row, so they stay at the edges while
    // the row moves.
    explicit SidewaysScrollArea(QWidget* parent)
        : QScrollArea(parent)
        , left_(new EdgeFade(Qt::LeftEdge, this))
        , right_(new EdgeFade(Qt::RightEdge, this)) {
        setFocusPolicy(Qt::NoFocus); // it only scrolls: not a Tab stop
        // The range changes when the row or the viewport changes width, the value when the row is
        // scrolled; either can decide whether a fade is needed.
        connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this] { placeFades(); });
        connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeFades(); });
    }

protected:
    void wheelEvent(QWheelEvent* event) override {
        const QPoint delta = event->angleDelta();
        // A sideways delta wins; the vertical one is used when there is none. An ordinary wheel
        // notch is 120, so it moves the row by 60 pixels, towards the start when the delta is
        // positive. setValue() keeps the result within the range.
        const int step = delta.x() != 0 ? delta.x() : delta.y();
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - step / 2);
        // Accepted even at the end of the row, so the turn does not go on to scroll a parent.
        event->accept();
    }

    void resizeEvent(QResizeEvent* event) override {
        QScrollArea::resizeEvent(event);
        // A resize can move the edges without changing the bar's range or value, so the signals
        // alone would not be enough.
        placeFades();
    }

private:
    // Puts the fades at the viewport's two ends and shows each one only while the row continues
    // past it. When the whole row fits, minimum and maximum are equal and both are hidden.
    void placeFades() {
        const QScrollBar* bar = horizontalScrollBar();
        const QRect area = viewport()->geometry();
        left_->setGeometry(area.left(), area.top(), EdgeFade::width, area.height());
        // QRect::right() is the last pixel inside, hence the + 1: an area from 0 with width 500
        // has right() 499, and the fade starts at 460 and ends on 499.
        right_->setGeometry(area.right() + 1 - EdgeFade::width, area.top(), EdgeFade::width, area.height());
        left_->setVisible(bar->value() > bar->minimum());
        right_->setVisible(bar->value() < bar->maximum());
        // Raised so that they lie above the viewport, which would otherwise be able to cover them.
        left_->raise();
        right_->raise();
    }

    EdgeFade* left_;
    EdgeFade* right_;
};

QFrame* separator(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFixedSize(1, 14);
    // The line is drawn purely as its own background, so filling must be on and the colour goes
    // into the palette's Window role.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, Theme::border());
    line->setPalette(palette);
    return line;
}

// One line that keeps its whole width: the row grows and scrolls instead of cutting it.
PaintedText* oneLine(const QFont& font, const QColor& color, QWidget* parent) {
    auto* text = new PaintedText(QString(), font, color, parent);
    text->setMaxLines(1);
    return text;
}

// Sets the minimum width to what the new text needs, so the row widens rather than cutting it, and
// narrows again for a shorter text. An unchanged text is skipped, which spares a new layout.
void setStripText(PaintedText* view, const std::string& text) {
    const QString value = QString::fromStdString(text);
    if (view->text() != value) {
        view->setText(value);
        view->setMinimumWidth(view->sizeHint().width());
    }
}

void setHelp(QWidget* widget, const std::string& help) {
    const QString value = QString::fromStdString(help);
    if (widget->toolTip() != value) {
        widget->setToolTip(value);
    }
}

} // namespace

StatusStrip::StatusStrip(QWidget* parent)
    : QWidget(parent)
    , background_(new RoundedBar(Theme::header(), stripOpacity, this)) {
    setObjectName("statusStrip");
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(background_);
    auto* inner = new QHBoxLayout(background_);
    inner->setContentsMargins(1, 1, 1, 1);

    scroll_ = new SidewaysScrollArea(background_);
    scroll_->setObjectName("statusStripScroll");
    scroll_->setFrameShape(QFrame::NoFrame);
    // The bar is never drawn, but its range and value still exist, and the wheel and the fades
    // work through them.
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the row fill a strip wider than its items; its minimum size, set below, is what makes
    // it scroll in a narrower one.
    scroll_->setWidgetResizable(true);
    // Nothing of the scroll area paints: the rounded bar behind it shows through.
    scroll_->setAutoFillBackground(false);
    scroll_->viewport()->setAutoFillBackground(false);
    inner->addWidget(scroll_);

    auto* content = new QWidget(scroll_);
    content->setObjectName("statusStripRow");
    content->setAutoFillBackground(false);
    content->setFont(Typography::callout());
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(18);
    // The row is never narrower than its items: it scrolls instead of squeezing them.
    row->setSizeConstraint(QLayout::SetMinimumSize);

    // The first item has no separator, because nothing stands before it.
    link_ = addItem(row, "link", false);

    // Recording, continuous recording, the space button and the message share one group with tight
    // spacing, so they read as one subject behind a single separator.
    auto* recordingGroup = new QWidget(content);
    recordingGroup->setObjectName("recordingGroup");
    auto* recordingRow = new QHBoxLayout(recordingGroup);
    recordingRow->setContentsMargins(0, 0, 0, 0);
    recordingRow->setSpacing(6);
    row->addWidget(separator(content));
    row->addWidget(recordingGroup);
    recording_ = addItem(recordingRow, "recording", false);
    continuous_ = addItem(recordingRow, "continuous", false);
    manageSpace_ = new QPushButton(QStringLiteral("Gerenciar espaço"), recordingGroup);
    manageSpace_->setObjectName("manageSpace");
    manageSpace_->setFont(Typography::systemFont(11));
    recordingRow->addWidget(manageSpace_);
    // The callback is tested at the click, so it may be set after construction or left unset.
    connect(manageSpace_, &QPushButton::clicked, this, [this] {
        if (onManageSpace) {
            onManageSpace();
        }
    });
    recordingMessage_ = oneLine(Typography::caption(), Theme::textTertiary(), recordingGroup);
    recordingMessage_->setObjectName("recordingMessage");
    recordingRow->addWidget(recordingMessage_, 0, Qt::AlignVCenter);

    // Each of these carries its separator inside its own box, so hiding an item removes its line
    // too and leaves no doubled separators.
    memory_ = addItem(row, "memory", true);
    frameAge_ = addItem(row, "frameAge", true);
    storage_ = addItem(row, "storage", true);
    timeCalibration_ = addItem(row, "timeCalibration", true);
    autoQueue_ = addItem(row, "autoQueue", true);
    awake_ = addItem(row, "awake", true);
    reconnects_ = addItem(row, "reconnects", true);

    // Separator, moon, text and button sit in one widget so that a single setVisible() handles the
    // whole notice.
    wake_ = new QWidget(content);
    wake_->setObjectName("wake");
    auto* wakeRow = new QHBoxLayout(wake_);
    wakeRow->setContentsMargins(0, 0, 0, 0);
    wakeRow->setSpacing(6);
    wakeRow->addWidget(separator(wake_));
    auto* moon = oneLine(widgets::Symbols::font(Typography::callout().pixelSize()), Theme::orange(), wake_);
    moon->setText(widgets::Symbols::glyph("moon.zzz"_sym));
    // The glyph is fixed and never goes through setStripText(), so its minimum width is set here.
    moon->setMinimumWidth(moon->sizeHint().width());
    wakeRow->addWidget(moon, 0, Qt::AlignVCenter);
    wakeText_ = oneLine(Typography::callout(), Theme::orange(), wake_);
    wakeText_->setObjectName("wakeText");
    wakeRow->addWidget(wakeText_, 0, Qt::AlignVCenter);
    acknowledge_ = new QPushButton(QStringLiteral("Reconhecer"), wake_);
    acknowledge_->setObjectName("acknowledgeWake");
    acknowledge_->setFont(Typography::systemFont(11));
    wakeRow->addWidget(acknowledge_);
    connect(acknowledge_, &QPushButton::clicked, this, [this] {
        if (onAcknowledgeWake) {
            onAcknowledgeWake();
        }
    });
    row->addWidget(wake_);

    limitations_ = new QWidget(content);
    limitations_->setObjectName("limitations");
    auto* limitationsOuter = new QHBoxLayout(limitations_);
    limitationsOuter->setContentsMargins(0, 0, 0, 0);
    limitationsOuter->setSpacing(18);
    limitationsOuter->addWidget(separator(limitations_));
    // The chips have a widget and layout of their own, so setStrip() can empty that layout without
    // touching the separator beside it.
    auto* chips = new QWidget(limitations_);
    limitationRow_ = new QHBoxLayout(chips);
    limitationRow_->setContentsMargins(0, 0, 0, 0);
    limitationRow_->setSpacing(4);
    limitationsOuter->addWidget(chips);
    row->addWidget(limitations_);
    // Takes up the spare width at the end, which keeps the items together at the left.
    row->addStretch(1);
    scroll_->setWidget(content);
    // QScrollArea::setWidget() turns background filling on for its widget, so it must be turned
    // off again after that call, or the row would hide the rounded bar.
    content->setAutoFillBackground(false);
    adopt(this);
}

StatusStrip::ItemView StatusStrip::addItem(QHBoxLayout* row, const char* name, bool separated) {
    ItemView view;
    // The row must already belong to a widget, because that widget becomes the owner of the new
    // box.
    view.box = new QWidget(row->parentWidget());
    view.box->setObjectName(QString::fromLatin1(name));
    auto* layout = new QHBoxLayout(view.box);
    layout->setContentsMargins(0, 0, 0, 0);
    // With a separator, the gap after the line is 18, the same as the row's spacing before the
    // box, so the line stands midway between two items.
    layout->setSpacing(separated ? 18 : 6);
    if (separated) {
        layout->addWidget(separator(view.box));
    }
    // Dot and text get a layout of their own, so they stay 6 apart whichever outer spacing was
    // chosen.
    auto* pair = new QHBoxLayout();
    pair->setSpacing(6);
    view.dot = new widgets::StatusDot(QColor(), 8, view.box);
    view.text = oneLine(Typography::callout(), Theme::textSecondary(), view.box);
    view.text->setObjectName(QString::fromLatin1(name) + QStringLiteral("Text"));
    pair->addWidget(view.dot, 0, Qt::AlignVCenter);
    pair->addWidget(view.text, 0, Qt::AlignVCenter);
    layout->addLayout(pair);
    row->addWidget(view.box);
    return view;
}

// Without an item the box is only hidden; its old colour, text and help stay until a later call
// brings an item.
void StatusStrip::show(ItemView& view, const std::optional<StatusStripTexts::Item>& item) {
    view.box->setVisible(item.has_value());
    if (!item) {
        return;
    }
    if (view.dot->color() != item->color) {
        view.dot->setColor(item->color);
    }
    setStripText(view.text, item->text);
    setHelp(view.box, item->help);
}

// Can be called repeatedly with complete strips: an absent part is hidden, a present one is
// updated in place. The widgets themselves stay the same, apart from the chips.
void StatusStrip::setStrip(const StatusStripTexts::Strip& strip) {
    show(link_, strip.link);
    show(recording_, strip.recording);
    show(continuous_, strip.continuous);
    manageSpace_->setVisible(strip.manageSpace);
    recordingMessage_->setVisible(strip.recordingMessage.has_value());
    if (strip.recordingMessage) {
        setStripText(recordingMessage_, strip.recordingMessage->text);
        recordingMessage_->setColor(strip.recordingMessage->color);
        setHelp(recordingMessage_, strip.recordingMessage->help);
    }
    show(memory_, strip.memory);
    show(frameAge_, strip.frameAge);
    show(storage_, strip.storage);
    show(timeCalibration_, strip.timeCalibration);
    show(autoQueue_, strip.autoQueue);
    show(awake_, strip.awake);
    show(reconnects_, strip.reconnects);
    wake_->setVisible(strip.wake.has_value());
    if (strip.wake) {
        setStripText(wakeText_, strip.wake->text);
        setHelp(wake_, strip.wake->help);
        // The button's state is touched only with a wake notice present; without one, the button
        // is hidden along with the rest of `wake_`.
        acknowledge_->setEnabled(strip.wake->ackEnabled);
    }
    limitations_->setVisible(!strip.limitations.empty());
    // Chips are created anew only when the list differs, so an equal list costs one comparison.
    // Order counts as a difference too.
    if (strip.limitations != shownLimitations_) {
        shownLimitations_ = strip.limitations;
        // takeAt() hands over the layout item but does not delete its widget, so both are deleted
        // here, the widget first because it is reached through the item. Index 0 is taken until
        // the layout is empty and returns null.
        while (QLayoutItem* item = limitationRow_->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (const std::string& label : shownLimitations_) {
            auto* chip = new widgets::Chip(QString::fromStdString(label), Theme::orange(),
                                           limitationRow_->parentWidget());
            chip->setObjectName("limitationChip");
            limitationRow_->addWidget(chip);
        }
    }
}

} // namespace orvane::observe
