/*
 * Narrows a ModelView to the Parts that one type in the events namespace declares, so that a test
 * can build that type from the view alone. The functions keep no state and do not depend on each
 * other. Each braced list fills its Parts by position, so the entries must stay in the order the
 * matching Parts expects, and a change there has to be repeated here.
 */
#pragma once
// What each events screen under test takes of the model, read from the whole view.

#include "app-model/ModelView.h"
#include "events/ContinuousHistoryView.h"
#include "events/EventCatalogView.h"
#include "events/EventInspector.h"
#include "events/EventInspectorTexts.h"
#include "events/EventListModel.h"
#include "events/EventThumbnail.h"
#include "events/InspectorGroup.h"
#include "events/LiveObjectProfile.h"
#include "events/RelabelSheet.h"

namespace orvane::events {

inline EventInspector::Parts inspectorParts(const app::ModelView& v) {
    return {v.link,       v.linkOps,    v.navigation, v.navigationOps, v.catalog,
            v.catalogOps, v.pictureOps, v.review,     v.reviewOps,     v.busyKeys};
}

// Takes link, navigation and review without their Ops counterparts, which inspectorParts passes as
// well.
inline EventInspectorTexts::Parts textParts(const app::ModelView& v) {
    return {v.link, v.navigation, v.catalog, v.catalogOps, v.pictureOps, v.review};
}

// The list tests build every EventListModel from this.
inline EventListModel::Parts listParts(const app::ModelView& v) {
    return {v.catalog, v.catalogOps, v.station};
}

inline EventThumbnailView::Parts thumbnailParts(const app::ModelView& v) {
    return {v.link, v.linkOps};
}

inline LiveObjectProfileView::Parts liveProfileParts(const app::ModelView& v) {
    return {v.link, v.navigation, v.catalogOps, v.picture, v.pictureOps};
}

inline InspectorGroup::Parts groupParts(const app::ModelView& v) {
    return {v.navigation, v.navigationOps};
}

inline RelabelSheet::Parts relabelParts(const app::ModelView& v) {
    return {v.linkOps, v.catalog, v.catalogOps, v.reviewOps};
}

inline EventCatalogView::Parts catalogParts(const app::ModelView& v) {
    return {v.link,       v.linkOps, v.navigation, v.navigationOps, v.catalog,
            v.catalogOps, v.station, v.stationOps, v.reviewOps};
}

inline ContinuousHistoryView::Parts historyParts(const app::ModelView& v) {
    return {v.link, v.linkOps, v.navigation, v.station, v.stationOps};
}

} // namespace orvane::events
