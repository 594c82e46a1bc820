#pragma once
// The folder into which event clips are downloaded for playback.
//
// It lives in the per-user private folder, never in the shared temporary directory: "Orvane-"
// followed by the bundle identifier, then "clips". Each component is made with mode 0700 and is
// checked to be this user's before it is used or cleared.

#include <filesystem>
#include <string_view>

namespace orvane::app {

class ClipCache {
public:
    ClipCache() = delete;

    // Where clips go; not created here. Throws platform::PrivateFolderError when there is no
    // private folder at all.
    static std::filesystem::path root();
    // The same folder inside another private folder, for another bundle identifier.
    static std::filesystem::path rootIn(const std::filesystem::path& privateFolder,
                                        std::string_view bundleID);

    // Makes `root()` (mode 0700, each component checked) and answers it, for the clip download.
    // Throws platform::PrivateFolderError.
    static std::filesystem::path prepareRoot();

    // Removes `root()` with everything in it. Never fails to its caller: a missing folder, a
    // folder that is not ours (left untouched) or a removal error are dropped.
    static void clearAll();
    static void clearAll(const std::filesystem::path& root);
};

} // namespace orvane::app
