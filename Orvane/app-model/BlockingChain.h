#pragma once
// Why a control of the engine cannot act, as one short text.
//
// Every control checks the same kinds of thing in the same order: the link, write access, what it
// acts on (a source, a capture, a frame), then the operations under way. A chain names the steps a
// control needs, in its order; a step is tested only while every earlier one passed, so a control
// reads no more of the model than its answer depends on, and the first failure is the reason.
//
// Main thread only; reads the model's observed members, so a screen that asks inside its refresh
// is redrawn when an answer could change.

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace orvane::app {

class AppModel;

class BlockingChain {
public:
    static constexpr std::string_view notConnectedText = "Motor não conectado";
    // Linked, but the engine answers neither on its streams nor to a health request.
    static constexpr std::string_view notAnsweringText = "Motor não responde";
    static constexpr std::string_view readOnlyText =
        "Perfil somente leitura: este processador não aceita alterações deste app.";

    explicit BlockingChain(const AppModel& model)
        : model_(&model) {}

    // The link with the engine is up and the engine answers on it.
    BlockingChain& connected(std::string_view reason = notConnectedText);
    // The processor accepts changes from this application.
    BlockingChain& writable(std::string_view reason = readOnlyText);
    // A condition of the control's own; `holds` is called only when every earlier step passed.
    template <typename Check>
    BlockingChain& need(Check&& holds, std::string_view reason) {
        if (!reason_ && !std::forward<Check>(holds)()) {
            reason_ = std::string(reason);
        }
        return *this;
    }
    // A step whose reason depends on what it finds: `check` answers the reason, or nothing.
    template <typename Check>
    BlockingChain& step(Check&& check) {
        if (!reason_) {
            reason_ = std::forward<Check>(check)();
        }
        return *this;
    }
    // None of the operations `keys` is under way.
    BlockingChain& notBusy(std::initializer_list<std::string_view> keys, std::string_view reason);

    bool blocked() const { return reason_.has_value(); }
    const std::optional<std::string>& reason() const { return reason_; }

private:
    const AppModel* model_;
    std::optional<std::string> reason_;
};

} // namespace orvane::app
