/*
 * Opens the sensitivity editor as a popover under a tool button and shows the button only while
 * the engine state has a detection record. A click builds a fresh frame with its own editor, and
 * the tracker drives the visibility through refresh().
 */
#include "settings/SensitivityIconButton.h"

#include "app-model/LinkState.h"
#include "platform/ObservationTracker.h"
#include "presentation/Theme.h"
#include "settings/SensitivityControl.h"
#include "widgets/Symbols.h"

#include <QFrame>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace orvane::settings {

using presentation::Theme;
using namespace widgets::symbol_literals;

SensitivityIconButton::SensitivityIconButton(Parts model, QWidget* parent)
    : QToolButton(parent)
    , model_(model) {
    setObjectName("sensitivityButton");
    setAutoRaise(true);
    setFixedSize(30, 26);
    setIcon(widgets::Symbols::icon("dial.medium"_sym, Theme::textSecondary(), 16));
    setToolTip(QStringLiteral("Sensibilidade confirmada pelo motor"));
    setAccessibleName(QStringLiteral("Sensibilidade"));
    connect(this, &QToolButton::clicked, this, [this] { present(); });
    tracker_ = new platform::ObservationTracker([this] { refresh(); }, this);
    tracker_->refreshNow();
}

// The frame is a child that ~QWidget would delete later; deleting it here ends the editor while
// this class's members still exist.
SensitivityIconButton::~SensitivityIconButton() {
    delete popover_.data();
}

bool SensitivityIconButton::isPresented() const {
    return popover_ && popover_->isVisible();
}

void SensitivityIconButton::present() {
    if (isPresented()) {
        return;
    }
    // WA_DeleteOnClose deletes through the event loop, so a frame just closed can still be
    // pending; it goes now, before its pointer is replaced.
    delete popover_.data();
    auto* frame = new QFrame(this, Qt::Popup);
    frame->setObjectName("sensitivityPopover");
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setAutoFillBackground(true);
    QPalette palette = Theme::darkPalette();
    palette.setColor(QPalette::Window, Theme::panelRaised());
    frame->setPalette(palette);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->addWidget(new SensitivityControl(model_, true, frame));
    frame->setFixedWidth(460);
    frame->adjustSize();
    // Under the button, kept on its screen.
    QPoint at = mapToGlobal(QPoint(width() / 2 - frame->width() / 2, height() + 4));
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // forbids, when the screen is narrower than the frame.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - frame->width())));
    }
    frame->move(at);
    popover_ = frame;
    frame->show();
}

void SensitivityIconButton::refresh() {
    const std::optional<records::EngineState>& state = model_.link.state.get();
    const bool shown = state && state->detection;
    // Without a parent, setVisible(true) would open the button as a window of its own.
    if (!isHidden() != shown && parentWidget() != nullptr) {
        setVisible(shown);
    }
}

} // namespace orvane::settings
