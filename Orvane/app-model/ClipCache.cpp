#include "app-model/ClipCache.h"

#include "local-engine/AppIdentity.h"
#include "platform/PrivateFolder.h"

#include <string>

namespace orvane::app {

namespace {

std::filesystem::path relativeRoot(std::string_view bundleID) {
    return std::filesystem::path("Orvane-" + std::string(bundleID)) / "clips";
}

} // namespace

std::filesystem::path ClipCache::rootIn(const std::filesystem::path& privateFolder,
                                        std::string_view bundleID) {
    return privateFolder / relativeRoot(bundleID);
}

std::filesystem::path ClipCache::root() {
    return rootIn(platform::PrivateFolder::root(), local_engine::AppIdentity::bundleID());
}

std::filesystem::path ClipCache::prepareRoot() {
    return platform::PrivateFolder::ensureFolder(platform::PrivateFolder::root(),
                                                 relativeRoot(local_engine::AppIdentity::bundleID()));
}

void ClipCache::clearAll() {
    try {
        clearAll(root());
    } catch (...) {
        // Nothing to clear without a private folder.
    }
}

void ClipCache::clearAll(const std::filesystem::path& root) {
    try {
        // The bundle's folder above "clips" must be ours too, or the path could lead elsewhere.
        const std::filesystem::path parent = root.parent_path();
        std::error_code error;
        if (!std::filesystem::exists(std::filesystem::symlink_status(parent, error))) {
            return;
        }
        if (!platform::PrivateFolder::isPrivate(parent)) {
            return;
        }
        platform::PrivateFolder::removeFolder(root);
    } catch (...) {
        // Dropped, as the caller expects.
    }
}

} // namespace orvane::app
