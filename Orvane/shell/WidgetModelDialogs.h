#pragma once
// The real windows of the model's questions: an alert is a window-modal message box over the main
// window (its first button the default one, Escape the last when there is more than one), the folder
// choice a folder dialog. Both run a nested event loop until the operator answers.

#include "app-model/ModelDialogs.h"

#include <QPointer>
#include <QWidget>
#include <functional>

namespace orvane::shell {

class WidgetModelDialogs final : public app::ModelDialogs {
public:
    // `window` gives the window the questions are asked over (the main window while it exists).
    explicit WidgetModelDialogs(std::function<QWidget*()> window);

    int runAlert(const app::AlertRequest& alert) override;
    std::optional<std::string> chooseFolder(const app::FolderRequest& request) override;

private:
    std::function<QWidget*()> window_;
};

} // namespace orvane::shell
