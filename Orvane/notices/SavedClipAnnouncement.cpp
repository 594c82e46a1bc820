/*
 * Carries a saved clip through to a posted notification. `run` reserves a slot with the notifier,
 * fetches a keyframe picture if the event offers one, checks that the connection is still current
 * and hands everything to `post`. The download suspends the coroutine, so whatever may have
 * changed meanwhile is tested again afterwards. Until `post` takes the picture, this code must
 * delete it on every early exit; the helpers above `run` only build texts, paths and file names.
 */
#include "notices/SavedClipAnnouncement.h"

#include "connection/PathSegment.h"
#include "platform/PrivateFolder.h"
#include "presentation/Labels.h"
#include "records/EventQueries.h"
#include "records/Source.h"

#include <system_error>

namespace orvane::notices {

namespace {

constexpr std::size_t maxNamePartBytes = 64;

// `text` fit for a file name: no "/" and no NUL, and cut at a character boundary to `maxBytes`.
std::string namePart(std::string text, std::size_t maxBytes) {
    // A slash would split the name into folders and a NUL would end it early for the system.
    for (char& c : text) {
        if (c == '/' || c == '\0') {
            c = '_';
        }
    }
    if (text.size() > maxBytes) {
        std::size_t cut = maxBytes;
        // Bytes of the form 10xxxxxx continue a UTF-8 character. If a two-byte character fills
        // bytes 63 and 64, `text[64]` is a continuation byte, so the cut moves back to 63 and the
        // whole character goes.
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        text.resize(cut);
    }
    return text;
}

std::string sourceName(const records::Source& source) {
    return source.label && !source.label->empty() ? *source.label : source.id;
}

void removeFile(const std::optional<std::filesystem::path>& file) {
    if (file) {
        // The error code overload keeps a failed removal from throwing.
        std::error_code ignored;
        std::filesystem::remove(*file, ignored);
    }
}

} // namespace

std::optional<records::Keyframe> SavedClipAnnouncement::chooseKeyframe(const records::Event& event) {
    if (auto edge = records::keyframe(event, "edge")) {
        return edge;
    }
    if (auto before = records::keyframe(event, "before")) {
        return before;
    }
    if (event.keyframes && !event.keyframes->empty()) {
        return event.keyframes->front();
    }
    return std::nullopt;
}

std::string SavedClipAnnouncement::title(const std::string& eventID,
                                         const std::optional<records::Event>& event) {
    return std::string(titlePrefix) + (event ? records::eventName(*event) : eventID);
}

std::optional<std::string>
SavedClipAnnouncement::qualificationLabel(const std::optional<records::Event>& event) {
    // All three levels are optional, and each must be present before the next is read.
    if (!event || !event->qualification || !event->qualification->kind) {
        return std::nullopt;
    }
    return presentation::Labels::qualificationKind(event->qualification->kind);
}

std::string SavedClipAnnouncement::body(const std::optional<std::string>& qualificationLabel,
                                        const std::optional<records::Source>& activeSource) {
    if (qualificationLabel) {
        return *qualificationLabel + std::string(separator) +
               (activeSource ? sourceName(*activeSource) : std::string(qualifiedWithoutSource));
    }
    return activeSource ? sourceName(*activeSource) : std::string(bodyWithoutSource);
}

std::string SavedClipAnnouncement::keyframePath(const std::string& eventID, const std::string& keyframeName) {
    return "/events/" + connection::pathSegment(eventID) + "/keyframes/" +
           connection::pathSegment(keyframeName + ".jpg");
}

// At most 135 bytes: 5 for "orvx-", 64 for each value and 1 for each of the two dashes.
std::string SavedClipAnnouncement::pictureNamePrefix(const std::string& eventID,
                                                     const std::string& keyframeName) {
    return "orvx-" + namePart(eventID, maxNamePartBytes) + "-" + namePart(keyframeName, maxNamePartBytes) +
           "-";
}

int SavedClipAnnouncement::removeLeftoverPictures(const std::filesystem::path& folder) {
    // The prefix and the ending must match the names `fetchKeyframe` creates, or leftovers would
    // not be found.
    return platform::PrivateFolder::removeFilesNamed(folder, "orvx-", ".jpg");
}

QCoro::Task<std::optional<std::filesystem::path>>
SavedClipAnnouncement::fetchKeyframe(connection::APIClient& api, std::string eventID,
                                     std::string keyframeName, std::filesystem::path folder) {
    std::optional<std::filesystem::path> file;
    try {
        const std::string path = keyframePath(eventID, keyframeName);
        // The name is taken exclusively first; the finished download then replaces the empty file.
        platform::PrivateFile reserved =
            platform::PrivateFolder::createFile(folder, pictureNamePrefix(eventID, keyframeName), ".jpg");
        reserved.close();
        // Set only once the file exists, so the handler below removes nothing when the creation
        // itself failed.
        file = reserved.path();
        co_await api.download(path, *file, maxKeyframeBytes);
        co_return file;
    } catch (...) {
        // Neither reported nor logged: the notification goes out without a picture.
        removeFile(file);
        co_return std::nullopt;
    }
}

QCoro::Task<bool> SavedClipAnnouncement::run(QPointer<EventNotifier> notifier, SavedClip clip,
                                             SavedClipContext context) {
    if (!notifier || !clip.api) {
        co_return false;
    }
    // The generation comes from the clip's own client, not from the context, so comparing the two
    // later reveals a change of connection.
    const EventNotificationIdentity identity{clip.eventID, clip.api->generation()};
    const auto stillCurrent = [&context, &identity] {
        return context.currentGeneration && context.currentGeneration() == identity.generation;
    };
    const std::string notificationTitle = title(clip.eventID, clip.event);
    const std::optional<std::string> qualification = qualificationLabel(clip.event);

    // From here on the reservation must end in `post` or `release`, unless the notifier itself is
    // gone.
    if (!notifier->reserve(identity, context.currentGeneration)) {
        co_return false;
    }

    std::optional<std::filesystem::path> picture;
    if (clip.event) {
        const std::optional<records::Keyframe> chosen = chooseKeyframe(*clip.event);
        if (chosen && chosen->name) {
            std::optional<std::filesystem::path> folder = clip.pictureFolder;
            if (!folder) {
                // Without a private folder `folder` stays empty, the download is skipped and the
                // notification goes out with no picture.
                try {
                    folder = platform::PrivateFolder::root();
                } catch (const platform::PrivateFolderError&) {
                }
            }
            if (folder) {
                picture = co_await fetchKeyframe(*clip.api, clip.eventID, *chosen->name, *folder);
            }
            // The notifier may have been destroyed during the download, which empties the
            // `QPointer`. There is then nothing to release, but the file is still ours to delete.
            if (!notifier) {
                removeFile(picture);
                co_return false;
            }
        }
    }

    // Also refuses when the context has no generation source, since `stillCurrent` then answers
    // false.
    if (!stillCurrent()) {
        // The processor changed while the picture came: nothing is announced.
        removeFile(picture);
        notifier->release(identity);
        co_return false;
    }

    // The active source and the sound setting are read after the download, so they reflect the
    // moment of posting, while title and qualification come from the clip as it was handed in.
    const std::string notificationBody =
        body(qualification, context.activeSource ? context.activeSource() : std::nullopt);
    const bool sound = context.soundOn && context.soundOn();
    // Moving the picture passes its ownership to the notifier, so no clean-up follows here.
    co_return co_await notifier->post(identity, notificationTitle, notificationBody, sound,
                                      std::move(picture), context.currentGeneration);
}

} // namespace orvane::notices
