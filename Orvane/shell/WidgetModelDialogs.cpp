/*
 * Shows the model's questions as blocking Qt dialogs and reduces each answer to a plain value: a
 * button's index for an alert, a path for a folder. Each call asks window_ for the parent anew, so
 * no window pointer is kept between questions. Without a parent the dialogs still run, with the
 * window modality left unset.
 */
#include "shell/WidgetModelDialogs.h"

#include "widgets/FileDialogs.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <vector>

namespace orvane::shell {

WidgetModelDialogs::WidgetModelDialogs(std::function<QWidget*()> window)
    : window_(std::move(window)) {}

int WidgetModelDialogs::runAlert(const app::AlertRequest& alert) {
    QWidget* parent = window_ ? window_() : nullptr;
    QMessageBox box(parent);
    box.setObjectName("modelAlert");
    box.setIcon(alert.style == app::AlertRequest::Style::warning ? QMessageBox::Warning
                                                                 : QMessageBox::Information);
    box.setWindowTitle(QStringLiteral("Orvane"));
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromStdString(alert.message));
    box.setInformativeText(QString::fromStdString(alert.informativeText));
    // Window modality blocks only the parent's windows, so it needs a parent; without one, exec()
    // makes the box application-modal.
    if (parent != nullptr) {
        box.setWindowModality(Qt::WindowModal);
    }
    std::vector<QPushButton*> buttons;
    for (const std::string& label : alert.buttons) {
        buttons.push_back(box.addButton(QString::fromStdString(label), QMessageBox::ActionRole));
    }
    if (!buttons.empty()) {
        box.setDefaultButton(buttons.front());
        // With a single button, QMessageBox itself takes that button as the one for Escape.
        if (buttons.size() > 1) {
            box.setEscapeButton(buttons.back());
        }
    }
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    // Matched by pointer, so equal labels stay apart: with two buttons, a click on the second
    // returns 1.
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (buttons[i] == clicked) {
            return static_cast<int>(i);
        }
    }
    // Reached when the clicked button is not one of the request's, as with an empty list, where
    // QMessageBox supplies its own OK.
    return -1;
}

std::optional<std::string> WidgetModelDialogs::chooseFolder(const app::FolderRequest& request) {
    QWidget* parent = window_ ? window_() : nullptr;
    // The title bar names the action; what to choose is said in the dialog's body, where it is
    // never cut off.
    QFileDialog dialog(parent, request.prompt.empty() ? QStringLiteral("Escolher pasta")
                                                      : QString::fromStdString(request.prompt));
    dialog.setObjectName("folderDialog");
    widgets::FileDialogs::setMessage(dialog, QString::fromStdString(request.message));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // An empty prompt keeps the dialog's own accept label; only the title has a fallback text.
    if (!request.prompt.empty()) {
        dialog.setLabelText(QFileDialog::Accept, QString::fromStdString(request.prompt));
    }
    if (parent != nullptr) {
        dialog.setWindowModality(Qt::WindowModal);
    }
    const std::optional<QString> chosen = widgets::FileDialogs::run(dialog);
    if (!chosen) {
        return std::nullopt;
    }
    return chosen->toStdString();
}

} // namespace orvane::shell
