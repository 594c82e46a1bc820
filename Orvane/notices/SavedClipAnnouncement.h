#pragma once
// The notification of a saved event clip: its texts, its keyframe picture and the steps from a
// "clip saved" message to a posted notification.
//
// Every check that can refuse the notification (permission, current connection, already
// announced, hourly quota) runs before anything is downloaded or written. The keyframe then comes
// through the client's size-capped download into a file created exclusively, under a name nobody
// can predict, in the per-user private folder; the notifier removes the file once no notification
// needs it. A missing or failed picture only means a notification without one.

#include "connection/APIClient.h"
#include "connection/EndpointGeneration.h"
#include "notices/EventNotifier.h"
#include "records/Declarations.h"
#include "records/Event.h"
#include "records/Keyframe.h"

#include <QPointer>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <string>

namespace orvane::notices {

// What the application model lends the announcement: it is asked each time, so it always answers
// for the moment of asking.
struct SavedClipContext {
    std::function<connection::EndpointGeneration()> currentGeneration;
    std::function<std::optional<records::Source>()> activeSource;
    std::function<bool()> soundOn;
};

struct SavedClip {
    std::string eventID;
    // The engine client current when the message came; its generation names the connection.
    std::shared_ptr<connection::APIClient> api;
    // The event as loaded then, when it was.
    std::optional<records::Event> event;
    // Where the picture is written; none for the per-user private folder.
    std::optional<std::filesystem::path> pictureFolder;
};

class SavedClipAnnouncement {
public:
    SavedClipAnnouncement() = delete;

    static constexpr std::int64_t maxKeyframeBytes = 8'388'608;
    static constexpr std::string_view titlePrefix = "Clipe salvo: ";
    static constexpr std::string_view bodyWithoutSource = "Evento com vídeo gravado";
    static constexpr std::string_view qualifiedWithoutSource = "captura";
    // A blank, the bullet U+2022, a blank.
    static constexpr std::string_view separator = " \u2022 ";

    // The keyframe of the picture: "edge", else "before", else the first one; nothing without
    // keyframes. The first one may have no name, and then there is no picture.
    static std::optional<records::Keyframe> chooseKeyframe(const records::Event& event);

    // "Clipe salvo: " and the event's label (its id when the label is absent or empty, or when the
    // event is not loaded).
    static std::string title(const std::string& eventID, const std::optional<records::Event>& event);

    // The label of the loaded event's qualification kind, when it has one.
    static std::optional<std::string> qualificationLabel(const std::optional<records::Event>& event);

    // The qualification label, " • " and the active source's name (or "captura"); without a
    // qualification, the source's name alone (or "Evento com vídeo gravado"). A source's name is its
    // label when present and not empty, else its id.
    static std::string body(const std::optional<std::string>& qualificationLabel,
                            const std::optional<records::Source>& activeSource);

    // "/events/<id>/keyframes/<name>.jpg", each value percent-encoded as one path segment.
    static std::string keyframePath(const std::string& eventID, const std::string& keyframeName);
    // A notification's picture goes with its notification (`EventNotifier`); what a run that ended
    // before its notifications did left behind goes at the next start: every "orvx-…jpg" file in
    // `folder`. Returns how many went. Never throws.
    static int removeLeftoverPictures(const std::filesystem::path& folder);

    // The readable start of a picture's file name: "orvx-", the event id, "-", the keyframe name,
    // "-", with "/" and NUL turned into "_" and each value cut to at most 64 bytes. The file's own
    // name adds a random UUID and ".jpg".
    static std::string pictureNamePrefix(const std::string& eventID, const std::string& keyframeName);

    // Downloads the keyframe into a new file of `folder`; the file, or nothing (and no file left)
    // when anything fails.
    static QCoro::Task<std::optional<std::filesystem::path>> fetchKeyframe(connection::APIClient& api,
                                                                           std::string eventID,
                                                                           std::string keyframeName,
                                                                           std::filesystem::path folder);

    // From a saved clip to a notification. Answers whether one was posted (and is still current).
    static QCoro::Task<bool> run(QPointer<EventNotifier> notifier, SavedClip clip, SavedClipContext context);
};

} // namespace orvane::notices
