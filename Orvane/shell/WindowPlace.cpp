#include "shell/WindowPlace.h"

#include "presentation/Theme.h"
#include "widgets/EmptyHint.h"

#include <QKeySequence>
#include <QScreen>
#include <QShortcut>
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

WindowPlace::WindowPlace(app::AppModel& model)
    : model_(model) {}

WindowPlace::~WindowPlace() {
    for (auto& [identifier, window] : windows_) {
        delete window.data();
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
    return found == windows_.end() ? nullptr : found->second.data();
}

QWidget* WindowPlace::open(const std::string& identifier) {
    QWidget* shown = window(identifier);
    if (shown == nullptr) {
        shown = build(identifier);
        windows_[identifier] = shown;
    }
    if (!shown->isVisible()) {
        centreOnAnchor(shown);
    }
    if (shown->isMinimized()) {
        shown->showNormal();
    } else {
        shown->show();
    }
    shown->raise();
    shown->activateWindow();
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
    const QRect over = anchor->frameGeometry();
    QRect placed(QPoint(0, 0), window->size());
    placed.moveCenter(over.center());
    // Kept on the anchor's screen, with its title bar reachable.
    if (const QScreen* screen = anchor->screen()) {
        const QRect room = screen->availableGeometry();
        placed.moveLeft(
            std::clamp(placed.left(), room.left(), std::max(room.left(), room.right() - placed.width())));
        placed.moveTop(
            std::clamp(placed.top(), room.top(), std::max(room.top(), room.bottom() - placed.height())));
    }
    window->move(placed.topLeft());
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
    // Esc and Ctrl+W close the window (a sheet over it closes first, as it takes the keys).
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(QKeySequence::Close)}) {
        auto* shortcut = new QShortcut(keys, built);
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, built, &QWidget::close);
    }
    return built;
}

} // namespace orvane::shell
