#pragma once
// Opens an address with the desktop's default application (a web page in the browser, a file in its
// program) through xdg-open, without waiting for it. The answer comes later, on the thread that
// asked: nothing when the address was handed over, else a Portuguese sentence that says why it was
// not (no xdg-open, no program for the address). An xdg-open still running after a few seconds
// counts as having opened it (some desktops keep it until the program closes).

#include <QUrl>
#include <chrono>
#include <functional>
#include <optional>
#include <string>

class QObject;

namespace orvane::platform::DesktopOpener {

using Done = std::function<void(std::optional<std::string> problem)>;

// How long an xdg-open that has not ended yet is waited for before it counts as having opened.
constexpr std::chrono::milliseconds patience{8000};

// `done` runs once, unless `context` is gone by then.
void open(const QUrl& address, QObject* context, Done done);

// The sentence for an xdg-open that ended with `exitCode`; nothing for 0.
std::optional<std::string> problemOfExit(int exitCode);

} // namespace orvane::platform::DesktopOpener
