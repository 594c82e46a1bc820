/*
 * Defines the station's constructor and destructor with the source's full definition at hand.
 */
#include "app-model/StationState.h"

#include "records/Source.h"

namespace orvane::app {

StationState::StationState() = default;

StationState::~StationState() = default;

} // namespace orvane::app
