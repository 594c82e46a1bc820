#pragma once
// What an operation that reports its own outcome calls once it ends: nothing on success, else the
// failure's text.

#include <functional>
#include <optional>
#include <string>

namespace orvane::app {

using ResultHandler = std::function<void(std::optional<std::string> failure)>;

} // namespace orvane::app
