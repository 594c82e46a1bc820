#include "app-model/AppModelTypes.h"
#include "app-model/LiveCrop.h"
#include "records/ReviewRevision.h"

#include <gtest/gtest.h>
#include <unordered_set>

using namespace std::chrono_literals;
using namespace orvane::app;
using orvane::platform::WallTime;

TEST(AppModelTypes, TaggedValuesCompareByCaseAndPayload) {
    EXPECT_EQ(Connection::disconnected("Recusado"), Connection::disconnected("Recusado"));
    EXPECT_NE(Connection::disconnected("Recusado"), Connection::disconnected("Tempo esgotado"));
    EXPECT_NE(Connection::disconnected(""), Connection::unknown());
    EXPECT_EQ(Connection(), Connection::unknown());
    EXPECT_EQ(Connection::disconnected("x").error(), "x");
    EXPECT_EQ(Connection::connected().error(), std::nullopt);

    const WallTime t = WallTime(1'800'000'000s);
    EXPECT_NE(LaunchPhase::starting(t, "Iniciando"), LaunchPhase::starting(t + 1ns, "Iniciando"));
    EXPECT_EQ(LaunchPhase::starting(t, "Iniciando"), LaunchPhase::starting(t, "Iniciando"));
    EXPECT_NE(LaunchPhase::waitingHealth(t, "/d"), LaunchPhase::waitingHealth(t, std::nullopt));
    EXPECT_NE(LaunchPhase::running(std::nullopt), LaunchPhase::idle());
    EXPECT_EQ(LaunchPhase::failed("falhou").message(), "falhou");
    EXPECT_EQ(LaunchPhase::starting(t, "d").message(), std::nullopt);

    EXPECT_NE(ProcessorStatus::mismatch("a"), ProcessorStatus::mismatch("b"));
    EXPECT_NE(ProcessorStatus::mismatch("a"), ProcessorStatus::unavailable("a"));
    EXPECT_EQ(ProcessorStatus::unauthorized().text(), std::nullopt);

    EXPECT_NE(Selection::track("t1"), Selection::event("t1"));
    EXPECT_EQ(Selection::track("t1").trackID(), "t1");
    EXPECT_EQ(Selection::track("t1").eventID(), std::nullopt);
    EXPECT_EQ(Selection(), Selection::none());

    EXPECT_NE(CatalogLoad::failed("a"), CatalogLoad::failed("b"));
    EXPECT_EQ(CatalogLoad(), CatalogLoad::idle());
}

TEST(AppModelTypes, SectionsAndTabsByTheirRawTexts) {
    std::vector<std::string> sections;
    for (Section s : allCases<Section>()) {
        sections.emplace_back(rawValue(s));
    }
    EXPECT_EQ(sections, (std::vector<std::string>{"observe", "events", "memory", "station"}));
    std::vector<std::string> settings;
    for (SettingsTab s : allCases<SettingsTab>()) {
        settings.emplace_back(rawValue(s));
    }
    EXPECT_EQ(settings, (std::vector<std::string>{"general", "processors", "monitoring", "alerts", "storage",
                                                  "intelligence"}));
    EXPECT_EQ(allCases<StationTab>().size(), 3u);
    EXPECT_EQ(rawValue(StationTab::validation), "validation");
    EXPECT_EQ(rawValue(MemoryTab::context), "context");

    EXPECT_EQ(fromRawValue<Section>("station"), Section::station);
    EXPECT_EQ(fromRawValue<Section>("Station"), std::nullopt);
    EXPECT_EQ(fromRawValue<Section>(""), std::nullopt);
    EXPECT_EQ(fromRawValue<Section>("observe "), std::nullopt);
    EXPECT_EQ(fromRawValue<MemoryTab>("reviews"), MemoryTab::reviews);
    EXPECT_EQ(fromRawValue<SettingsTab>("intelligence"), SettingsTab::intelligence);
    EXPECT_EQ(fromRawValue<StationTab>("patterns"), std::nullopt);

    EXPECT_EQ(std::hash<Section>{}(Section::memory), std::hash<std::string_view>{}("memory"));
}

TEST(AppModelTypes, AReviewDraftIsSeededFromTheCurrentVerdict) {
    EXPECT_EQ(ReviewDraft::seeded(std::nullopt), (ReviewDraft{"indeterminado", "", false}));
    orvane::records::ReviewRevision verdict;
    EXPECT_EQ(ReviewDraft::seeded(verdict), (ReviewDraft{"indeterminado", "", false}));
    verdict.classification = "avião";
    verdict.useAsExample = true;
    EXPECT_EQ(ReviewDraft::seeded(verdict), (ReviewDraft{"avião", "", true}));
    verdict.note = "luzes piscando";
    verdict.useAsExample = false;
    EXPECT_EQ(ReviewDraft::seeded(verdict), (ReviewDraft{"avião", "luzes piscando", false}));
}

TEST(LiveCrop, IdentityLeavesTheCarriedRecordsOut) {
    LiveCrop a;
    a.trackID = "t1";
    a.sourceID = "cam1";
    a.profileID = "prof_local";
    a.generation = 1;
    a.captureGeneration = 3;
    a.frameSeq = 40;

    LiveCrop b = a;
    b.track = orvane::records::Track{};
    b.overlayTrack.x = 10;
    b.mediaPts = 12.5;
    b.receivedAt = WallTime(5s);
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<LiveCrop>{}(a), std::hash<LiveCrop>{}(b));

    const auto differs = [&](auto change) {
        LiveCrop c = a;
        change(c);
        return c != a;
    };
    EXPECT_TRUE(differs([](LiveCrop& c) { c.trackID = "t2"; }));
    EXPECT_TRUE(differs([](LiveCrop& c) { c.sourceID.reset(); }));
    EXPECT_TRUE(differs([](LiveCrop& c) { c.profileID = "prof_x"; }));
    EXPECT_TRUE(differs([](LiveCrop& c) { c.generation = 2; }));
    EXPECT_TRUE(differs([](LiveCrop& c) { c.captureGeneration.reset(); }));
    EXPECT_TRUE(differs([](LiveCrop& c) { c.frameSeq = 41; }));

    // Absent and present-with-zero hash apart.
    LiveCrop none = a;
    none.captureGeneration.reset();
    LiveCrop zero = a;
    zero.captureGeneration = 0;
    EXPECT_NE(std::hash<LiveCrop>{}(none), std::hash<LiveCrop>{}(zero));
}
