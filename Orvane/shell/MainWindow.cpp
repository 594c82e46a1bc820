/*
 * Builds the window's widget tree once, then keeps it in step with two sources. Model changes
 * arrive through the tracker in `refresh`, which sets the title and shows or hides the inspector
 * column. Show, move and screen-change events lead to `fitToScreen`, which limits size and
 * position to the screen. The inspector toggle takes the long way round: it sets a flag and
 * changes the model, and the refresh that follows uses the flag to decide between a slide and a
 * jump.
 */
#include "shell/MainWindow.h"

#include "app-model/CatalogState.h"
#include "app-model/LinkState.h"
#include "app-model/NavigationState.h"
#include "platform/ObservationTracker.h"
#include "presentation/Theme.h"
#include "shell/AppHeaderBar.h"
#include "shell/BlockingBannerOverlay.h"
#include "shell/ContentRouter.h"
#include "shell/NoticeToastLayer.h"
#include "shell/OutcomeSpeech.h"
#include "shell/ScreenFit.h"
#include "shell/SectionInfo.h"
#include "widgets/Announcement.h"
#include "widgets/ReadingOrder.h"

#include <QApplication>
#include <QEasingCurve>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWindow>
#include <algorithm>
#include <optional>
#include <vector>

namespace orvane::shell {

using presentation::Theme;

namespace {

// The orientation is that of the line itself: a horizontal one is 1 high, a vertical one 1 wide.
QWidget* divider(QWidget* parent, Qt::Orientation orientation, const char* name) {
    auto* line = new QWidget(parent);
    line->setObjectName(QString::fromLatin1(name));
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    // The border colour is translucent white: paint it over the background it sits on.
    QColor solid = Theme::background();
    const QColor border = Theme::border();
    const qreal alpha = border.alphaF();
    // Ordinary alpha blending per channel: a background of 0.05 under a border of 1.0 at alpha 0.1
    // gives 0.05 * 0.9 + 1.0 * 0.1 = 0.145.
    solid.setRgbF(solid.redF() * (1 - alpha) + border.redF() * alpha,
                  solid.greenF() * (1 - alpha) + border.greenF() * alpha,
                  solid.blueF() * (1 - alpha) + border.blueF() * alpha);
    palette.setColor(QPalette::Window, solid);
    line->setPalette(palette);
    if (orientation == Qt::Horizontal) {
        line->setFixedHeight(1);
    } else {
        line->setFixedWidth(1);
    }
    return line;
}

} // namespace

MainWindow::MainWindow(app::ModelView model, const ScreenRegistry& registry, WindowPlace& windows,
                       QWidget* parent)
    : QMainWindow(parent)
    , model_(model)
    , registry_(registry)
    , windows_(windows) {
    setObjectName("mainWindow");
    setMinimumSize(minimumWidth, minimumHeight);
    resize(defaultWidth, defaultHeight);
    // Before the desktop frames it: its size alone must fit.
    if (const QScreen* at = screen(); at != nullptr && fitsToScreens()) {
        // No frame is known yet, hence the empty margins. The window is still hidden, so `fitTo`
        // changes sizes only and does not move it.
        fitTo(at->availableGeometry(), QMargins());
    }
    setPalette(Theme::darkPalette());

    auto* central = new QWidget(this);
    central->setObjectName("mainContent");
    central->setAutoFillBackground(true);
    QPalette palette = Theme::darkPalette();
    palette.setColor(QPalette::Window, Theme::background());
    palette.setColor(QPalette::WindowText, Theme::textPrimary());
    palette.setColor(QPalette::Highlight, Theme::cyan());
    central->setPalette(palette);
    setCentralWidget(central);

    auto* stack = new QVBoxLayout(central);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    header_ = new AppHeaderBar({model_.link, model_.linkOps, model_.navigation, model_.navigationOps,
                                model_.catalog, model_.noticeBoard, model_.noticesOps},
                               central);
    header_->onToggleInspector = [this] { toggleInspectorAnimated(); };
    stack->addWidget(header_);
    stack->addWidget(divider(central, Qt::Horizontal, "headerDivider"));

    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    stack->addLayout(row, 1);

    contentArea_ = new QWidget(central);
    contentArea_->setObjectName("contentArea");
    contentArea_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* contentLayout = new QVBoxLayout(contentArea_);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    content_ = new ContentRouter(model_, registry_, windows_, this, contentArea_);
    contentLayout->addWidget(content_);
    // Both layers cover the content area; the toasts are above the banners.
    banners_ = new BlockingBannerOverlay(
        {model_.link, model_.linkOps, model_.launch, model_.launchOps, model_.navigationOps}, contentArea_);
    banners_->setObjectName("banners");
    // The content starts below the banners' cards, which never hide the controls it needs.
    const auto leaveRoom = [contentLayout](int height) {
        // The banners lie over the content area outside its layout, so the room is made with a top
        // margin: a height of 80 starts the content at 80.
        contentLayout->setContentsMargins(0, height, 0, 0);
    };
    connect(banners_, &BlockingBannerOverlay::reservedHeightChanged, this, leaveRoom);
    // The signal reports later changes only; this call applies the height the banners already
    // have.
    leaveRoom(banners_->reservedHeight());
    toasts_ = new NoticeToastLayer({model_.noticeBoard, model_.noticesOps}, contentArea_);
    // Parented to the window, which deletes it; no pointer is kept because nothing here calls it
    // again.
    new OutcomeSpeech({model_.link, model_.linkOps, model_.catalog, model_.busyKeys, model_.noticeBoard},
                      this);
    toasts_->setObjectName("toasts");
    // Each `raise` puts its widget on top of its siblings, so the order of these two calls is what
    // leaves the toasts above the banners.
    banners_->raise();
    toasts_->raise();
    row->addWidget(contentArea_, 1);

    inspectorDivider_ = divider(central, Qt::Vertical, "inspectorDivider");
    row->addWidget(inspectorDivider_);
    column_ = new QWidget(central);
    column_->setObjectName("inspectorColumn");
    column_->setAutoFillBackground(true);
    QPalette columnPalette = palette;
    columnPalette.setColor(QPalette::Window, Theme::inspector());
    column_->setPalette(columnPalette);
    // Starts closed, in agreement with `columnShown_`, which is false at first. The focus order
    // also relies on the zero width to skip the column.
    column_->setFixedWidth(0);
    auto* columnLayout = new QHBoxLayout(column_);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);
    columnLayout->setAlignment(Qt::AlignLeft);
    row->addWidget(column_);

    tracker_ = new platform::ObservationTracker([this] { refresh(); }, this);
    // Has to stay last: the first refresh may build the inspector at once, and that needs the
    // content router, the divider and the column.
    tracker_->refreshNow();
}

MainWindow::~MainWindow() = default;

bool MainWindow::focusNextPrevChild(bool next) {
    std::vector<QWidget*> order;
    for (QWidget* region : {static_cast<QWidget*>(header_), contentArea_, column_}) {
        // The hidden inspector column keeps its widgets, at no width.
        if (region->width() == 0) {
            continue;
        }
        // Each region in reading order, as the widgets stand (not as they were made).
        for (QWidget* widget : widgets::ReadingOrder::of(region)) {
            // A disabled widget cannot take the focus, so Tab would get stuck on it.
            if (widget->isEnabled()) {
                order.push_back(widget);
            }
        }
    }
    // The focus widget, or the nearest of its ancestors that takes the focus itself.
    std::optional<std::size_t> at;
    // Focus can sit in an inner part of a compound widget that the order does not list; climbing
    // the parents finds the entry it belongs to. The loop ends at the first match.
    for (QWidget* focused = QApplication::focusWidget(); focused && !at; focused = focused->parentWidget()) {
        const auto found = std::find(order.begin(), order.end(), focused);
        if (found != order.end()) {
            at = static_cast<std::size_t>(found - order.begin());
        }
    }
    // With the focus outside the three regions, or nowhere else to go, Qt's own order decides.
    if (!at || order.size() < 2) {
        return QMainWindow::focusNextPrevChild(next);
    }
    // Wraps at both ends. With five widgets, forward from 4 gives 5 % 5 = 0, and back from 0 gives
    // (0 + 5 - 1) % 5 = 4; adding the size first keeps the unsigned index from going below zero.
    const std::size_t to = next ? (*at + 1) % order.size() : (*at + order.size() - 1) % order.size();
    order[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

bool MainWindow::fitsToScreens() {
    // The offscreen platform (headless renders) has one nominal screen, smaller than the window,
    // with nothing on it to reach: the window keeps its sizes there.
    return QGuiApplication::platformName() != QLatin1String("offscreen");
}

void MainWindow::fitTo(const QRect& available, const QMargins& frame) {
    // The minimum goes first because a resize cannot go below it: in a room 1000 wide, the usual
    // 1100 would block the fit. It is worked out from the constants each time, not from the last
    // result, so a larger screen brings the full minimum back.
    setMinimumSize(ScreenFit::within(QSize(minimumWidth, minimumHeight), available, frame));
    const QSize fitted = ScreenFit::within(size(), available, frame);
    if (fitted != size()) {
        resize(fitted);
    }
    // A hidden window is not moved, and an empty area gives no place to move to.
    if (isVisible() && !available.isEmpty()) {
        const QPoint corner = ScreenFit::keptInside(frameGeometry().topLeft(), size(), available, frame);
        if (corner != frameGeometry().topLeft()) {
            move(corner);
        }
    }
}

// Takes the screen and the frame from the native window when there is one. A maximized or
// full-screen window is left alone, since its geometry is the desktop's to set.
void MainWindow::fitToScreen() {
    const QWindow* window = windowHandle();
    const QScreen* at = window != nullptr ? window->screen() : screen();
    if (at == nullptr || !fitsToScreens() || isMaximized() || isFullScreen()) {
        return;
    }
    const QMargins frame = window != nullptr ? window->frameMargins() : QMargins();
    fitTo(at->availableGeometry(), frame);
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Runs for the first show only. Later shows would otherwise add another screen connection each
    // time and refit a window the user has since placed.
    if (fittedOnShow_) {
        return;
    }
    fittedOnShow_ = true;
    if (QWindow* window = windowHandle()) {
        connect(window, &QWindow::screenChanged, this, [this] { fitToScreen(); });
    }
    // The desktop's frame is known once the window is on screen.
    fitToScreen();
    // Fits again once control is back in the event loop, when the desktop may have supplied the
    // frame. The context object cancels the call if the window is destroyed first.
    QTimer::singleShot(0, this, [this] { fitToScreen(); });
}

void MainWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    // The desktop places and frames the window after it is shown.
    const QWindow* window = windowHandle();
    // Waits for the first move that comes with a real frame, then refits once. Without the flag,
    // each drag past the screen's edge would be pulled back. It is set before the call because
    // `fitToScreen` can itself move the window and come back here.
    if (!fittedFramed_ && fittedOnShow_ && window != nullptr && !window->frameMargins().isNull()) {
        fittedFramed_ = true;
        fitToScreen();
    }
}

// A reviewed event wins over the section. With the processor "Este Mac" and the event id "ev-7",
// the title is "Este Mac · Revisar ev-7" until the event is loaded with a label that is not empty.
QString MainWindow::subtitle(const TitleFacts& facts) {
    const QString name = QString::fromStdString(facts.processorName);
    if (facts.reviewedEventID) {
        std::string label = *facts.reviewedEventID;
        if (facts.reviewedEvent) {
            const records::Event& event = *facts.reviewedEvent;
            label = event.label && !event.label->empty() ? *event.label : event.id;
        }
        return name + QStringLiteral(" · Revisar ") + QString::fromStdString(label);
    }
    return name + QStringLiteral(" · ") + SectionInfo::title(facts.section);
}

MainWindow::TitleFacts MainWindow::titleFacts() const {
    TitleFacts facts;
    // The value is dropped on purpose: the read itself ties the refresh to the profile list, so
    // that a changed profile also renews the name taken on the next line.
    model_.link.profiles.get();
    facts.processorName = model_.linkOps.selectedProfile().name;
    facts.section = model_.navigation.section.get();
    facts.reviewedEventID = model_.navigation.reviewEventID.get();
    if (facts.reviewedEventID) {
        facts.reviewedEvent = model_.catalogOps.event(*facts.reviewedEventID);
    }
    return facts;
}

// The animation deletes itself when it stops, which clears the pointer; null therefore means that
// nothing is sliding.
bool MainWindow::inspectorAnimating() const {
    return slide_ && slide_->state() == QAbstractAnimation::Running;
}

void MainWindow::toggleInspectorAnimated() {
    // Set before the model changes, because the refresh that change causes is what reads the flag.
    animateNext_ = true;
    model_.navigationOps.setShowInspector(!model_.navigation.showInspector.peek());
}

void MainWindow::enterSection(app::Section section) {
    // The section is selected first, so that `enter` acts on the new section's screen. If it
    // returns false the name is spoken here, but only while this window is the active one.
    model_.navigationOps.select(section);
    if (!content_->enter() && isActiveWindow()) {
        widgets::Announcement::say(this, SectionInfo::title(section) + u'.');
    }
}

void MainWindow::refresh() {
    setWindowTitle(subtitle(titleFacts()));
    showInspectorColumn(model_.navigation.showInspector.get());
}

void MainWindow::showInspectorColumn(bool shown) {
    const bool animate = animateNext_ && isVisible();
    // Used up by each call, even one that changes nothing or finds the window hidden, so a later
    // change from elsewhere does not slide by mistake.
    animateNext_ = false;
    // Refreshes caused by the title alone end here.
    if (shown == columnShown_) {
        return;
    }
    // The column's views come and go in a burst a screen reader drops: what changed is said once
    // they have.
    if (isVisible()) {
        widgets::Announcement::say(this, QString::fromUtf8(shown ? detailsShown : detailsHidden));
    }
    columnShown_ = shown;
    // Handles a toggle in the middle of a slide. Stopping early does not emit `finished`, so the
    // old closing step does not run against the new direction.
    if (slide_) {
        slide_->stop();
        delete slide_.data();
    }
    if (shown) {
        // Showing the column again builds its inspector anew.
        if (!inspector_) {
            inspector_ = new InspectorRouter(model_, registry_, windows_, this, column_);
            column_->layout()->addWidget(inspector_);
            inspector_->setLead(content_);
            content_->setCompanion(inspector_);
        }
        inspectorDivider_->show();
    }
    // Starts from the present width, so a slide reversed at 200 goes on from 200 instead of
    // jumping to an end.
    const int from = column_->width();
    const int to = shown ? InspectorRouter::columnWidth : 0;
    // Sets the exact end width, whatever the last animation step was. On closing, the inspector is
    // deleted later, from the event loop, but its pointer is cleared at once, so showing the
    // column again before then builds a fresh one.
    auto finish = [this, shown] {
        column_->setFixedWidth(shown ? InspectorRouter::columnWidth : 0);
        if (!shown) {
            inspectorDivider_->hide();
            if (inspector_) {
                inspector_->hide();
                inspector_->deleteLater();
                inspector_ = nullptr;
            }
        }
    };
    // Without an animation, or with no distance to cover, the end state is applied directly.
    if (!animate || from == to) {
        finish();
        return;
    }
    auto* slide = new QVariantAnimation(this);
    slide->setDuration(inspectorAnimationMs);
    slide->setEasingCurve(QEasingCurve::InOutQuad);
    slide->setStartValue(from);
    slide->setEndValue(to);
    connect(slide, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { column_->setFixedWidth(value.toInt()); });
    connect(slide, &QVariantAnimation::finished, this, finish);
    slide_ = slide;
    // The animation frees itself at the end of the slide; `slide_` is a guarded pointer and
    // becomes null with it.
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace orvane::shell
