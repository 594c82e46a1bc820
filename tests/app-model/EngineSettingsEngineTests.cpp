// Saving settings and the language-model provider, testing the provider and reading the storage
// report against the stand-in engine.

#include "OperationsFixture.h"
#include "records/Equality.h"
#include "support/ScriptedHttpServer.h"

#include <algorithm>

namespace orvane::app::testing {
namespace {

using orvane::testing::waitUntil;
using namespace std::chrono_literals;

class EngineSettingsOperations : public OperationsFixture {
protected:
    void SetUp() override {
        OperationsFixture::SetUp();
        link();
    }

    std::optional<LoggedRequest> find(const std::string& method, const std::string& path) const {
        for (const LoggedRequest& request : requests()) {
            if (request.method == method && request.path == path) {
                return request;
            }
        }
        return std::nullopt;
    }

    // The headers the engine logged for the first request of `method` and `path`.
    QJsonObject headersOf(const std::string& method, const std::string& path) const {
        const auto reply = engine.request("GET", "/_test/requests");
        for (const QJsonValue& item : QJsonDocument::fromJson(reply.body).object()["items"].toArray()) {
            const QJsonObject entry = item.toObject();
            if (entry["method"].toString().toStdString() == method &&
                entry["path"].toString().toStdString() == "/api/v1" + path) {
                return entry["headers"].toObject();
            }
        }
        return {};
    }
};

TEST_F(EngineSettingsOperations, ASavedPatchReplacesTheSettingsAndReachesTheDraftsUnlessEdited) {
    // The operator is editing the gap; the monitoring tab saves another detection value.
    model->settings.detectionTuning.mutate(
        [](DetectionTuningDraft& draft) { draft.edit(DetectionNumeric::maxGapS, 2.5); });
    records::SettingsPatch patch;
    patch.detection = records::DetectionSettings{};
    patch.detection->minTrackDurationS = 2.2;
    patch.detection->maxGapS = 0.9;
    patch.alerts = records::AlertSettings{};
    patch.alerts->narrator = "text";
    speech->pending.push_back(platform::SpeechUtterance{});

    model->saveSettings(patch);
    EXPECT_TRUE(model->busyKeys.busy.peek().contains("settings"));
    settle();
    const std::optional<LoggedRequest> put = find("PUT", "/settings");
    ASSERT_TRUE(put);
    EXPECT_EQ(json(put->body), json(R"({"detection":{"min_track_duration_s":2.2,"max_gap_s":0.9},
                                        "alerts":{"narrator":"text"}})"));
    EXPECT_EQ(model->settings.engineSettings.peek()->detection->minTrackDurationS, 2.2);
    const DetectionTuningDraft& draft = model->settings.detectionTuning.peek();
    EXPECT_EQ(draft.numeric.at(DetectionNumeric::minTrackDurationS).draft, 2.2) << "unedited: follows";
    EXPECT_EQ(draft.numeric.at(DetectionNumeric::maxGapS).effective, 0.9);
    EXPECT_EQ(draft.numeric.at(DetectionNumeric::maxGapS).draft, 2.5) << "edited: kept";
    EXPECT_EQ(speech->stops, 1u) << "text mode silences the narrator at once";
    EXPECT_FALSE(speech->isSpeaking());
    EXPECT_EQ(noticeTexts(), (std::vector<std::string>{"Ajustes salvos no motor."}));

    // The same patch again holds nothing new and sends nothing; the refused ones below change a value.
    model->saveSettings(patch);
    settle();
    const std::vector<LoggedRequest> sent = requests();
    EXPECT_EQ(
        std::count_if(sent.begin(), sent.end(),
                      [](const LoggedRequest& r) { return r.method == "PUT" && r.path == "/settings"; }),
        1);
    patch.detection->minTrackDurationS = 2.3;
    refuse("PUT", "/settings", "Porta em uso.");
    model->saveSettings(patch);
    settle();
    EXPECT_EQ(noticeTexts().front(), "Salvar ajustes: Porta em uso.");

    // A refusal that names the setting by its key, or passes on the runtime's own failure: the
    // operator reads the field's name and a Portuguese reason.
    refuse("PUT", "/settings", "O valor de storage.budget_mb deve ser maior ou igual a 0.", 400);
    model->saveSettings(patch);
    settle();
    EXPECT_EQ(noticeTexts().front(),
              "Salvar ajustes: O valor de “Orçamento (MB)” deve ser maior ou igual a 0.");
    refuse("PUT", "/settings", "O servidor vinculado não respondeu: [Errno 111] Connection refused", 502);
    model->saveSettings(patch);
    settle();
    EXPECT_EQ(noticeTexts().front(),
              "Salvar ajustes: O servidor vinculado não respondeu: a conexão foi recusada");
}

// The operator hears of every save once: a repeat that the notice rules show no toast for is told
// without one, unless the toast of the same notice is still shown (which says the repeat); a
// provider saved or tested, which posts no notice, is told with the state its tab then shows.
TEST_F(EngineSettingsOperations, EverySaveIsToldOnceAlsoWhenItShowsNoToast) {
    std::vector<std::string> quiet;
    const platform::Subscription listening = model->noticeBoard.quietOutcome.onChange(
        [&] { quiet.push_back(model->noticeBoard.quietOutcome.peek()); });
    records::SettingsPatch patch;
    patch.storage = records::StorageSettings{};
    const auto save = [&](double budget) {
        patch.storage->budgetMb = budget;
        model->saveSettings(patch);
        settle();
        return model->noticeBoard.toastIDs.peek().size();
    };
    EXPECT_EQ(save(512), 1u);
    EXPECT_EQ(save(513), 1u) << "the same toast, counting two";
    EXPECT_EQ(save(514), 1u) << "routine now: no new toast";
    EXPECT_EQ(quiet, std::vector<std::string>{}) << "the toast still shown tells the repeat";
    clock.advance(30s);
    ASSERT_TRUE(model->noticeBoard.toastIDs.peek().empty());
    EXPECT_EQ(save(515), 0u);
    EXPECT_EQ(save(516), 0u);
    EXPECT_EQ(quiet, (std::vector<std::string>{"Ajustes salvos no motor.", "Ajustes salvos no motor."}));
    EXPECT_EQ(model->noticeBoard.notices.peek().items.front().count, 5) << "still counted in the history";

    quiet.clear();
    records::ProviderConfig config = *model->settings.providerConfig.peek();
    config.model = "llava";
    model->saveProvider(config);
    settle();
    model->testProvider();
    settle();
    ASSERT_EQ(quiet.size(), 2u);
    // The stand-in engine has no provider running.
    EXPECT_EQ(quiet[0], "Provedor salvo. Estado: Indisponível.");
    EXPECT_EQ(quiet[1], "Provedor testado. Estado: Indisponível.");
    EXPECT_EQ(model->noticeBoard.notices.peek().items.size(), 1u) << "neither posts a notice";
}

TEST_F(EngineSettingsOperations, ASavedSettingOutlivesAnEngineRestartAndOneOutOfRangeIsRefused) {
    records::SettingsPatch patch;
    patch.storage = records::StorageSettings{};
    patch.storage->budgetMb = 512;
    model->saveSettings(patch);
    settle();
    ASSERT_EQ(model->settings.engineSettings.peek()->storage->budgetMb, 512.0);

    // A budget below zero: the engine's own refusal, and the settings held stay.
    patch.storage->budgetMb = -5;
    model->saveSettings(patch);
    settle();
    EXPECT_EQ(noticeTexts().front(),
              "Salvar ajustes: \u201COr\u00E7amento (MB)\u201D deve ficar entre 0 e 1.000.000.000 MB.");
    EXPECT_EQ(model->settings.engineSettings.peek()->storage->budgetMb, 512.0);

    // Stopped and started again on the same data folder, the engine answers with what it was told.
    ASSERT_TRUE(engine.restart()) << engine.failure().toStdString();
    model->settings.engineSettings.set(std::nullopt);
    platform::detach(model->refreshAll());
    ASSERT_TRUE(waitUntil([&] { return model->settings.engineSettings.peek().has_value(); }));
    EXPECT_EQ(model->settings.engineSettings.peek()->storage->budgetMb, 512.0);
    settle();
}

TEST_F(EngineSettingsOperations, AFailedSavesErrorToastLeavesOnceTheSameSaveSucceeds) {
    records::SettingsPatch patch;
    patch.storage = records::StorageSettings{};
    patch.storage->budgetMb = 512;
    const auto shownTexts = [&] {
        std::vector<std::string> texts;
        for (const QUuid& id : model->noticeBoard.toastIDs.peek()) {
            if (const std::optional<notices::NoticeItem> item = model->noticeBoard.notices.peek().item(id)) {
                texts.push_back(item->text);
            }
        }
        return texts;
    };
    const auto unreadErrors = [&] {
        const std::vector<notices::NoticeItem>& items = model->noticeBoard.notices.peek().items;
        return std::count_if(items.begin(), items.end(), [](const notices::NoticeItem& item) {
            return !item.read && item.level == notices::NoticeLevel::error;
        });
    };
    // Two failures of the same form: the bell counts two errors.
    refuse("PUT", "/settings", QStringLiteral("Motor ocupado."));
    model->saveSettings(patch);
    settle();
    refuse("PUT", "/settings", QStringLiteral("Valor recusado."));
    model->saveSettings(patch);
    settle();
    ASSERT_EQ(shownTexts(), (std::vector<std::string>{"Salvar ajustes: Valor recusado.",
                                                      "Salvar ajustes: Motor ocupado."}));
    ASSERT_EQ(unreadErrors(), 2);

    // The same save succeeding takes them off the screen and out of the bell's count: what they
    // reported is mended.
    model->saveSettings(patch);
    settle();
    EXPECT_EQ(shownTexts(), std::vector<std::string>{"Ajustes salvos no motor."});
    EXPECT_EQ(unreadErrors(), 0);
    EXPECT_EQ(model->noticeBoard.notices.peek().unreadWorstLevel(), notices::NoticeLevel::info);
    EXPECT_EQ(noticeTexts().at(1), "Salvar ajustes: Valor recusado.") << "the history keeps the failures";
    EXPECT_EQ(noticeTexts().at(2), "Salvar ajustes: Motor ocupado.");

    // A change that fails, taken back, and the form saved as the engine holds it: nothing is sent,
    // and the failure is mended all the same, since the engine holds what the form shows.
    records::SettingsPatch other = patch;
    other.storage->budgetMb = 600;
    refuse("PUT", "/settings", QStringLiteral("Motor ocupado."));
    model->saveSettings(other);
    settle();
    ASSERT_EQ(unreadErrors(), 1);
    model->saveSettings(patch);
    settle();
    EXPECT_EQ(unreadErrors(), 0);
    EXPECT_EQ(shownTexts(), std::vector<std::string>{"Ajustes salvos no motor."});
}

TEST_F(EngineSettingsOperations, AProviderSaveCarriesItsConfirmationAndKeepsNoTypedKey) {
    // The provider the engine asks for its models.
    orvane::testing::ScriptedHttpServer provider;
    provider.start();
    provider.setHandler([](const orvane::testing::RecordedRequest&) {
        return orvane::testing::ScriptedResponse::json(200, R"({"data":[{"id":"llava"}]})");
    });
    records::ProviderConfig config;
    config.kind = "openai_compatible";
    config.baseUrl = provider.origin().toStdString() + "/v1";
    config.model = "llava";
    config.apiKey = "sk-segredo-digitado-1234";
    model->saveProvider(config);
    EXPECT_TRUE(model->busyKeys.busy.peek().contains("provider"));
    settle();
    EXPECT_EQ(paths(), (std::vector<std::string>{"POST /providers/confirmation", "PUT /providers"}));
    EXPECT_FALSE(headersOf("PUT", "/providers")["x-orvx-confirmation"].toString().isEmpty());
    EXPECT_EQ(json(find("PUT", "/providers")->body)["api_key"], "sk-segredo-digitado-1234");
    ASSERT_TRUE(model->settings.providerConfig.peek());
    EXPECT_EQ(model->settings.providerConfig.peek()->model, "llava");
    EXPECT_EQ(model->settings.providerConfig.peek()->apiKey, std::nullopt);
    EXPECT_EQ(model->settings.providerConfig.peek()->apiKeyMasked, "••••1234") << "the engine's masked form";
    EXPECT_EQ(model->settings.providerStatus.peek()->state, "ready");
    EXPECT_TRUE(noticeTexts().empty()) << "no success notice";

    // An answer with a status but no configuration: the configuration sent stands, without its key.
    const records::ProviderStatus before = *model->settings.providerStatus.peek();
    script("PUT", "/providers", 200, QJsonObject{{"status", QJsonObject{{"state", "unavailable"}}}});
    config.model = "outro";
    config.apiKey = "sk-outro-segredo-5678";
    model->saveProvider(config);
    settle();
    EXPECT_EQ(model->settings.providerConfig.peek()->model, "outro");
    EXPECT_EQ(model->settings.providerConfig.peek()->apiKey, std::nullopt);
    EXPECT_EQ(model->settings.providerConfig.peek()->apiKeyMasked, "••••1234");
    EXPECT_EQ(model->settings.providerStatus.peek()->state, "unavailable");

    // An answer with a configuration but no status keeps the status held.
    model->settings.providerStatus.set(before);
    script("PUT", "/providers", 200, QJsonObject{{"config", QJsonObject{{"kind", "ollama"}}}});
    model->saveProvider(config);
    settle();
    EXPECT_EQ(model->settings.providerConfig.peek()->kind, "ollama");
    EXPECT_EQ(model->settings.providerStatus.peek(), before);
}

TEST_F(EngineSettingsOperations, TheProviderTestAndTheStorageReport) {
    model->testProvider();
    EXPECT_TRUE(model->busyKeys.busy.peek().contains("providertest"));
    settle();
    const std::optional<LoggedRequest> test = find("POST", "/providers/test");
    ASSERT_TRUE(test);
    EXPECT_EQ(test->body, "{}");
    EXPECT_TRUE(model->settings.providerStatus.peek()->checkedAt);

    bool done = false;
    platform::detach([](AppModel& m, bool& flag) -> QCoro::Task<void> {
        co_await m.loadStorage();
        flag = true;
    }(*model, done));
    ASSERT_TRUE(waitUntil([&] { return done; }));
    ASSERT_TRUE(model->settings.storageReport.peek());
    EXPECT_TRUE(model->settings.storageReport.peek()->raw.contains("largest_clips"));

    // A failure on the current connection clears it; one after a new connection leaves it.
    control("fail", QJsonObject{{"path", "/api/v1/storage"}, {"status", 500}});
    done = false;
    platform::detach([](AppModel& m, bool& flag) -> QCoro::Task<void> {
        co_await m.loadStorage();
        flag = true;
    }(*model, done));
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_FALSE(model->settings.storageReport.peek());
    EXPECT_TRUE(noticeTexts().empty());
}

TEST_F(EngineSettingsOperations, ReadOnlyWritesAreRefusedAndLateAnswersDropped) {
    makeReadOnly();
    model->saveSettings(records::SettingsPatch{});
    model->saveProvider(records::ProviderConfig{});
    model->testProvider();
    EXPECT_TRUE(model->busyKeys.busy.peek().empty());
    ASSERT_EQ(model->noticeBoard.notices.peek().items.size(), 1u);
    EXPECT_EQ(model->noticeBoard.notices.peek().items[0].count, 3);
    EXPECT_TRUE(paths().empty());

    renewGeneration();
    model->link.processor.set(std::nullopt);
    model->clearNotices();
    const records::EngineSettings held = *model->settings.engineSettings.peek();
    delay("PUT", "/settings", 0.3);
    records::SettingsPatch patch;
    patch.alerts = records::AlertSettings{};
    patch.alerts->sound = false;
    model->saveSettings(patch);
    ASSERT_TRUE(waitUntil([&] { return !paths().empty(); }));
    renewGeneration();
    settle();
    EXPECT_EQ(model->settings.engineSettings.peek()->alerts->sound, held.alerts->sound)
        << "the late answer changes nothing";
    EXPECT_TRUE(noticeTexts().empty());
}

} // namespace
} // namespace orvane::app::testing
