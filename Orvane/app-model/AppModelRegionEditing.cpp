#include "app-model/AppModel.h"

namespace orvane::app {

// Without a region editor no edit is ever open: the editor cannot be opened, nothing is unsaved, and
// every request to close it is answered as closed at once.

bool AppModel::canEditRegions() const {
    return false;
}

bool AppModel::hasUnresolvedRegionEditState() const {
    return false;
}

void AppModel::beginRegionEdit() {}

AppModel::RegionEditEndOutcome AppModel::endRegionEdit(std::function<void()> onClosed,
                                                       std::function<void()> /*onSaveFailed*/) {
    regionEditing = false;
    if (onClosed) {
        onClosed();
    }
    return RegionEditEndOutcome::closed;
}

void AppModel::forceEndRegionEdit() {
    regionEditing = false;
}

AppModel::RegionEditEndOutcome AppModel::saveThenCloseRegionEdit(std::function<void()> onClosed,
                                                                 std::function<void()> /*onSaveFailed*/) {
    regionEditing = false;
    if (onClosed) {
        onClosed();
    }
    return RegionEditEndOutcome::closed;
}

} // namespace orvane::app
