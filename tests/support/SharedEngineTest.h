#pragma once
// Tests on one stand-in engine that the test program starts once (at its first test of the suite)
// and ends after its last, with the engine's request log at hand.

#include "support/StandInEngine.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace orvane::testing {

class SharedEngineTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        engine_ = new StandInEngine();
        if (!engine_->start()) {
            failure_ = engine_->failure().toStdString();
        }
    }
    static void TearDownTestSuite() {
        delete engine_;
        engine_ = nullptr;
    }

    // Fails the test at once when the engine did not start.
    void SetUp() override {
        ASSERT_TRUE(failure_.empty()) << "the stand-in engine did not start: " << failure_;
    }

    // Back to the engine's first state, as a test that writes to it needs.
    static void resetEngine() { engine_->request("POST", "/_test/reset", "{}"); }

    // Forgets the requests the engine received so far.
    static void clearRequests() { engine_->request("POST", "/_test/requests/clear", "{}"); }

    // The requests the engine received, in order: method, path, query and body of each.
    static std::vector<QJsonObject> requests() {
        const auto log = QJsonDocument::fromJson(engine_->request("GET", "/_test/requests").body).object();
        std::vector<QJsonObject> out;
        for (const QJsonValue& item : log["items"].toArray()) {
            out.push_back(item.toObject());
        }
        return out;
    }

    // The requests of `method` on `path` the engine received, as JSON bodies.
    static std::vector<QJsonObject> received(const QString& method, const QString& path) {
        std::vector<QJsonObject> bodies;
        for (const QJsonObject& request : requests()) {
            if (request["method"] == method && request["path"] == path) {
                bodies.push_back(QJsonDocument::fromJson(request["body"].toString().toUtf8()).object());
            }
        }
        return bodies;
    }

    static inline StandInEngine* engine_ = nullptr;
    static inline std::string failure_;
};

} // namespace orvane::testing
