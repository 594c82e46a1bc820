#pragma once
// A model that has read the stand-in engine's state, sources, first events page, settings and
// provider, marked connected, without its streams: what the engine pushes is handed to the model by
// the test itself. Speech and desktop notifications go to recording doubles, the folder panel
// answers from the test.

#include "EngineLinkFixture.h"
#include "app-model/ModelDialogs.h"
#include "platform/RecordingNotificationCenter.h"
#include "platform/RecordingSpeechSynthesizer.h"
#include "records/Equality.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvane::app::testing {

// Answers every folder panel with `answer`, after running `meanwhile` as if the operator did
// something elsewhere while the panel was open.
class FolderPanel final : public ModelDialogs {
public:
    std::optional<std::string> answer;
    std::function<void()> meanwhile;
    std::vector<FolderRequest> requests;

    int runAlert(const AlertRequest&) override { return -1; }
    std::optional<std::string> chooseFolder(const FolderRequest& request) override {
        requests.push_back(request);
        if (meanwhile) {
            meanwhile();
        }
        return answer;
    }
};

class OperationsFixture : public EngineLinkFixture {
protected:
    // Builds the model on the engine and reads what a connect reads, without the streams.
    void link(const std::function<void(connection::ProcessorStore&)>& prepare = {}) {
        auto store =
            std::make_unique<connection::ProcessorStore>(defaults, tokens, engine.origin().toStdString());
        if (prepare) {
            prepare(*store);
        }
        AppModel::Services services{.clock = &clock, .defaults = defaults};
        services.speech = speech;
        services.notifications = notificationCenter;
        services.dialogs = panel;
        model = std::make_unique<AppModel>(std::move(store), std::move(services));
        model->dialogs = panel;
        model->link.connection.set(Connection::connected());
        auto refreshed = std::make_shared<bool>(false);
        platform::detach([](AppModel& linked, std::shared_ptr<bool> done) -> QCoro::Task<void> {
            co_await linked.refreshAll();
            *done = true;
        }(*model, refreshed));
        ASSERT_TRUE(orvane::testing::waitUntil([&] {
            return *refreshed && model->catalog.eventsLoad.peek() == CatalogLoad::loaded() &&
                   model->settings.engineSettings.peek() && model->settings.providerConfig.peek();
        }));
        clearRequests();
    }

    // The next endpoint generation with a new client, as a reconnect to the same engine makes it.
    void renewGeneration(bool readOnly = false) {
        model->epochs.counter += 1;
        model->epochs.current.counter = model->epochs.counter;
        model->link.api.set(std::make_shared<connection::APIClient>(
            model->link.api.peek()->baseURL(), std::nullopt, model->epochs.current, readOnly, clock));
    }

    // A read-only processor: the identity says so and the client refuses writes itself.
    void makeReadOnly() {
        records::ProcessorIdentity identity;
        identity.access = records::ProcessorAccess{};
        identity.access->readOnly = true;
        model->link.processor.set(identity);
        const connection::EndpointGeneration generation = model->epochs.current;
        model->link.api.set(std::make_shared<connection::APIClient>(model->link.api.peek()->baseURL(),
                                                                    std::nullopt, generation, true, clock));
    }

    std::vector<std::string> noticeTexts() const {
        std::vector<std::string> texts;
        for (const auto& item : model->noticeBoard.notices.peek().items) {
            texts.push_back(item.text);
        }
        return texts;
    }

    const records::Event& loadedEvent(const std::string& id) const {
        for (const records::Event& event : model->catalog.events.peek()) {
            if (event.id == id) {
                return event;
            }
        }
        throw std::runtime_error("event not loaded: " + id);
    }

    // The engine's own answer for `path` below "/api/v1".
    QJsonObject engineObject(const QString& path) const {
        return QJsonDocument::fromJson(engine.request("GET", "/api/v1" + path).body).object();
    }

    // A rule that answers the matching requests with `status` and `body`.
    void script(const QString& method, const QString& path, int status, const QJsonObject& body,
                int times = 1) {
        control("fail",
                QJsonObject{{"path", "/api/v1" + path},
                            {"method", method},
                            {"status", status},
                            {"body", QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact))},
                            {"times", times}});
    }

    // An engine refusal with its error body.
    void refuse(const QString& method, const QString& path, const QString& message, int status = 409) {
        script(method, path, status,
               QJsonObject{{"error", QJsonObject{{"code", "refused"}, {"message", message}}}});
    }

    void delay(const QString& method, const QString& path, double seconds) {
        control("delay", QJsonObject{{"path", "/api/v1" + path}, {"method", method}, {"seconds", seconds}});
    }

    // Holds the matching request unanswered until `release()`, then the engine handles it as usual:
    // the test, not the machine's speed, decides whether the client has given up on it by then.
    void hold(const QString& method, const QString& path) {
        control("hold", QJsonObject{{"path", "/api/v1" + path}, {"method", method}});
    }
    void release() { control("release", QJsonObject{}); }

    static QJsonObject json(const std::string& text) {
        return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
    }

    std::shared_ptr<platform::RecordingSpeechSynthesizer> speech =
        std::make_shared<platform::RecordingSpeechSynthesizer>();
    std::shared_ptr<platform::RecordingNotificationCenter> notificationCenter =
        std::make_shared<platform::RecordingNotificationCenter>();
    std::shared_ptr<FolderPanel> panel = std::make_shared<FolderPanel>();
};

} // namespace orvane::app::testing
