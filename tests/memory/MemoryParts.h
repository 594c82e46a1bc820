#pragma once
// What each memory screen under test takes of the model, read from the whole view.

#include "app-model/ModelView.h"
#include "memory/MemoryInspector.h"
#include "memory/MemoryView.h"
#include "memory/ZoneEditorView.h"

namespace orvane::memory {

inline MemoryView::Parts viewParts(const app::ModelView& v) {
    return {v.linkOps, v.navigation, v.navigationOps, v.catalogOps,
            v.station, v.memory,     v.memoryOps,     v.busyKeys};
}

inline MemoryInspector::Parts inspectorParts(const app::ModelView& v) {
    return {v.linkOps, v.navigation, v.navigationOps, v.catalogOps, v.memory, v.memoryOps};
}

inline ZoneEditorView::Parts zoneParts(const app::ModelView& v) {
    return {v.link, v.linkOps, v.picture, v.busyOps};
}

} // namespace orvane::memory
