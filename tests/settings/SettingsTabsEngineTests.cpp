// The engine tabs against the stand-in engine: the exact body each one sends, engine values that lie
// outside a control's range, and the form's tie to one endpoint generation (reset on renewal, saved
// only once loaded for the engine in use).

#include "SettingsFixture.h"
#include "platform/Async.h"
#include "settings/AlertSettingsView.h"
#include "settings/IntelligenceSettings.h"
#include "settings/MonitoringSettings.h"
#include "settings/StorageSettingsView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

namespace orvane::settings::testing {
namespace {

using orvane::testing::waitUntil;

// Each test starts on a linked model whose engine settings have already been read, so a tab built
// in the test body has values to show from the start.
class SettingsTabs : public SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        linkModel();
    }
};

// The bodies are compared as whole trees, not field by field, so a missing field fails the test
// just as an extra one does.
TEST_F(SettingsTabs, EachTabSendsEveryOneOfItsFieldsAndNothingElse) {
    MonitoringSettings monitoring(engineParts());
    AlertSettingsView alerts(alertParts());
    StorageSettingsView storage(storageParts());
    IntelligenceSettings intelligence(intelligenceParts());
    spin();

    // A save of what the engine holds sends nothing: one switch of each tab is changed first.
    click(monitoring, "saveButton");
    // Waiting before the check gives a wrongly sent request time to reach the log.
    settle();
    EXPECT_TRUE(bodies("PUT", "/settings").empty());
    click(monitoring, "recEnabled");
    click(monitoring, "saveButton");
    // Settling after each save lets its request arrive before the next tab saves. That is why
    // sent[0] to sent[3] follow the order of the clicks.
    settle();
    click(alerts, "engineSound");
    click(alerts, "saveButton");
    settle();
    click(storage, "pruneWorstFirst");
    click(storage, "saveButton");
    settle();
    click(intelligence, "autoContext");
    click(intelligence, "saveContext");
    settle();
    const std::vector<QJsonObject> sent = bodies("PUT", "/settings");
    // One request for each of the four changed tabs. The assertion also guards the indexes used
    // below.
    ASSERT_EQ(sent.size(), 4u);
    // The stand-in engine's own values but the one changed, all seventeen of the monitoring tab.
    EXPECT_EQ(tree(sent[0]), tree(R"({
        "recording": {"enabled": false, "pre_roll_s": 3, "post_roll_s": 3,
                      "clip_policy": {"enabled": true, "min_net_displacement_px": 25,
                                      "min_path_net_displacement_px": 12, "record_transients": true,
                                      "record_new_static_lights": true, "late_start_enabled": true},
                      "continuous": {"enabled": true, "retention_hours": 2, "max_mb": 4000}},
        "detection": {"min_track_duration_s": 1.5, "protect_slow_lights": true},
        "server": {"lan_mode": false, "bind_host": "127.0.0.1", "port": 8765}})"));
    // The click turned `sound` from true to false. The two narrator values were not touched and
    // travel as the engine gave them.
    EXPECT_EQ(
        tree(sent[1]),
        tree(R"({"alerts": {"sound": false, "narrator": "text", "narrator_frequency": "relevant_change"}})"));
    EXPECT_EQ(tree(sent[2]), tree(R"({"storage": {"budget_mb": 20000, "min_free_mb": 2000,
                                                 "prune_worst_first": false, "auto_prune_events": true}})"));
    // Here the click turned a switch on: `auto_context` was false before it, while the other five
    // values are the engine's.
    EXPECT_EQ(tree(sent[3]), tree(R"({"public_context": {"enabled": true, "adsb_enabled": true,
                                                        "satellites_enabled": true, "share_site_coordinates": false,
                                                        "share_coarse_area": true, "auto_context": true}})"));
    EXPECT_EQ(noticeTexts(), std::vector<std::string>{"Ajustes salvos no motor."}) << "equal notices group";
}

TEST_F(SettingsTabs, AnEngineValueOutsideASliderGoesBackUntouchedAndAnOperatorMoveReplacesIt) {
    // This goes straight to the engine, past the model, which learns of the new values only
    // through the refresh below.
    engine.request("PUT", "/api/v1/settings",
                   R"({"detection": {"min_track_duration_s": 8.0},
                       "recording": {"continuous": {"retention_hours": 12.0},
                                     "clip_policy": {"min_net_displacement_px": 42.5}}})");
    platform::detach(model->refreshDetectionTuning());
    // Waits for the value 8.0 and not just for settings to be present, because linking had already
    // read an earlier set.
    ASSERT_TRUE(waitUntil(
        [&] { return model->settings.engineSettings.peek()->detection->minTrackDurationS == 8.0; }));
    // Empties the log so that the first PUT found below can only be the tab's own save.
    clearRequests();
    MonitoringSettings monitoring(engineParts());
    spin();
    EXPECT_EQ(find<QLabel>(monitoring, "minDurValue")->text(), QStringLiteral("8 s"));
    // The label shows whole pixels, 42 for 42.5. The form must not read its value back from what
    // it displays: patch() below still gives 42.5.
    EXPECT_EQ(find<QLabel>(monitoring, "minNetValue")->text(), QStringLiteral("42 px"));
    auto* retention = find<QComboBox>(monitoring, "retentionHours");
    EXPECT_EQ(retention->currentText(), QStringLiteral("12 horas"));
    // Three standing choices plus an entry added for the engine's twelve hours, which is not one
    // of them.
    EXPECT_EQ(retention->count(), 4);
    EXPECT_EQ(monitoring.patch().detection->minTrackDurationS, 8.0);
    EXPECT_EQ(monitoring.patch().recording->clipPolicy->minNetDisplacementPx, 42.5);

    // The operator moves the duration slider and picks "6 horas": those two values change.
    find<QSlider>(monitoring, "minDur")->setValue(3);
    retention->setCurrentIndex(1);
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the user,
    // so the test emits it to stand for the operator's pick.
    emit retention->activated(1);
    EXPECT_EQ(retention->count(), 3) << "the twelve hours left with their value";
    click(monitoring, "saveButton");
    settle();
    const QJsonObject sent = bodies("PUT", "/settings").at(0);
    EXPECT_DOUBLE_EQ(sent["detection"]["min_track_duration_s"].toDouble(), 0.5);
    EXPECT_DOUBLE_EQ(sent["recording"]["continuous"]["retention_hours"].toDouble(), 6);
    // Replacement works value by value: the duration and the retention were changed in this same
    // form, yet the untouched displacement keeps its fraction.
    EXPECT_DOUBLE_EQ(sent["recording"]["clip_policy"]["min_net_displacement_px"].toDouble(), 42.5);

    // Dependent controls follow their switches but their values still travel.
    click(monitoring, "smartClips");
    EXPECT_FALSE(find<QWidget>(monitoring, "minNetRow")->isEnabled());
    EXPECT_FALSE(find<QCheckBox>(monitoring, "lateStart")->isEnabled());
    click(monitoring, "recEnabled");
    EXPECT_FALSE(find<QCheckBox>(monitoring, "continuousEnabled")->isEnabled());
    EXPECT_FALSE(retention->isEnabled());
    // The pre-roll does not depend on the recording switch, so it stays enabled while the
    // continuous controls are disabled.
    EXPECT_TRUE(find<QSlider>(monitoring, "preRoll")->isEnabled());
    // A disabled control must not drop out of the patch: "lateStart" was disabled above, and its
    // value is still present here.
    EXPECT_TRUE(monitoring.patch().recording->clipPolicy->lateStartEnabled.has_value());
}

TEST_F(SettingsTabs, AnotherProcessorsFormIsNeverSentToTheEngineInUse) {
    MonitoringSettings monitoring(engineParts());
    StorageSettingsView storage(storageParts());
    spin();
    auto* host = find<QLineEdit>(monitoring, "bindHost");
    host->clear();
    // Typed through key events because setText() does not emit textEdited, the signal by which Qt
    // tells a user's edit from a programmed one.
    QTest::keyClicks(host, QStringLiteral("0.0.0.0"));
    click(monitoring, "lanMode");

    // Another processor: its settings are not read yet. The edited form is gone and cannot be sent.
    model->epochs.current.profileID = "prof_other";
    renewGeneration();
    model->settings.engineSettings.set(std::nullopt);
    spin();
    EXPECT_EQ(host->text(), QStringLiteral("127.0.0.1")) << "the form is back to its initial values";
    EXPECT_FALSE(find<QCheckBox>(monitoring, "lanMode")->isChecked());
    EXPECT_FALSE(find<QPushButton>(monitoring, "saveButton")->isEnabled());
    EXPECT_FALSE(find<QPushButton>(storage, "saveButton")->isEnabled());
    // Called directly because click() refuses a disabled button. This checks that save() itself
    // holds back, not just the button in front of it.
    monitoring.save();
    storage.save();
    settle();
    EXPECT_TRUE(bodies("PUT", "/settings").empty()) << "neither the old values nor the defaults are written";

    // The new engine's settings arrive: the form shows them and may be saved.
    engine.request("PUT", "/api/v1/settings",
                   R"({"server": {"lan_mode": true, "bind_host": "192.168.0.9"}})");
    platform::detach(model->refreshDetectionTuning());
    // The settings were emptied above, so the presence of a value is enough to show that the new
    // read has arrived.
    ASSERT_TRUE(waitUntil([&] { return model->settings.engineSettings.peek().has_value(); }));
    clearRequests();
    spin();
    EXPECT_EQ(host->text(), QStringLiteral("192.168.0.9"));
    EXPECT_TRUE(find<QPushButton>(monitoring, "saveButton")->isEnabled());
    host->clear();
    QTest::keyClicks(host, QStringLiteral("192.168.0.10"));
    click(monitoring, "saveButton");
    settle();
    const std::vector<QJsonObject> saved = bodies("PUT", "/settings");
    ASSERT_EQ(saved.size(), 1u);
    const QJsonObject& sent = saved.front();
    EXPECT_EQ(sent["server"]["bind_host"].toString(), QStringLiteral("192.168.0.10"));
    // The first form's switch was turned on too, but the reset showed it unchecked, so this true
    // comes from the settings read afterwards.
    EXPECT_TRUE(sent["server"]["lan_mode"].toBool()) << "the new engine's value";

    // A reconnect to the same engine keeps its settings, and what the operator typed since: the form
    // reloads the others at once.
    host->clear();
    QTest::keyClicks(host, QStringLiteral("10.0.0.1"));
    // Neither the profile nor the settings change this time, so there is nothing to reset the form
    // for and the unsaved edit survives.
    renewGeneration();
    spin();
    EXPECT_EQ(host->text(), QStringLiteral("10.0.0.1"));
    EXPECT_TRUE(monitoring.hasEdits());
    EXPECT_TRUE(find<QPushButton>(monitoring, "saveButton")->isEnabled());
}

// A port or listen address the engine could not bind is refused at its field: the field says why,
// "Salvar no motor" waits, and nothing is sent until the value holds again.
TEST_F(SettingsTabs, AServerFieldOutOfItsRuleIsRefusedWhereItIsTyped) {
    MonitoringSettings monitoring(engineParts());
    spin();
    auto* save = find<QPushButton>(monitoring, "saveButton");
    auto* host = find<QLineEdit>(monitoring, "bindHost");
    auto* port = find<QSpinBox>(monitoring, "port");
    auto* hostProblem = find<QLabel>(monitoring, "bindHostProblem");
    auto* portProblem = find<QLabel>(monitoring, "portProblem");
    EXPECT_TRUE(hostProblem->isHidden());
    EXPECT_TRUE(portProblem->isHidden());

    // With everything selected, the typed text replaces the old port instead of being added to it.
    port->selectAll();
    // The field has to keep the minus sign for the problem to show: if it were swallowed, the 5
    // left over would be a valid port.
    QTest::keyClicks(port, QStringLiteral("-5"));
    EXPECT_FALSE(portProblem->isHidden());
    EXPECT_EQ(portProblem->text(), QStringLiteral("A porta deve ser um número de 1 a 65535."));
    // The reason is also given as the field's accessible description, so a screen reader can
    // announce it with the field.
    EXPECT_EQ(port->accessibleDescription(), portProblem->text());
    EXPECT_FALSE(save->isEnabled());
    // Bypasses the disabled button to check that save() refuses the value on its own.
    monitoring.save();
    settle();
    EXPECT_TRUE(bodies("PUT", "/settings").empty());

    port->selectAll();
    QTest::keyClicks(port, QStringLiteral("8770"));
    // The port is put right and the host broken before the next checks, which shows that each
    // label follows its own field.
    host->selectAll();
    // Digits alone are refused both as an address and as a machine name.
    QTest::keyClicks(host, QStringLiteral("99999999999"));
    EXPECT_TRUE(portProblem->isHidden());
    EXPECT_FALSE(hostProblem->isHidden());
    EXPECT_EQ(hostProblem->text(),
              QStringLiteral("Use um endereço IP (como 127.0.0.1 ou 0.0.0.0) ou um nome de máquina."));
    EXPECT_FALSE(save->isEnabled());
    monitoring.save();
    settle();
    EXPECT_TRUE(bodies("PUT", "/settings").empty());

    host->selectAll();
    QTest::keyClicks(host, QStringLiteral("0.0.0.0"));
    EXPECT_TRUE(hostProblem->isHidden());
    ASSERT_TRUE(save->isEnabled());
    click(monitoring, "saveButton");
    settle();
    const std::vector<QJsonObject> sent = bodies("PUT", "/settings");
    // The two refused saves were dropped, not kept for later: once the fields hold again, one
    // request arrives, with the corrected values.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["server"]["bind_host"].toString(), QStringLiteral("0.0.0.0"));
    EXPECT_EQ(sent[0]["server"]["port"].toInt(), 8770);
}

TEST_F(SettingsTabs, TheMonitoringSaveNeedsALinkAndAWritableProcessor) {
    MonitoringSettings monitoring(engineParts());
    AlertSettingsView alerts(alertParts());
    spin();
    auto* save = find<QPushButton>(monitoring, "saveButton");
    EXPECT_TRUE(save->isEnabled());
    // Set on the model alone. The settings already read stay in place, so the saves are disabled
    // by the lost link and not by an unloaded form.
    model->link.connection.set(app::Connection::disconnected("fora"));
    spin();
    EXPECT_FALSE(save->isEnabled());
    EXPECT_FALSE(find<QPushButton>(alerts, "saveButton")->isEnabled());
    // Reloading stays on offer without a link, unlike saving.
    EXPECT_TRUE(find<QPushButton>(monitoring, "reloadButton")->isEnabled());
}

// Values a read key never read are not shown as the processor's: the tab says they are unread.
TEST_F(SettingsTabs, TheMonitoringTabOnAReadKeySaysItsValuesAreUnread) {
    // Kept so that the cases can switch between these values and none, and so that the last line
    // can put them back.
    const std::optional<records::EngineSettings> read = model->settings.engineSettings.peek();
    ASSERT_TRUE(read.has_value());
    records::ProcessorIdentity readKey;
    // `access` is optional, so it has to be given a value before `readOnly` inside it can be set.
    readKey.access = records::ProcessorAccess{};
    readKey.access->readOnly = true;
    // Of the four combinations, one counts as unread: a read key with no values. An administrator
    // without values is merely waiting for them, so the usual sections stay.
    const struct {
        const char* what;
        bool readOnly;
        bool settingsRead;
        bool unread;
    } cases[] = {
        {"administrator, values read", false, true, false},
        {"read key, nothing read", true, false, true},
        {"read key, values read", true, true, false},
        {"administrator, before the values arrive", false, false, false},
    };
    for (const auto& c : cases) {
        // No processor identity stands for the administrator here, as nothing then marks the
        // access as read-only.
        model->link.processor.set(c.readOnly ? std::optional(readKey) : std::nullopt);
        model->settings.engineSettings.set(c.settingsRead ? read : std::nullopt);
        // Built anew for each case and after the model is set, so what is checked is the tab's
        // first state and not a change from the previous case.
        MonitoringSettings monitoring(engineParts());
        monitoring.resize(700, 900);
        monitoring.show();
        spin();
        // isVisibleTo() asks whether the section would show along with the tab, so the result does
        // not depend on the state of the window itself.
        EXPECT_EQ(find<QWidget>(monitoring, "unreadSection")->isVisibleTo(&monitoring), c.unread) << c.what;
        for (const char* section :
             {"detectionSection", "recordingSection", "clipPolicySection", "serverSection"}) {
            EXPECT_EQ(find<QWidget>(monitoring, section)->isVisibleTo(&monitoring), !c.unread)
                << c.what << ": " << section;
        }
        if (c.unread) {
            EXPECT_EQ(find<QLabel>(monitoring, "unreadStatus")->text(),
                      QString::fromUtf8("Não lido com uma chave de leitura."));
            saveShot(monitoring, "monitoring-read-key");
        }
        // The storage budget is an engine setting too; the disk usage beside it a read key does read.
        StorageSettingsView storage(storageParts());
        storage.resize(700, 900);
        storage.show();
        spin();
        EXPECT_EQ(find<QWidget>(storage, "unreadSection")->isVisibleTo(&storage), c.unread) << c.what;
        EXPECT_EQ(find<QWidget>(storage, "budgetSection")->isVisibleTo(&storage), !c.unread) << c.what;
        // Checked in all four cases, because the disk usage is not one of the engine settings and
        // must not vanish with them.
        EXPECT_TRUE(find<QWidget>(storage, "usageSection")->isVisibleTo(&storage)) << c.what;
    }
    model->link.processor.set(std::nullopt);
    model->settings.engineSettings.set(read);
}

TEST_F(SettingsTabs, AlertsFollowTheirChoicesAndTheVoiceTestNeedsNoEngine) {
    // The link is cut before the tab is built, so everything that works below works without an
    // engine.
    model->link.connection.set(app::Connection::disconnected("fora"));
    AlertSettingsView alerts(alertParts());
    spin();
    auto* notifications = find<QCheckBox>(alerts, "notificationsToggle");
    auto* sound = find<QCheckBox>(alerts, "soundToggle");
    EXPECT_TRUE(notifications->isChecked());
    EXPECT_TRUE(
        find<QLabel>(alerts, "quotaCaption")->text().contains(QStringLiteral("no máximo 6 vezes por hora.")));
    // This switch acts at once: the preference changes in the model without a save, unlike the
    // engine's own sound setting on the same tab.
    click(alerts, "notificationsToggle");
    spin();
    EXPECT_FALSE(model->settings.prefs.peek().notificationsOn);
    EXPECT_FALSE(sound->isEnabled());
    // The row stays hidden until there is a narration to show. Setting one on the model below is
    // enough to bring it up.
    EXPECT_FALSE(find<QWidget>(alerts, "lastNarration")->isVisibleTo(&alerts));
    model->catalog.lastNarrator.set("Luz lenta no céu norte.");
    spin();
    EXPECT_TRUE(find<QWidget>(alerts, "lastNarration")->isVisibleTo(&alerts));
    click(alerts, "voiceTest");
    // Speech may start after the click returns, so the test waits for a first entry before it
    // reads the last one.
    EXPECT_TRUE(waitUntil([&] { return !speech->spoken.empty(); }));
    EXPECT_EQ(speech->spoken.back().text, AlertSettingsView::voiceTestSentence);
}

TEST_F(SettingsTabs, TheProviderIsSentWithATypedKeyOnlyAndTheKeyIsForgotten) {
    IntelligenceSettings intelligence(intelligenceParts());
    spin();
    auto* key = find<QLineEdit>(intelligence, "apiKey");
    // The first save leaves the key field empty, to compare with the second. Settling keeps the
    // two requests in order.
    click(intelligence, "saveProvider");
    settle();
    QTest::keyClicks(key, QStringLiteral(" segredo "));
    click(intelligence, "saveProvider");
    // Read before settle(), so the field must be cleared by the save itself and not by the
    // engine's reply.
    EXPECT_TRUE(key->text().isEmpty()) << "cleared at once, whatever the outcome";
    settle();
    const std::vector<QJsonObject> sent = bodies("PUT", "/providers");
    ASSERT_EQ(sent.size(), 2u);
    for (const char* field : {"kind", "base_url", "model", "timeout_s", "external_transmission_allowed"}) {
        EXPECT_TRUE(sent[0].contains(QString::fromLatin1(field))) << field;
    }
    // Without a typed key the field is left out altogether, not sent as an empty string.
    EXPECT_FALSE(sent[0].contains("api_key"));
    EXPECT_EQ(sent[1]["api_key"].toString(), QStringLiteral(" segredo ")) << "sent as typed";

    // The consents below the switch follow it; sharing the site disables the coarse area.
    auto* coarse = find<QCheckBox>(intelligence, "coarseArea");
    // The starting state is the engine's. Turning the switch off first means that the next click
    // turns it on, so both directions are checked.
    if (find<QCheckBox>(intelligence, "shareSite")->isChecked()) {
        click(intelligence, "shareSite");
    }
    EXPECT_TRUE(coarse->isEnabled());
    click(intelligence, "shareSite");
    EXPECT_FALSE(coarse->isEnabled());
    click(intelligence, "ctxEnabled");
    EXPECT_FALSE(find<QCheckBox>(intelligence, "sats")->isEnabled());
}

// "Testar provedor" is held back while its test runs: the operator's place stays on it (left to Qt,
// the focus moved on to the next switch), and the button has it again once the test is done.
TEST_F(SettingsTabs, TheProviderTestKeepsTheOperatorsPlace) {
    IntelligenceSettings intelligence(intelligenceParts());
    intelligence.show();
    intelligence.activateWindow();
    // Keyboard focus belongs to the active window, so without this wait the focus set below might
    // not take effect.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&intelligence));
    spin();
    auto* test = find<QPushButton>(intelligence, "testProvider");
    test->setFocus(Qt::TabFocusReason);
    QStringList focused;
    const QMetaObject::Connection watching =
        QObject::connect(qApp, &QApplication::focusChanged, [&](QWidget*, QWidget* now) {
            // A moment without focus is recorded under a name that matches neither allowed widget,
            // so it fails the check at the end.
            focused.append(now != nullptr ? now->objectName() : QStringLiteral("(nothing)"));
        });
    QTest::keyClick(test, Qt::Key_Space);
    settle();
    // The lambda writes to the local `focused`, so it has to be disconnected before that list goes
    // out of scope.
    QObject::disconnect(watching);
    EXPECT_EQ(QApplication::focusWidget(), test);
    // While the button is held back, the focus may rest on the tab itself but on no other control.
    // An empty list passes too, as the focus then never moved.
    for (const QString& name : focused) {
        EXPECT_TRUE(name == test->objectName() || name == intelligence.objectName()) << name.toStdString();
    }
}

TEST_F(SettingsTabs, TheNotificationRefusalShowsWhenTheDesktopAnswers) {
    model->settings.prefs.mutate([](app::ClientPrefs& prefs) { prefs.notificationsOn = true; });
    // The refusal is set up before anything asks, and it shows in the tab only once the request
    // below has been answered.
    notificationCenter->grants = false;
    AlertSettingsView alerts(alertParts());
    alerts.show();
    spin();
    auto* refused = find<QWidget>(alerts, "notificationsRefused");
    EXPECT_FALSE(refused->isVisible()) << "no answer yet: nothing shown";
    // The request goes through the notifier and touches no control of the tab, so the tab has to
    // learn of the answer from the model.
    platform::detach(model->notifier.requestAuthorizationIfNeeded());
    ASSERT_TRUE(waitUntil([&] { return model->notifier.authorized().has_value(); }));
    EXPECT_TRUE(waitUntil([&] { return refused->isVisible(); })) << "redrawn by the answer alone";
}

TEST_F(SettingsTabs, AProviderReadThatFailedIsReadAgainEachTimeTheTabIsShown) {
    // As after a connect whose provider read failed.
    model->settings.providerConfig.set(std::nullopt);
    model->settings.providerStatus.set(std::nullopt);
    IntelligenceSettings intelligence(intelligenceParts());
    spin();
    auto* save = find<QPushButton>(intelligence, "saveProvider");
    EXPECT_FALSE(save->isEnabled()) << "nothing to save over before the engine said what it holds";
    const auto reads = [&] {
        int count = 0;
        for (const auto& request : requests()) {
            // The comparison adds 1 for each matching request and 0 for the rest.
            count += request.method == "GET" && request.path == "/providers";
        }
        return count;
    };
    // The refusal serves one request: the read at the next showing succeeds although nothing here
    // lifts it.
    refuse("GET", "/providers", QStringLiteral("indisponível"), 500);
    intelligence.show();
    // The first showing makes the read. Waiting for the count alone is not enough for the check
    // below, so spin() then lets the tab catch up.
    ASSERT_TRUE(waitUntil([&] { return reads() == 1; }));
    spin();
    EXPECT_FALSE(save->isEnabled()) << "the read failed again";

    // Hiding and showing again is what triggers the second read. The save button comes on once
    // that read has filled the provider's settings.
    intelligence.hide();
    intelligence.show();
    ASSERT_TRUE(waitUntil([&] { return save->isEnabled(); }));
    EXPECT_EQ(reads(), 2);
    EXPECT_TRUE(model->settings.providerConfig.peek());
    intelligence.hide();
    intelligence.show();
    spin();
    // With the configuration now held, a third showing leaves the count at 2.
    EXPECT_EQ(reads(), 2) << "a provider already read is not read again";
}

TEST_F(SettingsTabs, TheStorageTabListsTheLargestClipsAndOpensTheirReview) {
    StorageSettingsView storage(storageParts());
    storage.show();
    ASSERT_TRUE(waitUntil([&] { return model->settings.storageReport.peek().has_value(); }));
    spin();
    // Looked up with findChild() because find() reports a missing widget as a failure, and here
    // the engine may have no clips to list.
    const bool listed = storage.findChild<QWidget*>("clipRow0") != nullptr;
    // Either the first row or the "no clips" label is there, never both and never neither.
    EXPECT_EQ(find<QLabel>(storage, "noClips")->isVisible(), !listed);
    if (auto* open = storage.findChild<QPushButton*>("openReview")) {
        // Each row's "Ver" is told apart by the clip it opens.
        auto* row = open->parentWidget();
        EXPECT_EQ(open->accessibleDescription(),
                  find<QLabel>(*row, "clipTitle")->text() + ", " + find<QLabel>(*row, "clipSize")->text());
        bool brought = false;
        model->openMainWindow = [&] { brought = true; };
        // One click does two things: it brings the main window forward and puts the clip's event
        // up for review.
        open->click();
        EXPECT_TRUE(brought);
        EXPECT_TRUE(model->navigation.reviewEventID.peek().has_value());
    }
    // Writes the engine's state straight into the model. The state has to be present already,
    // which the link in SetUp() provides.
    model->link.state.mutate([](std::optional<records::EngineState>& state) {
        state->storage = records::StorageStatus{};
        state->storage->usedMb = 512;
        state->storage->budgetMb = 20000;
        state->recording = records::RecordingStatus{};
        // Usage is far below the budget, 512 of 20000 MB, so the warning checked below comes from
        // this state and not from the figures.
        state->recording->state = "stopped_no_space";
    });
    spin();
    // Sizes from 1024 MB up are shown in GB: 20000 / 1024 is 19.53, written "19,5" with a decimal
    // comma, while 512 stays in MB.
    EXPECT_EQ(find<QWidget>(storage, "usedValue")->findChild<QLabel*>("value")->text(),
              QStringLiteral("512 MB de 19,5 GB"));
    // The fresh StorageStatus was given no clip count, and the tab shows that as 0.
    EXPECT_EQ(find<QWidget>(storage, "clipsValue")->findChild<QLabel*>("value")->text(), QStringLiteral("0"));
    EXPECT_TRUE(find<QWidget>(storage, "storageFull")->isVisible());
}

} // namespace
} // namespace orvane::settings::testing
