#pragma once
// The modal questions the application model asks the operator: an alert with buttons and the folder
// panel. The shell puts up the real dialogs; tests answer them from a script. Each call returns once
// the operator answered; meanwhile the event loop runs, so the model may change under the question
// and whoever asks must check again afterwards.

#include <optional>
#include <string>
#include <vector>

namespace orvane::app {

struct AlertRequest {
    enum class Style { informational, warning };
    Style style = Style::warning;
    std::string message;
    std::string informativeText;
    // In order; the first is the default button.
    std::vector<std::string> buttons;
};

struct FolderRequest {
    // The label of the button that accepts the folder.
    std::string prompt;
    std::string message;
};

class ModelDialogs {
public:
    virtual ~ModelDialogs() = default;

    // The index of the chosen button; -1 when the alert was dismissed some other way.
    virtual int runAlert(const AlertRequest& alert) = 0;
    // The chosen folder, or nothing when the panel was cancelled.
    virtual std::optional<std::string> chooseFolder(const FolderRequest& request) = 0;
};

} // namespace orvane::app
