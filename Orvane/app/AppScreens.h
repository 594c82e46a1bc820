#pragma once
// Where the executable plugs every screen and auxiliary window into the shell. Each screen library
// adds its registration here, one line in `registerScreens` (see shell/ScreenRegistry.h and
// shell/WindowPlace.h for what a factory receives and returns).

namespace orvane::shell {
class ScreenRegistry;
class WindowPlace;
} // namespace orvane::shell

namespace orvane::composition {

void registerScreens(shell::ScreenRegistry& screens, shell::WindowPlace& windows);

} // namespace orvane::composition
