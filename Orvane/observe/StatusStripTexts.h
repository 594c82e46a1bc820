#pragma once
// Everything the status strip under the live picture tells, as one pure function of the engine
// state, the link, the active source, the frame age and the sleep guard: the texts, dot colours and
// help texts of its items, and which of the optional items are shown.

#include "app-model/AppModelTypes.h"
#include "records/Declarations.h"
#include "records/EngineState.h"

#include <QColor>
#include <optional>
#include <string>
#include <vector>

namespace orvane::observe::StatusStripTexts {

struct Inputs {
    app::Connection::Kind connection = app::Connection::Kind::unknown;
    // Linked, but the engine answers neither on its streams nor to a health request.
    bool engineNotAnswering = false;
    // Linked, but the processor refuses the profile's token: nothing new comes from it.
    bool tokenRefused = false;
    // The active source's name (see `sourceName`); none without an active source.
    std::optional<std::string> activeSourceName;
    std::optional<records::EngineState> state;
    std::optional<double> lastFrameAge;
    bool keepingMacAwake = false;
    bool readOnly = false;
};

// A dot, its text and an optional help text.
struct Item {
    QColor color;
    std::string text;
    std::string help;
    bool operator==(const Item&) const = default;
};

struct Wake {
    std::string text; // "Suspensão: 125 s"
    std::string help;
    bool ackEnabled = true;
    bool operator==(const Wake&) const = default;
};

struct Strip {
    Item link;
    Item recording;
    std::optional<Item> continuous;
    bool manageSpace = false;             // "Gerenciar espaço"
    std::optional<Item> recordingMessage; // shown as a caption in `color`, its help the message
    Item memory;
    Item frameAge;
    std::optional<Item> storage;
    std::optional<Item> timeCalibration;
    std::optional<Item> autoQueue;
    std::optional<Item> awake;
    std::optional<Item> reconnects;
    std::optional<Wake> wake;
    std::vector<std::string> limitations; // the chips' labels, in the order sent
};

Strip strip(const Inputs& in);

// The parts, also used alone.
std::string connectionText(app::Connection::Kind connection,
                           const std::optional<std::string>& activeSourceName,
                           const std::string& captureLabel);
// A source's name: its label when present and not empty, else its id.
std::optional<std::string> sourceName(const std::optional<records::Source>& source);
Item continuousItem(const records::ContinuousStatus& continuous, std::optional<double> captureFrameAgeS);
Item memoryItem(const std::optional<records::EngineState>& state);
Item frameAgeItem(std::optional<double> age);
std::optional<Item> autoQueueNotice(const std::optional<records::EngineState>& state);
Wake wakeItem(const records::WakeNotice& notice, bool readOnly);

} // namespace orvane::observe::StatusStripTexts
