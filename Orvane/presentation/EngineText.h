#pragma once
// An engine's message made fit to show. The engine writes its messages in Portuguese, but some carry
// what it got from elsewhere: an operating-system failure in the programming runtime's own English
// ("[Errno 111] Connection refused", "timed out") or the dotted key of a setting
// ("storage.budget_mb"). Those parts are replaced by Portuguese words (the setting by the name its
// tab gives it); the rest of the message is kept as sent.

#include <string>
#include <string_view>

namespace orvane::presentation {

std::string readableEngineMessage(std::string_view message);

// The Portuguese reason for a failure with this operating-system error number (a Linux errno, or a
// name-resolution failure as the runtime numbers it, below zero); "erro do sistema" with the number
// for one without a sentence.
std::string systemErrorReason(int number);

} // namespace orvane::presentation
