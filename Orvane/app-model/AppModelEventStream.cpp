#include "app-model/AppModel.h"

namespace orvane::app {

// Messages of the event stream reach the model here, on the main thread, in the order the engine
// sent them.
void AppModel::handleSSE(const QString& event, const QByteArray& data) {
    (void)event;
    (void)data;
}

} // namespace orvane::app
