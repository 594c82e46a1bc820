#include "station/StationDialogs.h"

#include "shell/WidgetModelDialogs.h"
#include "widgets/FileDialogs.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace orvane::station {

WidgetStationDialogs::WidgetStationDialogs(QWidget* anchor)
    : anchor_(anchor) {}

QWidget* WidgetStationDialogs::window() const {
    return anchor_ ? anchor_->window() : nullptr;
}

std::optional<std::string> WidgetStationDialogs::askName(const NamePrompt& prompt) {
    QWidget* parent = window();
    QMessageBox box(parent);
    box.setObjectName("stationNamePrompt");
    box.setIcon(QMessageBox::Information);
    box.setWindowTitle(QStringLiteral("Orvane"));
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromStdString(prompt.message));
    box.setInformativeText(QString::fromStdString(prompt.informativeText));
    auto* field = new QLineEdit(&box);
    field->setObjectName("stationNameField");
    field->setPlaceholderText(QString::fromStdString(prompt.placeholder));
    field->setFixedSize(260, 24);
    // The message box has no accessory slot: the field goes into its grid, under the texts.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        grid->addWidget(field, grid->rowCount(), 0, 1, grid->columnCount(), Qt::AlignLeft);
    }
    QPushButton* accept = box.addButton(QString::fromStdString(prompt.acceptButton), QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(QString::fromStdString(prompt.cancelButton), QMessageBox::RejectRole);
    box.setDefaultButton(accept);
    box.setEscapeButton(cancel);
    if (parent != nullptr) {
        box.setWindowModality(Qt::WindowModal);
    }
    field->setFocus();
    box.exec();
    if (box.clickedButton() != accept) {
        return std::nullopt;
    }
    return field->text().toStdString();
}

int WidgetStationDialogs::runAlert(const app::AlertRequest& alert) {
    QWidget* anchor = anchor_;
    shell::WidgetModelDialogs dialogs([anchor] { return anchor ? anchor->window() : nullptr; });
    return dialogs.runAlert(alert);
}

std::optional<std::string> WidgetStationDialogs::chooseVideo(const FilePrompt& prompt) {
    QWidget* parent = window();
    QFileDialog dialog(parent);
    dialog.setObjectName("videoDialog");
    dialog.setLabelText(QFileDialog::LookIn, QString::fromStdString(prompt.message));
    dialog.setWindowTitle(QString::fromStdString(prompt.message));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setMimeTypeFilters({QStringLiteral("video/mp4"), QStringLiteral("video/quicktime"),
                               QStringLiteral("video/x-msvideo"), QStringLiteral("video/x-matroska"),
                               QStringLiteral("video/mpeg"), QStringLiteral("video/webm"),
                               QStringLiteral("application/octet-stream")});
    if (parent != nullptr) {
        dialog.setWindowModality(Qt::WindowModal);
    }
    const std::optional<QString> chosen = widgets::FileDialogs::run(dialog);
    if (!chosen) {
        return std::nullopt;
    }
    return chosen->toStdString();
}

} // namespace orvane::station
