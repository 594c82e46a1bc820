/*
 * Turns one ModelView into the narrower Parts that the screens are built from, so a test need not
 * pick the slices itself. The functions keep no state and do not depend on each other.
 */
#pragma once
// What each settings screen under test takes of the model, read from the whole view.

#include "app-model/ModelView.h"
#include "settings/GeneralSettings.h"
#include "settings/ProcessorsTab.h"
#include "settings/ServerSharing.h"
#include "settings/SettingsView.h"
#include "settings/SharingSheet.h"

namespace orvane::settings {

// The braces fill Parts by position, here and in the functions below, so a change to the order of
// a screen's Parts has to be made here too.
inline SettingsView::Parts windowParts(const app::ModelView& v) {
    return {v.link,       v.linkOps,    v.launch,        v.launchOps, v.noticeBoard,
            v.noticesOps, v.navigation, v.navigationOps, v.catalog,   v.picture,
            v.pictureOps, v.settings,   v.settingsOps,   v.busyKeys,  v.busyOps};
}

inline GeneralSettings::Parts generalParts(const app::ModelView& v) {
    return {v.link,    v.linkOps,    v.launch,   v.launchOps,  v.noticesOps,
            v.picture, v.pictureOps, v.settings, v.settingsOps};
}

inline ProcessorSettings::Parts processorParts(const app::ModelView& v) {
    return {v.link, v.linkOps, v.navigation, v.navigationOps, v.noticesOps, v.busyOps};
}

inline ServerSharingSettings::Parts sharingParts(const app::ModelView& v) {
    return {v.link, v.linkOps, v.busyOps};
}

inline SharingSheet::Parts sheetParts(const app::ModelView& v) {
    return {v.link, v.linkOps, v.busyOps};
}

} // namespace orvane::settings
