#pragma once
// The names of the commands that are offered in more than one place (the application's menus, the
// tray item's menu, a screen's own menu, a help text that tells where to find them): one command has
// one name wherever the operator meets it, and a failure of the command is told under that name.

#include <string>

namespace orvane::presentation::CommandNames {

// Stops the capture on the engine (its process goes on).
inline constexpr const char* pauseWatch = "Pausar vigilância";
inline constexpr const char* shutdownEngine = "Encerrar processo do motor…";
inline constexpr const char* reconnect = "Tentar reconectar";
inline constexpr const char* quit = "Sair do Orvane";

// The help of "Pausar visualização" (the transport's button and the menu's item): only the picture
// pauses; that capture and recording go on meanwhile is said only while the engine's capture can be
// known (the engine linked, answering and taking the profile's token).
inline std::string pausePictureHelp(bool captureUnknown) {
    return captureUnknown ? "Pausa apenas a visualização. Captura: estado desconhecido."
                          : "Pausa apenas a visualização; a captura e a gravação continuam.";
}

} // namespace orvane::presentation::CommandNames
