// The memory screen, its inspector and the new-rule sheet over a model linked to the stand-in
// engine: what they show of a seeded scene, what their controls send, and what a read-only
// processor leaves enabled.

#include "MemoryFixture.h"
#include "memory/MemoryInspector.h"
#include "memory/MemoryParts.h"
#include "memory/MemoryView.h"
#include "memory/NewRuleSheet.h"
#include "memory/PatternRenameRow.h"
#include "memory/PatternTableModel.h"
#include "platform/Async.h"
#include "support/ModelTester.h"
#include "widgets/Chip.h"
#include "widgets/EmptyHint.h"
#include "widgets/KeyValueRow.h"
#include "widgets/PaintedText.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace std::chrono_literals;
using namespace orvane;
using orvane::testing::settle;
using orvane::testing::waitUntil;

namespace {

// Drives the memory widgets through their own controls and checks the effect in three places: the
// texts on screen, the model's values read with peek(), and the engine's request log. Showing a
// view starts a load that fills the model asynchronously, so a test first waits for the model and
// then lets events run before it reads a widget. Where an answer must be late or refused, the test
// posts an instruction to the engine's "/_test/" paths before the action that triggers the
// request. Widgets are found by object name, so renaming one in the views breaks these tests.
class MemoryScreen : public orvane::testing::MemoryFixture {
protected:
    template <class T>
    static T* child(const QWidget& root, const char* name) {
        // The search goes through nested children and matches type as well as name, so a widget of
        // another type under this name is reported as missing.
        auto* found = root.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Gives an empty string when the widget is missing, after child() has already recorded the
    // failure under its name.
    static QString painted(const QWidget& root, const char* name) {
        auto* view = child<widgets::PaintedText>(root, name);
        return view ? view->text() : QString();
    }
    void loadMemory() {
        // Starts the load without waiting for it. Rules and context are separate values that
        // arrive separately, so the wait below asks for both.
        platform::detach(model->loadMemory());
        ASSERT_TRUE(waitUntil(
            [&] { return !model->memory.patterns.peek().empty() && model->memory.sceneContext.peek(); }));
    }
    // Looks the rule up in the model's current list, and null means it is not listed. Wait
    // conditions call it again on each try, because a reload replaces the list and a kept pointer
    // would go stale.
    const records::Pattern* pattern(const std::string& id) const {
        for (const records::Pattern& p : model->memory.patterns.peek()) {
            if (p.id == id) {
                return &p;
            }
        }
        return nullptr;
    }
    static std::vector<std::string> rowIDs(QTableView* table) {
        std::vector<std::string> ids;
        for (int row = 0; row < table->model()->rowCount(); ++row) {
            // The first column carries the rule's id under this role. Reading through the table's
            // model gives the rows as filtered and ordered on screen.
            ids.push_back(table->model()->index(row, 0).data(Qt::UserRole + 1).toString().toStdString());
        }
        return ids;
    }
};

TEST_F(MemoryScreen, ShowsTheEngineSceneWithRowsSearchCountReviewsAndContext) {
    memory::MemoryView view(memory::viewParts(model->view()));
    EXPECT_EQ(orvane::testing::checkModels(view), 1) << "the rule table";
    view.resize(1000, 640);
    view.show();
    // Nothing here calls loadMemory(): showing the view is what starts the load.
    ASSERT_TRUE(waitUntil(
        [&] { return !model->memory.patterns.peek().empty() && model->memory.sceneContext.peek(); }));
    EXPECT_EQ(model->navigation.memorySceneID.peek(), "scn_norte_2") << "the engine's memory scene is chosen";
    // The model has its values now, but the widgets may still have updates queued; without this,
    // the texts below could be read too early.
    QCoreApplication::processEvents();

    QComboBox* picker = view.scenePicker();
    ASSERT_GE(picker->count(), 2);
    // Only the source half is fixed here; the scene half depends on the engine's demo data.
    EXPECT_TRUE(picker->currentText().startsWith("Norte • ")) << picker->currentText().toStdString();
    // The visible text is for the operator, while the scene id travels as the item's data.
    EXPECT_EQ(picker->currentData().toString(), "scn_norte_2");

    // Forgotten rules are not listed by the engine; the scene has five others.
    QTableView* table = view.rulesTable();
    EXPECT_EQ(rowIDs(table),
              (std::vector<std::string>{"pat_norte_poste", "pat_norte_antena", "pat_norte_rota",
                                        "pat_norte_zona_arvore", "pat_norte_zona_rua"}));
    EXPECT_EQ(painted(view, "rulesCount"), "5 itens");
    // Row 1 is the antenna rule. It is still to be reviewed, its context column shows a dash, and
    // the tooltip describes the preference. Row 2, the route rule, is the contrast: "Em uso".
    EXPECT_EQ(table->model()->index(1, 2).data().toString(), "A revisar");
    EXPECT_EQ(table->model()->index(1, 3).data().toString(), "—");
    EXPECT_EQ(table->model()->index(1, 3).data(Qt::ToolTipRole).toString(),
              "Preferência \"Usar como contexto\" desta regra.");
    EXPECT_EQ(table->model()->index(2, 1).data().toString(), "Revisão humana");
    EXPECT_EQ(table->model()->index(2, 3).data().toString(), "Em uso");
    // The rule's kind, drawn under its name, is read with it.
    {
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(table);
        ASSERT_TRUE(read != nullptr && read->tableInterface() != nullptr);
        QAccessibleInterface* cell = read->tableInterface()->cellAt(1, 0);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->text(QAccessible::Name), "Antena piscante");
        EXPECT_EQ(cell->text(QAccessible::Description), "Piscar recorrente");
    }

    auto* search = child<QLineEdit>(view, "memorySearch");
    search->setFocus();
    QTest::keyClicks(search, "  ZONA ");
    QCoreApplication::processEvents();
    // The model keeps the query as typed, spaces included; trimming belongs to the filter, which
    // leaves three of the five rows.
    EXPECT_EQ(model->navigation.memorySearch.peek(), "  ZONA ");
    EXPECT_EQ(rowIDs(table),
              (std::vector<std::string>{"pat_norte_poste", "pat_norte_zona_arvore", "pat_norte_zona_rua"}));
    EXPECT_EQ(painted(view, "rulesCount"), "3 itens");

    search->setText("quasar");
    // setText() does not emit textEdited, which Qt reserves for the user's own editing, so the
    // signal is sent by hand to stand for typing. The same goes for clearing the field below.
    emit search->textEdited(search->text());
    QCoreApplication::processEvents();
    auto* hint = child<widgets::EmptyHint>(view, "rulesHint");
    EXPECT_TRUE(hint->isVisibleTo(&view));
    EXPECT_EQ(hint->title(), "Nada aprendido ainda");
    EXPECT_EQ(painted(view, "rulesCount"), "0 itens");
    search->clear();
    emit search->textEdited(QString());
    QCoreApplication::processEvents();

    // Selecting a row selects the rule in the model.
    table->selectRow(3);
    // The search was cleared before, so row 3 is counted in the full list of five.
    EXPECT_EQ(model->navigation.selectedPatternID.peek(), "pat_norte_zona_arvore");

    // Reviews tab: one row per reviewed example, whose title opens its review.
    child<QAbstractButton>(view, "memoryTab1")->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(model->navigation.memoryTab.peek(), app::MemoryTab::reviews);
    const std::vector<records::SceneReviewItem>& reviews = model->memory.sceneReviews.peek();
    ASSERT_FALSE(reviews.empty());
    const QList<QPushButton*> links = view.findChildren<QPushButton*>("reviewLink");
    // Stops the test on a mismatch, since links[0] and reviews[0] are paired by position below.
    ASSERT_EQ(links.size(), static_cast<qsizetype>(reviews.size()));
    // A review without a label from the engine is listed by its event id.
    EXPECT_EQ(links[0]->text().toStdString(), reviews[0].eventLabel.value_or(reviews[0].eventId));
    EXPECT_TRUE(waitUntil([&] { return links[0]->isVisibleTo(&view); }));
    saveShot(view, "memory-reviews");

    // Context tab.
    child<QAbstractButton>(view, "memoryTab2")->click();
    QCoreApplication::processEvents();
    // Collects the rows by key, so the checks do not depend on the order of the lines.
    std::map<std::string, std::string> lines;
    for (auto* row : view.findChildren<widgets::KeyValueRow*>("contextRow")) {
        lines[row->key().toStdString()] = row->value().toStdString();
    }
    // This is the number of active rules in the scene context and not the number of rows: five are
    // listed, but the antenna rule is still to be reviewed.
    EXPECT_EQ(lines["Regras ativas"], "4");
    EXPECT_EQ(lines["Exemplos revisados"], std::to_string(reviews.size()));
    EXPECT_TRUE(lines.contains("Local"));

    // The links are looked up again instead of reusing the earlier pointers, which would dangle if
    // the list had been rebuilt. click() does not need a visible button, so the link works here
    // although the context tab is in front.
    const QList<QPushButton*> shown = view.findChildren<QPushButton*>("reviewLink");
    ASSERT_FALSE(shown.isEmpty());
    shown[0]->click();
    EXPECT_EQ(model->navigation.reviewEventID.peek(), reviews[0].eventId);
}

TEST_F(MemoryScreen, TheInspectorFollowsTheOperatorsSelectionAndTheStateColumnStaysReadable) {
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    // Allocated without a parent: adding it to the window's layout makes the window its owner, and
    // the window deletes it at the end of the test. The inspector is handled the same way.
    auto* view = new memory::MemoryView(memory::viewParts(model->view()));
    EXPECT_EQ(orvane::testing::checkModels(*view), 1) << "the rule table";
    auto* inspector = new memory::MemoryInspector(memory::inspectorParts(model->view()));
    row->addWidget(view, 1);
    row->addWidget(inspector);
    window.resize(1200, 640);
    window.show();
    ASSERT_TRUE(waitUntil(
        [&] { return !model->memory.patterns.peek().empty() && model->memory.sceneContext.peek(); }));
    QCoreApplication::processEvents();
    QTableView* table = view->rulesTable();
    // The row's rectangle is in viewport coordinates, so the clicks below go to the viewport. It
    // is measured after the rules are loaded and laid out, since the row has no place before that.
    const QPoint second = table->visualRect(table->model()->index(1, 0)).center();
    auto* detail = child<QWidget>(*inspector, "ruleDetail");

    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, second);
    QCoreApplication::processEvents();
    ASSERT_EQ(model->navigation.selectedPatternID.peek(), rowIDs(table)[1]);
    // The inspector follows the model's selection and may do so a little later, so its visibility
    // is waited for.
    EXPECT_TRUE(waitUntil([&] { return detail->isVisible(); }));

    // Ctrl+click on the selected row leaves no row selected: the inspector shows no rule either.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ControlModifier, second);
    QCoreApplication::processEvents();
    EXPECT_TRUE(table->selectionModel()->selectedRows().isEmpty());
    // Losing the row by the operator's own click must clear the model's selection as well, unlike
    // losing it to a search further down.
    EXPECT_EQ(model->navigation.selectedPatternID.peek(), std::nullopt);
    EXPECT_TRUE(waitUntil([&] { return !detail->isVisible(); }));

    // A search that hides the selected rule keeps it selected.
    table->selectRow(1);
    const std::optional<std::string> selected = model->navigation.selectedPatternID.peek();
    // Without this check, the comparison after the search could pass with both sides empty.
    ASSERT_TRUE(selected);
    auto* search = child<QLineEdit>(*view, "memorySearch");
    search->setText("quasar");
    emit search->textEdited(search->text());
    QCoreApplication::processEvents();
    ASSERT_TRUE(rowIDs(table).empty());
    // The filter removed the row and with it the table's selection, yet the model keeps the rule.
    // The view has to tell this apart from a deselection by the operator.
    EXPECT_EQ(model->navigation.selectedPatternID.peek(), selected);
    search->clear();
    emit search->textEdited(QString());
    QCoreApplication::processEvents();

    // "Estado" is never narrower than 100.
    QHeaderView* columns = table->horizontalHeader();
    // 40 and 99 are raised to 100, while 100 and 180 stay as they are.
    for (int width : {40, 99, 100, 180}) {
        SCOPED_TRACE(width);
        columns->resizeSection(memory::PatternTableModel::state, width);
        EXPECT_EQ(columns->sectionSize(memory::PatternTableModel::state), std::max(width, 100));
    }
}

TEST_F(MemoryScreen, TheLoadOfAShowingEndsWhenTheScreenGoes) {
    // The rules come late; the screen goes meanwhile, hidden or closed.
    const struct {
        const char* what;
        // True deletes the view while its load waits; false only hides it, so the object lives on
        // until the end of the pass.
        bool destroy;
    } leavings[] = {{"hidden", false}, {"closed", true}};
    for (const auto& leaving : leavings) {
        SCOPED_TRACE(leaving.what);
        // Starts each pass with an empty memory, so rules found later could come only from the
        // answer that should have been dropped.
        model->memory.patterns.set({});
        model->memory.sceneReviews.set({});
        model->memory.sceneContext.set(std::nullopt);
        clearRequests();
        // The hold must be in place before the view is shown, because showing it sends this
        // request at once.
        engine_->request("POST", "/_test/hold",
                         R"({"path":"/api/v1/scenes/scn_norte_2/patterns","method":"GET"})");
        auto view = std::make_unique<memory::MemoryView>(memory::viewParts(model->view()));
        EXPECT_EQ(orvane::testing::checkModels(*view), 1) << "the rule table";
        view->show();
        // Leaving before the request was sent would end nothing, so the test waits until the
        // engine has logged it. The log holds full paths, without the shortening that received()
        // offers.
        ASSERT_TRUE(waitUntil([&] {
            for (const QJsonObject& request : requests()) {
                if (request["path"].toString() == "/api/v1/scenes/scn_norte_2/patterns") {
                    return true;
                }
            }
            return false;
        }));
        if (leaving.destroy) {
            view.reset();
        } else {
            view->hide();
        }
        // The answer goes out only after the screen has left, which is the order under test.
        engine_->request("POST", "/_test/release", "{}");
        // Confirms that the held answer has really come through. Without this, the empty lists
        // below would prove nothing, since the answer might still be on its way.
        ASSERT_TRUE(heldAnswerDelivered("GET", "/scenes/scn_norte_2/patterns"));
        EXPECT_TRUE(model->memory.patterns.peek().empty())
            << "the answer of a load that was ended is dropped";
        // A load asks for the reviews after the rules, so a missing reviews request shows that the
        // chain stopped at that step.
        EXPECT_TRUE(received("GET", "/scenes/scn_norte_2/reviews").empty()) << "and nothing more is asked";
        EXPECT_FALSE(model->memory.sceneContext.peek());
    }
    // Shown again, the screen loads to the end.
    memory::MemoryView view(memory::viewParts(model->view()));
    EXPECT_EQ(orvane::testing::checkModels(view), 1) << "the rule table";
    view.show();
    ASSERT_TRUE(waitUntil(
        [&] { return !model->memory.patterns.peek().empty() && model->memory.sceneContext.peek(); }));
}

TEST_F(MemoryScreen, EngineWithoutScenesOffersOnlyNenhumaCena) {
    model->station.sources.set({});
    // The scene must go too: the view picks the engine's memory scene when there is one, as the
    // first test shows.
    setMemoryScene(std::nullopt);
    memory::MemoryView view(memory::viewParts(model->view()));
    EXPECT_EQ(orvane::testing::checkModels(view), 1) << "the rule table";
    view.show();
    ASSERT_TRUE(settle());
    ASSERT_TRUE(waitUntil(
        [&] { return !view.scenePicker()->currentText().isEmpty() || view.scenePicker()->count(); }));
    EXPECT_EQ(model->navigation.memorySceneID.peek(), std::nullopt);
    // The count is asserted before item 0 is read.
    ASSERT_EQ(view.scenePicker()->count(), 1);
    EXPECT_EQ(view.scenePicker()->itemText(0), "Nenhuma cena");
    auto* hint = child<widgets::EmptyHint>(view, "rulesHint");
    EXPECT_EQ(hint->title(), "Nenhuma cena");
    EXPECT_EQ(hint->subtitle(), QString("Adicione uma fonte para criar a primeira cena."));
    EXPECT_EQ(painted(view, "rulesCount"), "0 itens");
    EXPECT_FALSE(child<QPushButton>(view, "newRuleButton")->isEnabled());
    EXPECT_EQ(painted(view, "contextUnavailable"), "Contexto da cena indisponível.");
}

TEST_F(MemoryScreen, ScenesNotReadWhileTheEngineIsAwayAreReadOnceItAnswers) {
    // Shown after a switch to a processor that does not answer yet: nothing was listed.
    const std::vector<records::Source> sources = model->station.sources.peek();
    // The list was copied before it is emptied below, because it is put back later to act as the
    // engine's answer.
    ASSERT_FALSE(sources.empty());
    model->station.sources.set({});
    model->station.scenesBySource.set({});
    setMemoryScene(std::nullopt);
    // The engine keeps running; only the model's idea of the connection changes, and that is what
    // the hint depends on.
    model->link.connection.set(app::Connection::disconnected("a conexão foi recusada"));
    memory::MemoryView view(memory::viewParts(model->view()));
    view.show();
    ASSERT_TRUE(settle());
    auto* hint = child<widgets::EmptyHint>(view, "rulesHint");
    // The lists are as empty as in the previous test, where the hint reads "Nenhuma cena". The
    // connection alone makes the difference.
    EXPECT_EQ(hint->title(), "Cenas não lidas") << "not said missing while they were not read";
    EXPECT_EQ(hint->subtitle(), QString("As cenas e as regras são lidas quando o motor responder."));

    // The engine answers and its sources are listed: the screen reads their scenes by itself.
    model->link.connection.set(app::Connection::connected());
    setMemoryScene("scn_norte_2");
    model->station.sources.set(sources);
    // The view is neither shown again nor reloaded by hand, so the scene and its rules can come
    // only from its own reaction to the changed values.
    ASSERT_TRUE(waitUntil([&] {
        return model->navigation.memorySceneID.peek() == std::optional<std::string>("scn_norte_2") &&
               !model->memory.patterns.peek().empty();
    }));
    ASSERT_TRUE(settle());
    EXPECT_FALSE(hint->isVisibleTo(&view));
}

TEST_F(MemoryScreen, RulesNotReadWhileTheEngineIsAwayAreReadOnceItAnswers) {
    // The scene is chosen beforehand, so this test concerns the rules alone and not the listing of
    // scenes.
    model->navigation.memorySceneID.set(std::string("scn_norte_2"));
    model->link.connection.set(app::Connection::disconnected("a conexão foi recusada"));
    memory::MemoryView view(memory::viewParts(model->view()));
    view.show();
    ASSERT_TRUE(settle());
    // Counts requests from the engine's log, which also reveals a load that ran twice.
    const auto reads = [&] { return received("GET", "/scenes/scn_norte_2/patterns").size(); };
    // The first load must have ended, not just been sent: an answer arriving after the rules are
    // emptied below would fill them again.
    ASSERT_TRUE(waitUntil([&] { return reads() == 1 && model->busyKeys.busy.peek().empty(); }))
        << "the showing's load";
    ASSERT_TRUE(settle());
    // Nothing read for the scene, and the engine away: the rules are not said to be none.
    model->memory.patterns.set({});
    ASSERT_TRUE(settle());
    auto* hint = child<widgets::EmptyHint>(view, "rulesHint");
    EXPECT_EQ(hint->title(), "Regras não lidas");

    // The engine answers: the screen reads the rules again by itself, once.
    model->link.connection.set(app::Connection::connected());
    // One read belongs to the showing and one to the renewed connection.
    ASSERT_TRUE(waitUntil([&] { return reads() == 2 && !model->memory.patterns.peek().empty(); }));
    ASSERT_TRUE(settle());
    EXPECT_FALSE(hint->isVisibleTo(&view));
    // Counted again after things have settled, so a third read that comes late is caught too.
    EXPECT_EQ(reads(), 2u);
}

TEST_F(MemoryScreen, InspectorChangesReachTheEngineAsExactBodies) {
    loadMemory();
    // Selected before the inspector is built, so the inspector must pick up a selection that
    // already exists and not wait for a change.
    model->navigation.selectedPatternID.set("pat_norte_antena");
    memory::MemoryInspector inspector(memory::inspectorParts(model->view()));
    inspector.resize(340, 900);
    EXPECT_EQ(painted(inspector, "ruleTitle"), "Antena piscante");
    EXPECT_EQ(painted(inspector, "ruleState"), "A revisar");
    EXPECT_TRUE(child<QWidget>(inspector, "periodNote")->isVisibleTo(&inspector));
    EXPECT_TRUE(child<QWidget>(inspector, "coordinatesNote")->isVisibleTo(&inspector));
    const QList<QPushButton*> evidence = inspector.findChildren<QPushButton*>("evidenceLink");
    ASSERT_EQ(evidence.size(), 1);
    EXPECT_EQ(evidence[0]->text(), "evt_0012") << "an event that is not loaded is listed by its id";
    saveShot(inspector, "memory-inspector");

    // Written without the API prefix, which received() adds.
    const QString path = "/patterns/pat_norte_antena";
    // Rename: the name is trimmed and sent at once; the row closes without waiting.
    child<QPushButton>(inspector, "renameButton")->click();
    auto* field = child<QLineEdit>(inspector, "renameField");
    EXPECT_EQ(field->text(), "Antena piscante");
    // A name of spaces alone is empty once trimmed, so it cannot be saved.
    field->setText("   ");
    EXPECT_FALSE(child<QPushButton>(inspector, "renameSave")->isEnabled());
    field->setText("  Antena da torre  ");
    child<QPushButton>(inspector, "renameSave")->click();
    // Checked right after the click, with no wait: closing the row does not depend on the engine's
    // answer. The new title does, so it is waited for.
    EXPECT_FALSE(inspector.renameRow()->editing());
    ASSERT_TRUE(waitUntil([&] { return painted(inspector, "ruleTitle") == "Antena da torre"; }));
    EXPECT_EQ(received("PATCH", path), (std::vector<QJsonObject>{object(R"({"label":"Antena da torre"})")}));

    // A long name is cut to 120 characters.
    child<QPushButton>(inspector, "renameButton")->click();
    // The limit counts characters: 120 times "é" is 240 bytes in UTF-8, so a cut by bytes would
    // leave only half of them.
    field->setText(QString(130, QChar(u'é')));
    child<QPushButton>(inspector, "renameSave")->click();
    // Waiting for the busy keys as well lets this change end before the next one starts.
    ASSERT_TRUE(waitUntil(
        [&] { return received("PATCH", path).size() == 2 && model->busyKeys.busy.peek().empty(); }));
    EXPECT_EQ(received("PATCH", path)[1]["label"].toString(), QString(120, QChar(u'é')));

    // The context switch and the state picker.
    auto* toggle = child<QCheckBox>(inspector, "ruleContextToggle");
    EXPECT_FALSE(toggle->isChecked());
    toggle->click();
    ASSERT_TRUE(waitUntil([&] { return received("PATCH", path).size() == 3; }));
    // A change sends just the member that changed, so the stored name and state are not written
    // back along with it.
    EXPECT_EQ(received("PATCH", path)[2], object(R"({"use_as_context":true})"));
    // The request in the log does not mean that the model has its result; the switch is compared
    // only once the stored value has changed.
    ASSERT_TRUE(waitUntil([&] { return pattern("pat_norte_antena")->useAsContext == true; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(toggle->isChecked());

    auto* picker = child<QComboBox>(inspector, "ruleStatePicker");
    EXPECT_EQ(picker->currentText(), "A revisar");
    // Qt emits activated when the user picks an entry, not when code sets the index, so the signal
    // is sent directly. Entry 2 is the outdated state.
    emit picker->activated(2);
    ASSERT_TRUE(waitUntil([&] { return received("PATCH", path).size() == 4; }));
    EXPECT_EQ(received("PATCH", path)[3], object(R"({"state":"outdated"})"));
    ASSERT_TRUE(waitUntil([&] { return painted(inspector, "ruleState") == "Desatualizado"; }));
    EXPECT_TRUE(child<QWidget>(inspector, "ruleContextNote")->isVisibleTo(&inspector));
    // The preference was switched on above and stays on, but an outdated rule is not used, so the
    // inspector shows it as out of use and explains why.
    EXPECT_EQ(painted(inspector, "ruleContextUsage"), "Fora de uso");

    // Forget asks first; "Cancelar" sends nothing.
    questions->answers = {1};
    // The scripted answer is an index into the alert's buttons: 1 is "Cancelar", and 0, used
    // further down, is "Esquecer".
    child<QPushButton>(inspector, "forgetRule")->click();
    ASSERT_TRUE(waitUntil([&] { return questions->asked.size() == 1; }));
    EXPECT_EQ(questions->asked[0].message,
              "Esquecer a regra \"" + QString(120, QChar(u'é')).toStdString() + "\"?");
    EXPECT_EQ(questions->asked[0].buttons, (std::vector<std::string>{"Esquecer", "Cancelar"}));
    // A request sent by mistake needs time to reach the log, so the absence of one is checked only
    // after things settle.
    ASSERT_TRUE(settle());
    EXPECT_TRUE(model->busyKeys.busy.peek().empty()) << "nothing on its way";
    EXPECT_TRUE(received("POST", path + "/forget").empty());

    questions->answers = {0};
    child<QPushButton>(inspector, "forgetRule")->click();
    ASSERT_TRUE(waitUntil([&] { return received("POST", path + "/forget").size() == 1; }));
    // The reloaded memory no longer lists the rule: the hint comes back, the selection stays.
    ASSERT_TRUE(waitUntil([&] { return pattern("pat_norte_antena") == nullptr; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(child<QWidget>(inspector, "memoryInspectorHint")->isVisibleTo(&inspector));
    // The model still names a rule that is gone from the list, so the inspector has to cope with a
    // selected id that finds no rule.
    EXPECT_EQ(model->navigation.selectedPatternID.peek(), "pat_norte_antena");
}

TEST_F(MemoryScreen, AnInspectorClosedWhileItsForgetQuestionIsOpenStillForgetsTheRule) {
    loadMemory();
    model->navigation.selectedPatternID.set("pat_norte_rota");
    // Becomes null by itself when the inspector is deleted, which the last check relies on.
    QPointer<memory::MemoryInspector> inspector =
        new memory::MemoryInspector(memory::inspectorParts(model->view()));
    questions->answers = {0};
    // Runs inside runAlert(), after the question is recorded and before its answer is returned, so
    // the inspector is already gone when "Esquecer" comes back.
    questions->meanwhile = [&] { delete inspector.data(); };
    child<QPushButton>(*inspector, "forgetRule")->click();
    // The request must not depend on the inspector that asked the question: the operator confirmed
    // it, so it goes out although the widget no longer exists.
    ASSERT_TRUE(waitUntil([&] { return received("POST", "/patterns/pat_norte_rota/forget").size() == 1; }));
    EXPECT_TRUE(inspector.isNull());
}

TEST_F(MemoryScreen, AZoneRuleReadsInWordsAndTheRenameRowFitsItsColumnAndClosesOnEsc) {
    loadMemory();
    model->navigation.selectedPatternID.set("pat_norte_zona_rua");
    // As wide as the main window's inspector column.
    memory::MemoryInspector inspector(memory::inspectorParts(model->view()));
    inspector.resize(316, 900);
    inspector.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&inspector));
    ASSERT_TRUE(settle());
    EXPECT_EQ(child<widgets::Chip>(inspector, "ruleKindChip")->text(), "Zona silenciada");
    // Keeps the pairs in a list and not a map, so the order of the parameters is checked along
    // with their texts.
    std::vector<std::pair<QString, QString>> params;
    for (const widgets::KeyValueRow* row : inspector.findChildren<widgets::KeyValueRow*>("ruleParam")) {
        params.emplace_back(row->key(), row->value());
    }
    EXPECT_EQ(params, (std::vector<std::pair<QString, QString>>{
                          {"Vale para", "Todas as luzes"},
                          {"O que faz", "Sem vídeo e sem aviso"},
                          {"Contorno", QString("(0,02; 0,7), (0,14; 0,7), (0,14; 0,8), (0,02; 0,8)")
                                           .replace(QStringLiteral("; "), QStringLiteral(";\u00A0"))}}));
    const QList<widgets::PaintedText*> history =
        inspector.findChildren<widgets::PaintedText*>("historyEntry");
    ASSERT_FALSE(history.isEmpty());
    // Start and end are compared and the time between them is left out, since it comes from the
    // engine's data.
    EXPECT_TRUE(history[0]->text().startsWith("Criada • ")) << history[0]->text().toStdString();
    EXPECT_TRUE(history[0]->text().endsWith(" • Revisão humana")) << history[0]->text().toStdString();

    // The open row: every control inside the column.
    auto* rename = child<QPushButton>(inspector, "renameButton");
    rename->click();
    ASSERT_TRUE(settle());
    auto* field = child<QLineEdit>(inspector, "renameField");
    // The viewport is the width that can really be seen, without the scroll area's frame or a
    // scroll bar.
    const int room = inspector.findChild<QScrollArea*>()->viewport()->width();
    for (const char* name : {"renameField", "renameSave", "renameCancel"}) {
        auto* control = child<QWidget>(inspector, name);
        ASSERT_TRUE(control->isVisible()) << name;
        // The control's position is relative to its own parent, so its right edge is mapped to the
        // inspector before it is compared with the room there.
        const int right = control->mapTo(&inspector, QPoint(control->width(), 0)).x();
        EXPECT_LE(right, room) << name;
        // Fitting into the column is not enough if a control was squeezed, so it must also keep
        // its minimum width.
        EXPECT_GE(control->width(), control->minimumSizeHint().width()) << name;
    }
    EXPECT_GE(child<QPushButton>(inspector, "renameCancel")->width(),
              child<QPushButton>(inspector, "renameCancel")->sizeHint().width())
        << "\"Cancelar\" is not cut";

    // Esc closes the row without sending, from the field and from its buttons.
    inspector.activateWindow();
    field->setFocus();
    field->setText("Farol novo");
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(inspector.renameRow()->editing());
    EXPECT_FALSE(field->isVisible());
    // A widget has focus only in an active window. Where the platform does not activate the test's
    // window, the second half lets the check pass.
    EXPECT_TRUE(rename->hasFocus() || !inspector.isActiveWindow());
    rename->click();
    auto* save = child<QPushButton>(inspector, "renameSave");
    // The focus is on a button this time, so a handler on the text field alone would not catch the
    // key.
    save->setFocus();
    QTest::keyClick(save, Qt::Key_Escape);
    EXPECT_FALSE(inspector.renameRow()->editing());
    ASSERT_TRUE(settle());
    EXPECT_TRUE(model->busyKeys.busy.peek().empty()) << "nothing on its way";
    // Counts whatever is not a GET since the fixture cleared the log, so a write to any other path
    // would show as well.
    EXPECT_EQ(writes(), 0);
    // Esc means nothing to the closed row.
    QTest::keyClick(rename, Qt::Key_Escape);
    EXPECT_FALSE(inspector.renameRow()->editing());
    saveShot(inspector, "memory-inspector-zone");
}

TEST_F(MemoryScreen, ReadOnlyProcessorDisablesTheWritesButNotTheStatePicker) {
    loadMemory();
    model->navigation.selectedPatternID.set("pat_norte_poste");
    // Set before the widgets are built, so they start out read-only.
    makeReadOnly();
    memory::MemoryView view(memory::viewParts(model->view()));
    EXPECT_EQ(orvane::testing::checkModels(view), 1) << "the rule table";
    memory::MemoryInspector inspector(memory::inspectorParts(model->view()));
    view.show();
    // The loads of the showing must have ended, or a button could be disabled because something is
    // busy and not because of the access.
    ASSERT_TRUE(waitUntil([&] { return model->busyKeys.busy.peek().empty(); }));
    ASSERT_TRUE(settle());
    EXPECT_FALSE(child<QPushButton>(view, "newRuleButton")->isEnabled());
    EXPECT_TRUE(view.scenePicker()->isEnabled());
    // Reading stays possible: choosing a scene, reloading and showing evidence are left enabled.
    EXPECT_TRUE(child<QToolButton>(view, "memoryReload")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(inspector, "renameButton")->isEnabled());
    EXPECT_FALSE(child<QCheckBox>(inspector, "ruleContextToggle")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(inspector, "forgetRule")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(inspector, "showEvidence")->isEnabled());

    // The scene context a read key does not read is said to be unread, not unavailable.
    model->memory.sceneContext.set(std::nullopt);
    // The note appears once the view has reacted to the missing context, so its existence is
    // awaited before its text is read.
    ASSERT_TRUE(waitUntil([&] { return view.findChild<QWidget*>("contextUnavailable") != nullptr; }));
    EXPECT_EQ(painted(view, "contextUnavailable"),
              "Somente leitura: o contexto da cena não é lido com uma chave de leitura.");

    auto* picker = child<QComboBox>(inspector, "ruleStatePicker");
    ASSERT_TRUE(picker->isEnabled());
    // Taken beforehand, so that a notice already on the board does not count as the refusal.
    const std::size_t noticesBefore = model->noticeBoard.notices.peek().items.size();
    // Both steps are needed: the index moves the picker to another state, and the signal stands
    // for the operator's choice. With the signal alone, the picker would still read "Ativo" and
    // the check below would prove nothing.
    picker->setCurrentIndex(2);
    emit picker->activated(2);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(model->busyKeys.busy.peek().empty()) << "nothing on its way";
    EXPECT_EQ(writes(), 0);
    EXPECT_EQ(picker->currentText(), "Ativo") << "the picker shows the stored state";
    ASSERT_GT(model->noticeBoard.notices.peek().items.size(), noticesBefore);
    EXPECT_EQ(
        model->noticeBoard.notices.peek().items.back().text,
        "Este servidor foi compartilhado somente para leitura. Alterações devem ser feitas no servidor de "
        "origem com acesso de administrador.");
}

TEST_F(MemoryScreen, NewRuleSheetShowsARefusalThenCreatesClosesAndTheRuleAppears) {
    memory::MemoryView view(memory::viewParts(model->view()));
    EXPECT_EQ(orvane::testing::checkModels(view), 1) << "the rule table";
    view.show();
    ASSERT_TRUE(waitUntil(
        [&] { return !model->memory.patterns.peek().empty() && model->memory.sceneContext.peek(); }));
    QCoreApplication::processEvents();
    child<QPushButton>(view, "newRuleButton")->click();
    // The sheet is deleted after it closes, and this pointer then turns null, which is how the
    // test sees it go.
    QPointer<memory::NewRuleSheet> sheet = view.newRuleSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->sceneID(), "scn_norte_2");

    auto* kind = child<QComboBox>(*sheet, "ruleKind");
    kind->setCurrentIndex(1); // "Piscar recorrente"
    auto* period = child<QLineEdit>(*sheet, "rulePeriod");
    auto* create = child<QPushButton>(*sheet, "ruleCreate");
    // The number is written in the current locale, with whichever decimal separator that uses.
    // 5.01 is just above the upper bound of 5.0.
    period->setText(QLocale().toString(5.01));
    EXPECT_FALSE(create->isEnabled());
    EXPECT_EQ(create->toolTip(),
              "O período deve ficar entre 0,2 s e 5,0 s (faixa em que a intermitência é medível).");
    period->setText("abc");
    // The disabled button gives the draft's current problem as its tooltip, so the text changes
    // with the entry and turns back into plain help once the draft is valid.
    EXPECT_EQ(create->toolTip(), "Informe um período numérico.");
    period->setText(QLocale().toString(1.5));
    EXPECT_TRUE(create->isEnabled());
    EXPECT_EQ(create->toolTip(), "Cria a regra apenas nesta cena.");
    child<QLineEdit>(*sheet, "ruleLabel")->setText("Torre");

    const QString path = "/scenes/scn_norte_2/patterns";
    // Prepares one refusal with status 400, whose body is an engine error as JSON within JSON. The
    // second attempt goes through without anything being undone.
    engine_->request(
        "POST", "/_test/fail",
        R"({"path":"/api/v1/scenes/scn_norte_2/patterns","method":"POST","status":400,)"
        R"("body":"{\"error\":{\"code\":\"invalid_request\",\"message\":\"Regra recusada.\"}}"})");
    create->click();
    ASSERT_TRUE(waitUntil([&] { return sheet->engineError().has_value(); }));
    // The sheet shows the message inside the engine's error body, not its code or the status.
    EXPECT_EQ(sheet->engineError(), "Regra recusada.");
    EXPECT_TRUE(sheet->isVisible());

    // The button comes back once the refused request has ended.
    ASSERT_TRUE(waitUntil([&] { return create->isEnabled(); }));
    create->click();
    ASSERT_TRUE(waitUntil([&] { return !sheet; })) << "an accepted rule closes the sheet";
    const auto bodies = received("POST", path);
    // The refused attempt was logged as well, so the accepted one is the second body.
    ASSERT_EQ(bodies.size(), 2u);
    // The period is the only parameter, because the blink was not restricted to a zone.
    EXPECT_EQ(bodies[1], object(R"({"kind":"recurring_blink","label":"Torre","params":{"period_s":1.5},)"
                                R"("origin":"human_review"})"));
    // Accepting the rule and listing it are separate steps, as the list changes only when the
    // reload has finished.
    ASSERT_TRUE(waitUntil([&] {
        for (const records::Pattern& p : model->memory.patterns.peek()) {
            if (p.label == "Torre") {
                return true;
            }
        }
        return false;
    })) << "the rule appears after the reload";
    EXPECT_FALSE(view.showsNewRule());
    EXPECT_EQ(model->noticeBoard.notices.peek().items.back().text, "Regra criada nesta cena.");
}

TEST_F(MemoryScreen, TheNewRuleSheetIsAsTallAsWhatItShowsNow) {
    // Built directly, without the view that normally opens it; busy keys, model and scene id are
    // what it needs.
    memory::NewRuleSheet sheet(model->busyKeys, *model, "scn_norte_2");
    sheet.show();
    QCoreApplication::processEvents();
    auto* kind = child<QComboBox>(sheet, "ruleKind");
    auto* period = child<QLineEdit>(sheet, "rulePeriod");
    // Heights are compared with one another and not with fixed numbers, so fonts and styles do not
    // matter.
    const int first = sheet.height();
    kind->setCurrentIndex(1); // "Piscar recorrente"
    QCoreApplication::processEvents();
    const int blink = sheet.height();
    EXPECT_NE(blink, first);

    // A message that comes and goes leaves no band behind; nor does a kind left and chosen again.
    period->setText(QStringLiteral("abc"));
    QCoreApplication::processEvents();
    ASSERT_TRUE(child<QWidget>(sheet, "ruleMessage")->isVisible());
    EXPECT_GT(sheet.height(), blink);
    period->setText(QLocale().toString(1.5));
    QCoreApplication::processEvents();
    // Growing for the message is not enough: the sheet must also shrink back to exactly the height
    // it had before.
    EXPECT_EQ(sheet.height(), blink);
    kind->setCurrentIndex(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(sheet.height(), first);
    kind->setCurrentIndex(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(sheet.height(), blink);
    saveShot(sheet, "memory-new-rule-blink");
}

TEST_F(MemoryScreen, NewRuleSheetClosedWhileTheCreationWaitsIsLeftAlone) {
    loadMemory();
    // Half a second of delay leaves time to delete the sheet while the request is still open.
    engine_->request("POST", "/_test/delay",
                     R"({"path":"/api/v1/scenes/scn_norte_2/patterns","method":"POST","seconds":0.5})");
    auto* sheet = new memory::NewRuleSheet(model->busyKeys, *model, "scn_norte_2");
    child<QComboBox>(*sheet, "ruleKind")->setCurrentIndex(4);
    child<QPlainTextEdit>(*sheet, "ruleNote")->setPlainText("  Aviões baixos");
    sheet->create();
    // The key is taken before create() returns, so no waiting is needed, and the deletion below is
    // certain to fall within the creation.
    EXPECT_TRUE(model->busyKeys.busy.peek().contains("newpattern"));
    delete sheet;
    // The key is released although the sheet is gone; otherwise the model would stay busy with
    // this creation.
    ASSERT_TRUE(waitUntil([&] { return model->busyKeys.busy.peek().empty(); }));
    const auto bodies = received("POST", "/scenes/scn_norte_2/patterns");
    ASSERT_EQ(bodies.size(), 1u);
    // No name was typed, so the label is the kind's own name. The note keeps its leading spaces.
    EXPECT_EQ(bodies[0], object(R"({"kind":"custom_note","label":"Nota personalizada",)"
                                R"("params":{"note":"  Aviões baixos"},"origin":"human_review"})"));
}

TEST_F(MemoryScreen, ARuleCreatedWhileTheConnectionIsRenewedClosesItsSheetAndIsSentOnce) {
    loadMemory();
    memory::NewRuleSheet sheet(model->busyKeys, *model, "scn_norte_2");
    sheet.show();
    child<QComboBox>(sheet, "ruleKind")->setCurrentIndex(4);
    child<QPlainTextEdit>(sheet, "ruleNote")->setPlainText("Vizinho liga a luz.");
    // The reload after the creation waits; the connection is renewed meanwhile.
    engine_->request("POST", "/_test/hold",
                     R"({"path":"/api/v1/scenes/scn_norte_2/patterns","method":"GET"})");
    // Creating and reloading use the same path, so the checks below tell them apart by method.
    const QString path = "/scenes/scn_norte_2/patterns";
    // loadMemory() has already read this path, so the reload is recognised by a higher count and
    // not by the first request.
    const std::size_t loadsBefore = received("GET", path).size();
    child<QPushButton>(sheet, "ruleCreate")->click();
    ASSERT_TRUE(waitUntil([&] { return received("POST", path).size() == 1; }));
    // The connection is renewed while the engine holds the reload back, once it was asked.
    ASSERT_TRUE(waitUntil([&] { return received("GET", path).size() > loadsBefore; }));
    // A renewal acted out by hand: the counter goes up by one, the current epoch takes it over,
    // and a new client for the same address, carrying that epoch, replaces the old one.
    model->epochs.counter += 1;
    model->epochs.current.counter = model->epochs.counter;
    model->link.api.set(std::make_shared<connection::APIClient>(
        model->link.api.peek()->baseURL(), std::nullopt, model->epochs.current, false, clock));
    // The held reload answers a client that has been replaced by now; the creation itself was
    // accepted before that.
    engine_->request("POST", "/_test/release", "{}");
    // The sheet lives on the stack and outlasts its closing, so its result can still be read.
    ASSERT_TRUE(waitUntil([&] { return sheet.result() == QDialog::Accepted; }, 10s))
        << "the rule exists: the sheet gets its answer";
    EXPECT_FALSE(sheet.isVisible());
    // The renewal must not repeat the creation, which would leave the scene with the rule twice.
    EXPECT_EQ(received("POST", path).size(), 1u);
}

TEST_F(MemoryScreen, ScreenshotOfTheScreenWithItsInspector) {
    QWidget window;
    window.resize(1400, 760);
    auto* row = new QHBoxLayout(&window);
    auto* view = new memory::MemoryView(memory::viewParts(model->view()), &window);
    EXPECT_EQ(orvane::testing::checkModels(*view), 1) << "the rule table";
    row->addWidget(view, 1);
    // Selected before any rule is loaded, so the table has to find the row when the rules arrive.
    model->navigation.selectedPatternID.set("pat_norte_poste");
    auto* inspector = new memory::MemoryInspector(memory::inspectorParts(model->view()), &window);
    inspector->setFixedWidth(340);
    row->addWidget(inspector);
    window.show();
    ASSERT_TRUE(waitUntil(
        [&] { return !model->memory.patterns.peek().empty() && model->memory.sceneContext.peek(); }));
    ASSERT_TRUE(settle());
    // Checks the way from model to table: nobody clicked, and the first row is still selected.
    EXPECT_EQ(view->rulesTable()->selectionModel()->selectedRows().value(0).row(), 0);
    saveShot(window, "memory-screen");
}

} // namespace
