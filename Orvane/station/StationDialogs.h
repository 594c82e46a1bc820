#pragma once
// The modal questions of the station screens: the name of a new scene, the confirmation of a
// removal and the reference video of a validation run. The real ones are window-modal dialogs over
// the station's window; tests answer from a script. Each call returns once the operator answered,
// with the event loop running meanwhile, so the caller checks the state again afterwards.

#include "app-model/ModelDialogs.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>

namespace orvane::station {

struct NamePrompt {
    std::string message;
    std::string informativeText;
    std::string placeholder;
    // The accepting button first, then the cancelling one.
    std::string acceptButton;
    std::string cancelButton;
};

struct FilePrompt {
    std::string message;
};

class StationDialogs {
public:
    virtual ~StationDialogs() = default;

    // The text typed when the accepting button was chosen (possibly empty); nothing otherwise.
    virtual std::optional<std::string> askName(const NamePrompt& prompt) = 0;
    // The index of the chosen button; -1 when the alert was dismissed some other way.
    virtual int runAlert(const app::AlertRequest& alert) = 0;
    // The path of one chosen video file; nothing when cancelled.
    virtual std::optional<std::string> chooseVideo(const FilePrompt& prompt) = 0;
};

// The open panel's one filter: the file names of every video type the system knows, and nothing else.
QString videoFileFilter();

// The dialogs over the window of `anchor` (any widget of the station screen).
class WidgetStationDialogs final : public StationDialogs {
public:
    explicit WidgetStationDialogs(QWidget* anchor);

    std::optional<std::string> askName(const NamePrompt& prompt) override;
    int runAlert(const app::AlertRequest& alert) override;
    std::optional<std::string> chooseVideo(const FilePrompt& prompt) override;

private:
    QWidget* window() const;
    QPointer<QWidget> anchor_;
};

} // namespace orvane::station
