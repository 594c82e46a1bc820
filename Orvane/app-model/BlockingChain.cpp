/*
 * Adds the model's link, write access and busy keys to a chain as steps. Each goes through `need`,
 * which tests it at once and only while no reason is stored, so the order of calls decides which
 * failure is shown.
 */
#include "app-model/BlockingChain.h"

#include "app-model/AppModel.h"

namespace orvane::app {

BlockingChain& BlockingChain::connected(std::string_view reason) {
    need([this] { return model_->link.connection.get().isConnected(); }, reason);
    // `reason` covers only a missing link; silence from the engine keeps its own text.
    return need([this] { return !model_->link.engineNotAnswering.get(); }, notAnsweringText);
}

BlockingChain& BlockingChain::writable(std::string_view reason) {
    return need([this] { return !model_->isReadOnly(); }, reason);
}

BlockingChain& BlockingChain::notBusy(std::initializer_list<std::string_view> keys, std::string_view reason) {
    return need(
        [&] {
            const std::set<std::string>& running = model_->busyKeys.busy.get();
            for (std::string_view key : keys) {
                if (running.contains(std::string(key))) {
                    return false;
                }
            }
            return true;
        },
        reason);
}

} // namespace orvane::app
