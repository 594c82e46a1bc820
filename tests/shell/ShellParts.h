#pragma once
// What each part of the main window under test takes of the model, read from the whole view.

#include "app-model/ModelView.h"
#include "shell/AppCommands.h"
#include "shell/AppHeaderBar.h"
#include "shell/BlockingBannerOverlay.h"
#include "shell/MenuBarItem.h"
#include "shell/OutcomeSpeech.h"

namespace orvane::shell {

inline AppHeaderBar::Parts headerParts(const app::ModelView& v) {
    return {v.link, v.linkOps, v.navigation, v.navigationOps, v.catalog, v.noticeBoard, v.noticesOps};
}

inline BlockingBannerOverlay::Parts bannerParts(const app::ModelView& v) {
    return {v.link, v.linkOps, v.launch, v.launchOps, v.navigationOps};
}

inline OutcomeSpeech::Parts speechParts(const app::ModelView& v) {
    return {v.link, v.linkOps, v.catalog, v.busyKeys, v.noticeBoard};
}

inline MenuBarItem::Parts trayParts(const app::ModelView& v) {
    return {v.link, v.linkOps, v.launchOps, v.pictureOps, v.settings};
}

inline AppCommands::Parts commandParts(const app::ModelView& v) {
    return {v.link,       v.linkOps,      v.launchOps,       v.navigation, v.navigationOps, v.picture,
            v.pictureOps, v.regionEditor, v.regionEditorOps, v.stationOps, v.busyKeys};
}

} // namespace orvane::shell
