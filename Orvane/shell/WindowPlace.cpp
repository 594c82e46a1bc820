#include "shell/WindowPlace.h"

#include "presentation/Theme.h"
#include "widgets/EmptyHint.h"

#include <QVBoxLayout>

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
    if (shown->isMinimized()) {
        shown->showNormal();
    } else {
        shown->show();
    }
    shown->raise();
    shown->activateWindow();
    return shown;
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
    return built;
}

} // namespace orvane::shell
