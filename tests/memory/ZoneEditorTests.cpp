// The zone editor over a model linked to the stand-in engine: drawing on the frozen frame, what a
// save sends, the stored zones' row actions, and how a change of the engine's memory scene, a
// failure or the editor's own end are handled.

#include "MemoryFixture.h"
#include "memory/MemoryParts.h"
#include "memory/ZoneCanvas.h"
#include "memory/ZoneEditorView.h"
#include "platform/Async.h"
#include "support/QuickPresses.h"
#include "widgets/PaintedText.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace std::chrono_literals;
using namespace orvane;
using orvane::testing::settle;
using orvane::testing::waitUntil;

namespace {

// A 2:1 picture: in the 620 × 380 area it fills 620 × 310 from y = 35, with black bands above and
// below.
QImage skyPicture() {
    // Twice the canvas picture's size in both directions, so a picture pixel lands at half its x
    // and at 35 plus half its y on the canvas. RGB32 has no transparency, so nothing behind the
    // picture shows through.
    QImage image(1240, 620, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, 620);
    sky.setColorAt(0, QColor(8, 14, 40));
    sky.setColorAt(0.7, QColor(30, 44, 80));
    sky.setColorAt(1, QColor(20, 20, 20));
    painter.fillRect(image.rect(), sky);
    // The ground takes over from the gradient at y = 480, which is canvas y 35 + 240 = 275.
    painter.fillRect(QRect(0, 480, 1240, 140), QColor(12, 12, 12));
    // A block standing on the ground's upper edge (330 + 150 = 480). On the canvas it covers x
    // from 530 to 595 and y from 200 to 275.
    painter.fillRect(QRect(1060, 330, 130, 150), QColor(18, 40, 22));
    return image;
}

// Adds a still picture and the editor's own lookups to the shared memory fixture. Tests reach
// controls by object name and rows by zone id, then compare three views of one change: what the
// editor shows, what the model sent, and what the engine stores.
class ZoneEditor : public orvane::testing::MemoryFixture {
protected:
    void SetUp() override {
        // The base comes first because it provides the model that the frame is put into.
        MemoryFixture::SetUp();
        connection::PreviewFrame frame;
        frame.seq = 7;
        frame.image = skyPicture();
        // Set before a test opens its editor, so that there is a picture to draw on; without one,
        // clicks add no points.
        model->picture.latestFrame.set(frame);
    }

    // An editor shown for the engine's memory scene, with its zones read.
    std::unique_ptr<memory::ZoneEditorView> openEditor(const std::string& sceneID = "scn_norte_2") {
        // Tests that use the default argument depend on the scene the fixture makes active. An
        // editor for another scene reads no zones, and the wait below would run out.
        auto editor = std::make_unique<memory::ZoneEditorView>(memory::zoneParts(model->view()), sceneID);
        editor->show();
        // Waits for the first read, so the scene must hold at least one zone. EXPECT is used
        // because ASSERT returns without a value, which a function returning an editor cannot do.
        // The wait also puts the opening read behind the test before it counts requests.
        EXPECT_TRUE(waitUntil([&] { return !editor->zones().empty(); }));
        return editor;
    }
    static void clickAt(memory::ZoneEditorView& editor, QPoint position) {
        // The position is in the canvas's own coordinates, black bands included, so a test's
        // points do not depend on where the window stands or how its side column is laid out.
        QTest::mouseClick(editor.canvas(), Qt::LeftButton, {}, position);
    }
    template <class T>
    static T* child(const QWidget& root, const char* name) {
        auto* found = root.findChild<T*>(QString::fromLatin1(name));
        // Reports the object name that was not found, since the template type alone would not tell
        // which control is missing.
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // A control of the row of zone `id`.
    template <class T>
    static T* rowControl(const QWidget& editor, const std::string& id, const char* name) {
        // Rows share one object name and are told apart by their zoneID property. The search runs
        // afresh on each call, so a test that asks again after the list was read gets the row that
        // stands there now.
        for (QFrame* row : editor.findChildren<QFrame*>("zoneRow")) {
            if (row->property("zoneID").toString().toStdString() == id) {
                return row->findChild<T*>(QString::fromLatin1(name));
            }
        }
        // A missing row or control gives null without failing the test, unlike child(): tests poll
        // for controls that appear later, such as the renaming field, and check that others are
        // gone.
        return nullptr;
    }
    // The pointer leads into the editor's list and null means the zone is not listed. Callers ask
    // again after a read instead of keeping it.
    static const records::Pattern* zone(const memory::ZoneEditorView& editor, const std::string& id) {
        for (const records::Pattern& z : editor.zones()) {
            if (z.id == id) {
                return &z;
            }
        }
        return nullptr;
    }
    // The methods and paths (under /api/v1) of the engine's request log, in order.
    static std::vector<std::string> requestLog() {
        // Asks the engine directly and not through the model, so the log shows what really
        // arrived. The calls under /_test that steer the engine do not count among its entries,
        // which lets tests compare the whole log.
        const auto log = QJsonDocument::fromJson(engine_->request("GET", "/_test/requests").body).object();
        std::vector<std::string> lines;
        for (const QJsonValue& item : log["items"].toArray()) {
            const QJsonObject request = item.toObject();
            // "/api/v1" is 7 characters long, so "/api/v1/scenes/x" becomes "/scenes/x".
            lines.push_back(
                (request["method"].toString() + " " + request["path"].toString().mid(7)).toStdString());
        }
        return lines;
    }
};

TEST_F(ZoneEditor, ThreeClicksThenSaveSendPolygonLevelAndActsOnAndTheListIsReadAgain) {
    auto editor = openEditor();
    ASSERT_TRUE(editor->canEdit());
    EXPECT_EQ(editor->zones().size(), 2u);
    auto* save = child<QPushButton>(*editor, "zoneSave");
    // The picture starts at y = 35 and measures 620 × 310, so (62, 66) becomes (62/620, 31/310) =
    // (0.1, 0.1), (310, 190) becomes (0.5, 0.5) and (558, 283) becomes (0.9, 0.8). These are the
    // fractions expected in the body below.
    clickAt(*editor, {62, 66});
    clickAt(*editor, {310, 190});
    EXPECT_FALSE(save->isEnabled()) << "two points";
    clickAt(*editor, {558, 283});
    ASSERT_EQ(editor->points().size(), 3u);
    EXPECT_EQ(child<widgets::PaintedText>(*editor, "zonePointCount")->text(), "3 pontos (mín. 3)");
    {
        // Read aloud: an image, with what is drawn on it.
        QAccessibleInterface* canvas =
            QAccessible::queryAccessibleInterface(child<QWidget>(*editor, "zoneCanvas"));
        ASSERT_NE(canvas, nullptr);
        EXPECT_EQ(canvas->role(), QAccessible::Graphic);
        EXPECT_EQ(canvas->text(QAccessible::Name), "Quadro da cena");
        // The description counts stored zones and drawn points separately, so it has to follow
        // both the list and the drawing.
        EXPECT_EQ(canvas->text(QAccessible::Description), "2 zonas, 3 pontos desenhados");
    }
    EXPECT_FALSE(save->isEnabled()) << "\"ignorar\" needs the acknowledgement";
    child<QCheckBox>(*editor, "zoneAcknowledge")->click();
    ASSERT_TRUE(save->isEnabled());
    // Drops the read made on opening, so that the log compared below begins with the save.
    engine_->request("POST", "/_test/requests/clear", "{}");
    save->click();
    // The success message comes after the list has been read again; that is why the log and the
    // three zones are checked below without a further wait.
    ASSERT_TRUE(waitUntil([&] { return editor->message() == "Área salva e valendo no motor."; }));
    EXPECT_FALSE(editor->busy());

    const auto bodies = received("POST", "/scenes/scn_norte_2/zones");
    ASSERT_EQ(bodies.size(), 1u);
    // No name was typed: with two zones listed the editor proposes "Área 3". The level "ignorar"
    // goes out with "acts_on":"all", while "silenciar" further down goes out with "moving".
    EXPECT_EQ(bodies[0], object(R"({"label":"Área 3","polygon":[[0.1,0.1],[0.5,0.5],[0.9,0.8]],)"
                                R"("level":"ignorar","acts_on":"all"})"));
    EXPECT_EQ(requestLog(),
              (std::vector<std::string>{"POST /scenes/scn_norte_2/zones", "GET /scenes/scn_norte_2/zones"}));
    EXPECT_EQ(editor->zones().size(), 3u) << "the list was read again";
    EXPECT_TRUE(editor->points().empty());
    EXPECT_EQ(editor->level(), "ignorar") << "the level stays";
    // The acknowledgement belongs to one save. The level stays at "ignorar", so another such zone
    // has to be acknowledged anew.
    EXPECT_FALSE(child<QCheckBox>(*editor, "zoneAcknowledge")->isChecked());

    // "silenciar": no acknowledgement, "moving", the name sent as typed.
    auto* level = child<QComboBox>(*editor, "zoneLevel");
    auto* levelLabel = child<widgets::PaintedText>(*editor, "zoneLevelLabel");
    EXPECT_EQ(levelLabel->text(), "O que fazer aqui");
    EXPECT_TRUE(levelLabel->isVisibleTo(editor.get()));
    // Painted whole in the side column, not cut.
    EXPECT_FALSE(levelLabel->isCut()) << levelLabel->displayedText().toStdString();
    // Measured with the label's own font, as a check on the width that does not rely on the
    // label's report of being cut.
    EXPECT_GE(levelLabel->width(), QFontMetrics(levelLabel->font()).horizontalAdvance(levelLabel->text()));
    level->setCurrentIndex(1);
    // QComboBox emits activated for a user's choice but not for setCurrentIndex, so the test emits
    // it to have the editor hear of the new level.
    emit level->activated(1);
    EXPECT_FALSE(child<QCheckBox>(*editor, "zoneAcknowledge")->isVisibleTo(editor.get()));
    auto* name = child<QLineEdit>(*editor, "zoneName");
    // The spaces at both ends are deliberate: a new zone's name keeps them, whereas renaming a
    // stored zone trims. setText does not emit textEdited, hence the emit that follows.
    name->setText(" Poste da esquina ");
    emit name->textEdited(name->text());
    for (const QPoint p : {QPoint(100, 100), QPoint(200, 100), QPoint(150, 200)}) {
        clickAt(*editor, p);
    }
    ASSERT_TRUE(save->isEnabled());
    save->click();
    // Counts 2 because the log still holds the first save; it was cleared only before that one.
    ASSERT_TRUE(waitUntil([&] { return received("POST", "/scenes/scn_norte_2/zones").size() == 2; }));
    const QJsonObject second = received("POST", "/scenes/scn_norte_2/zones")[1];
    EXPECT_EQ(second["label"], " Poste da esquina ");
    EXPECT_EQ(second["level"], "silenciar");
    EXPECT_EQ(second["acts_on"], "moving");
    // Lets the second save finish, with its reading of the list, before the editor and the fixture
    // go.
    ASSERT_TRUE(waitUntil([&] { return !editor->busy(); }));
}

TEST_F(ZoneEditor, ClicksInTheBlackBandsAndThe65thClickAddNothing) {
    auto editor = openEditor();
    // y = 10 lies above the picture's first row at 35, and y = 360 below its last at 344.
    clickAt(*editor, {300, 10});
    clickAt(*editor, {300, 360});
    // 35 + 310 = 345 is the first row past the picture: the range is half open, so a click there
    // would give y = 1.0 and is refused, while the corner at y = 35 gives 0 and counts.
    clickAt(*editor, {300, 345}); // the picture's bottom edge
    EXPECT_TRUE(editor->points().empty());
    clickAt(*editor, {0, 35}); // its top-left corner
    ASSERT_EQ(editor->points().size(), 1u);
    EXPECT_EQ(editor->points()[0], QPointF(0, 0));
    // Adds 63 points to the corner, making 64. x runs from 105 to 415 in steps of 5, so no two are
    // alike, and y stays between 100 and 220, well inside the picture.
    for (int i = 1; i < 64; ++i) {
        clickAt(*editor, {100 + i * 5, 100 + i % 7 * 20});
    }
    ASSERT_EQ(editor->points().size(), 64u);
    // This place lies inside the picture, so nothing but the limit of 64 can refuse the click.
    clickAt(*editor, {300, 200});
    EXPECT_EQ(editor->points().size(), 64u) << "the 65th click";

    // "Desfazer ponto" and "Limpar".
    child<QPushButton>(*editor, "zoneUndo")->click();
    EXPECT_EQ(editor->points().size(), 63u);
    child<QPushButton>(*editor, "zoneClear")->click();
    EXPECT_TRUE(editor->points().empty());
    // With no point left there is nothing to undo, and the button says so by being disabled.
    EXPECT_FALSE(child<QPushButton>(*editor, "zoneUndo")->isEnabled());
}

TEST_F(ZoneEditor, AStateMessageThatChangesTheActiveSceneClearsTheEditor) {
    auto editor = openEditor();
    clickAt(*editor, {100, 100});
    clickAt(*editor, {200, 100});
    ASSERT_EQ(editor->points().size(), 2u);
    // The source stays the same and only the memory scene differs, which is enough to end the
    // editing: points, zones and frame all belong to the former scene.
    model->handleSSE("state", R"({"active_source_id":"src_norte","memory":{"scene_id":"scn_quintal_1"}})");
    // One pass of the event loop is enough for the editor to react; it does not wait for an answer
    // from the engine.
    QCoreApplication::processEvents();
    EXPECT_TRUE(editor->points().empty());
    EXPECT_TRUE(editor->zones().empty());
    EXPECT_FALSE(editor->canvas()->frame().has_value());
    EXPECT_EQ(editor->message(), "A câmera ou o processador mudou. Feche este editor e abra novamente.");
    EXPECT_FALSE(editor->canEdit());
    EXPECT_FALSE(child<QWidget>(*editor, "zoneSide")->isEnabled());

    // Back on the first scene the picture is gone: nothing can be drawn until the sheet is reopened.
    model->handleSSE("state", R"({"active_source_id":"src_norte","memory":{"scene_id":"scn_norte_2"}})");
    QCoreApplication::processEvents();
    // The same click added a point at the start of this test. The scene matches again, but the
    // frame was dropped and is not taken up anew.
    clickAt(*editor, {100, 100});
    EXPECT_TRUE(editor->points().empty());
}

TEST_F(ZoneEditor, ASheetForAnotherSceneReadsAndSendsNothing) {
    // Has to come before the editor is made: the case is a sheet opened for a scene that is no
    // longer the active one, not a change under an open sheet.
    setMemoryScene("scn_quintal_1");
    // Built here and not with openEditor, which waits for zones; this editor reads none.
    memory::ZoneEditorView editor(memory::zoneParts(model->view()), "scn_norte_2");
    editor.show();
    ASSERT_TRUE(waitUntil([&] { return editor.message().has_value(); }));
    EXPECT_EQ(editor.message(), "Esta cena não está ativa. Feche o editor e abra a cena atual.");
    // An unwanted request might leave a little after the message appears, so the log is judged
    // only when things are quiet.
    ASSERT_TRUE(settle());
    EXPECT_TRUE(requestLog().empty());
    EXPECT_FALSE(editor.canvas()->frame().has_value());
    EXPECT_FALSE(child<QWidget>(editor, "zoneSide")->isEnabled());
}

TEST_F(ZoneEditor, ReadOnlyProcessorListsTheZonesButDrawsNothing) {
    // Set before the editor opens. The wait inside openEditor then also proves that a read-only
    // processor still gets its zones read.
    makeReadOnly();
    auto editor = openEditor();
    EXPECT_FALSE(editor->canEdit());
    clickAt(*editor, {100, 100});
    EXPECT_TRUE(editor->points().empty());
    EXPECT_FALSE(child<QWidget>(*editor, "zoneSide")->isEnabled());
    // The row's switch is checked as well as the side column, because it would send a PATCH of its
    // own.
    EXPECT_FALSE(rowControl<QCheckBox>(*editor, "pat_norte_zona_rua", "zoneRowOn")->isEnabled());
    EXPECT_EQ(writes(), 0);
}

TEST_F(ZoneEditor, RowActionsSendTheirBodiesAndReadTheListAgain) {
    auto editor = openEditor();
    const std::string id = "pat_norte_zona_rua";
    const QString path = QString::fromStdString("/patterns/" + id);
    EXPECT_EQ(rowControl<widgets::PaintedText>(*editor, id, "zoneRowLevel")->text(), "sem vídeo e sem aviso");

    // "Vale" off keeps the state active.
    auto* on = rowControl<QCheckBox>(*editor, id, "zoneRowOn");
    ASSERT_TRUE(on && on->isChecked());
    // The switch was on, so this click turns the zone off. The body names the state too, so that
    // "off" is not mistaken for "forgotten".
    on->click();
    // The log is not cleared in this test, so the PATCH bodies keep their places: 0 is the switch,
    // 1 the renaming and 2 the reactivation.
    ASSERT_TRUE(waitUntil([&] { return !editor->busy() && received("PATCH", path).size() == 1; }));
    EXPECT_EQ(received("PATCH", path)[0], object(R"({"state":"active","use_as_context":false})"));
    ASSERT_TRUE(waitUntil([&] { return zone(*editor, id) && zone(*editor, id)->useAsContext == false; }));
    EXPECT_FALSE(rowControl<QCheckBox>(*editor, id, "zoneRowOn")->isChecked());

    // Renaming: the field is seeded with the name; the name is sent trimmed.
    rowControl<QPushButton>(*editor, id, "zoneRowRename")->click();
    // The field appears in the row only after "rename" was pressed, so it is polled for;
    // rowControl gives null until then.
    ASSERT_TRUE(waitUntil([&] { return rowControl<QLineEdit>(*editor, id, "zoneRenameField") != nullptr; }));
    auto* field = rowControl<QLineEdit>(*editor, id, "zoneRenameField");
    EXPECT_EQ(field->text(), "Farol da rua");
    // Spaces and a tab trim to nothing, and an empty name cannot be saved.
    field->setText("  \t ");
    emit field->textEdited(field->text());
    EXPECT_FALSE(rowControl<QPushButton>(*editor, id, "zoneRenameSave")->isEnabled());
    field->setText("  Farol  ");
    emit field->textEdited(field->text());
    rowControl<QPushButton>(*editor, id, "zoneRenameSave")->click();
    ASSERT_TRUE(waitUntil([&] { return editor->message() == "Nome da área atualizado."; }));
    EXPECT_EQ(received("PATCH", path)[1], object(R"({"label":"Farol"})"));
    // The field's absence is the expected result, which is why rowControl does not fail on a
    // missing control.
    EXPECT_EQ(rowControl<QLineEdit>(*editor, id, "zoneRenameField"), nullptr) << "the renaming line closed";
    EXPECT_EQ(rowControl<widgets::PaintedText>(*editor, id, "zoneRowName")->text(), "Farol");

    // Forgetting asks first; "Cancelar" sends nothing.
    questions->answers = {1};
    rowControl<QPushButton>(*editor, id, "zoneRowForget")->click();
    ASSERT_TRUE(waitUntil([&] { return questions->asked.size() == 1; }));
    EXPECT_EQ(questions->asked[0].message, "Esquecer esta área?");
    ASSERT_TRUE(settle());
    // A refused question must leave no busy key behind, or the zone's later actions would be held
    // back.
    EXPECT_TRUE(model->busyKeys.busy.peek().empty()) << "nothing on its way";
    EXPECT_TRUE(received("POST", path + "/forget").empty());
    questions->answers = {0};
    rowControl<QPushButton>(*editor, id, "zoneRowForget")->click();
    ASSERT_TRUE(waitUntil([&] { return editor->message() == "Área esquecida. Os vídeos ficam guardados."; }));
    EXPECT_EQ(received("POST", path + "/forget").size(), 1u);
    // A forgotten zone stays in the list with a mark of its own, and its row is where "Voltar" is
    // pressed.
    ASSERT_NE(rowControl<QWidget>(*editor, id, "zoneRowForgotten"), nullptr) << "listed as forgotten";

    // Forgetting took the zone out of the scene's context too.
    const auto storedZone = [&] {
        const QJsonArray listed =
            QJsonDocument::fromJson(engine_->request("GET", "/api/v1/scenes/scn_norte_2/zones").body).array();
        for (const QJsonValue& entry : listed) {
            if (entry.toObject().value("id").toString().toStdString() == id) {
                return entry.toObject();
            }
        }
        return QJsonObject();
    };
    EXPECT_EQ(storedZone().value("state").toString(), "forgotten");
    EXPECT_EQ(storedZone().value("use_as_context"), QJsonValue(false));

    // "Voltar" puts back what forgetting changed, so that the zone is in force again, as it says.
    rowControl<QPushButton>(*editor, id, "zoneRowReactivate")->click();
    ASSERT_TRUE(waitUntil([&] { return editor->message() == "Área valendo de novo."; }));
    // The zone had been switched off before it was forgotten, yet the body asks for true:
    // reactivating does not return to the earlier "off".
    EXPECT_EQ(received("PATCH", path)[2], object(R"({"state":"active","use_as_context":true})"));
    EXPECT_EQ(storedZone().value("state").toString(), "active");
    EXPECT_EQ(storedZone().value("use_as_context"), QJsonValue(true)) << "the engine holds it in force";
    EXPECT_EQ(zone(*editor, id)->state, "active");
    EXPECT_EQ(zone(*editor, id)->useAsContext, true);
    EXPECT_TRUE(rowControl<QCheckBox>(*editor, id, "zoneRowOn")->isChecked())
        << "its row says it is in force";
}

TEST_F(ZoneEditor, TheSecondClickOfADoubleClickOnASwitchLeavesItAsTheEngineHoldsIt) {
    auto editor = openEditor();
    // The clicks go to the window at a position, so the window must be on screen and laid out
    // before that position is worked out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
    const std::string id = "pat_norte_zona_rua";
    const QString path = QString::fromStdString("/patterns/" + id);
    auto* on = rowControl<QCheckBox>(*editor, id, "zoneRowOn");
    ASSERT_TRUE(on && on->isChecked());
    // The row may lie in nested scroll areas. Each one that holds the switch is scrolled, or the
    // click could land on something else.
    for (QScrollArea* area : editor->findChildren<QScrollArea*>()) {
        if (area->isAncestorOf(on)) {
            area->ensureWidgetVisible(on);
        }
    }
    EXPECT_TRUE(orvane::testing::settle());
    // Kept as a point of the window and not as a widget: the list is read again between the two
    // clicks, and the second must go to whatever stands at the same place.
    const QPoint at = on->mapTo(editor.get(), on->rect().center());

    orvane::testing::timedClick(editor.get(), at, 9'000'000);
    // The engine answers and the list is read again before the second click comes.
    ASSERT_TRUE(waitUntil([&] {
        const records::Pattern* held = zone(*editor, id);
        return !editor->busy() && held && held->useAsContext == false;
    }));
    ASSERT_FALSE(rowControl<QCheckBox>(*editor, id, "zoneRowOn")->isChecked());
    // The times given to the two clicks differ by 150, however long the engine took in between.
    // The editor must therefore judge by the clicks' times and not by whether a change is still
    // under way.
    orvane::testing::timedClick(editor.get(), at, 9'000'150);
    ASSERT_TRUE(waitUntil([&] { return !editor->busy(); }));
    // Gives a wrongly sent second PATCH time to reach the log before the count.
    EXPECT_TRUE(orvane::testing::settle());

    EXPECT_EQ(received("PATCH", path).size(), 1u) << "one intent, one change";
    EXPECT_FALSE(rowControl<QCheckBox>(*editor, id, "zoneRowOn")->isChecked())
        << "the refused click left the switch showing what the engine does not hold";
}

TEST_F(ZoneEditor, AFailedSaveKeepsTheDrawingAndAFailedReadKeepsTheList) {
    auto editor = openEditor();
    const std::size_t listed = editor->zones().size();
    // "contexto" can be saved without the acknowledgement that "ignorar" asks for, so the save
    // button works once three points are drawn.
    editor->setLevel("contexto");
    for (const QPoint p : {QPoint(100, 100), QPoint(200, 100), QPoint(150, 200)}) {
        clickAt(*editor, p);
    }
    // The rule fails one matching request and is then spent: in ClosingWithADrawingAsksFirst the
    // next save goes through without lifting it. It names the method, so reads of the same path
    // still work.
    engine_->request("POST", "/_test/fail",
                     R"({"path":"/api/v1/scenes/scn_norte_2/zones","method":"POST","status":500})");
    child<QPushButton>(*editor, "zoneSave")->click();
    ASSERT_TRUE(waitUntil([&] { return editor->message().has_value() && !editor->busy(); }));
    EXPECT_EQ(editor->message(), "Não foi possível salvar. O desenho foi guardado.");
    EXPECT_EQ(editor->points().size(), 3u);

    engine_->request("POST", "/_test/fail",
                     R"({"path":"/api/v1/scenes/scn_norte_2/zones","method":"GET","status":500})");
    platform::detach(editor->reload());
    ASSERT_TRUE(waitUntil([&] { return editor->message() == "Não foi possível carregar as áreas."; }));
    // A failed read must not empty the list: the message reports the failure while the zones read
    // before stay on show.
    EXPECT_EQ(editor->zones().size(), listed);
}

// A save holds the scene's zones until it is answered: a repeat from the same editor, or a save from
// a second editor on the same scene, sends nothing meanwhile and keeps its drawing.
TEST_F(ZoneEditor, ARepeatWhileASaveIsOutSendsOneRequest) {
    // Both editors stand on the same model and so share its busy keys; that is how the second
    // learns of the first one's save.
    auto first = openEditor();
    auto second = openEditor();
    for (memory::ZoneEditorView* editor : {first.get(), second.get()}) {
        editor->setLevel("silenciar");
        for (const QPoint p : {QPoint(100, 100), QPoint(200, 100), QPoint(150, 200)}) {
            clickAt(*editor, p);
        }
    }
    // No events are handled between these three calls, so the first save is certainly unanswered
    // when the other two are tried.
    platform::detach(first->save());
    platform::detach(first->save());
    platform::detach(second->save());
    // Busy belongs to the editor whose save is out. The refused one ends at once and can be used
    // again.
    EXPECT_FALSE(second->busy());
    ASSERT_TRUE(waitUntil([&] { return first->message() == "Área salva e valendo no motor."; }));
    EXPECT_EQ(received("POST", "/scenes/scn_norte_2/zones").size(), 1u);
    EXPECT_EQ(second->points().size(), 3u) << "the refused save kept its drawing";
    EXPECT_TRUE(model->busyKeys.busy.peek().empty()) << "the key went with the answer";

    // The same drawing goes out now that the key is free, which makes the second POST in the log.
    platform::detach(second->save());
    ASSERT_TRUE(waitUntil([&] { return second->message() == "Área salva e valendo no motor."; }));
    EXPECT_EQ(received("POST", "/scenes/scn_norte_2/zones").size(), 2u);
}

// A save the engine took only after the client gave up waiting: the list is read again at the
// engine's next answer and the drawing counts as saved; a second save never stores it twice. Each
// case draws under a name of its own.
TEST_F(ZoneEditor, ASaveThatGotNoAnswerIsReadAgainAndNeverStoredTwice) {
    const QString path = QStringLiteral("/scenes/scn_norte_2/zones");
    const std::string logged = "/scenes/scn_norte_2/zones";
    // An opened JSON object that ends in a comma. Callers add the tail, such as "times":1}, to
    // turn it into a whole rule for holding or stalling the request.
    const QString rule = QStringLiteral(R"({"path":"/api/v1/scenes/scn_norte_2/zones","method":"POST",)");
    const auto draw = [&](memory::ZoneEditorView& editor, const QString& label) {
        editor.setLevel("silenciar");
        QLineEdit* name = child<QLineEdit>(editor, "zoneName");
        name->setText(label);
        Q_EMIT name->textEdited(name->text());
        for (const QPoint p : {QPoint(100, 100), QPoint(200, 100), QPoint(150, 200)}) {
            clickAt(editor, p);
        }
    };
    // Counts and does not just look for the name, so that a zone stored twice shows as 2.
    const auto named = [](const std::vector<records::Pattern>& zones, const QString& label) {
        return std::count_if(zones.begin(), zones.end(),
                             [&](const records::Pattern& z) { return z.label == label.toStdString(); });
    };
    const auto engineHolds = [&](const QString& label) {
        const QJsonArray zones =
            QJsonDocument::fromJson(engine_->request("GET", "/api/v1/scenes/scn_norte_2/zones").body).array();
        return std::count_if(zones.begin(), zones.end(),
                             [&](const QJsonValue& z) { return z.toObject()["label"].toString() == label; });
    };
    // The engine takes the save once the client gave up on it.
    const auto unanswered = [&](memory::ZoneEditorView& editor, const QString& label) {
        // The request reaches the engine and is logged, but it is neither carried out nor answered
        // until the release.
        engine_->request("POST", "/_test/hold", (rule + R"("times":1})").toUtf8());
        child<QPushButton>(editor, "zoneSave")->click();
        // Expects a log without an earlier POST. The cases below that use this helper send only a
        // GET after the log was cleared, so the next one starts from zero.
        EXPECT_TRUE(waitUntil([&] { return received("POST", path).size() == 1; }));
        // Moves the test's clock past the time the client waits for an answer, so no real minute
        // goes by. The request has to have arrived first, or it would be given up before the
        // engine holds it.
        clock.advance(61s);
        EXPECT_TRUE(waitUntil([&] { return !editor.busy(); }));
        EXPECT_EQ(editor.message(), "Não foi possível salvar. O desenho foi guardado.");
        EXPECT_EQ(editor.points().size(), 3u);
        engine_->request("POST", "/_test/release", "{}");
        // The zone must be stored before a case goes on, or the editor's check would not find it
        // and would send the drawing again.
        EXPECT_TRUE(waitUntil([&] { return engineHolds(label) == 1; }));
        clearRequests();
    };

    // The second press reads first and finds the zone stored: nothing is sent again.
    {
        auto editor = openEditor();
        draw(*editor, QStringLiteral("Prédio"));
        unanswered(*editor, QStringLiteral("Prédio"));
        // The drawing is still there and the button still enabled, so to the user this is an
        // ordinary retry. One GET in the log and no POST shows that it ended with the check.
        child<QPushButton>(*editor, "zoneSave")->click();
        ASSERT_TRUE(waitUntil([&] { return editor->message() == "Área salva e valendo no motor."; }));
        EXPECT_EQ(requestLog(), std::vector<std::string>{"GET " + logged});
        EXPECT_EQ(named(editor->zones(), QStringLiteral("Prédio")), 1);
        EXPECT_TRUE(editor->points().empty());
    }
    // The engine's next answer brings one read of the list, and the drawing shows as saved.
    {
        auto editor = openEditor();
        draw(*editor, QStringLiteral("Árvore"));
        unanswered(*editor, QStringLiteral("Árvore"));
        // Any message from the engine tells the model that it answers again; the text has no
        // bearing on the zones.
        model->handleSSE("narrator", QJsonDocument(QJsonObject{{"text", "de volta"}}).toJson());
        ASSERT_TRUE(waitUntil([&] { return editor->message() == "Área salva e valendo no motor."; }));
        EXPECT_EQ(named(editor->zones(), QStringLiteral("Árvore")), 1);
        EXPECT_TRUE(editor->points().empty());
        // The doubt about the save was settled by the first message, so a second one must not
        // cause another read.
        model->handleSSE("narrator", QJsonDocument(QJsonObject{{"text", "de novo"}}).toJson());
        ASSERT_TRUE(settle());
        EXPECT_EQ(requestLog(), std::vector<std::string>{"GET " + logged}) << "read once";
    }
    // A save the engine never took is sent once the list has been read.
    {
        auto editor = openEditor();
        draw(*editor, QStringLiteral("Poste"));
        // Unlike a held request, a stalled one is not carried out on release, so the engine ends
        // up without the zone.
        engine_->request("POST", "/_test/stall", (rule + R"("seconds":300})").toUtf8());
        child<QPushButton>(*editor, "zoneSave")->click();
        ASSERT_TRUE(waitUntil([&] { return received("POST", path).size() == 1; }));
        clock.advance(61s);
        ASSERT_TRUE(waitUntil([&] { return !editor->busy(); }));
        EXPECT_EQ(editor->message(), "Não foi possível salvar. O desenho foi guardado.");
        engine_->request("POST", "/_test/release", "{}");
        clearRequests();
        child<QPushButton>(*editor, "zoneSave")->click();
        ASSERT_TRUE(waitUntil([&] { return editor->message() == "Área salva e valendo no motor."; }));
        // The first GET looks whether the earlier save arrived after all, the POST sends the
        // drawing since it did not, and the last GET fetches the list with the new zone.
        EXPECT_EQ(requestLog(),
                  (std::vector<std::string>{"GET " + logged, "POST " + logged, "GET " + logged}));
        EXPECT_EQ(named(editor->zones(), QStringLiteral("Poste")), 1);
    }
}

TEST_F(ZoneEditor, ARowChangeThatGotNoAnswerShowsWhatTheEngineHoldsAtItsNextAnswer) {
    const std::string id = "pat_norte_zona_rua";
    const QString path = QString::fromStdString("/patterns/" + id);
    const QString rule = QStringLiteral(R"({"path":"/api/v1/patterns/pat_norte_zona_rua","method":"PATCH",)");
    const auto engineOn = [&] {
        const QJsonArray zones =
            QJsonDocument::fromJson(engine_->request("GET", "/api/v1/scenes/scn_norte_2/zones").body).array();
        for (const QJsonValue& z : zones) {
            if (z.toObject()["id"].toString().toStdString() == id) {
                // A zone without a use_as_context value counts as on; an explicit false is what
                // turns it off.
                return z.toObject()["state"] == "active" &&
                       z.toObject()["use_as_context"] != QJsonValue(false);
            }
        }
        return false;
    };
    // One way for an unanswered change to end. The outcome decides the rule's tail, whether there
    // is a change to wait for, and what the row and the message show at the end.
    struct Case {
        const char* name;
        // "hold": the engine makes the change once the client gave up on it; "stall": it never does.
        const char* control;
        bool taken;
    };
    for (const Case& c : {Case{"taken after all", "hold", true}, Case{"never taken", "stall", false}}) {
        SCOPED_TRACE(c.name);
        auto editor = openEditor();
        ASSERT_TRUE(waitUntil([&] { return rowControl<QCheckBox>(*editor, id, "zoneRowOn") != nullptr; }));
        // Read and not assumed, because the first case leaves the zone changed: if it goes from on
        // to off, the second case starts at off and its click asks for on.
        const bool before = rowControl<QCheckBox>(*editor, id, "zoneRowOn")->isChecked();
        ASSERT_EQ(before, engineOn());
        engine_->request("POST", QStringLiteral("/_test/%1").arg(QLatin1String(c.control)),
                         (rule + (c.taken ? R"("times":1})" : R"("seconds":300})")).toUtf8());
        clearRequests();
        rowControl<QCheckBox>(*editor, id, "zoneRowOn")->click();
        ASSERT_TRUE(waitUntil([&] { return received("PATCH", path).size() == 1; }));
        clock.advance(61s);
        ASSERT_TRUE(waitUntil([&] { return !editor->busy(); }));
        // Not the text of a plain failure: at this point the editor cannot know whether the change
        // was made.
        EXPECT_EQ(editor->message(), std::string(memory::ZoneEditorView::unansweredText));
        engine_->request("POST", "/_test/release", "{}");
        // A held change is made only after the release, so it is awaited before the engine's
        // message triggers the read. A stalled one brings no change to wait for.
        if (c.taken) {
            ASSERT_TRUE(waitUntil([&] { return engineOn() != before; }));
        }
        clearRequests();

        // The engine answers again: the list is read once more and the row shows what it holds.
        model->handleSSE("narrator", QJsonDocument(QJsonObject{{"text", "de volta"}}).toJson());
        // The text about the missing answer is replaced once the list has been read, so its going
        // marks the end of the check.
        ASSERT_TRUE(waitUntil([&] {
            return !editor->busy() &&
                   editor->message() != std::string(memory::ZoneEditorView::unansweredText);
        }));
        ASSERT_TRUE(settle());
        EXPECT_EQ(requestLog(), std::vector<std::string>{"GET /scenes/scn_norte_2/zones"});
        const bool shown = rowControl<QCheckBox>(*editor, id, "zoneRowOn")->isChecked();
        EXPECT_EQ(shown, c.taken ? !before : before);
        // engineOn sends a GET to the same path, so it is called after the log was compared and
        // before it is cleared for the next check.
        EXPECT_EQ(shown, engineOn());
        EXPECT_EQ(editor->message(),
                  c.taken ? std::nullopt : std::optional<std::string>("Não foi possível alterar a zona."));
        // A later answer reads nothing more.
        clearRequests();
        model->handleSSE("narrator", QJsonDocument(QJsonObject{{"text", "de novo"}}).toJson());
        ASSERT_TRUE(settle());
        EXPECT_TRUE(requestLog().empty());
    }
}

TEST_F(ZoneEditor, AnEditorClosedWhileItsSaveWaitsIsLeftAlone) {
    auto editor = openEditor();
    editor->setLevel("silenciar");
    for (const QPoint p : {QPoint(100, 100), QPoint(200, 100), QPoint(150, 200)}) {
        clickAt(*editor, p);
    }
    // The delay keeps the save unanswered while the test tries to dismiss the editor and then
    // destroys it.
    engine_->request("POST", "/_test/delay",
                     R"({"path":"/api/v1/scenes/scn_norte_2/zones","method":"POST","seconds":0.4})");
    child<QPushButton>(*editor, "zoneSave")->click();
    ASSERT_TRUE(editor->busy());
    EXPECT_FALSE(child<QPushButton>(*editor, "zoneClose")->isEnabled());
    // The other way out besides the button: reject must be ignored as well, or the sheet would
    // close under its own save.
    editor->reject();
    EXPECT_TRUE(editor->isVisible()) << "no dismissal while saving";
    // Destroys the editor outright, as no dismissal is possible now. The save's remaining steps
    // must not touch it any more.
    editor.reset();
    ASSERT_TRUE(waitUntil([&] { return received("POST", "/scenes/scn_norte_2/zones").size() == 1; }));
    // Waits until the late answer has come in, so that a use of the destroyed editor would show in
    // this test and not in a later one.
    ASSERT_TRUE(heldAnswerDelivered("POST", "/scenes/scn_norte_2/zones"));
}

// A drawing not yet saved is not dropped by closing: "Fechar", Escape and the window's own close
// each ask, with the region editor's question; "Continuar editando" keeps it, "Descartar" closes,
// "Salvar" stores it and closes, or stays open with the drawing when it cannot be stored.
TEST_F(ZoneEditor, ClosingWithADrawingAsksFirst) {
    const QString logged = QStringLiteral("/scenes/scn_norte_2/zones");
    auto editor = openEditor();
    editor->setLevel("silenciar");
    clickAt(*editor, {100, 100});
    clickAt(*editor, {200, 100}); // unclosed

    // The closures hold the editor variable by reference and run while the first editor is open.
    const std::vector<std::pair<const char*, std::function<void()>>> ways{
        {"Fechar", [&] { child<QPushButton>(*editor, "zoneClose")->click(); }},
        {"Escape", [&] { QTest::keyClick(editor.get(), Qt::Key_Escape); }},
        {"window close", [&] { editor->close(); }},
    };
    for (const auto& [way, closeIt] : ways) {
        SCOPED_TRACE(way);
        questions->asked.clear();
        // 2 is the place of "Continuar editando" among the buttons checked below; 0 is "Salvar"
        // and 1 "Descartar".
        questions->answers = {2};
        closeIt();
        // Checked without a wait: the question is put and answered within the call that tries to
        // close.
        ASSERT_EQ(questions->asked.size(), 1u);
        EXPECT_EQ(questions->asked[0].message, "Descartar a área desenhada?");
        EXPECT_EQ(questions->asked[0].buttons,
                  (std::vector<std::string>{"Salvar", "Descartar", "Continuar editando"}));
        ASSERT_TRUE(settle());
        EXPECT_TRUE(editor->isVisible());
        EXPECT_EQ(editor->points().size(), 2u);
    }

    // Two points cannot be stored: the editor stays, says why, and sends nothing.
    questions->answers = {0};
    child<QPushButton>(*editor, "zoneClose")->click();
    ASSERT_TRUE(settle());
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->points().size(), 2u);
    ASSERT_TRUE(editor->message());
    EXPECT_TRUE(editor->message()->starts_with("A área desenhada tem menos de 3 pontos"))
        << *editor->message();
    EXPECT_TRUE(received("POST", logged).empty());

    // A refused save keeps the editor open with its drawing; the next "Salvar" stores it and closes.
    clickAt(*editor, {150, 200});
    engine_->request("POST", "/_test/fail",
                     R"({"path":"/api/v1/scenes/scn_norte_2/zones","method":"POST","status":500})");
    questions->answers = {0};
    child<QPushButton>(*editor, "zoneClose")->click();
    ASSERT_TRUE(waitUntil([&] { return received("POST", logged).size() == 1 && !editor->busy(); }));
    // Time for a wrong close after the refused save to happen before the editor is found visible.
    ASSERT_TRUE(settle());
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->message(), "Não foi possível salvar. O desenho foi guardado.");
    EXPECT_EQ(editor->points().size(), 3u);
    questions->answers = {0};
    child<QPushButton>(*editor, "zoneClose")->click();
    ASSERT_TRUE(waitUntil([&] { return !editor->isVisible(); }));
    EXPECT_EQ(received("POST", logged).size(), 2u);
    // The prepared answer was used up, so the closing went through the question and not past it.
    EXPECT_TRUE(questions->answers.empty());

    // "Descartar" closes and sends nothing; an editor without a drawing closes without a question.
    editor = openEditor();
    // One point is enough to count as a drawing, even though it could not be saved.
    clickAt(*editor, {100, 100});
    questions->asked.clear();
    questions->answers = {1};
    child<QPushButton>(*editor, "zoneClose")->click();
    EXPECT_EQ(questions->asked.size(), 1u);
    EXPECT_FALSE(editor->isVisible());
    editor = openEditor();
    questions->asked.clear();
    child<QPushButton>(*editor, "zoneClose")->click();
    EXPECT_TRUE(questions->asked.empty());
    EXPECT_FALSE(editor->isVisible());
    ASSERT_TRUE(settle());
    EXPECT_EQ(received("POST", logged).size(), 2u);
}

// Quitting asks about the drawing with the same question and tells the quit, once, whether the
// editor closed: kept, not storable as drawn, saved, dropped, or the editor gone while it saves.
TEST_F(ZoneEditor, AQuitAsksAboutTheDrawingAndHearsOnceWhetherTheEditorClosed) {
    const QString logged = QStringLiteral("/scenes/scn_norte_2/zones");
    // Declared before the editors so that it outlives them: destroying an editor can call the
    // callback, as the last case does. Its size counts the calls, so a quit told twice would show.
    std::vector<bool> heard;
    const auto quit = [&](memory::ZoneEditorView& editor) {
        editor.settleBeforeQuit([&](bool closed) { heard.push_back(closed); });
    };
    auto editor = openEditor();
    EXPECT_FALSE(editor->holdsUnsavedDraft()) << "nothing drawn";
    editor->setLevel("silenciar");
    clickAt(*editor, {100, 100});
    clickAt(*editor, {200, 100});
    ASSERT_TRUE(editor->holdsUnsavedDraft());

    questions->answers = {2};
    quit(*editor);
    ASSERT_EQ(questions->asked.size(), 1u);
    EXPECT_EQ(questions->asked[0].message, "Descartar a área desenhada?");
    // Choosing to go on editing is reported at once as "not closed", which stops the quit.
    EXPECT_EQ(heard, std::vector<bool>{false});
    questions->answers = {0};
    quit(*editor);
    ASSERT_TRUE(settle());
    EXPECT_EQ(heard, (std::vector<bool>{false, false})) << "two points cannot be stored";
    EXPECT_TRUE(editor->isVisible());

    clickAt(*editor, {150, 200});
    questions->answers = {0};
    quit(*editor);
    // The quit hears nothing while the save is out; the third entry comes after the engine has
    // taken the zone.
    ASSERT_TRUE(waitUntil([&] { return heard.size() == 3; }));
    EXPECT_TRUE(heard[2]);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(received("POST", logged).size(), 1u);

    editor = openEditor();
    clickAt(*editor, {100, 100});
    questions->answers = {1};
    quit(*editor);
    EXPECT_EQ(heard.size(), 4u);
    EXPECT_TRUE(heard[3]);
    EXPECT_FALSE(editor->isVisible());

    // Gone while its save waits for the engine: the quit hears that it closed, once.
    editor = openEditor();
    editor->setLevel("silenciar");
    for (const QPoint p : {QPoint(100, 100), QPoint(200, 100), QPoint(150, 200)}) {
        clickAt(*editor, p);
    }
    engine_->request("POST", "/_test/delay",
                     R"({"path":"/api/v1/scenes/scn_norte_2/zones","method":"POST","seconds":0.4})");
    questions->answers = {0};
    quit(*editor);
    ASSERT_TRUE(editor->busy());
    EXPECT_FALSE(editor->holdsUnsavedDraft()) << "its save is on its way";
    editor.reset();
    // Checked right after the destruction: the quit is told then and does not wait for the engine,
    // or it would hang on an editor that is gone.
    EXPECT_EQ(heard.size(), 5u);
    EXPECT_TRUE(heard[4]);
    ASSERT_TRUE(waitUntil([&] { return received("POST", logged).size() == 2; }));
    ASSERT_TRUE(heldAnswerDelivered("POST", "/scenes/scn_norte_2/zones"));
    // Still 5 after the late answer arrived: the quit was not told a second time.
    EXPECT_EQ(heard.size(), 5u);
}

TEST_F(ZoneEditor, TheEditorLiesWhollyOnItsScreenAndScrollsWhatTheScreenCannotHold) {
    auto editor = openEditor();
    ASSERT_TRUE(settle());
    // The part of the screen left free by the system's own bars, which is the room a window may
    // use.
    const QRect room = editor->screen()->availableGeometry();
    const auto text = [](const QRect& r) {
        return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
               std::to_string(r.height());
    };
    // Gives an empty text when the whole window, frame included, lies on the screen. Otherwise the
    // text holds both rectangles, so a failed comparison prints the numbers.
    const auto onScreen = [&] {
        return room.contains(editor->frameGeometry())
                   ? std::string()
                   : "the editor at " + text(editor->frameGeometry()) + " on " + text(room);
    };
    EXPECT_EQ(onScreen(), "");
    auto* content = child<QWidget>(*editor, "zoneEditorContent");
    auto* area = child<QScrollArea>(*editor, "zoneEditorScroll");
    // All of the content can be reached: shown whole, or scrolled to.
    EXPECT_GE(editor->height() + area->verticalScrollBar()->maximum(), content->height());

    // Standing on the screen's foot, it stays whole there when its list grows by a zone.
    editor->move(room.left(), room.bottom() - editor->frameGeometry().height() + 1);
    ASSERT_TRUE(settle());
    const int before = content->sizeHint().height();
    // The engine is shared by the program's tests and keeps the zones they saved: the list may
    // already stand at its tallest, and then it scrolls instead of growing.
    const std::size_t listed = editor->zones().size();
    // The zone list's own scroll area holds it in its viewport.
    const auto* listArea =
        qobject_cast<const QScrollArea*>(child<QWidget>(*editor, "zoneList")->parentWidget()->parentWidget());
    // A scroll range of 0 means that every zone is in view, so there is still room for the list to
    // grow.
    const bool showsEveryZone = listArea != nullptr && listArea->verticalScrollBar()->maximum() == 0;
    clickAt(*editor, {62, 66});
    clickAt(*editor, {310, 190});
    clickAt(*editor, {558, 283});
    // The level was left at "ignorar", so the save button needs this acknowledgement.
    child<QCheckBox>(*editor, "zoneAcknowledge")->click();
    child<QPushButton>(*editor, "zoneSave")->click();
    // Counted against the earlier size, since the number of zones depends on what other tests have
    // saved.
    ASSERT_TRUE(waitUntil([&] { return editor->zones().size() == listed + 1; }));
    ASSERT_TRUE(settle());
    if (showsEveryZone) {
        EXPECT_GT(content->sizeHint().height(), before) << "the list grew";
    }
    // With its foot on the screen's lower edge, a window that merely grew downwards would now
    // reach past it; it has to move up or scroll.
    EXPECT_EQ(onScreen(), "");
    EXPECT_GE(editor->height() + area->verticalScrollBar()->maximum(), content->height());
}

TEST_F(ZoneEditor, Screenshot) {
    auto editor = openEditor();
    // The drawn polygon stays within x 120 to 260 and y 100 to 210, away from both places whose
    // colours are compared below.
    for (const QPoint p : {QPoint(120, 120), QPoint(230, 100), QPoint(260, 190), QPoint(140, 210)}) {
        clickAt(*editor, p);
    }
    // The preset fills in the name, so the picture shows a drawing with its name set.
    child<QPushButton>(*editor, "presetTree")->click();
    EXPECT_EQ(child<QLineEdit>(*editor, "zoneName")->text(), "Árvore");
    ASSERT_TRUE(settle());
    // Painted: the stored zone "Copa da árvore" in orange at about (0.9, 0.6) of the picture.
    const QImage shot = editor->canvas()->grab().toImage();
    // Fractions turned back into canvas pixels: (0.9, 0.6) is about (558, 221), and (0.7, 0.6) is
    // about (434, 221) at the same height. Canvas coordinates serve as pixel coordinates of the
    // grab, which holds at a device pixel ratio of 1.
    const QColor inside = shot.pixelColor(int(0.9 * 620), int(35 + 0.6 * 310));
    const QColor outside = shot.pixelColor(int(0.7 * 620), int(35 + 0.6 * 310));
    // Compares red minus blue and not an exact colour, so the check does not depend on how
    // strongly the zone is tinted.
    EXPECT_GT(inside.red() - inside.blue(), outside.red() - outside.blue()) << "an orange tint over the zone";
    EXPECT_EQ(shot.pixelColor(300, 10), QColor(Qt::black)) << "the band above the picture";
    saveShot(*editor, "zone-editor");
}

} // namespace
