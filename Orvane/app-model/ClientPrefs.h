#pragma once
// The preferences of this installation (not of any engine): the project folder, the menu-bar item,
// notifications, the layers drawn over the live picture and over event replays, and the live
// preview's rate and width.
//
// They live in the user defaults under fixed keys, are read once when the application model is
// built and are written back whole whenever a screen changes one field. A key that was never
// written reads as its default; a key written as false or 0 keeps that value.

#include <cstdint>
#include <string>
#include <system_error>

namespace orvane::connection {
class KeyValueStore;
}

namespace orvane::app {

struct ClientPrefs {
    std::string repoRoot;           // folder of a project copy of the engine; empty: none chosen
    bool showSidebar = false;       // initial sidebar state of the main window
    bool menuBarEnabled = true;     // the menu-bar item is shown (and closing the last window keeps running)
    bool notificationsOn = true;    // notifications for newly recorded event clips
    bool soundOn = false;           // those notifications play the default sound
    bool showTrails = true;         // live overlay: each track's trail
    bool showContours = true;       // live overlay: each candidate's contour
    bool showRegions = true;        // live overlay: the scene's sky and ground regions
    bool showStars = false;         // live overlay: catalogue stars
    bool showRawCandidates = false; // live overlay: tentative and scene-context candidates too
    std::int64_t previewFPS = 15;   // frames per second asked of the live preview
    std::int64_t previewMaxWidth = 1280; // widest picture asked of the live preview, in pixels
    bool showEventMarker = true;         // event replay: the measured object's marker
    bool showEventTrail = true;          // event replay: the recent trail
    bool showEventFullPath = false;      // event replay: the whole measured path

    struct Keys {
        static constexpr const char* repoRoot = "engine.repoRoot";
        static constexpr const char* showSidebar = "ui.sidebar";
        static constexpr const char* menuBarEnabled = "ui.menuBar";
        static constexpr const char* notificationsOn = "ui.notifications";
        static constexpr const char* soundOn = "ui.sound";
        static constexpr const char* showTrails = "ui.trails";
        static constexpr const char* showContours = "ui.contours";
        static constexpr const char* showRegions = "ui.regions";
        static constexpr const char* showStars = "ui.stars";
        static constexpr const char* showRawCandidates = "ui.rawCandidates";
        static constexpr const char* previewFPS = "preview.fps";
        static constexpr const char* previewMaxWidth = "preview.maxWidth";
        static constexpr const char* showEventMarker = "review.marker";
        static constexpr const char* showEventTrail = "review.trail";
        static constexpr const char* showEventFullPath = "review.fullPath";
    };

    // Reads the record from `defaults`.
    static ClientPrefs load(connection::KeyValueStore& defaults);
    // Reads the record from the standard user defaults.
    static ClientPrefs load();

    // Writes all fifteen keys to `defaults`; nothing else is written and nothing removed.
    // The first write's failure, or none (every key is written either way).
    std::error_code save(connection::KeyValueStore& defaults) const;
    // Writes all fifteen keys to the standard user defaults.
    std::error_code save() const;

    // How a stored value reads as a Boolean and as an integer, the way the user defaults read a
    // stored text: "true", "YES" or a non-zero number are true; leading digits give the integer.
    static bool booleanValue(const std::string& stored);
    static std::int64_t integerValue(const std::string& stored);

    bool operator==(const ClientPrefs&) const = default;
};

} // namespace orvane::app
