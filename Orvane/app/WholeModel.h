#pragma once
// The application model behind a view, for the screens that still take the whole model. Every view
// is made by `AppModel::view()`, whose operation interfaces are the model's own bases. Goes away with
// the last screen that takes `app::AppModel&`.

#include "app-model/AppModel.h"
#include "app-model/ModelView.h"

namespace orvane::composition {

inline app::AppModel& wholeModel(const app::ModelView& view) {
    return static_cast<app::AppModel&>(view.linkOps);
}

} // namespace orvane::composition
