#include "shell/WindowPlace.h"

#include "presentation/Theme.h"
#include "shell/ScreenFit.h"
#include "widgets/EmptyHint.h"

#include <QKeySequence>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace orvane::shell {

using namespace widgets::symbol_literals;

namespace {

QString fallbackTitle(const std::string& identifier) {
    if (identifier == WindowPlace::settings) {
        return QStringLiteral("Ajustes");
    }
    if (identifier == WindowPlace::updates) {
        return QStringLiteral("Atualização");
    }
    return QString::fromStdString(identifier);
}

widgets::SymbolName fallbackSymbol(const std::string& identifier) {
    if (identifier == WindowPlace::settings) {
        return "gearshape"_sym;
    }
    if (identifier == WindowPlace::updates) {
        return "arrow.down.circle"_sym;
    }
    return "info.circle"_sym;
}

} // namespace

WindowPlace::WindowPlace(app::ModelView model)
    : model_(model) {}

WindowPlace::~WindowPlace() {
    for (auto& [identifier, built] : windows_) {
        delete built.window.data();
    }
}

void WindowPlace::registerWindow(const std::string& identifier, WindowFactory factory) {
    factories_[identifier] = std::move(factory);
}

bool WindowPlace::hasFactory(const std::string& identifier) const {
    return factories_.contains(identifier);
}

QWidget* WindowPlace::window(const std::string& identifier) const {
    const auto found = windows_.find(identifier);
    return found == windows_.end() ? nullptr : found->second.window.data();
}

QWidget* WindowPlace::open(const std::string& identifier) {
    QWidget* shown = window(identifier);
    if (shown != nullptr && !shown->isVisible() && windows_[identifier].deletesOnClose) {
        // Closed, and its deletion waits for the event loop (Qt clears the attribute as it schedules
        // it): a new window takes its place.
        shown->deleteLater();
        shown = nullptr;
    }
    if (shown == nullptr) {
        shown = build(identifier);
        windows_[identifier] = Built{shown, shown->testAttribute(Qt::WA_DeleteOnClose)};
    }
    const bool placing = !shown->isVisible();
    if (placing) {
        centreOnAnchor(shown);
    } else {
        keepOnScreen(shown);
    }
    if (shown->isMinimized()) {
        shown->showNormal();
    } else {
        shown->show();
    }
    shown->raise();
    shown->activateWindow();
    if (placing) {
        // A window may still fit itself to what it shows once it is on screen (its first refresh
        // comes on the next turn), and its frame is known only then: centred again if either
        // changed its size, unless it was moved meanwhile.
        QTimer::singleShot(0, shown,
                           [this, placed = QPointer<QWidget>(shown), frame = shown->frameGeometry().size(),
                            at = shown->pos()] {
                               if (placed && placed->isVisible() && placed->pos() == at &&
                                   placed->frameGeometry().size() != frame) {
                                   centreOnAnchor(placed);
                               }
                           });
    }
    return shown;
}

void WindowPlace::centreOnAnchor(QWidget* window) const {
    QWidget* anchor = anchor_ ? anchor_() : nullptr;
    if (anchor == nullptr || !anchor->isVisible() || anchor == window) {
        return;
    }
    if (!window->testAttribute(Qt::WA_Resized)) {
        window->adjustSize();
    }
    // `move` places the frame, whose size holds the title bar and borders once the window was shown.
    QRect placed(QPoint(0, 0), window->frameGeometry().size());
    placed.moveCenter(anchor->frameGeometry().center());
    // Kept on the anchor's screen, with its title bar reachable.
    if (const QScreen* screen = anchor->screen()) {
        const QRect room = screen->availableGeometry();
        const int lastLeft = room.left() + room.width() - placed.width();
        const int lastTop = room.top() + room.height() - placed.height();
        placed.moveLeft(std::clamp(placed.left(), room.left(), std::max(room.left(), lastLeft)));
        placed.moveTop(std::clamp(placed.top(), room.top(), std::max(room.top(), lastTop)));
    }
    window->move(placed.topLeft());
}

void WindowPlace::keepOnScreen(QWidget* window) {
    const QScreen* screen = window->screen();
    if (screen == nullptr) {
        return;
    }
    const QRect outer = window->frameGeometry();
    const QRect inner = window->geometry();
    const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(),
                         outer.right() - inner.right(), outer.bottom() - inner.bottom());
    const QPoint corner =
        ScreenFit::keptInside(outer.topLeft(), inner.size(), screen->availableGeometry(), frame);
    if (corner != outer.topLeft()) {
        window->move(corner);
    }
}

QWidget* WindowPlace::build(const std::string& identifier) {
    QWidget* built = nullptr;
    if (const auto found = factories_.find(identifier); found != factories_.end()) {
        built = found->second(WindowContext{model_, *this});
    } else {
        built = new QWidget();
        built->setWindowTitle(fallbackTitle(identifier));
        auto* layout = new QVBoxLayout(built);
        auto* hint = new widgets::EmptyHint(fallbackTitle(identifier), std::nullopt,
                                            fallbackSymbol(identifier), built);
        hint->setObjectName("windowHint");
        layout->addWidget(hint);
        built->resize(520, 360);
    }
    built->setObjectName(built->objectName().isEmpty() ? QString::fromStdString(identifier)
                                                       : built->objectName());
    built->setPalette(presentation::Theme::darkPalette());
    built->setAutoFillBackground(true);
    // Esc, Ctrl+W and the desktop's other keys for closing close the window (a sheet over it closes
    // first, as it takes the keys). A key sequence built from the standard key holds only its first
    // binding (Ctrl+F4 on X11), so every binding is listed.
    QList<QKeySequence> keys{QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)};
    for (const QKeySequence& binding : QKeySequence::keyBindings(QKeySequence::Close)) {
        if (!keys.contains(binding)) {
            keys.append(binding);
        }
    }
    auto* shortcut = new QShortcut(built);
    shortcut->setKeys(keys);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, built, &QWidget::close);
    return built;
}

} // namespace orvane::shell
