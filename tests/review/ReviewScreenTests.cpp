// The review screen, its panels and its inspector on a model without engine: what each shows and
// which controls are live, for the states the model can be in.

#include "app-model/AppModel.h"
#include "connection/MemoryKeyValueStore.h"
#include "connection/MemoryTokenStore.h"
#include "connection/ProcessorStore.h"
#include "events/StillFocusView.h"
#include "platform/Clock.h"
#include "records/Equality.h"
#include "records/Source.h"
#include "review/AnalysisPanel.h"
#include "review/ReplayObjectProfileView.h"
#include "review/ReviewInspector.h"
#include "review/ReviewParts.h"
#include "review/ReviewView.h"
#include "review/RevisionHistory.h"
#include "review/SavedObjectProfileView.h"
#include "support/AccessibilityEvents.h"
#include "support/EmptyPaste.h"
#include "support/QuickPresses.h"
#include "support/WaitUntil.h"
#include "widgets/Chip.h"
#include "widgets/FocusInView.h"
#include "widgets/PaintedText.h"
#include "widgets/Symbols.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>
#include <gtest/gtest.h>

namespace orvane::review {
namespace {

using namespace std::chrono_literals;
using orvane::testing::waitUntil;
using namespace widgets::symbol_literals;

// Fixture for the tests below: a model with in-memory stores and a manual clock, built anew for
// each test because googletest makes a new fixture object every time. The usual test puts records
// straight into the model's fields, builds a view on them, lets it settle and then reads widgets
// by object name. No engine answers, so what a test needs from one it has to write into the model
// itself.
class ReviewScreen : public ::testing::Test {
protected:
    // The store is made first because it is moved into the model. It shares the defaults object
    // with the model's services, so both work on the same stored values. The address is on the
    // local machine and nothing answers there, so a load that goes to it ends in failure.
    void SetUp() override {
        auto store = std::make_unique<connection::ProcessorStore>(defaults, tokens, "http://127.0.0.1:9");
        model = std::make_unique<app::AppModel>(std::move(store), app::AppModel::Services{&clock, defaults});
    }

    // Without a clip state the event has no clip at all, which is not the same as a clip whose
    // state is "none"; the tests use both. Each event gets trk_1 as its primary track and a label
    // made from its id, so "evt_1" is shown as "Luz evt_1".
    static records::Event event(std::string id, std::optional<std::string> clipState = std::nullopt) {
        records::Event e;
        e.id = std::move(id);
        e.label = "Luz " + e.id;
        e.primaryTrackId = "trk_1";
        if (clipState) {
            e.clip = records::ClipInfo{};
            e.clip->state = clipState;
        }
        return e;
    }

    // isVisibleTo asks whether the child would show if the root did, so this also works on a root
    // that was never shown. A name that is not found gives false too, so a false result covers
    // both a hidden widget and one that was never built.
    static bool shown(QWidget* root, const char* name) {
        QWidget* child = root->findChild<QWidget*>(name);
        return child && child->isVisibleTo(root);
    }

    // Lets queued refreshes run.
    static void settle() { EXPECT_TRUE(orvane::testing::settle()); }
    // Until the screen's saved profile has ended its loading (against no engine here, it ends in its
    // empty text, which changes the screen's height) and the screen's height holds still: a loaded
    // machine takes far longer than 20 ms for both.
    static bool settleLayout(QWidget& view, const QScrollBar& bar) {
        const auto loading = [&view] {
            const auto profiles = view.findChildren<SavedObjectProfileView*>();
            return std::any_of(profiles.begin(), profiles.end(), [](auto* p) { return p->isLoading(); });
        };
        int last = -1;
        int same = 0;
        // The scroll bar's maximum stands in for the screen's height, as it grows and shrinks with
        // the content. A loading profile reads as -1, which sets the count back to 0. With a
        // steady maximum of 300 the first reading only stores the value, the next one counts 1,
        // and the wait ends on the 21st, when same reaches 20.
        return waitUntil([&] {
            const int now = loading() ? -1 : bar.maximum();
            same = now >= 0 && now == last ? same + 1 : 0;
            last = now;
            return same >= 20;
        });
    }

    // The model gets a bare pointer to this clock. Members are destroyed in reverse order, so
    // keeping the clock above the model makes it outlive the model.
    platform::ManualClock clock;
    std::shared_ptr<connection::MemoryKeyValueStore> defaults =
        std::make_shared<connection::MemoryKeyValueStore>();
    std::shared_ptr<connection::MemoryTokenStore> tokens = std::make_shared<connection::MemoryTokenStore>();
    std::unique_ptr<app::AppModel> model;
};

TEST_F(ReviewScreen, AnEventNotLoadedGivesTheReducedScreen) {
    ReviewView view(viewParts(model->view()), "evt_gone", nullptr);
    view.show();
    settle();
    EXPECT_EQ(view.findChild<widgets::PaintedText*>("reviewTitle")->text(), QStringLiteral("evt_gone"));
    EXPECT_FALSE(shown(&view, "primaryTrackLine"));
    EXPECT_TRUE(view.findChildren<widgets::Chip*>("headerChip").isEmpty());
    EXPECT_FALSE(shown(&view, "reloadReview"));
    EXPECT_FALSE(shown(&view, "clipArea"));
    EXPECT_TRUE(shown(&view, "analysisPanel"));
    EXPECT_TRUE(shown(&view, "revisionHistory"));
    EXPECT_TRUE(shown(&view, "noRevisions"));
}

TEST_F(ReviewScreen, AClipThatBecomesSavedPreparesThePlayerAgain) {
    model->catalog.events.set({event("evt_1", "preparing")});
    int made = 0;
    // The third argument builds the player. This one counts its calls and hands back a plain
    // widget, owned by the parent it is given, so the test sees when the view asks for a player
    // without needing a real one.
    ReviewView view(viewParts(model->view()), "evt_1", [&](const std::string&, QWidget* parent) {
        ++made;
        return new QWidget(parent);
    });
    view.show();
    settle();
    EXPECT_NE(view.still(), nullptr);
    EXPECT_EQ(view.player(), nullptr);
    EXPECT_EQ(model->review.playback.peek(), nullptr) << "nothing to play while the clip is being prepared";

    // Changes the held event in place, so the view already on screen has to notice the new clip
    // state by itself. The clip may be dereferenced here only because event() was given a state
    // above; without one the optional would be empty.
    model->catalog.events.mutate(
        [](auto& held) { held.rewrite([&](auto& events) { events[0].clip->state = "saved"; }); });
    ASSERT_TRUE(waitUntil(
        [&] { return model->review.playback.peek() && model->review.playback.peek()->eventID == "evt_1"; }));
    // The player replaces the still, until the clip fails to load (nothing answers here), and then
    // the still explains the failure.
    ASSERT_TRUE(
        waitUntil([&] { return made == 1 || model->review.playback.peek()->failed.peek().has_value(); }));
    // The wait above also ends on a failure, because the load can fail before the test looks
    // again. The count still has to be 1 then: the player was made once, neither left out nor made
    // twice.
    EXPECT_EQ(made, 1);
    ASSERT_TRUE(waitUntil([&] { return model->review.playback.peek()->failed.peek().has_value(); }, 10s));
    ASSERT_TRUE(waitUntil([&] { return view.still() != nullptr && view.player() == nullptr; }));
    EXPECT_EQ(view.still()->reasonView()->text().toStdString(),
              events::EventStillFocusView::reason(*model->event("evt_1"),
                                                  model->review.playback.peek()->failed.peek()))
        << "the still explains the failed clip";
}

TEST_F(ReviewScreen, HeaderShowsTheFollowedTrackAndTheChips) {
    records::Event e = event("evt_1", "none");
    e.sourceId = "src_1";
    e.transient = true;
    records::Source source;
    source.id = "src_1";
    source.label = "Câmera Norte";
    model->station.sources.set({source});
    model->catalog.events.set({e});
    records::Track track;
    track.id = "trk_1";
    track.label = "Luz 1";
    model->catalog.tracksByEvent.set({{"evt_1", {track}}});
    ReviewView view(viewParts(model->view()), "evt_1", nullptr);
    view.show();
    settle();
    EXPECT_EQ(view.findChild<widgets::PaintedText*>("reviewTitle")->text(), QStringLiteral("Luz evt_1"));
    // The review is a pane named after its event: the focus coming in says the event.
    QAccessibleInterface* pane = QAccessible::queryAccessibleInterface(&view);
    EXPECT_EQ(pane->role(), QAccessible::Pane);
    EXPECT_EQ(pane->text(QAccessible::Name), QStringLiteral("Revisar Luz evt_1"));
    EXPECT_EQ(view.findChild<widgets::PaintedText*>("primaryTrackLine")->text(), QStringLiteral("Luz 1"));
    QStringList chips;
    // Comparing the whole list checks the order, source first, and also that the clip state "none"
    // adds no chip of its own.
    for (widgets::Chip* chip : view.findChildren<widgets::Chip*>("headerChip")) {
        chips << chip->text();
    }
    EXPECT_EQ(chips, (QStringList{"Câmera Norte", "Transitório"}));
    EXPECT_TRUE(shown(&view, "reloadReview"));
}

TEST_F(ReviewScreen, AnalysisPanelStates) {
    records::ProviderStatus ready;
    ready.state = "ready";
    const auto job = [](std::optional<std::string> state, std::optional<bool> useLlm) {
        records::AnalysisJob j;
        j.id = "job_1";
        j.state = std::move(state);
        j.useLlm = useLlm;
        return j;
    };
    records::AnalysisJob failed = job("failed", true);
    failed.error = records::JSONValue(std::string("motor ocupado"));
    records::AnalysisJob skipped = job("done", true);
    skipped.result = records::AnalysisResult{};
    skipped.result->llm = records::LLMResult{};
    skipped.result->llm->state = "skipped";
    records::AnalysisJob invalid = job("done", true);
    invalid.result = records::AnalysisResult{};
    invalid.result->deterministic = records::DeterministicResult{};
    // The summary is set but empty, and the case that uses this job expects the summary widget all
    // the same: empty text must not make it drop out.
    invalid.result->deterministic->summary = "";
    invalid.result->llm = records::LLMResult{};
    invalid.result->llm->state = "invalid_json";
    invalid.result->llm->rawExcerpt = "{oops";
    // A copy of the invalid job, so it still carries the excerpt "{oops". Only the state differs,
    // which shows that the excerpt is hidden because of the state and not because it is missing.
    records::AnalysisJob ok = invalid;
    ok.result->llm->state = "ok";
    records::AnalysisJob deterministicOnly = job("done", false);
    // This result holds an llm part although the job was made with useLlm false. The case expects
    // llmSkipped and no llmBox, so the job's own choice wins over what the result contains.
    deterministicOnly.result = invalid.result;

    // The four flags follow different rules. The checkbox is live when a provider is ready, even
    // without a link. Analysing needs a link, write access and no unfinished job, but no provider.
    // Cancel is shown for a job that is running, queued or without a state, and only read-only
    // turns it off; a hidden cancel button still counts as enabled.
    struct Case {
        const char* name;
        AnalysisInputs inputs;
        bool llmBoxEnabled, analyse, cancelShown, cancelEnabled;
        std::vector<const char*> present;
        std::vector<const char*> absent;
    };
    // AnalysisInputs is filled by position: the job, the provider status, whether the model is
    // linked and whether it is read-only, then a flag that is false in all these cases. The
    // read-only case is the one whose fourth value is true.
    const Case cases[] = {
        {"no job, no provider",
         {std::nullopt, std::nullopt, true, false, false},
         false,
         true,
         false,
         true,
         {"analysisEmpty"},
         {"analysisJob"}},
        {"not linked",
         {std::nullopt, ready, false, false, false},
         true,
         false,
         false,
         true,
         {"analysisEmpty"},
         {}},
        {"read-only",
         {job("running", true), ready, true, true, false},
         true,
         false,
         true,
         false,
         {"jobProgress"},
         {"analysisEmpty"}},
        {"queued",
         {job("queued", false), ready, true, false, false},
         true,
         false,
         true,
         true,
         {"jobProgress", "llmSkipped"},
         {}},
        {"no state counts as running",
         {job(std::nullopt, true), std::nullopt, true, false, false},
         false,
         false,
         true,
         true,
         {"jobProgress"},
         {"llmSkipped"}},
        {"failed with its error",
         {failed, std::nullopt, true, false, false},
         false,
         true,
         false,
         true,
         {"jobError"},
         {"jobProgress"}},
        {"language model skipped",
         {skipped, ready, true, false, false},
         true,
         true,
         false,
         true,
         {"llmSkipped"},
         {"llmBox"}},
        {"invalid answer shows its excerpt",
         {invalid, ready, true, false, false},
         true,
         true,
         false,
         true,
         {"deterministicBox", "summary", "llmBox", "rawExcerpt"},
         {"llmSkipped"}},
        {"valid answer hides the excerpt",
         {ok, ready, true, false, false},
         true,
         true,
         false,
         true,
         {"llmBox"},
         {"rawExcerpt"}},
        {"asked without the model",
         {deterministicOnly, ready, true, false, false},
         true,
         true,
         false,
         true,
         {"llmSkipped", "deterministicBox"},
         {"llmBox"}},
    };
    for (const Case& c : cases) {
        AnalysisPanel panel(analysisParts(model->view()), "evt_1");
        panel.setInputs(c.inputs);
        // The panel has to be shown because isVisible is false for a child of a hidden window, so
        // a cancelShown of true could not be met.
        panel.show();
        EXPECT_EQ(panel.llmBox()->isEnabled(), c.llmBoxEnabled) << c.name;
        EXPECT_EQ(panel.analyseButton()->isEnabled(), c.analyse) << c.name;
        EXPECT_EQ(panel.cancelButton()->isVisible(), c.cancelShown) << c.name;
        EXPECT_EQ(panel.cancelButton()->isEnabled(), c.cancelEnabled) << c.name;
        for (const char* name : c.present) {
            EXPECT_NE(panel.findChild<QWidget*>(name), nullptr) << c.name << ": " << name;
        }
        // Absent means not built: a widget that exists but is hidden would fail here.
        for (const char* name : c.absent) {
            EXPECT_EQ(panel.findChild<QWidget*>(name), nullptr) << c.name << ": " << name;
        }
    }
}

TEST_F(ReviewScreen, TheCheckboxWritesTheModelsChoice) {
    records::ProviderStatus ready;
    ready.state = "ready";
    model->settings.providerStatus.set(ready);
    model->catalog.events.set({event("evt_1")});
    ReviewView view(viewParts(model->view()), "evt_1", nullptr);
    view.show();
    settle();
    ASSERT_TRUE(view.analysis()->llmBox()->isEnabled());
    QTest::mouseClick(view.analysis()->llmBox(), Qt::LeftButton);
    EXPECT_TRUE(model->review.useLLMForAnalysis.peek());
}

TEST_F(ReviewScreen, HistoryRows) {
    records::ReviewRevision reverted;
    reverted.revision = 2;
    reverted.reverted = true;
    reverted.useAsExample = true;
    records::ReviewRevision open;
    open.revision = 1;
    records::ReviewRevision unnumbered;
    RevisionHistory history(model->view().reviewOps, "evt_1");
    // The rows are given as 1, none, 2 and have to come out newest first, with the one without a
    // number last as "Rev. 0". The second input value makes the history read-only.
    history.setInputs({{open, unnumbered, reverted}, true});
    history.show();
    std::vector<QWidget*> rows;
    for (QWidget* row : history.findChildren<QWidget*>("revisionRow")) {
        rows.push_back(row);
    }
    // findChildren follows the object tree, which need not match the order on screen, so the rows
    // are sorted by their y. That needs laid-out positions, hence the show() before.
    std::sort(rows.begin(), rows.end(), [&](QWidget* a, QWidget* b) { return a->y() < b->y(); });
    ASSERT_EQ(rows.size(), 3u);
    const auto number = [](QWidget* row) {
        return row->findChild<widgets::PaintedText*>("revisionNumber")->text();
    };
    EXPECT_EQ(number(rows[0]), "Rev. 2");
    EXPECT_EQ(number(rows[1]), "Rev. 1");
    EXPECT_EQ(number(rows[2]), "Rev. 0");
    // A reverted example: both chips, "Revertida" first, struck through, no button.
    QWidget* revertedChip = rows[0]->findChild<QWidget*>("revertedChip");
    QWidget* exampleChip = rows[0]->findChild<QWidget*>("exampleChip");
    ASSERT_TRUE(revertedChip && exampleChip);
    EXPECT_LT(revertedChip->x(), exampleChip->x());
    EXPECT_TRUE(rows[0]->findChild<widgets::PaintedText*>("revisionClassification")->font().strikeOut());
    EXPECT_EQ(rows[0]->findChild<QPushButton*>("revertButton"), nullptr);
    // Read-only: shown but disabled; without a number: no button.
    ASSERT_NE(rows[1]->findChild<QPushButton*>("revertButton"), nullptr);
    EXPECT_FALSE(rows[1]->findChild<QPushButton*>("revertButton")->isEnabled());
    EXPECT_EQ(rows[2]->findChild<QPushButton*>("revertButton"), nullptr);
}

// A "Reverter" that held the focus hands it on when the list is built again: to the same revision's
// button, else to the one now in its place, else to the control before the list; a revision that
// comes back reverted is said.
TEST_F(ReviewScreen, TheFocusStaysInTheHistoryWhenARevisionIsReverted) {
    const auto revision = [](std::int64_t number, bool reverted) {
        records::ReviewRevision r;
        r.revision = number;
        r.reverted = reverted;
        return r;
    };
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* before = new QPushButton(QStringLiteral("Recarregar"), &window);
    before->setObjectName("before");
    column->addWidget(before);
    auto* history = new RevisionHistory(model->view().reviewOps, "evt_1", &window);
    column->addWidget(history);
    history->setInputs({{revision(3, false), revision(2, false), revision(1, false)}, false});
    window.show();
    window.activateWindow();
    // QApplication::focusWidget() is null while no window of the application is active, so the
    // focus checks below need this window to be active first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Looks the button up afresh on each call, since a list that is built again brings new
    // buttons. It is told apart by its "revision" property, and one that is not on screen is
    // passed over; null means that no visible button reverts this number.
    const auto revertOf = [&](std::int64_t number) -> QPushButton* {
        for (auto* button : history->findChildren<QPushButton*>("revertButton")) {
            if (button->property("revision").toLongLong() == number && button->isVisible()) {
                return button;
            }
        }
        return nullptr;
    };

    // Another revision arrives: the focused button's revision is still there.
    revertOf(2)->setFocus();
    history->setInputs(
        {{revision(4, false), revision(3, false), revision(2, false), revision(1, false)}, false});
    // Revision 2 has moved from the second row to the third, so the focus has to follow the number
    // and not the row. Nothing was reverted, so nothing may be announced.
    EXPECT_EQ(QApplication::focusWidget(), revertOf(2));
    EXPECT_TRUE(orvane::testing::announcementsIn(&window).isEmpty());

    // Its own revision reverted: the button now in its place.
    history->setInputs(
        {{revision(4, false), revision(3, false), revision(2, true), revision(1, false)}, false});
    // The buttons were 4, 3, 2, 1 with the focus on the third. Without revision 2 they are 4, 3,
    // 1, and the third is now revision 1.
    EXPECT_EQ(QApplication::focusWidget(), revertOf(1));
    EXPECT_EQ(orvane::testing::announcementsIn(&window), QStringList{"Rev. 2 revertida."});

    // The last one reverted: the one above it.
    history->setInputs(
        {{revision(4, false), revision(3, false), revision(2, true), revision(1, true)}, false});
    // Revision 1 held the third place, but only 4 and 3 are left, so the focus falls back to the
    // last button, 3.
    EXPECT_EQ(QApplication::focusWidget(), revertOf(3));

    // None left: the control before the list.
    history->setInputs({{revision(4, true), revision(3, true), revision(2, true), revision(1, true)}, false});
    EXPECT_EQ(QApplication::focusWidget(), before);
}

TEST_F(ReviewScreen, ProtectionRowFollowsTheClipState) {
    struct Case {
        std::optional<std::string> state;
        bool enabled;
        const char* icon;
    };
    // Two rules meet here: saved and partial clips can be protected, but only a saved one gets the
    // check mark. The last case gives the event no clip at all and must look the same as "none".
    const Case cases[] = {
        {"saved", true, "checkmark.circle"},   {"partial", true, "circle.dashed"},
        {"preparing", false, "circle.dashed"}, {"failed", false, "circle.dashed"},
        {"none", false, "circle.dashed"},      {std::nullopt, false, "circle.dashed"},
    };
    for (const Case& c : cases) {
        model->catalog.events.set({event("evt_1", c.state)});
        // There is no show() and no settle() here, so the row has to be right as soon as the
        // inspector is constructed from the event set just above.
        ReviewInspector inspector(inspectorParts(model->view()), "evt_1");
        EXPECT_EQ(inspector.protectSwitch()->isEnabled(), c.enabled) << c.state.value_or("absent");
        EXPECT_FALSE(inspector.protectSwitch()->isChecked());
        EXPECT_EQ(inspector.findChild<widgets::PaintedText*>("clipStateIcon")->text(),
                  widgets::Symbols::glyph(widgets::SymbolName(c.icon)))
            << c.state.value_or("absent");
    }
    model->catalog.events.set({});
    ReviewInspector gone(inspectorParts(model->view()), "evt_1");
    EXPECT_FALSE(gone.protectSwitch()->isEnabled());
    EXPECT_FALSE(gone.findChild<QWidget*>("currentReview")->isVisibleTo(&gone));
}

TEST_F(ReviewScreen, TheDraftLivesInTheModel) {
    model->catalog.events.set({event("evt_1", "saved"), event("evt_2", "saved")});
    {
        // The block ends this inspector's life, so what a later one shows can only have come from
        // the model.
        ReviewInspector inspector(inspectorParts(model->view()), "evt_1");
        EXPECT_EQ(inspector.classification()->currentData().toString(), "indeterminado");
        EXPECT_TRUE(inspector.note()->toPlainText().isEmpty());
        EXPECT_FALSE(inspector.useAsExample()->isChecked());
        EXPECT_TRUE(model->review.reviewDrafts.peek().empty()) << "reading stores nothing";
        // One click stores a whole draft: the classification was never touched, yet it goes in
        // with the value shown, "indeterminado".
        inspector.useAsExample()->click();
        ASSERT_TRUE(model->review.reviewDrafts.peek().count("evt_1"));
        const app::ReviewDraft& draft = model->review.reviewDrafts.peek().at("evt_1");
        EXPECT_EQ(draft.classification, "indeterminado");
        EXPECT_TRUE(draft.useAsExample);
        // The inspector is destroyed right after the last key, with no settle between, so the note
        // has to reach the model without waiting for a queued refresh.
        QTest::keyClicks(inspector.note(), "poste");
    }
    {
        ReviewInspector other(inspectorParts(model->view()), "evt_2");
        EXPECT_FALSE(other.useAsExample()->isChecked());
    }
    ReviewInspector back(inspectorParts(model->view()), "evt_1");
    EXPECT_TRUE(back.useAsExample()->isChecked());
    EXPECT_EQ(back.note()->toPlainText(), "poste");
}

TEST_F(ReviewScreen, AnEmptyClipboardLeavesTheNoteAndItsDraft) {
    model->catalog.events.set({event("evt_1", "saved")});
    ReviewInspector inspector(inspectorParts(model->view()), "evt_1");
    inspector.show();
    // This helper leaves its own text in the note, which is where the "Nuvem baixa." expected
    // below comes from. at() throws if no draft was stored, so the check fails in that case too.
    orvane::testing::expectEmptyPastesKeepTheText(inspector.note());
    EXPECT_EQ(model->review.reviewDrafts.peek().at("evt_1").note, "Nuvem baixa.");
}

TEST_F(ReviewScreen, InspectorGuardsAndLines) {
    records::Event e = event("evt_1", "saved");
    // The review keeps its revision unset and gets a date that cannot be parsed. The line has to
    // cope with both: the number reads as 0 and the date as "Desconhecido".
    e.review = records::ReviewRevision{};
    e.review->classification = "meteoro";
    e.review->createdAt = "não é data";
    model->catalog.events.set({e});
    model->link.connection.set(app::Connection::connected());
    ReviewInspector inspector(inspectorParts(model->view()), "evt_1");
    inspector.show();
    settle();
    EXPECT_TRUE(inspector.submitButton()->isEnabled());
    EXPECT_EQ(inspector.findChild<widgets::PaintedText*>("currentReview")->text(),
              QStringLiteral("Revisão atual: Meteoro (rev. 0, Desconhecido)"));
    // No replay track: the notice says the verdict is on the primary object.
    EXPECT_TRUE(shown(&inspector, "primaryNotice"));

    // A busy key is the action's name, a hyphen and the event id, and each of the two used here
    // blocks its own button. set() replaces the whole set, so going over to the export key below
    // also frees the submit button.
    model->busyKeys.busy.set({"review-evt_1"});
    settle();
    EXPECT_FALSE(inspector.submitButton()->isEnabled());
    EXPECT_TRUE(inspector.exportButton()->isEnabled());
    model->busyKeys.busy.set({"export-evt_1"});
    settle();
    EXPECT_TRUE(inspector.submitButton()->isEnabled());
    EXPECT_FALSE(inspector.exportButton()->isEnabled());

    model->review.exportResult.set("Exportado para /tmp/x");
    settle();
    EXPECT_TRUE(shown(&inspector, "exportResult"));
}

TEST_F(ReviewScreen, TabLeavesTheNoteAndTheExportLineIsScrolledIntoView) {
    model->catalog.events.set({event("evt_1", "saved")});
    model->link.connection.set(app::Connection::connected());
    // As tall as the inspector column at the minimum window: the buttons sit below the fold.
    ReviewInspector inspector(inspectorParts(model->view()), "evt_1");
    inspector.resize(316, 420);
    inspector.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&inspector));
    settle();

    // Tab moves on from the note, as in every form; the note keeps what was typed.
    inspector.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&inspector));
    inspector.note()->setFocus();
    QTest::keyClicks(inspector.note(), "poste");
    // A plain text edit inserts a tab character by default, so the text is compared as well as the
    // focus.
    QTest::keyClick(inspector.note(), Qt::Key_Tab);
    EXPECT_EQ(inspector.note()->toPlainText(), "poste");
    EXPECT_FALSE(inspector.note()->hasFocus());
    EXPECT_EQ(model->review.reviewDrafts.peek().at("evt_1").note, "poste");

    // The outcome of an export comes into view, wherever the list was scrolled.
    auto* scroll = inspector.scrollArea();
    auto* line = inspector.findChild<QWidget*>("exportResult");
    ASSERT_NE(line, nullptr);
    scroll->verticalScrollBar()->setValue(0);
    // The first message is the progress text. It is left to settle and the list is put back to the
    // top, so the outcome set next has to bring itself into view and gains nothing from the
    // earlier scroll.
    model->review.exportResult.set(std::string(app::ReviewState::exportingText));
    settle();
    scroll->verticalScrollBar()->setValue(0);
    // Long enough to wrap over several lines at this width, so the line's height changes after its
    // text is set, and a scroll made too early would fall short.
    model->review.exportResult.set("Exportado: /tmp/orvane/Luz em movimento 14_06 00:45.mp4 e o documento do "
                                   "evento /tmp/orvane/Luz em movimento 14_06 00:45.sidecar.json");
    // The line is revealed once its lines and the list's height have settled, which a loaded
    // machine takes longer to reach.
    const auto place = [&] { return QRect(line->mapTo(scroll->viewport(), QPoint(0, 0)), line->size()); };
    // The place is worked out again on each poll, in the viewport's coordinates, and the whole
    // line has to lie inside, not just its top.
    EXPECT_TRUE(orvane::testing::waitUntil([&] { return scroll->viewport()->rect().contains(place()); }, 10s))
        << place().y() << " in " << scroll->viewport()->height();
    // The operator scrolls away (as the wheel or the scroll bar does, through the slider's action):
    // the same line does not pull the list back, however late its lines settle.
    scroll->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
    // Changing a busy key refreshes the inspector without a new result. Were the line revealed on
    // each refresh, the bar would leave 0 here.
    model->busyKeys.busy.set({"review-evt_1"});
    settle();
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);
}

TEST_F(ReviewScreen, TheProfileFollowsWhoseClipThePlayerHolds) {
    model->catalog.events.set({event("evt_1", "saved")});
    // This profile has been neither shown nor hidden yet, and it still follows the player. That
    // differs from one on which hide() was called, further down.
    ReplayObjectProfileView profile(profileParts(model->view()), "evt_1");
    settle();
    EXPECT_NE(profile.savedCard(), nullptr);
    EXPECT_EQ(profile.replayCard(), nullptr);

    model->review.playback.set(std::make_shared<player::ReviewPlayback>(
        "evt_1", QUrl("http://127.0.0.1:9/clip"), player::ReviewPlayback::HeaderMap{}, std::nullopt,
        model->playbackDecoders));
    settle();
    EXPECT_EQ(profile.savedCard(), nullptr);
    ASSERT_NE(profile.replayCard(), nullptr);
    EXPECT_EQ(profile.replayCard()->inputs().emptyMessage,
              QStringLiteral("Sem posição medida para ampliar neste quadro."));
    // The card is cut from the whole frame, which the player makes while the card is on screen.
    EXPECT_FALSE(model->review.playback.peek()->frameSizes().whole) << "not shown yet";
    profile.show();
    settle();
    EXPECT_TRUE(model->review.playback.peek()->frameSizes().whole);
    profile.hide();
    // Checked without a settle: hiding must drop the request for whole frames at once, not with
    // the next queued refresh.
    EXPECT_FALSE(model->review.playback.peek()->frameSizes().whole);
    profile.show();
    settle();
    EXPECT_TRUE(model->review.playback.peek()->frameSizes().whole);

    // Another event's clip: this event's saved keyframe instead. A hidden card follows nothing
    // (it would be built again with every frame) and catches up when it shows again.
    profile.hide();
    model->review.playback.peek()->shutdown();
    model->review.playback.set(std::make_shared<player::ReviewPlayback>(
        "evt_2", QUrl("http://127.0.0.1:9/clip"), player::ReviewPlayback::HeaderMap{}, std::nullopt,
        model->playbackDecoders));
    settle();
    // The clip now belongs to evt_2, but the profile is hidden and keeps its outdated card until
    // it shows.
    EXPECT_EQ(profile.savedCard(), nullptr);
    EXPECT_NE(profile.replayCard(), nullptr);
    profile.show();
    settle();
    EXPECT_NE(profile.savedCard(), nullptr);
    EXPECT_EQ(profile.replayCard(), nullptr);
    // The saved card does not need the player's frames, so the new playback must not be asked for
    // whole ones.
    EXPECT_FALSE(model->review.playback.peek()->frameSizes().whole);
    model->review.playback.peek()->shutdown();
    model->review.playback.set(nullptr);
}

// Hidden on its own, with the part it is in, or before it ever showed, the profile follows
// nothing (following, it would build its card again with every frame of a playing clip) and
// catches up when it shows again.
TEST_F(ReviewScreen, AHiddenProfileFollowsNothingUntilItShows) {
    // The three ways of being hidden differ for Qt: hide() on the profile sets its own hidden
    // state, hiding the part leaves that state alone, and a profile hidden before its first show
    // was never visible to begin with.
    enum class Hidden { itself, withItsPart, beforeItShowed };
    // Replaces the clip in the player. The one before is shut down first; on the very first call
    // there is none, hence the null test.
    const auto clip = [&](const char* eventID) {
        if (model->review.playback.peek()) {
            model->review.playback.peek()->shutdown();
        }
        model->review.playback.set(std::make_shared<player::ReviewPlayback>(
            eventID, QUrl("http://127.0.0.1:9/clip"), player::ReviewPlayback::HeaderMap{}, std::nullopt,
            model->playbackDecoders));
    };
    model->catalog.events.set({event("evt_1", "saved")});
    for (const Hidden hidden : {Hidden::itself, Hidden::withItsPart, Hidden::beforeItShowed}) {
        SCOPED_TRACE(static_cast<int>(hidden));
        clip("evt_1");
        QWidget part;
        auto* profile = new ReplayObjectProfileView(profileParts(model->view()), "evt_1", &part);
        (new QVBoxLayout(&part))->addWidget(profile);
        // An explicit hide() stays in force when the parent shows, so part.show() below leaves
        // this profile hidden.
        if (hidden == Hidden::beforeItShowed) {
            profile->hide();
        }
        part.show();
        settle();
        ASSERT_NE(profile->replayCard(), nullptr);
        if (hidden == Hidden::itself) {
            profile->hide();
        } else if (hidden == Hidden::withItsPart) {
            part.hide();
        }

        clip("evt_2");
        settle();
        EXPECT_NE(profile->replayCard(), nullptr) << "a hidden profile followed the player";
        EXPECT_EQ(profile->savedCard(), nullptr);

        // Both are shown, whichever was hidden: the part's show() does not undo an explicit hide()
        // of the profile, and the profile's own show() cannot make it visible inside a hidden
        // part.
        part.show();
        profile->show();
        settle();
        EXPECT_EQ(profile->replayCard(), nullptr);
        EXPECT_NE(profile->savedCard(), nullptr);
    }
    model->review.playback.peek()->shutdown();
    model->review.playback.set(nullptr);
}

TEST_F(ReviewScreen, TheSavedCardsReloadKey) {
    records::Event e = event("evt_1");
    e.keyframes =
        std::vector<records::Keyframe>{{"edge", 3.0}, {"after", 12.5}, {std::nullopt, std::nullopt}};
    model->catalog.events.set({e});
    const connection::EndpointGeneration& generation = model->link.api.peek()->generation();
    const std::string prefix = generation.profileID + "|" + std::to_string(generation.counter) + "|evt_1|";
    // The key joins the profile, the counter, the event, the track and then one name:time pair for
    // each keyframe with bars, so a change in one of them gives another key. The time keeps its
    // decimal, as in "3.0", and a keyframe with neither name nor time still takes its place as a
    // bare ":".
    EXPECT_EQ(SavedObjectProfileView::taskID(savedParts(model->view()), "evt_1"),
              prefix + "trk_1|edge:3.0|after:12.5|:");

    // The operator's replay choice comes before the primary track; the first listed track after it.
    model->review.replayTrackChoice.set({{"evt_1", "trk_9"}});
    EXPECT_EQ(SavedObjectProfileView::chosenTrackID(savedParts(model->view()), "evt_1"), "trk_9");
    model->review.replayTrackChoice.set({});
    model->catalog.events.mutate([](auto& held) {
        held.rewrite([&](auto& events) {
            events[0].primaryTrackId = std::nullopt;
            events[0].trackIds = std::vector<std::string>{"trk_a", "trk_b"};
        });
    });
    EXPECT_EQ(SavedObjectProfileView::chosenTrackID(savedParts(model->view()), "evt_1"), "trk_a");
    EXPECT_EQ(SavedObjectProfileView::chosenTrackID(savedParts(model->view()), "evt_gone"), std::nullopt);
    // The prefix ends in "evt_1|", which is 6 characters, so cutting 6 leaves the profile and the
    // counter with their bars. For an event that is not held the track is empty and no keyframes
    // follow, so the key stops at the bar after the event id.
    EXPECT_EQ(SavedObjectProfileView::taskID(savedParts(model->view()), "evt_gone"),
              prefix.substr(0, prefix.size() - 6) + "evt_gone|");
}

TEST_F(ReviewScreen, AnAnalysisThatEndsAndTheReloadedEventLeaveTheScrollWhereItWas) {
    records::ProviderStatus ready;
    ready.state = "ready";
    model->settings.providerStatus.set(ready);
    model->link.connection.set(app::Connection::connected());
    records::Event e = event("evt_1", "none");
    e.keyframes = std::vector<records::Keyframe>{{"before", 1.0}, {"edge", 2.0}, {"after", 3.0}};
    e.updatedAt = "2025-01-01T10:00:00Z";
    model->catalog.events.set({e});
    std::vector<records::ReviewRevision> revisions;
    // Six revisions with notes make the history long, so that the screen is much taller than the
    // 420 pixels it gets below and there is room to scroll.
    for (std::int64_t n = 1; n <= 6; ++n) {
        records::ReviewRevision revision;
        revision.revision = n;
        revision.classification = "true_positive";
        revision.note = "Nota " + std::to_string(n);
        revisions.push_back(revision);
    }
    model->catalog.reviewsByEvent.set({{"evt_1", revisions}});

    ReviewView view(viewParts(model->view()), "evt_1", nullptr);
    view.resize(720, 420);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QScrollBar* bar = view.findChild<QScrollArea*>("reviewScroll")->verticalScrollBar();
    // The start position is only worth comparing once the height holds still. If the saved profile
    // ended its loading later, the height would change and could move the bar for a reason that
    // has nothing to do with the analysis.
    ASSERT_TRUE(settleLayout(view, *bar));
    ASSERT_GT(bar->maximum(), 200) << "the screen is taller than its window";
    // The operator scrolled down to the analysis panel and pressed "Analisar".
    QPushButton* analyse = view.analysis()->analyseButton();
    bar->setValue(bar->maximum());
    settle();
    // The mouse reason stands for a click. Focus that comes by the keyboard is allowed to scroll,
    // as the end of the test checks, so it would spoil the position kept here.
    analyse->setFocus(Qt::MouseFocusReason);
    const int kept = bar->value();
    ASSERT_GT(kept, 0);

    records::AnalysisJob job;
    job.id = "job_1";
    job.eventId = "evt_1";
    job.state = "running";
    // The running job changes the panel's parts and with them the height. A scroll bar whose
    // maximum falls pulls its value down with it, so once the content has grown back the old
    // position has to be restored.
    model->catalog.jobsByEvent.set({{"evt_1", job}});
    // The panel's new parts show in their own time; until then the screen may be shorter.
    EXPECT_TRUE(waitUntil([&] { return bar->value() == kept; }))
        << "while the job runs: " << bar->value() << ", not " << kept;

    job.state = "done";
    job.result = records::AnalysisResult{};
    job.result->deterministic = records::DeterministicResult{};
    job.result->deterministic->summary = "Luz acesa na garagem.";
    model->catalog.jobsByEvent.set({{"evt_1", job}});
    // The panel's new parts show in their own time; until then the screen may be shorter.
    EXPECT_TRUE(waitUntil([&] { return bar->value() == kept; }))
        << "when the job ends: " << bar->value() << ", not " << kept;

    // The event reloads with the analysis it gained.
    model->catalog.events.mutate([](auto& held) {
        held.rewrite([&](auto& events) {
            // Only the analysis and updatedAt change, as on a reload after the job. The same event
            // comes back, so the screen must take this as an update and not start again at the
            // top.
            events[0].analysis = records::AnalysisRef{"job_1", "done"};
            events[0].updatedAt = "2025-01-01T10:00:05Z";
        });
    });
    // The panel's new parts show in their own time; until then the screen may be shorter.
    EXPECT_TRUE(waitUntil([&] { return bar->value() == kept; }))
        << "when the event reloads: " << bar->value() << ", not " << kept;

    // The keyboard's own move still brings the widget it focuses into view.
    bar->setValue(0);
    settle();
    analyse->setFocus(Qt::TabFocusReason);
    QTest::keyClick(analyse, Qt::Key_Tab);
    // view.focusWidget() is the widget that has the focus within this view, which it can tell even
    // when the window is not the active one. It must differ from the button, or the Tab went
    // nowhere.
    QWidget* focused = view.focusWidget();
    ASSERT_TRUE(focused && focused != analyse);
    QWidget* viewport = view.findChild<QScrollArea*>("reviewScroll")->viewport();
    EXPECT_TRUE(viewport->rect().contains(QRect(focused->mapTo(viewport, QPoint()), focused->size())))
        << focused->objectName().toStdString();
}

TEST_F(ReviewScreen, APressedAnalyseKeepsTheFocusBesideItWhileTheJobRunsSoThePageStaysAtTheAnalysis) {
    widgets::FocusInView::install();
    records::ProviderStatus ready;
    ready.state = "ready";
    model->settings.providerStatus.set(ready);
    model->link.connection.set(app::Connection::connected());
    records::Event e = event("evt_1", "none");
    e.keyframes = std::vector<records::Keyframe>{{"before", 1.0}, {"edge", 2.0}, {"after", 3.0}};
    model->catalog.events.set({e});
    ReviewView view(viewParts(model->view()), "evt_1", nullptr);
    view.resize(720, 420);
    view.show();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    QScrollBar* bar = view.findChild<QScrollArea*>("reviewScroll")->verticalScrollBar();
    ASSERT_TRUE(settleLayout(view, *bar));
    ASSERT_GT(bar->maximum(), 200) << "the screen is taller than its window";
    AnalysisPanel* panel = view.analysis();
    QPushButton* analyse = panel->analyseButton();
    ASSERT_TRUE(waitUntil([&] { return analyse->isEnabled(); }));
    // The operator scrolled down to the analysis and clicked "Analisar".
    bar->setValue(bar->maximum());
    settle();
    const int kept = bar->value();
    // A click sent through the view and aimed at the button's centre gives the button the focus as
    // the mouse does. The point is taken after the scroll, because it moves with the page.
    orvane::testing::timedClick(&view, analyse->mapTo(&view, analyse->rect().center()), 7'000'000);
    settle();
    ASSERT_EQ(QApplication::focusWidget(), analyse);

    records::AnalysisJob job;
    job.id = "job_1";
    job.eventId = "evt_1";
    job.state = "running";
    model->catalog.jobsByEvent.set({{"evt_1", job}});
    // Qt takes the focus from a widget that becomes disabled and passes it along the tab order. If
    // it landed on a widget far away, the page could scroll there, so the panel has to move it to
    // the cancel button itself.
    ASSERT_TRUE(waitUntil([&] { return !analyse->isEnabled(); }));
    settle();
    EXPECT_EQ(QApplication::focusWidget(), panel->cancelButton()) << "the focus waits beside the button";
    EXPECT_EQ(bar->value(), kept) << "the page stays at the analysis";

    job.state = "done";
    job.result = records::AnalysisResult{};
    job.result->deterministic = records::DeterministicResult{};
    job.result->deterministic->summary = "Luz acesa na garagem.";
    model->catalog.jobsByEvent.set({{"evt_1", job}});
    // Both conditions are needed: the button has to be enabled before it can take the focus back,
    // and the cancel button that held it has to be gone.
    ASSERT_TRUE(waitUntil([&] { return analyse->isEnabled() && !panel->cancelButton()->isVisible(); }));
    settle();
    EXPECT_EQ(QApplication::focusWidget(), analyse) << "the focus comes back when the job ends";
    EXPECT_TRUE(waitUntil([&] { return bar->value() == kept; })) << bar->value() << ", not " << kept;
}

TEST_F(ReviewScreen, ADoubleClickOnAnalyseStartsOneJobAndCancelsNothingWhenTheJobShowsBetweenTheClicks) {
    records::ProviderStatus ready;
    ready.state = "ready";
    model->settings.providerStatus.set(ready);
    model->link.connection.set(app::Connection::connected());
    model->catalog.events.set({event("evt_1", "none")});
    ReviewView view(viewParts(model->view()), "evt_1", nullptr);
    view.resize(900, 1200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    AnalysisPanel* panel = view.analysis();
    QPushButton* analyse = panel->analyseButton();
    ASSERT_TRUE(waitUntil([&] { return analyse->isEnabled() && analyse->isVisible(); }));
    settle();
    int analysed = 0;
    int cancelled = 0;
    // A disabled button does not emit clicked, so these counters tell which button each click
    // really set off.
    QObject::connect(analyse, &QPushButton::clicked, [&] { ++analysed; });
    QObject::connect(panel->cancelButton(), &QPushButton::clicked, [&] { ++cancelled; });

    const QPoint at = analyse->mapTo(&view, analyse->rect().center());
    orvane::testing::timedClick(&view, at, 5'000'000);
    // The job the engine started shows before the second click of the double click.
    records::AnalysisJob job;
    job.id = "job_1";
    job.eventId = "evt_1";
    job.state = "running";
    // No engine answers the first click, so the job it would have started is put into the model by
    // hand.
    model->catalog.jobsByEvent.set({{"evt_1", job}});
    ASSERT_TRUE(waitUntil([&] { return panel->cancelButton()->isVisible(); }));
    settle();
    EXPECT_EQ(analyse->mapTo(&view, analyse->rect().center()), at) << "\"Analisar\" stays where it was";
    // The same point again, 150 later by the last argument. The button there is disabled now that
    // a job runs, and the cancel button has come up in the panel, so this click must set off
    // neither.
    orvane::testing::timedClick(&view, at, 5'000'150);
    settle();
    EXPECT_EQ(analysed, 1);
    EXPECT_EQ(cancelled, 0) << "the second click landed on \"Cancelar\"";
}

} // namespace
} // namespace orvane::review
