#pragma once
// A model linked with a stand-in engine: in-memory defaults and tokens, a manual clock, and the
// engine's request log and stream messages at hand.

#include "app-model/AppModel.h"
#include "connection/MemoryKeyValueStore.h"
#include "connection/MemoryTokenStore.h"
#include "connection/ProcessorStore.h"
#include "platform/Async.h"
#include "platform/Clock.h"
#include "support/MarkerRequest.h"
#include "support/StandInEngine.h"
#include "support/WaitUntil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace orvane::app::testing {

struct LoggedRequest {
    std::string method;
    std::string path; // below "/api/v1"
    std::string body;
    std::optional<std::string> authorization;
};

class EngineLinkFixture : public ::testing::Test {
protected:
    using Profile = connection::ProcessorProfile;

    void SetUp() override { ASSERT_TRUE(engine.start()) << engine.failure().toStdString(); }

    void TearDown() override {
        if (model) {
            model->sse.stop();
            model->preview.stop();
            // Let what is still on its way end before the model goes.
            orvane::testing::settle();
        }
    }

    // Builds the model; `prepare` may add profiles, tokens and a selection to the store first.
    AppModel& build(const std::function<void(connection::ProcessorStore&)>& prepare = {}) {
        auto store =
            std::make_unique<connection::ProcessorStore>(defaults, tokens, engine.origin().toStdString());
        if (prepare) {
            prepare(*store);
        }
        model = std::make_unique<AppModel>(std::move(store), AppModel::Services{&clock, defaults});
        return *model;
    }

    Profile remote(const std::string& id) const {
        Profile profile;
        profile.id = id;
        profile.name = "Servidor " + id;
        profile.kind = connection::ProcessorKind::remote;
        profile.origin = engine.origin().toStdString();
        return profile;
    }

    // Connects and waits until the event stream is up.
    void connectFully() {
        platform::detach(model->connect());
        ASSERT_TRUE(orvane::testing::waitUntil([&] { return model->link.sseConnected.peek(); },
                                               std::chrono::seconds(10)));
    }

    // Lets the model's tasks run to their end (its busy keys empty) and a little more.
    void settle() {
        ASSERT_TRUE(orvane::testing::waitUntil([&] { return model->busyKeys.busy.peek().empty(); }));
        ASSERT_TRUE(orvane::testing::settle());
    }

    // The engine's requests below "/api/v1", oldest first, without the two streams.
    std::vector<LoggedRequest> requests(bool withStreams = false) const {
        const auto reply = engine.request("GET", "/_test/requests");
        std::vector<LoggedRequest> out;
        const QJsonArray items = QJsonDocument::fromJson(reply.body).object().value("items").toArray();
        for (const QJsonValue& item : items) {
            const QJsonObject entry = item.toObject();
            std::string path = entry.value("path").toString().toStdString();
            if (path.rfind("/api/v1", 0) != 0) {
                continue;
            }
            path = path.substr(7);
            if (orvane::testing::isMarker(path) ||
                (!withStreams && (path == "/events/stream" || path == "/preview.mjpeg"))) {
                continue;
            }
            LoggedRequest request{entry.value("method").toString().toStdString(), path,
                                  entry.value("body").toString().toStdString(), std::nullopt};
            const QJsonValue auth = entry.value("headers").toObject().value("authorization");
            if (auth.isString()) {
                request.authorization = auth.toString().toStdString();
            }
            out.push_back(std::move(request));
        }
        return out;
    }

    std::vector<std::string> paths(bool withStreams = false) const {
        std::vector<std::string> out;
        for (const LoggedRequest& request : requests(withStreams)) {
            out.push_back(request.method + " " + request.path);
        }
        return out;
    }

    // Whether the engine has written its whole answer to the `method` requests of `path` (below
    // "/api/v1") it logged: an answer a rule held back is then on its way.
    bool answered(const QByteArray& method, const QString& path) const {
        return engine.answered(method, "/api/v1" + path);
    }

    // Sends a request of no meaning through the model's client after the model's tasks ran to their
    // end, and waits for its answer: what the model sent before it is then in the engine's log, so a
    // request that is not there was not made. The log leaves the marker out.
    void passMarker() {
        settle();
        ASSERT_TRUE(orvane::testing::passMarker(model->link.api.peek()));
    }

    // Waits until the engine has written its whole answer to the `method` requests of `path`, which
    // a rule held back, and then for a marker: the answer has then reached the application,
    // wherever it went; a second marker follows whatever the application asked on that answer.
    void heldAnswerDelivered(const QByteArray& method, const QString& path) {
        ASSERT_TRUE(orvane::testing::waitUntil([&] { return answered(method, path); }))
            << method.toStdString() << " " << path.toStdString();
        passMarker();
        passMarker();
    }

    void clearRequests() const { engine.request("DELETE", "/_test/requests"); }

    void control(const QString& command, const QJsonObject& body) const {
        const auto reply = engine.request("POST", "/_test/" + command, QJsonDocument(body).toJson());
        ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
    }

    void emitMessage(const QString& event, const QJsonValue& data) const {
        control("emit", QJsonObject{{"event", event}, {"data", data}});
    }

    orvane::testing::StandInEngine engine;
    platform::ManualClock clock;
    std::shared_ptr<connection::MemoryKeyValueStore> defaults =
        std::make_shared<connection::MemoryKeyValueStore>();
    std::shared_ptr<connection::MemoryTokenStore> tokens = std::make_shared<connection::MemoryTokenStore>();
    std::unique_ptr<AppModel> model;
};

inline std::ptrdiff_t indexOf(const std::vector<std::string>& list, const std::string& item) {
    const auto found = std::find(list.begin(), list.end(), item);
    return found == list.end() ? -1 : found - list.begin();
}

} // namespace orvane::app::testing
