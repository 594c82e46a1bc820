#pragma once
// A model linked with the stand-in engine (as the model tests link it) for the settings screens:
// the look of the application for the screenshots, the widgets found by name, and the bodies the
// engine received.

#include "app-model/OperationsFixture.h"
#include "presentation/Theme.h"
#include "settings/AlertSettingsView.h"
#include "settings/IntelligenceSettings.h"
#include "settings/MonitoringSettings.h"
#include "settings/SensitivityControl.h"
#include "settings/StorageSettingsView.h"
#include "support/Screenshots.h"
#include "widgets/AppStyle.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariantMap>

namespace orvane::settings::testing {

class SettingsFixture : public app::testing::OperationsFixture {
protected:
    static void SetUpTestSuite() { orvane::widgets::AppStyle::apply(); }

    void linkModel() {
        link();
        // The window's first appearance would start the link; the test has already made it.
        model->started = true;
    }

    template <typename W>
    static W* find(const QWidget& root, const char* name) {
        W* found = root.findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // The bodies of `method` on `path` (below "/api/v1"), as JSON objects.
    std::vector<QJsonObject> bodies(const std::string& method, const std::string& path) const {
        std::vector<QJsonObject> out;
        for (const app::testing::LoggedRequest& request : requests()) {
            if (request.method == method && request.path == path) {
                out.push_back(json(request.body));
            }
        }
        return out;
    }

    // JSON numbers compare by value whether they were written with a fraction or not.
    static QVariantMap tree(const QJsonObject& object) { return object.toVariantMap(); }
    static QVariantMap tree(const char* text) { return json(text).toVariantMap(); }

    void click(QWidget& root, const char* name) {
        auto* button = find<QAbstractButton>(root, name);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled()) << name;
        button->click();
    }

    // What each engine tab takes of the model.
    EngineSettingsTab::Parts engineParts() const {
        const app::ModelView view = model->view();
        return {view.link, view.linkOps, view.settings, view.settingsOps, view.busyKeys};
    }
    StorageSettingsView::Parts storageParts() const {
        const app::ModelView view = model->view();
        return {engineParts(), view.navigationOps, view.noticesOps};
    }
    AlertSettingsView::Parts alertParts() const {
        const app::ModelView view = model->view();
        return {engineParts(), view.noticesOps, view.launch, view.catalog};
    }
    SensitivityControl::Parts tuningParts() const {
        const app::ModelView view = model->view();
        return {view.link, view.linkOps, view.settings, view.settingsOps};
    }
    IntelligenceSettings::Parts intelligenceParts() const { return engineParts(); }

    // Lets the views catch up with the model.
    static void spin() { EXPECT_TRUE(orvane::testing::settle()); }

    static void saveShot(QWidget& widget, const QString& name) {
        orvane::testing::saveScreenshot(widget, name);
    }
};

} // namespace orvane::settings::testing
