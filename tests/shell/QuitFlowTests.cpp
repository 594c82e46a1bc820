// The quit flow with scripted answers: no unsaved edits quits at once; "Salvar e sair" waits for
// the save; the watchdog asks after 15 s; the first answer of a quit decides it; SIGTERM and SIGINT
// ask like Ctrl+Q.

#include "app-model/ModelDialogs.h"
#include "platform/Clock.h"
#include "shell/QuitFlow.h"
#include "shell/QuitSignals.h"
#include "shell/UnsavedDraft.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <csignal>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <utility>
#include <vector>

using namespace orvane;
using shell::QuitFlow;
using namespace std::chrono_literals;

namespace {

// Answers each alert with the next scripted button, running the scripted action first (what happens
// while the alert is up).
class ScriptedDialogs final : public app::ModelDialogs {
public:
    struct Answer {
        int button;
        std::function<void()> meanwhile;
    };
    std::deque<Answer> answers;
    std::vector<app::AlertRequest> asked;

    int runAlert(const app::AlertRequest& alert) override {
        asked.push_back(alert);
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected alert: " << alert.message;
            return -1;
        }
        Answer next = answers.front();
        answers.pop_front();
        if (next.meanwhile) {
            next.meanwhile();
        }
        return next.button;
    }
    std::optional<std::string> chooseFolder(const app::FolderRequest&) override { return std::nullopt; }
};

// A region editor whose save the test ends.
struct FakeEditor {
    bool editing = false;
    bool unsaved = false;
    int forced = 0;
    int saves = 0;
    std::function<void()> onClosed;
    std::function<void()> onSaveFailed;

    QuitFlow::RegionEdits edits() {
        return QuitFlow::RegionEdits{
            .unresolved = [this] { return editing && unsaved; },
            .editing = [this] { return editing; },
            .forceEnd =
                [this] {
                    ++forced;
                    editing = false;
                },
            .saveThenClose =
                [this](std::function<void()> closed, std::function<void()> failed) {
                    ++saves;
                    onClosed = std::move(closed);
                    onSaveFailed = std::move(failed);
                },
        };
    }
    void saveSucceeds() {
        editing = false;
        unsaved = false;
        onClosed();
    }
    void saveFails() { onSaveFailed(); }
};

// A window with a drawing of its own; the test answers its question.
struct FakeDraft final : shell::UnsavedDraft {
    bool holds = false;
    int asked = 0;
    std::function<void(bool)> done;
    bool holdsUnsavedDraft() const override { return holds; }
    void settleBeforeQuit(std::function<void(bool)> answer) override {
        ++asked;
        done = std::move(answer);
    }
    void answer(bool closed) {
        holds = holds && !closed;
        std::exchange(done, {})(closed);
    }
};

class QuitFlowTest : public ::testing::Test {
protected:
    QuitFlowTest() { rebuild(); }

    void rebuild() {
        flow = std::make_unique<QuitFlow>(editor.edits(), dialogs, clock,
                                          QuitFlow::Hooks{.terminate = [this] { ++terminated; },
                                                          .activate = [this] { ++activated; },
                                                          .cancelled = [this] { ++cancelled; },
                                                          .openDraft = [this]() -> shell::UnsavedDraft* {
                                                              return draft.holds ? &draft : nullptr;
                                                          }});
    }
    void openUnsavedEdit() {
        editor.editing = true;
        editor.unsaved = true;
    }

    platform::ManualClock clock;
    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
    FakeEditor editor;
    FakeDraft draft;
    std::unique_ptr<QuitFlow> flow;
    int terminated = 0;
    int activated = 0;
    int cancelled = 0;
};

} // namespace

TEST_F(QuitFlowTest, WithoutUnresolvedEditsItQuitsAtOnce) {
    EXPECT_EQ(flow->requestQuit(), QuitFlow::Reply::now);
    EXPECT_EQ(terminated, 1);
    EXPECT_TRUE(dialogs->asked.empty());

    // An open edit equal to what was saved asks nothing either.
    editor.editing = true;
    rebuild();
    EXPECT_EQ(flow->requestQuit(), QuitFlow::Reply::now);
    EXPECT_TRUE(dialogs->asked.empty());
    EXPECT_EQ(editor.forced, 0);
}

TEST_F(QuitFlowTest, TheFirstQuestionAndItsThreeAnswers) {
    openUnsavedEdit();
    dialogs->answers.push_back({2, {}});
    EXPECT_EQ(flow->requestQuit(), QuitFlow::Reply::cancel);
    ASSERT_EQ(dialogs->asked.size(), 1u);
    const app::AlertRequest& alert = dialogs->asked[0];
    EXPECT_EQ(alert.style, app::AlertRequest::Style::warning);
    EXPECT_EQ(alert.message, "Sair com anotações não salvas?");
    EXPECT_EQ(
        alert.informativeText,
        "A cena ativa tem edições de anotação (vértice, posição ou nome) que ainda não foram enviadas ao "
        "motor. \"Salvar e sair\" espera o envio terminar antes de fechar; \"Descartar e sair\" perde "
        "essas edições; \"Cancelar\" mantém o aplicativo aberto.");
    EXPECT_EQ(alert.buttons, (std::vector<std::string>{"Salvar e sair", "Descartar e sair", "Cancelar"}));
    EXPECT_EQ(activated, 1);
    EXPECT_EQ(terminated, 0);
    EXPECT_TRUE(editor.editing) << "Cancelar keeps the edit open";

    // Dismissing the question is no answer to quit either.
    dialogs->answers.push_back({-1, {}});
    EXPECT_EQ(flow->requestQuit(), QuitFlow::Reply::cancel);
    EXPECT_EQ(terminated, 0);

    dialogs->answers.push_back({1, {}});
    EXPECT_EQ(flow->requestQuit(), QuitFlow::Reply::now);
    EXPECT_EQ(editor.forced, 1);
    EXPECT_EQ(terminated, 1);
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST_F(QuitFlowTest, SaveAndQuitWaitsForTheSave) {
    openUnsavedEdit();
    dialogs->answers.push_back({0, {}});
    EXPECT_EQ(flow->requestQuit(), QuitFlow::Reply::later);
    EXPECT_EQ(editor.saves, 1);
    EXPECT_TRUE(flow->waiting());
    // A second request while waiting changes nothing.
    EXPECT_EQ(flow->requestQuit(), QuitFlow::Reply::later);
    EXPECT_EQ(dialogs->asked.size(), 1u);

    clock.advance(14s);
    EXPECT_EQ(terminated, 0);
    editor.saveSucceeds();
    EXPECT_EQ(terminated, 1);
    EXPECT_FALSE(flow->waiting());
    // The watchdog has nothing left to ask.
    clock.advance(2s);
    EXPECT_EQ(dialogs->asked.size(), 1u);
}

TEST_F(QuitFlowTest, AFailedSaveCancelsTheQuitAndTheWatchdogStaysQuiet) {
    openUnsavedEdit();
    dialogs->answers.push_back({0, {}});
    EXPECT_EQ(flow->requestQuit(), QuitFlow::Reply::later);
    editor.saveFails();
    EXPECT_EQ(terminated, 0);
    EXPECT_EQ(cancelled, 1);
    EXPECT_TRUE(editor.editing);
    clock.advance(20s);
    EXPECT_EQ(dialogs->asked.size(), 1u);

    // The next quit asks again.
    dialogs->answers.push_back({2, {}});
    EXPECT_EQ(flow->requestQuit(), QuitFlow::Reply::cancel);
    EXPECT_EQ(dialogs->asked.size(), 2u);
}

TEST_F(QuitFlowTest, TheWatchdogAsksAfterFifteenSeconds) {
    struct Case {
        const char* name;
        int button;
        int terminated;
    };
    for (const Case& c : {Case{"Sair", 0, 1}, Case{"Continuar", 1, 0}}) {
        SCOPED_TRACE(c.name);
        terminated = 0;
        dialogs->asked.clear();
        editor = FakeEditor{};
        rebuild();
        openUnsavedEdit();
        dialogs->answers.push_back({0, {}});
        ASSERT_EQ(flow->requestQuit(), QuitFlow::Reply::later);

        clock.advance(14999ms);
        EXPECT_EQ(dialogs->asked.size(), 1u);
        dialogs->answers.push_back({c.button, {}});
        clock.advance(1ms);
        ASSERT_EQ(dialogs->asked.size(), 2u);
        EXPECT_EQ(dialogs->asked[1].message, "O motor não respondeu.");
        EXPECT_EQ(dialogs->asked[1].informativeText, "Sair mesmo assim?");
        EXPECT_EQ(dialogs->asked[1].buttons, (std::vector<std::string>{"Sair", "Continuar"}));
        EXPECT_EQ(terminated, c.terminated);
        EXPECT_FALSE(flow->waiting());

        // A save that ends afterwards changes nothing.
        editor.saveSucceeds();
        EXPECT_EQ(terminated, c.terminated);
    }
}

TEST_F(QuitFlowTest, ASaveThatEndsWhileTheWatchdogAsksDecidesTheQuit) {
    // Success while the question is up quits; the later "Continuar" is ignored.
    openUnsavedEdit();
    dialogs->answers.push_back({0, {}});
    ASSERT_EQ(flow->requestQuit(), QuitFlow::Reply::later);
    dialogs->answers.push_back({1, [this] { editor.saveSucceeds(); }});
    clock.advance(15s);
    EXPECT_EQ(terminated, 1);

    // Failure while the question is up stays; the later "Sair" is ignored.
    terminated = 0;
    editor = FakeEditor{};
    rebuild();
    openUnsavedEdit();
    dialogs->answers.push_back({0, {}});
    ASSERT_EQ(flow->requestQuit(), QuitFlow::Reply::later);
    dialogs->answers.push_back({0, [this] { editor.saveFails(); }});
    clock.advance(15s);
    EXPECT_EQ(terminated, 0);
}

TEST_F(QuitFlowTest, AnEditThatEndedDuringTheQuestionQuitsWithoutSaving) {
    openUnsavedEdit();
    dialogs->answers.push_back({0, [this] { editor.editing = false; }});
    EXPECT_EQ(flow->requestQuit(), QuitFlow::Reply::now);
    EXPECT_EQ(editor.saves, 0);
    EXPECT_EQ(terminated, 1);
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST_F(QuitFlowTest, TheFlowGoneMidWaitIgnoresLateAnswers) {
    openUnsavedEdit();
    dialogs->answers.push_back({0, {}});
    ASSERT_EQ(flow->requestQuit(), QuitFlow::Reply::later);
    flow.reset();
    editor.saveSucceeds();
    clock.advance(20s);
    EXPECT_EQ(terminated, 0);
    EXPECT_EQ(dialogs->asked.size(), 1u);
}

TEST_F(QuitFlowTest, AQuitAskedWhileTheQuestionIsUpIsNotAskedAgain) {
    openUnsavedEdit();
    QuitFlow::Reply meanwhile = QuitFlow::Reply::now;
    dialogs->answers.push_back({2, [&] { meanwhile = flow->requestQuit(); }});
    EXPECT_EQ(flow->requestQuit(), QuitFlow::Reply::cancel);
    EXPECT_EQ(meanwhile, QuitFlow::Reply::later) << "the question already up answers it";
    EXPECT_EQ(dialogs->asked.size(), 1u);
    EXPECT_EQ(terminated, 0);

    // Once answered, the next quit asks again.
    dialogs->answers.push_back({1, {}});
    EXPECT_EQ(flow->requestQuit(), QuitFlow::Reply::now);
    EXPECT_EQ(dialogs->asked.size(), 2u);
}

// A window's own draft is asked about first, by that window; kept, the quit ends there; closed,
// the quit goes on to the region editor's question or ends the application.
TEST_F(QuitFlowTest, AWindowsOwnDraftIsAskedAboutFirst) {
    draft.holds = true;
    EXPECT_TRUE(flow->draftOpen());
    EXPECT_EQ(flow->requestQuit(), QuitFlow::Reply::later);
    EXPECT_EQ(draft.asked, 1);
    EXPECT_EQ(flow->requestQuit(), QuitFlow::Reply::later) << "its question is up";
    EXPECT_EQ(draft.asked, 1);
    draft.answer(false);
    ASSERT_TRUE(orvane::testing::waitUntil([&] { return cancelled == 1; }));
    EXPECT_EQ(terminated, 0);
    EXPECT_TRUE(dialogs->asked.empty());

    // Closed: the region editor's unsaved edit is asked about next, then the quit ends.
    openUnsavedEdit();
    EXPECT_EQ(flow->requestQuit(), QuitFlow::Reply::later);
    EXPECT_EQ(draft.asked, 2);
    dialogs->answers.push_back({1, {}});
    draft.answer(true);
    ASSERT_TRUE(orvane::testing::waitUntil([&] { return terminated == 1; }));
    ASSERT_EQ(dialogs->asked.size(), 1u);
    EXPECT_EQ(dialogs->asked[0].message, "Sair com anotações não salvas?");
    EXPECT_FALSE(flow->draftOpen());

    // An answer that comes after the flow is gone changes nothing.
    draft.holds = true;
    rebuild();
    EXPECT_EQ(flow->requestQuit(), QuitFlow::Reply::later);
    flow.reset();
    draft.answer(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(terminated, 1);
}

TEST_F(QuitFlowTest, SigtermAndSigintRunTheQuitFlow) {
    shell::QuitSignals quitSignals;
    ASSERT_TRUE(quitSignals.installed());
    QObject::connect(&quitSignals, &shell::QuitSignals::quitRequested, [this] { flow->requestQuit(); });

    // With unsent region edits a SIGTERM asks instead of ending the process; "Cancelar" stays.
    openUnsavedEdit();
    dialogs->answers.push_back({2, {}});
    ASSERT_EQ(::raise(SIGTERM), 0);
    EXPECT_TRUE(orvane::testing::waitUntil([&] { return !dialogs->asked.empty(); }));
    ASSERT_EQ(dialogs->asked.size(), 1u);
    EXPECT_EQ(dialogs->asked[0].message, "Sair com anotações não salvas?");
    EXPECT_EQ(terminated, 0);
    EXPECT_TRUE(editor.editing);

    // Without them a SIGINT quits at once, as Ctrl+Q does.
    editor.unsaved = false;
    ASSERT_EQ(::raise(SIGINT), 0);
    EXPECT_TRUE(orvane::testing::waitUntil([&] { return terminated == 1; }));
    EXPECT_EQ(dialogs->asked.size(), 1u);
}
