/*
 * Asks the station's modal questions with Qt dialogs: a name, an alert and a video file. Each
 * method looks up the window of the anchor widget at the time of the call, builds its dialog for
 * that one call and blocks in a nested event loop until the operator answers. Cancelling a name or
 * a file gives an empty optional, which callers can tell from an empty text. The alert is passed
 * on to the shell's dialogs, and the file dialog takes its filter from videoFileFilter().
 */
#include "station/StationDialogs.h"

#include "shell/WidgetModelDialogs.h"
#include "widgets/FileDialogs.h"
#include "widgets/Typography.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace orvane::station {

// Collects the glob patterns of the video types in the MIME database into one filter. For example,
// "*.mp4", "*.avi" and a second "*.mp4" become "Vídeos (*.avi *.mp4)".
QString videoFileFilter() {
    QStringList patterns;
    const QMimeDatabase mimes;
    for (const QMimeType& type : mimes.allMimeTypes()) {
        if (type.name().startsWith(QStringLiteral("video/"))) {
            patterns += type.globPatterns();
        }
    }
    // Without a type database the common containers still are offered.
    if (patterns.isEmpty()) {
        patterns = {QStringLiteral("*.mp4"),  QStringLiteral("*.m4v"), QStringLiteral("*.mov"),
                    QStringLiteral("*.avi"),  QStringLiteral("*.mkv"), QStringLiteral("*.mpg"),
                    QStringLiteral("*.mpeg"), QStringLiteral("*.webm")};
    }
    // Several MIME types can share a pattern, so repeats are removed; sorting then makes the text
    // independent of the order in which the database lists its types.
    patterns.removeDuplicates();
    patterns.sort();
    return QStringLiteral("Vídeos (") + patterns.join(u' ') + u')';
}

WidgetStationDialogs::WidgetStationDialogs(QWidget* anchor)
    : anchor_(anchor) {}

// The anchor is held by a QPointer, which turns null when the widget is destroyed; the dialogs
// then get no parent.
QWidget* WidgetStationDialogs::window() const {
    return anchor_ ? anchor_->window() : nullptr;
}

// Builds the prompt by hand, with a message box's icon beside a column of texts, field and
// buttons. The text comes back as typed, neither trimmed nor checked, so the caller has to handle
// an empty name.
std::optional<std::string> WidgetStationDialogs::askName(const NamePrompt& prompt) {
    QWidget* parent = window();
    QDialog dialog(parent);
    dialog.setObjectName("stationNamePrompt");
    dialog.setWindowTitle(QStringLiteral("Orvane"));
    auto* outer = new QHBoxLayout(&dialog);
    outer->setSpacing(14);
    auto* icon = new QLabel(&dialog);
    // Size and icon come from the dialog's style, so the prompt matches the platform's own message
    // boxes.
    const int iconSize = dialog.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &dialog);
    icon->setPixmap(dialog.style()
                        ->standardIcon(QStyle::SP_MessageBoxInformation, nullptr, &dialog)
                        .pixmap(iconSize, iconSize));
    outer->addWidget(icon, 0, Qt::AlignTop);

    // The texts, then the field, then the buttons: the name is typed before it is confirmed.
    auto* column = new QVBoxLayout();
    column->setSpacing(8);
    const auto text = [&](const std::string& value, const QFont& font) {
        auto* label = new QLabel(&dialog);
        // Plain text, so that a name containing "<" or "&" inside the message appears literally
        // and is not read as markup.
        label->setTextFormat(Qt::PlainText);
        label->setText(QString::fromStdString(value));
        label->setFont(font);
        label->setWordWrap(true);
        column->addWidget(label);
        return label;
    };
    text(prompt.message, widgets::Typography::headline())->setObjectName("stationNameMessage");
    text(prompt.informativeText, widgets::Typography::callout())->setObjectName("stationNameInformative");
    auto* field = new QLineEdit(&dialog);
    field->setObjectName("stationNameField");
    field->setPlaceholderText(QString::fromStdString(prompt.placeholder));
    field->setFixedSize(260, 24);
    column->addWidget(field, 0, Qt::AlignLeft);
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->setObjectName("stationNameButtons");
    QPushButton* accept =
        buttons->addButton(QString::fromStdString(prompt.acceptButton), QDialogButtonBox::AcceptRole);
    buttons->addButton(QString::fromStdString(prompt.cancelButton), QDialogButtonBox::RejectRole);
    // The default button lets Enter in the field confirm the name.
    accept->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    column->addSpacing(4);
    column->addWidget(buttons);
    outer->addLayout(column, 1);
    dialog.setMinimumWidth(420);
    // Window-modal blocks only the station's window and those above it in its parent chain.
    // Without a parent the modality is left alone, and exec() then makes the dialog
    // application-modal.
    if (parent != nullptr) {
        dialog.setWindowModality(Qt::WindowModal);
    }
    field->setFocus();
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return field->text().toStdString();
}

// Uses the shell's alert dialogs, made for this one call, so that station alerts are run by the
// same code. The window is passed as a function and looked up when asked for.
int WidgetStationDialogs::runAlert(const app::AlertRequest& alert) {
    QWidget* anchor = anchor_;
    shell::WidgetModelDialogs dialogs([anchor] { return anchor ? anchor->window() : nullptr; });
    return dialogs.runAlert(alert);
}

// Offers files through the video filter alone and accepts a single existing file. The prompt's
// message serves both as the window title and as the label beside the folder choice.
std::optional<std::string> WidgetStationDialogs::chooseVideo(const FilePrompt& prompt) {
    QWidget* parent = window();
    QFileDialog dialog(parent);
    dialog.setObjectName("videoDialog");
    dialog.setLabelText(QFileDialog::LookIn, QString::fromStdString(prompt.message));
    dialog.setWindowTitle(QString::fromStdString(prompt.message));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilter(videoFileFilter());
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
