#pragma once
// A plain clip player area for the review screen: the picture of the model's clip player of the
// event, fitted on black, following the player as the model replaces it.

#include "review/ReviewView.h"

namespace orvane::review {

// Makes the player area of an event on `model`'s clip player.
ReviewView::PlayerFactory playerLayerFactory(app::AppModel& model);

} // namespace orvane::review
