/*
 * Builds a tray icon and its menu once, then keeps the icon, the status lines and the state of the
 * commands in step with the model. The tracker runs refresh(), which takes what it shows from the
 * static symbol() and statusLines(). A timer polls separately for the tray host and keeps the
 * answer in hostPresent_, which reachable() combines with the preference. Commands leave through
 * the model's operations or through the callbacks in actions_.
 */
#include "shell/MenuBarItem.h"

#include "app-model/LaunchState.h"
#include "app-model/LinkState.h"
#include "app-model/PictureState.h"
#include "app-model/SettingsState.h"
#include "platform/ObservationTracker.h"
#include "presentation/CommandNames.h"
#include "presentation/Labels.h"
#include "presentation/Theme.h"
#include "records/Formatters.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>
#include <cmath>

namespace orvane::shell {

using namespace widgets::symbol_literals;

using presentation::Labels;
namespace CommandNames = presentation::CommandNames;
using presentation::Theme;

namespace {

// The longest result of statusLines(): capture, frame age, recording and wake notice. refresh()
// fills just this many lines, so a fifth would be dropped unless this grows too.
constexpr std::size_t kStatusLines = 4;
constexpr int kIconSize = 64;

} // namespace

// The order of the body counts: refresh() uses status_, the named actions and tray_, so all of
// them exist before the tracker is made. An empty `hostPresent` is replaced by Qt's own query, so
// hostProbe_ can be called without a test.
MenuBarItem::MenuBarItem(Parts model, Actions actions, QObject* parent, std::function<bool()> hostPresent)
    : QObject(parent)
    , model_(model)
    , actions_(std::move(actions))
    , hostProbe_(hostPresent ? std::move(hostPresent)
                             : [] { return QSystemTrayIcon::isSystemTrayAvailable(); }) {
    // A QMenu takes only a widget as parent and this object is not one, so the menu has no parent
    // and the destructor deletes it.
    menu_ = new QMenu();
    menu_->setObjectName("menuBarMenu");
    menu_->setPalette(Theme::darkPalette());

    QAction* title = menu_->addAction(QStringLiteral("Orvane"));
    title->setObjectName("title");
    title->setEnabled(false);
    menu_->addSeparator();
    // The lines are made once, empty, and later only filled, shown or hidden, so the menu's order
    // never changes.
    for (std::size_t i = 0; i < kStatusLines; ++i) {
        QAction* line = menu_->addAction(QString());
        line->setObjectName(QStringLiteral("status%1").arg(i));
        line->setEnabled(false);
        status_.push_back(line);
    }
    menu_->addSeparator();
    // The object name is the key that action() searches for; refresh() relies on "pauseMonitoring"
    // and "shutdownEngine" being spelled the same there.
    auto add = [this](const char* name, const QString& text, std::function<void()> run) {
        QAction* item = menu_->addAction(text);
        item->setObjectName(QString::fromLatin1(name));
        connect(item, &QAction::triggered, this, [run = std::move(run)] {
            if (run) {
                run();
            }
        });
        return item;
    };
    // The callback is tested at the click, so without one the entry does nothing.
    add("openWindow", QStringLiteral("Abrir janela"), [this] {
        if (actions_.openMainWindow) {
            actions_.openMainWindow();
        }
    });
    add("reconnect", QString::fromUtf8(CommandNames::reconnect), [this] { model_.linkOps.reconnect(); });
    add("pauseMonitoring", QString::fromUtf8(CommandNames::pauseWatch),
        [this] { model_.pictureOps.stopCapture(); });
    menu_->addSeparator();
    add("shutdownEngine", QString::fromUtf8(CommandNames::shutdownEngine),
        [this] { model_.launchOps.confirmShutdownEngine(); });
    add("quit", QString::fromUtf8(CommandNames::quit), [this] {
        if (actions_.quit) {
            actions_.quit();
        }
    });

    tray_ = new QSystemTrayIcon(this);
    tray_->setObjectName("menuBarItem");
    tray_->setToolTip(QStringLiteral("Orvane"));
    tray_->setContextMenu(menu_);
    // A click on the item brings the main window back, as "Abrir janela" does; the menu is on the
    // other button (the desktop shows it).
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Other reasons, such as the request for the context menu, must not open the window.
        if ((reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) &&
            actions_.openMainWindow) {
            actions_.openMainWindow();
        }
    });

    tracker_ = new platform::ObservationTracker([this] { refresh(); }, this);
    tracker_->refreshNow();
    // The frame age and every other line are read again as the menu opens, so it never shows an
    // age from the last change of the model.
    connect(menu_, &QMenu::aboutToShow, this, [this] { tracker_->refreshNow(); });

    // Asked directly and not through lookForHost(), so the starting state emits no hostChanged.
    hostPresent_ = hostProbe_();
    auto* poll = new QTimer(this);
    poll->setInterval(hostPollMs);
    connect(poll, &QTimer::timeout, this, &MenuBarItem::lookForHost);
    poll->start();
}

// The icon goes first, since it still points to the menu deleted next. The icon, tracker and timer
// are children of this object and go with it.
MenuBarItem::~MenuBarItem() {
    tray_->hide();
    delete menu_;
}

// The host part is the answer of the last poll, so it can lag behind the desktop by about one
// interval.
bool MenuBarItem::reachable() const {
    return hostPresent_ && model_.settings.prefs.peek().menuBarEnabled;
}

void MenuBarItem::lookForHost() {
    const bool present = hostProbe_();
    if (present == hostPresent_) {
        return;
    }
    // Stored before the signal goes out, so a slot that calls reachable() already gets the new
    // answer. An item hidden by the preference is left hidden.
    hostPresent_ = present;
    if (present && tray_->isVisible()) {
        // Docks the item in the new host.
        tray_->hide();
        // show() alone would do nothing on an item that already counts as visible, hence the
        // hide() before it.
        tray_->show();
    }
    emit hostChanged(present);
}

// Gives null for an unknown name. refresh() uses the result untested, so the names it asks for
// must exist.
QAction* MenuBarItem::action(const std::string& name) const {
    return menu_->findChild<QAction*>(QString::fromStdString(name));
}

// The first match wins, so an engine that does not answer hides whatever capture state was last
// received.
widgets::SymbolName MenuBarItem::symbol(const Parts& model) {
    if (!model.linkOps.engineAnswers()) {
        return "moon.zzz"_sym;
    }
    const auto& state = model.link.state.get();
    // A missing state, capture or inner value all become nullopt, which equals none of the strings
    // below and so ends at "moon.stars".
    const std::optional<std::string> capture = state && state->capture ? state->capture->state : std::nullopt;
    if (capture == "live" || capture == "replaying") {
        return "moon.stars.fill"_sym;
    }
    if (capture == "error") {
        return "exclamationmark.triangle"_sym;
    }
    return "moon.stars"_sym;
}

// Gives one line without a connection, one or two when the engine does not answer, else three or
// four.
std::vector<QString> MenuBarItem::statusLines(const Parts& model) {
    if (!model.link.connection.get().isConnected()) {
        return {QStringLiteral("Motor não conectado")};
    }
    const auto& state = model.link.state.get();
    std::vector<QString> lines;
    // Capture and recording are left out here; only the frame age is still told, and only if there
    // is one.
    if (model.link.engineNotAnswering.get()) {
        lines.push_back(QStringLiteral("Motor não responde"));
        if (const std::optional<double> age = model.pictureOps.lastFrameAge()) {
            lines.push_back(QStringLiteral("Último quadro ") +
                            QString::fromStdString(records::Formatters::age(age)));
        }
        return lines;
    }
    const std::optional<records::CaptureStatus> capture = state ? state->capture : std::nullopt;
    lines.push_back(QString::fromStdString(Labels::captureState(capture ? capture->state : std::nullopt,
                                                                capture ? capture->replayMode : std::nullopt)
                                               .text));
    if (const std::optional<double> age = model.pictureOps.lastFrameAge()) {
        lines.push_back(QStringLiteral("Último quadro ") +
                        QString::fromStdString(records::Formatters::age(age)));
    } else {
        lines.push_back(QStringLiteral("Sem quadro"));
    }
    const std::optional<std::string> recording =
        state && state->recording ? state->recording->state : std::nullopt;
    lines.push_back(QString::fromStdString(Labels::recordingState(recording).text));
    if (state && state->wakeNotice) {
        // A gap that is absent, NaN or infinite is written as a dash, giving "(—)" at the end of
        // the line.
        const std::optional<double> gap = state->wakeNotice->gapS;
        const std::string gapText =
            gap && std::isfinite(*gap) ? records::Formatters::number(*gap, 0) + " s" : std::string("—");
        lines.push_back(QStringLiteral("Captura interrompida por suspensão (") +
                        QString::fromStdString(gapText) + ')');
    }
    return lines;
}

void MenuBarItem::refresh() {
    const widgets::SymbolName shown = symbol(model_);
    // The icon is drawn again only when the symbol changes, though this runs at each opening of
    // the menu.
    if (!(shown == shownSymbol_)) {
        shownSymbol_ = shown;
        tray_->setIcon(widgets::Symbols::icon(shown, Theme::textPrimary(), kIconSize));
    }

    const std::vector<QString> lines = statusLines(model_);
    // With two lines, status0 and status1 are shown, while status2 and status3 are hidden and
    // emptied so that no old text stays behind.
    for (std::size_t i = 0; i < status_.size(); ++i) {
        status_[i]->setVisible(i < lines.size());
        status_[i]->setText(i < lines.size() ? lines[i] : QString());
    }

    // Stopping the capture and the engine both need a connection that is not read-only. Shutdown
    // can thus be visible yet disabled; reconnecting, opening the window and quitting are never
    // disabled here.
    const bool writable = model_.link.connection.get().isConnected() && !model_.linkOps.isReadOnly();
    action("pauseMonitoring")->setEnabled(writable);
    QAction* shutdown = action("shutdownEngine");
    shutdown->setVisible(model_.launchOps.canShutdownEngine());
    shutdown->setEnabled(writable);

    // Only the preference counts, not the host: the item stays marked visible while no host runs,
    // which is what lets lookForHost() dock it later.
    tray_->setVisible(model_.settings.prefs.get().menuBarEnabled);
}

} // namespace orvane::shell
