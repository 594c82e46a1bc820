#pragma once
// The copies of engine clips that a review plays from: "clip-<uuid>.mp4" in the private folder, one
// per review, removed when the review ends. A copy outlives its review when the application quits
// or is killed meanwhile; the next start removes such leftovers before any review begins.

#include <filesystem>
#include <string>

namespace orvane::player {

// A new, unused name for the copy of a clip in `folder`.
std::filesystem::path newClipCopyPath(const std::filesystem::path& folder);

// Whether `name` is the name of a clip copy ("clip-" + a UUID text + ".mp4").
bool isClipCopyName(const std::string& name);

// Removes every clip copy left in `folder`: regular files and links with a copy's name (a link is
// removed, never followed); anything else is left alone. Returns how many went. Never throws.
int removeStaleClipCopies(const std::filesystem::path& folder);

} // namespace orvane::player
