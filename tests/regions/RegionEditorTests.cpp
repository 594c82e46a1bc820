// The region editor on the observe screen over the stand-in engine's live picture, driven with
// mouse and key events as the operator would: opening it from the loadout, drawing and saving a new
// area, adjusting one with the keys, and quitting while its save runs.

#include "app-model/OperationsFixture.h"
#include "observe/ObserveParts.h"
#include "observe/ObserveView.h"
#include "observe/PreviewView.h"
#include "presentation/Theme.h"
#include "regions/RegionDraftCanvas.h"
#include "regions/RegionEditorLayer.h"
#include "regions/RegionEditorPanel.h"
#include "regions/RegionInputView.h"
#include "regions/RegionRow.h"
#include "shell/ContentRouter.h"
#include "shell/MainWindow.h"
#include "shell/QuitFlow.h"
#include "shell/ScreenRegistry.h"
#include "shell/WindowPlace.h"
#include "support/QuickPresses.h"
#include "support/Screenshots.h"
#include "support/TestPaths.h"
#include "widgets/Announcement.h"
#include "widgets/AppStyle.h"
#include "widgets/PaintedText.h"
#include "widgets/Typography.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <deque>

namespace orvane::app::testing {
namespace {

using orvane::testing::waitUntil;
using namespace std::chrono_literals;

// Answers the model's questions from a queue and records what was asked. A test pushes the index
// of the button to press, in the order the questions will come, and reads `asked` afterwards. A
// folder request gets no folder.
class Answers final : public ModelDialogs {
public:
    std::deque<int> script;
    std::vector<AlertRequest> asked;
    int runAlert(const AlertRequest& alert) override {
        asked.push_back(alert);
        // An empty script answers -1, which is no button's index, so an unexpected question is
        // neither confirmed nor left hanging. The request was recorded before this, so `asked`
        // still counts it.
        if (script.empty()) {
            return -1;
        }
        const int next = script.front();
        script.pop_front();
        return next;
    }
    std::optional<std::string> chooseFolder(const FolderRequest&) override { return std::nullopt; }
};

// Shows a screen over the running engine and gives the tests gestures in picture coordinates.
// `SetUp` puts the extra region on the engine, links the model, builds the window and waits for a
// live frame; a test then calls `openFromTheLoadout()` before using `layer`. What was edited is
// checked through the model's session, and what was saved through the bodies of the PUT requests.
class RegionEditorScreen : public OperationsFixture {
protected:
    void SetUp() override {
        orvane::widgets::AppStyle::apply();
        OperationsFixture::SetUp();
        // An engine region the editor cannot open: it must come back from every save unchanged.
        QJsonArray regions = engineObject("/scenes/scn_norte_2").value("regions").toArray();
        // Put first, this region has index 0 in each saved list, and the three the editor can open
        // follow at 1 to 3.
        regions.prepend(shortRegion());
        const auto put = engine.request("PUT", "/api/v1/scenes/scn_norte_2/regions",
                                        QJsonDocument(QJsonObject{{"regions", regions}}).toJson());
        ASSERT_EQ(put.status, 200);
        link();
        model->dialogs = answers;
        showScreen();
        // A failed ASSERT in `showScreen` returns from that function alone, so without this check
        // the set-up would go on with a null `view`.
        if (HasFatalFailure()) {
            return;
        }
        model->preview.start();
        // Waits for a frame from the engine, since the points the tests click are placed on the
        // picture.
        ASSERT_TRUE(waitUntil(
            [&] { return model->picture.latestFrame.peek() && model->picture.latestFrame.peek()->seq >= 0; },
            20s));
        layer = view->findChild<regions::RegionEditorLayer*>("regionEditor");
        ASSERT_NE(layer, nullptr);
    }

    void TearDown() override {
        // The widgets were built on the model's view, so the preview stops and the window goes
        // while the model still exists; the base tears down last.
        model->preview.stop();
        screen.reset();
        OperationsFixture::TearDown();
    }

    // The observe screen alone, in a roomy window.
    virtual void showScreen() {
        auto* alone =
            new observe::ObserveView(observe::observeParts(model->view()), [](const ClientPrefs&) {});
        // `screen` owns the window and `view` points into it. Here both are the same widget, but a
        // subclass may put the observe screen deeper inside another window.
        screen.reset(alone);
        view = alone;
        view->resize(1400, 860);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    }

    // Two points do not make an area, which is why the editor cannot open it. It also has no
    // `kind` and no `enabled`, so a save that filled in defaults would no longer equal this
    // object.
    static QJsonObject shortRegion() {
        return QJsonObject{{"id", "reg_short"},
                           {"label", "linha"},
                           {"polygon", QJsonArray{QJsonArray{0.1, 0.1}, QJsonArray{0.2, 0.2}}}};
    }

    // Opens the editor by its button and returns once the regions are loaded and the layer shows.
    // A failed ASSERT leaves this helper but not the test that called it.
    void openFromTheLoadout() {
        auto* areas = view->findChild<QToolButton*>("areasButton");
        ASSERT_NE(areas, nullptr);
        // The button may still be disabled while the screen catches up with the model, and a click
        // on a disabled button does nothing.
        ASSERT_TRUE(waitUntil([&] {
            QCoreApplication::processEvents();
            return areas->isEnabled();
        }));
        QTest::mouseClick(areas, Qt::LeftButton);
        ASSERT_TRUE(model->regionEditor.regionEditing.peek());
        ASSERT_TRUE(waitUntil([&] { return !model->station.regionsLoading.peek() && layer->isVisible(); }));
        QCoreApplication::processEvents();
        // Cleared last, so `putBodies()` counts what the test itself sends and not the traffic of
        // set-up and opening.
        clearRequests();
    }

    // A normalized picture point in the input layer's coordinates.
    QPoint at(double x, double y) const {
        // With a picture 800 wide starting at 100, x 0.60 gives 100 + 480 = 580. Rounding to a
        // whole pixel can shift a point by half a pixel, about 0.0006 of that width, so checks on
        // points set by mouse allow 0.005.
        const QRectF r = layer->imageRect();
        return QPointF(r.left() + x * r.width(), r.top() + y * r.height()).toPoint();
    }

    void click(QPoint point) { QTest::mouseClick(layer->input(), Qt::LeftButton, {}, point); }

    // What Qt delivers for a double click: press, release, double click, release.
    void doubleClick(QPoint point) {
        QWidget* input = layer->input();
        QTest::mousePress(input, Qt::LeftButton, {}, point);
        QTest::mouseRelease(input, Qt::LeftButton, {}, point);
        // Sent by hand so that exactly one press comes before it. That press already acts on the
        // draft, and the tests rely on the editor taking its effect back.
        QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(point), input->mapToGlobal(QPointF(point)),
                        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(input, &dbl);
        QTest::mouseRelease(input, Qt::LeftButton, {}, point);
    }

    // Moves in four equal steps, as a real drag delivers many moves; for a way of (40, 20) they
    // are (10, 5), (20, 10), (30, 15) and (40, 20). Multiplying before dividing makes the last
    // step land exactly on `to`.
    void drag(QPoint from, QPoint to) {
        QWidget* input = layer->input();
        QTest::mousePress(input, Qt::LeftButton, {}, from);
        for (int step = 1; step <= 4; ++step) {
            const QPoint p = from + (to - from) * step / 4;
            // A move is caused by no button, but the left one is reported as held; that is what
            // tells a drag from a hover.
            QMouseEvent move(QEvent::MouseMove, QPointF(p), input->mapToGlobal(QPointF(p)), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(input, &move);
        }
        QTest::mouseRelease(input, Qt::LeftButton, {}, to);
    }

    void hover(QPoint point) {
        QWidget* input = layer->input();
        QMouseEvent move(QEvent::MouseMove, QPointF(point), input->mapToGlobal(QPointF(point)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(input, &move);
    }

    // Finds a widget by type and object name below the observe screen. The name is printed on a
    // failure, so a renamed widget is easy to tell from a wrong value.
    template <typename T>
    T* child(const char* name) const {
        T* found = view->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    void saveShot(const QString& name) {
        // Lets pending layout and paint events run first, so the picture shows the state just
        // reached.
        QCoreApplication::processEvents();
        orvane::testing::saveScreenshot(*screen, name);
    }

    // Collects the `regions` list of each save of this scene, oldest first. Logged paths come
    // without the "/api/v1" that a direct engine request needs. The number of entries matters as
    // much as their content, as it shows whether one action saved once or twice.
    std::vector<QJsonArray> putBodies() const {
        std::vector<QJsonArray> out;
        for (const LoggedRequest& request : requests()) {
            if (request.method == "PUT" && request.path == "/scenes/scn_norte_2/regions") {
                out.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(request.body))
                                  .object()
                                  .value("regions")
                                  .toArray());
            }
        }
        return out;
    }

    // Shared, because the model and a quit flow are handed the same object; the test keeps its own
    // hold to script answers and read the questions.
    std::shared_ptr<Answers> answers = std::make_shared<Answers>();
    // The window shown, and the observe screen in it.
    std::unique_ptr<QWidget> screen;
    // Both point into the window that `screen` owns, so they are valid from `SetUp` until
    // `TearDown` resets it.
    observe::ObserveView* view = nullptr;
    regions::RegionEditorLayer* layer = nullptr;
};

// Takes one area through its whole life: three corners, closing, a name, a kind and one save. The
// body sent must hold the old regions in their places with the new one at the end.
TEST_F(RegionEditorScreen, DrawingANewAreaWithTheMouseSavesItAfterTheUntouchedRegions) {
    openFromTheLoadout();
    EXPECT_TRUE(child<QPushButton>("regionsDone")->isVisible());
    // The editor's buttons read a size above the captions (not the window's default).
    EXPECT_EQ(child<QPushButton>("regionsDone")->font().pixelSize(),
              widgets::Typography::caption().pixelSize() + 1);
    EXPECT_EQ(child<QPushButton>("skyKind")->font().pixelSize(),
              widgets::Typography::caption().pixelSize() + 1);
    EXPECT_FALSE(child<QToolButton>("areasButton")->isVisible());
    // The panel lists the regions the editor can open.
    EXPECT_EQ(child<widgets::PaintedText>("listHeader")->text(), QString::fromUtf8("Áreas marcadas (3)"));
    // The hint above it speaks of the chosen area, not of "marked" ones, which the list has three of.
    EXPECT_FALSE(child<widgets::PaintedText>("noSelection")->text().contains(QStringLiteral("marcad")));

    QTest::mouseClick(child<QPushButton>("newRegion"), Qt::LeftButton);
    ASSERT_TRUE(model->regionEditor.regionDrawingNew.peek());
    QCoreApplication::processEvents();
    click(at(0.60, 0.70));
    click(at(0.80, 0.70));
    click(at(0.80, 0.90));
    // Moving with no button held must not add a corner: the summary read next still says three
    // points.
    hover(at(0.65, 0.88));
    QCoreApplication::processEvents();
    EXPECT_EQ(child<widgets::PaintedText>("draftSummary")->text(), "3 pontos");
    EXPECT_TRUE(child<QPushButton>("closeDraft")->isEnabled());
    saveShot("region-editor-drawing");

    // A double click is not two single presses: its first press adds a vertex, the double click
    // takes that vertex back and closes the polygon.
    doubleClick(at(0.62, 0.90));
    // Still three, although the double click began with a press at a new place. A fourth point
    // here would mean that the press was kept as a corner.
    ASSERT_EQ(model->regionEditor.regionDraft.peek().size(), 3u);
    EXPECT_TRUE(model->regionEditor.regionDraftClosed.peek());
    QCoreApplication::processEvents();
    EXPECT_EQ(child<widgets::PaintedText>("draftSummary")->text(),
              QString::fromUtf8("Polígono fechado (3 pontos)"));
    // A double click on the closed shape, on its last corner, changes nothing of it.
    const std::vector<QPointF> closedShape = model->regionEditor.regionDraft.peek();
    const std::vector<std::string> noticesBefore = noticeTexts();
    doubleClick(at(0.80, 0.90));
    QCoreApplication::processEvents();
    EXPECT_EQ(model->regionEditor.regionDraft.peek(), closedShape);
    EXPECT_TRUE(model->regionEditor.regionDraftClosed.peek());
    EXPECT_EQ(noticeTexts(), noticesBefore) << "no warning either";
    EXPECT_EQ(child<widgets::PaintedText>("draftSummary")->text(),
              QString::fromUtf8("Polígono fechado (3 pontos)"));

    auto* name = child<QLineEdit>("newRegionName");
    // The draft keeps the text as typed, spaces included, so the field does not change under the
    // cursor. The trimming shows in the saved label, which is "telhado".
    QTest::keyClicks(name, "  telhado ");
    EXPECT_EQ(model->regionEditor.regionLabel.peek(), "  telhado ");
    QTest::mouseClick(child<QPushButton>("groundKind"), Qt::LeftButton);
    EXPECT_EQ(model->regionEditor.regionKind.peek(), "terrain");
    // A double click on "Salvar área" that lands before the panel shows the save under way saves once.
    orvane::testing::postClicks(child<QPushButton>("saveDraft"), 2);
    ASSERT_TRUE(waitUntil([&] { return !model->regionEditor.regionDrawingNew.peek(); }));
    settle();

    const std::vector<QJsonArray> bodies = putBodies();
    ASSERT_EQ(bodies.size(), 1u);
    const QJsonArray& sent = bodies[0];
    // Five entries: the short region, the three listed ones and the new area, so the new one is at
    // index 4.
    ASSERT_EQ(sent.size(), 5);
    EXPECT_EQ(sent[0].toObject(), shortRegion());
    const QJsonObject added = sent[4].toObject();
    EXPECT_EQ(added.value("label"), "telhado");
    EXPECT_EQ(added.value("kind"), "terrain");
    EXPECT_EQ(added.value("enabled"), true);
    const QJsonArray polygon = added.value("polygon").toArray();
    ASSERT_EQ(polygon.size(), 3);
    EXPECT_NEAR(polygon[0].toArray()[0].toDouble(), 0.60, 0.005);
    // The third corner was clicked at (0.80, 0.90). The tolerance covers the rounding of the click
    // to a whole pixel.
    EXPECT_NEAR(polygon[2].toArray()[1].toDouble(), 0.90, 0.005);
    QCoreApplication::processEvents();
    EXPECT_EQ(child<widgets::PaintedText>("listHeader")->text(), QString::fromUtf8("Áreas marcadas (4)"));
}

// Runs several edits through one session before a single save: a drag, undo, a deleted vertex, a
// new name and a switch. The order counts, since the drag also chooses the vertex that the later
// keys act on.
TEST_F(RegionEditorScreen, AdjustingWithTheMouseAndKeysEditsTheSessionAndSavesOnlyWhatChanged) {
    openFromTheLoadout();
    // Taken by value, because the undo checks below compare the session's later states with this
    // one.
    const EditablePolygon tree = *model->regionEditor.regionEditSession.peek()->polygon("reg_arvore01");
    // The tree region (0.86...0.95 by 0.55...0.75): a press inside selects it.
    click(at(0.90, 0.65));
    ASSERT_EQ(model->regionEditor.regionEditSession.peek()->selectedPolygonID, "reg_arvore01");
    QCoreApplication::processEvents();
    EXPECT_TRUE(child<QWidget>("selectedRegion")->isVisible());

    // Drag its first vertex; one undo step for the whole drag.
    drag(at(0.86, 0.55), at(0.84, 0.50));
    const EditablePolygon* moved = model->regionEditor.regionEditSession.peek()->polygon("reg_arvore01");
    EXPECT_NEAR(moved->vertices[0].x(), 0.84, 0.005);
    // The drag delivered four moves, yet one Ctrl+Z must bring back the start; a step per move
    // would leave the shape partway.
    EXPECT_EQ(model->regionEditor.regionEditSession.peek()->undoStack.size(), 1u);

    // Ctrl+Z undoes it, Ctrl+Backspace deletes the selected vertex, keys the editor does not use
    // pass by; an arrow moves the chosen vertex one step (one undo step).
    QTest::keyClick(layer->input(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(*model->regionEditor.regionEditSession.peek()->polygon("reg_arvore01"), tree);
    QTest::keyClick(layer->input(), Qt::Key_A);
    EXPECT_EQ(*model->regionEditor.regionEditSession.peek()->polygon("reg_arvore01"), tree);
    QTest::keyClick(layer->input(), Qt::Key_Left);
    EXPECT_NE(*model->regionEditor.regionEditSession.peek()->polygon("reg_arvore01"), tree);
    QTest::keyClick(layer->input(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(*model->regionEditor.regionEditSession.peek()->polygon("reg_arvore01"), tree);
    QTest::keyClick(layer->input(), Qt::Key_Backspace, Qt::ControlModifier);
    // Back at its four corners after the undo, the tree loses one and keeps three, the fewest an
    // area needs.
    EXPECT_EQ(model->regionEditor.regionEditSession.peek()->polygon("reg_arvore01")->vertices.size(), 3u);

    // Renaming through the panel, then the row's switch turns the sky region off.
    QCoreApplication::processEvents();
    auto* name = child<QLineEdit>("selectedName");
    // Selecting the old text first makes the typing replace it rather than add to it.
    name->selectAll();
    QTest::keyClicks(name, "Pinheiro");
    EXPECT_EQ(model->regionEditor.regionEditSession.peek()->polygon("reg_arvore01")->label, "Pinheiro");
    // The rows are looked up after events have run, so that they are the ones the panel shows
    // after the renaming.
    QCoreApplication::processEvents();
    auto rows = view->findChildren<regions::RegionRow*>();
    ASSERT_EQ(rows.size(), 3);
    QTest::mouseClick(rows[0]->findChild<QCheckBox*>("regionEnabled"), Qt::LeftButton);
    EXPECT_FALSE(model->regionEditor.regionEditSession.peek()->polygon("reg_ceu0norte")->enabled);

    QCoreApplication::processEvents();
    ASSERT_TRUE(child<QPushButton>("saveEdits")->isEnabled());
    QTest::mouseClick(child<QPushButton>("saveEdits"), Qt::LeftButton);
    // Both conditions are needed: the edits must count as saved, and no action may still be
    // running when the bodies are read.
    ASSERT_TRUE(
        waitUntil([&] { return !model->hasUnsavedRegionEdits() && model->busyKeys.busy.peek().empty(); }));
    const std::vector<QJsonArray> bodies = putBodies();
    ASSERT_EQ(bodies.size(), 1u);
    // Four regions in the engine's order: the short one, the sky now off at index 1, and the tree
    // at index 3 with its new name and three corners. The number of entries has not changed, as
    // nothing was added or deleted.
    ASSERT_EQ(bodies[0].size(), 4);
    EXPECT_EQ(bodies[0][0].toObject(), shortRegion());
    EXPECT_EQ(bodies[0][1].toObject().value("enabled"), false);
    EXPECT_EQ(bodies[0][3].toObject().value("label"), "Pinheiro");
    EXPECT_EQ(bodies[0][3].toObject().value("polygon").toArray().size(), 3);
    // A successful save empties the undo history, so Ctrl+Z cannot step back behind what the
    // engine now holds.
    EXPECT_TRUE(model->regionEditor.regionEditSession.peek()->undoStack.empty());

    // Escape clears the selection first, then closes the editor; the loadout shows "Áreas" again.
    QTest::keyClick(layer->input(), Qt::Key_Escape);
    EXPECT_TRUE(model->regionEditor.regionEditing.peek());
    QTest::keyClick(layer->input(), Qt::Key_Escape);
    EXPECT_FALSE(model->regionEditor.regionEditing.peek());
    QCoreApplication::processEvents();
    EXPECT_FALSE(layer->isVisible());
    EXPECT_TRUE(child<QToolButton>("areasButton")->isVisible());
}

// The same unsaved edit goes through two attempts to quit, first with a save that fails and then
// with a slow one that succeeds. The counters show which hook ended each attempt.
TEST_F(RegionEditorScreen, QuittingDuringTheSaveWaitsForItAndAFailedSaveKeepsTheApplication) {
    openFromTheLoadout();
    // Changed through the model rather than by mouse, since all this test needs is an unsaved
    // edit.
    model->setRegionEnabledInSession("reg_ceu0norte", false);
    int terminated = 0;
    int cancelled = 0;
    // The flow reports its end through the hooks: `terminate` when the application may go,
    // `cancelled` when it stays. They capture the counters by reference, so these are declared
    // before the flow and outlive it.
    shell::QuitFlow flow(
        shell::QuitFlow::RegionEdits::of(model->view().regionEditor, model->view().regionEditorOps), answers,
        clock,
        shell::QuitFlow::Hooks{.terminate = [&] { ++terminated; },
                               .activate = {},
                               .cancelled = [&] { ++cancelled; },
                               .openDraft = {}});

    // A failing save keeps the application and the edit.
    refuse("PUT", "/scenes/scn_norte_2/regions", "Disco cheio");
    answers->script.push_back(0); // "Salvar e sair"
    // `later` means the reply is not yet a decision, since the save runs first; the result comes
    // through a hook.
    EXPECT_EQ(flow.requestQuit(), shell::QuitFlow::Reply::later);
    ASSERT_TRUE(waitUntil([&] { return cancelled == 1; }));
    EXPECT_EQ(terminated, 0);
    EXPECT_TRUE(model->regionEditor.regionEditing.peek());
    // The failed save must leave the edit in the session, and the second attempt depends on that:
    // with nothing unsaved there would be no second question.
    EXPECT_TRUE(model->hasUnsavedRegionEdits());

    // A save that takes a while: the quit answers once it succeeded.
    delay("PUT", "/scenes/scn_norte_2/regions", 0.5);
    answers->script.push_back(0);
    EXPECT_EQ(flow.requestQuit(), shell::QuitFlow::Reply::later);
    EXPECT_TRUE(flow.waiting());
    ASSERT_TRUE(waitUntil([&] { return terminated == 1; }));
    // Once the save has succeeded the editor closes as part of quitting.
    EXPECT_FALSE(model->regionEditor.regionEditing.peek());
    // One question per attempt: neither the failure nor the wait for the save asked again.
    EXPECT_EQ(answers->asked.size(), 2u);
    EXPECT_EQ(engineObject("/scenes/scn_norte_2").value("regions").toArray()[0].toObject(), shortRegion());
}

// Keys go to whichever widget has the focus, not straight to the input layer, so a panel button
// that kept the focus after a click would make this test fail.
TEST_F(RegionEditorScreen, TheEditorKeysStillReachThePictureAfterAClickOnThePanel) {
    // Qt gives the focus to a widget in the active window, so the focus checks mean something only
    // once this window is active.
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view));
    openFromTheLoadout();
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == layer->input(); }));
    // Pending events run first because the focus may be handed back to the picture after the click
    // returns. The focus widget is looked up again for each key.
    const auto keyToFocus = [](int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QCoreApplication::processEvents();
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, Qt::Key(key), modifiers);
    };

    // The trash of a row deletes its region (one undo step); Ctrl+Z, typed next, brings it back.
    auto rows = view->findChildren<regions::RegionRow*>();
    ASSERT_EQ(rows.size(), 3);
    // Each row's bin is read with its area, as its switch is.
    QStringList bins;
    for (const regions::RegionRow* row : rows) {
        const QString bin = row->findChild<QAbstractButton*>("regionDelete")->accessibleName();
        EXPECT_EQ(bin.mid(0, 12), QStringLiteral("Apagar área "));
        // The first 12 characters of the bin's name are "Apagar área ", and the switch's name has
        // an opening of 7. What follows is compared, so both controls of a row must name the same
        // area.
        EXPECT_EQ(bin.mid(12), row->findChild<QCheckBox*>("regionEnabled")->accessibleName().mid(7));
        bins.append(bin);
    }
    bins.removeDuplicates();
    // Three names are left after removing duplicates, so no two bins sound alike to a screen
    // reader.
    EXPECT_EQ(bins.size(), 3);
    QTest::mouseClick(rows[0]->findChild<QAbstractButton*>("regionDelete"), Qt::LeftButton);
    ASSERT_EQ(model->regionEditor.regionEditSession.peek()->polygons.size(), 2u);
    QCoreApplication::processEvents();
    EXPECT_TRUE(answers->asked.empty())
        << "inside the editor, where undo and Cancelar still work, no question";
    keyToFocus(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(model->regionEditor.regionEditSession.peek()->polygons.size(), 3u);
    // Undo brings back the state that was loaded, and the session then counts as unchanged rather
    // than as edited twice.
    EXPECT_FALSE(model->hasUnsavedRegionEdits());

    // "Nova área", then Return and Delete act on the draft, and Esc on an empty draft closes it all.
    QTest::mouseClick(child<QPushButton>("newRegion"), Qt::LeftButton);
    ASSERT_TRUE(model->regionEditor.regionDrawingNew.peek());
    for (const QPointF p : {QPointF(0.2, 0.2), QPointF(0.3, 0.2), QPointF(0.3, 0.3)}) {
        click(at(p.x(), p.y()));
    }
    QCoreApplication::processEvents();
    // The draft shrinks one step at a time: three points, two after the undo button, one after
    // Delete and none after Escape. That Escape clears the draft but leaves the editor open; the
    // next one, with nothing left to clear, closes it.
    QTest::mouseClick(child<QPushButton>("undoPoint"), Qt::LeftButton);
    ASSERT_EQ(model->regionEditor.regionDraft.peek().size(), 2u);
    keyToFocus(Qt::Key_Delete);
    EXPECT_EQ(model->regionEditor.regionDraft.peek().size(), 1u);
    keyToFocus(Qt::Key_Escape);
    EXPECT_TRUE(model->regionEditor.regionDraft.peek().empty());
    EXPECT_TRUE(model->regionEditor.regionEditing.peek());
    keyToFocus(Qt::Key_Escape);
    EXPECT_FALSE(model->regionEditor.regionEditing.peek());
}

// Does the work of the mouse with keys alone and checks after the steps what a screen reader would
// be told. It first adjusts an existing area and then draws a new one, so the one save at the end
// carries both.
TEST_F(RegionEditorScreen, AnAreaIsChosenMovedAndDrawnFromTheKeyboardWithEachStepSaid) {
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view));
    openFromTheLoadout();
    QWidget* picture = layer->input();
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == picture; }));
    EXPECT_TRUE(picture->accessibleDescription().startsWith(QString::fromUtf8("Ajuste das áreas")));
    // Returns the accessible name of the last announcement sign found in the window, or an empty
    // text when there is none. It reads what assistive technology gets, not a string kept by the
    // editor.
    const auto lastSaid = [&] {
        // A text waits for the window to settle before its sign shows: show what waits now.
        widgets::Announcement::sayWaitingNow();
        const QList<QWidget*> signs =
            view->window()->findChildren<QWidget*>(QString::fromLatin1(widgets::Announcement::signName));
        if (signs.isEmpty()) {
            return QString();
        }
        QAccessibleInterface* sign = QAccessible::queryAccessibleInterface(signs.last());
        return sign ? sign->text(QAccessible::Name) : QString();
    };
    // Sends the key to a named widget, so where the focus went is checked apart from this, by
    // waiting on `focusWidget()`. Events run after each key, so the next check sees its effect.
    const auto press = [](QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(target, Qt::Key(key), modifiers);
        QCoreApplication::processEvents();
    };
    // Reads the session anew on each call and returns a copy, so `before` and `beforePoint` stay
    // as they were when taken.
    const auto tree = [&] { return *model->regionEditor.regionEditSession.peek()->polygon("reg_arvore01"); };

    // The area is chosen from its row; the keyboard then goes to the picture.
    auto* row = view->findChild<regions::RegionRow*>("regionRow_reg_arvore01");
    ASSERT_NE(row, nullptr);
    QPushButton* choose = row->chooseButton();
    ASSERT_TRUE(choose->isVisible());
    EXPECT_EQ(choose->accessibleName(), QString::fromUtf8("Ajustar Árvore na imagem"));
    choose->setFocus(Qt::TabFocusReason);
    press(choose, Qt::Key_Space);
    // Choosing an area from its row hands the focus to the picture, so the arrows that follow act
    // on the area and not on the panel.
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == picture; }));
    EXPECT_EQ(model->regionEditor.regionEditSession.peek()->selectedPolygonID, "reg_arvore01");
    EXPECT_TRUE(lastSaid().startsWith(QString::fromUtf8("Árvore escolhida, chão")))
        << lastSaid().toStdString();

    // The arrows move the whole area, Shift by a bigger step; each step says where its middle is.
    const EditablePolygon before = tree();
    press(picture, Qt::Key_Right);
    EXPECT_NEAR(tree().vertices[0].x() - before.vertices[0].x(), regions::RegionEditorLayer::keyStep, 1e-9);
    EXPECT_TRUE(lastSaid().startsWith(QString::fromUtf8("Árvore: meio em x "))) << lastSaid().toStdString();
    press(picture, Qt::Key_Down, Qt::ShiftModifier);
    // Vertex 1 is measured here and vertex 0 after the step to the right, as both must move when
    // no single point is chosen.
    EXPECT_NEAR(tree().vertices[1].y() - before.vertices[1].y(), regions::RegionEditorLayer::bigKeyStep,
                1e-9);

    // Page Down chooses its first point; the arrows then move that point alone.
    press(picture, Qt::Key_PageDown);
    // The index counts from 0 while the spoken text counts from 1, so index 0 is said as "Ponto
    // 1".
    EXPECT_EQ(model->regionEditor.regionEditSession.peek()->selectedVertexIndex,
              std::optional<std::size_t>(0));
    EXPECT_TRUE(lastSaid().startsWith(QStringLiteral("Ponto 1 de "))) << lastSaid().toStdString();
    const EditablePolygon beforePoint = tree();
    press(picture, Qt::Key_Left);
    EXPECT_NEAR(beforePoint.vertices[0].x() - tree().vertices[0].x(), regions::RegionEditorLayer::keyStep,
                1e-9);
    // The neighbour stays put, which tells moving one point from moving the whole area.
    EXPECT_EQ(tree().vertices[1], beforePoint.vertices[1]);
    EXPECT_TRUE(model->hasUnsavedRegionEdits());

    // A switch pressed from the keyboard keeps the focus: the picture does not take it.
    QCheckBox* on = row->enabledSwitch();
    on->setFocus(Qt::TabFocusReason);
    press(on, Qt::Key_Space);
    EXPECT_TRUE(orvane::testing::settle());
    EXPECT_TRUE(tree().enabled) << "the tree was off";
    // A switch can be pressed several times in a row, so it keeps the focus. Choosing an area or
    // starting a new one hands the focus to the picture instead.
    EXPECT_EQ(QApplication::focusWidget(), on);

    // "Nova área" from the keyboard: its button goes with the block, and the picture takes the keys.
    auto* newRegion = child<QPushButton>("newRegion");
    newRegion->setFocus(Qt::TabFocusReason);
    press(newRegion, Qt::Key_Space);
    ASSERT_TRUE(model->regionEditor.regionDrawingNew.peek());
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == picture; }));
    EXPECT_TRUE(picture->accessibleDescription().startsWith(QString::fromUtf8("Desenho de uma área nova")));

    // The keyboard's point starts in the middle; Space marks a corner there, the arrows move it.
    press(picture, Qt::Key_Space);
    // The first corner needs no arrow key, as the keyboard's point begins at 0.5, 0.5. One corner
    // is below the least number, so the text adds "mín. 3".
    EXPECT_EQ(lastSaid(), QString::fromUtf8("Canto 1 em x 50 %, y 50 %; 1 ponto (mín. 3)."));
    press(picture, Qt::Key_Right, Qt::ShiftModifier);
    press(picture, Qt::Key_Right, Qt::ShiftModifier);
    // Two steps with Shift lead from 50 % to 60 %, so one is 5 % of the picture. Moving says the
    // position alone and adds no corner.
    EXPECT_EQ(lastSaid(), QStringLiteral("x 60 %, y 50 %"));
    press(picture, Qt::Key_Space);
    press(picture, Qt::Key_Down, Qt::ShiftModifier);
    press(picture, Qt::Key_Down, Qt::ShiftModifier);
    press(picture, Qt::Key_Space);
    press(picture, Qt::Key_Left, Qt::ShiftModifier);
    press(picture, Qt::Key_Left);
    press(picture, Qt::Key_Space);
    // From x 60 %, a step with Shift takes 5 % and a plain one 0.5 %, which leaves 54.5 %. Two
    // steps down had brought y from 50 % to 60 %. The decimal comma is that of the interface
    // language.
    EXPECT_EQ(lastSaid(), QString::fromUtf8("Canto 4 em x 54,5 %, y 60 %; 4 pontos."));
    // Delete takes the last corner back; Space puts it again.
    press(picture, Qt::Key_Delete);
    EXPECT_EQ(model->regionEditor.regionDraft.peek().size(), 3u);
    EXPECT_EQ(lastSaid(), QString::fromUtf8("Canto desfeito; 3 pontos."));
    // Delete removed the corner but left the keyboard's point where it was, so Space marks the
    // same place again without any arrow.
    press(picture, Qt::Key_Space);
    press(picture, Qt::Key_Return);
    EXPECT_TRUE(model->regionEditor.regionDraftClosed.peek());
    EXPECT_EQ(lastSaid(), QString::fromUtf8("Polígono fechado (4 pontos)"));
    // Space on the closed shape adds nothing.
    press(picture, Qt::Key_Space);
    // A corner added after closing would change a finished shape. The key is refused and the
    // reason is said, so a user who does not see the picture knows why nothing happened.
    EXPECT_EQ(model->regionEditor.regionDraft.peek().size(), 4u);
    EXPECT_EQ(lastSaid(), QStringLiteral("A área já está fechada. Delete a reabre."));

    // Saved from the keyboard, the shape goes with the session's edits.
    auto* save = child<QPushButton>("saveDraft");
    ASSERT_TRUE(save->isEnabled());
    save->setFocus(Qt::TabFocusReason);
    press(save, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return !model->regionEditor.regionDrawingNew.peek(); }));
    settle();
    const std::vector<QJsonArray> bodies = putBodies();
    ASSERT_EQ(bodies.size(), 1u);
    // The new area is the last entry. The same body also carries the edits made to the tree, as
    // there was one PUT.
    const QJsonArray polygon = bodies[0].last().toObject().value("polygon").toArray();
    ASSERT_EQ(polygon.size(), 4);
    const QPointF expected[] = {{0.5, 0.5}, {0.6, 0.5}, {0.6, 0.6}, {0.545, 0.6}};
    for (int i = 0; i < 4; ++i) {
        // The tolerance is far tighter than for mouse points, because keyboard steps are fractions
        // of the picture and pass through no pixel rounding. The fourth corner checks the 0.545
        // worked out from the steps.
        EXPECT_NEAR(polygon[i].toArray()[0].toDouble(), expected[i].x(), 1e-6) << i;
        EXPECT_NEAR(polygon[i].toArray()[1].toDouble(), expected[i].y(), 1e-6) << i;
    }
    saveShot("region-editor-keyboard");
}

// The panel casts its shadow (black at 0.4, radius 12, 4 points down) over the drawing and the
// input layer, under the panel itself, and takes no press.
TEST_F(RegionEditorScreen, ThePanelCastsItsShadowOverTheDrawing) {
    openFromTheLoadout();
    QWidget* shadow = layer->panelShadow();
    regions::RegionEditorPanel* panel = layer->panel();
    const QObjectList order = layer->children();
    // Qt paints sibling widgets in the order of the child list, later ones on top. The order from
    // back to front must be canvas, input, shadow, panel; a shadow after the panel would darken
    // its controls.
    EXPECT_LT(order.indexOf(layer->canvas()), order.indexOf(layer->input()));
    EXPECT_LT(order.indexOf(layer->input()), order.indexOf(shadow));
    EXPECT_LT(order.indexOf(shadow), order.indexOf(panel));
    // The shadow lies over the input layer, so without this attribute it would swallow presses
    // meant for the picture around the panel.
    EXPECT_TRUE(shadow->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(shadow->geometry().contains(panel->geometry()));

    // The shadow is drawn alone on white, so the darkness of a pixel is what it takes from 255: a
    // grey of 205 gives 50. The empty render flags leave out the window background and any child
    // widgets.
    QImage cast(shadow->size(), QImage::Format_ARGB32_Premultiplied);
    cast.fill(Qt::white);
    shadow->render(&cast, QPoint(), QRegion(), QWidget::RenderFlags());
    // The panel's rectangle is in the layer's coordinates. Subtracting the shadow's position turns
    // it into the coordinates of the image.
    const QRect card = panel->geometry().translated(-shadow->pos());
    const auto darkness = [&](int x, int y) { return 255 - qGray(cast.pixel(x, y)); };
    // The three samples lie about 5 pixels outside the card. With the shadow moved down, the lower
    // edge must be darker than both the side and the top.
    const int below = darkness(card.center().x(), card.bottom() + 5);
    const int above = darkness(card.center().x(), card.top() - 5);
    const int beside = darkness(card.left() - 5, card.center().y());
    EXPECT_GT(below, 40) << "the shadow lies under the panel's lower edge";
    EXPECT_GT(below, above) << "moved 4 points down";
    EXPECT_GT(beside, 15);
    EXPECT_LT(beside, below);
    // The last row of the image must be almost white; a darker one would show as a hard line where
    // the shadow widget ends.
    EXPECT_LE(darkness(card.center().x(), cast.height() - 1), 8) << "it fades out within its reach";
}

// The observe screen as the application window holds it, at the window's minimum size, with the
// inspector column beside it.
class RegionEditorAtMinimumSize : public RegionEditorScreen {
protected:
    void showScreen() override {
        // The route is registered before the window is built, since the window gets its centre
        // screen from this registry. The window creates the observe screen itself, so `view` is
        // fetched from the content afterwards.
        registry.setCentre(shell::Route::observe, [](const shell::ScreenContext& context) -> QWidget* {
            return new observe::ObserveView(
                observe::observeParts(context.model), [](const ClientPrefs&) {}, context.parent);
        });
        windows = std::make_unique<shell::WindowPlace>(model->view());
        auto* window = new shell::MainWindow(model->view(), registry, *windows);
        screen.reset(window);
        window->resize(window->minimumSize());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        // A layout that needs more room can force a window to be larger than asked. This check
        // makes sure that the minimum size is what gets tested.
        ASSERT_EQ(window->size(), QSize(shell::MainWindow::minimumWidth, shell::MainWindow::minimumHeight));
        view = qobject_cast<observe::ObserveView*>(window->content()->screen());
        ASSERT_NE(view, nullptr);
    }

    void TearDown() override {
        RegionEditorScreen::TearDown();
        // The window was given a reference to this object, so it goes after the base has destroyed
        // the window.
        windows.reset();
    }

    // Gives the scene the engine runs `count` regions, side by side on the left of the picture.
    void giveTheSceneRegions(int count) {
        // Replaces the scene's whole list, including the short region from set-up, so the panel
        // shows exactly `count` rows. Each area is 0.05 wide with a gap of 0.02: the first spans
        // 0.04 to 0.09 and the sixth 0.39 to 0.44, which leaves the right half free for drawing.
        QJsonArray regions;
        for (int i = 0; i < count; ++i) {
            const double left = 0.04 + 0.07 * i;
            regions.append(
                QJsonObject{{"id", QStringLiteral("reg_%1").arg(i)},
                            {"kind", i % 2 == 0 ? "sky" : "terrain"},
                            {"label", QStringLiteral("Área %1").arg(i + 1)},
                            {"enabled", true},
                            {"polygon", QJsonArray{QJsonArray{left, 0.55}, QJsonArray{left + 0.05, 0.55},
                                                   QJsonArray{left + 0.05, 0.70}, QJsonArray{left, 0.70}}}});
        }
        const auto put = engine.request("PUT", "/api/v1/scenes/scn_norte_2/regions",
                                        QJsonDocument(QJsonObject{{"regions", regions}}).toJson());
        ASSERT_EQ(put.status, 200);
    }

    // Every control and text of the panel at its full height inside the panel, the panel inside
    // the picture area, and every row of the list reachable by scrolling it.
    void expectThePanelWhole(const std::string& what) {
        SCOPED_TRACE(what);
        QCoreApplication::processEvents();
        regions::RegionEditorPanel* panel = layer->panel();
        EXPECT_TRUE(layer->rect().contains(panel->geometry()))
            << "panel " << panel->geometry().height() << " high in " << layer->height();
        auto* list = panel->findChild<QScrollArea*>("regionList");
        ASSERT_NE(list, nullptr);
        // Checks one control against the height it needs. Hidden controls are skipped, and so is
        // whatever lies inside the list, which may be scrolled out of view and is checked row by
        // row below.
        const auto check = [&](QWidget* item, int wanted) {
            if (!item->isVisibleTo(panel) || list->isAncestorOf(item)) {
                return;
            }
            const QRect inPanel(item->mapTo(panel, QPoint(0, 0)), item->size());
            EXPECT_GE(item->height(), wanted) << item->objectName().toStdString();
            EXPECT_TRUE(panel->rect().contains(inPanel)) << item->objectName().toStdString();
        };
        for (QAbstractButton* control : panel->findChildren<QAbstractButton*>()) {
            check(control, control->sizeHint().height());
        }
        for (QLineEdit* field : panel->findChildren<QLineEdit*>()) {
            check(field, field->sizeHint().height());
        }
        for (widgets::PaintedText* text : panel->findChildren<widgets::PaintedText*>()) {
            // A text may wrap, so the height it needs depends on its present width; a fixed size
            // hint would not show a line that is cut off.
            check(text, text->heightForWidth(text->width()));
        }
        const auto rows = panel->findChildren<regions::RegionRow*>();
        for (regions::RegionRow* row : rows) {
            // Each row is scrolled into view before it is measured, and events run so that its new
            // position is in effect. A row that still does not fit in the viewport cannot be
            // reached whole.
            list->ensureWidgetVisible(row, 0, 0);
            QCoreApplication::processEvents();
            const QRect shown(row->mapTo(list->viewport(), QPoint(0, 0)), row->size());
            EXPECT_TRUE(list->viewport()->rect().contains(shown)) << row->region().id;
            EXPECT_GE(row->height(), row->sizeHint().height()) << row->region().id;
        }
        if (!rows.isEmpty()) {
            EXPECT_GE(list->viewport()->height(), rows.front()->height()) << "at least one row shows";
        }
        // Scrolls back to the top, so the next state is checked from the same position.
        list->verticalScrollBar()->setValue(0);
    }

    shell::ScreenRegistry registry;
    std::unique_ptr<shell::WindowPlace> windows;
};

// One window goes through the editor's states for each number of regions, as the panel's height
// depends on both. The end of each round must leave the editor closed, or the next opening would
// not start from the loadout.
TEST_F(RegionEditorAtMinimumSize, EveryControlAndRowIsWholeWithNoneOneOrSixRegions) {
    for (const int count : {0, 1, 6}) {
        SCOPED_TRACE(count);
        // Given before opening, because the editor loads the scene's regions as it opens.
        giveTheSceneRegions(count);
        openFromTheLoadout();
        ASSERT_EQ(view->findChildren<regions::RegionRow*>().size(), count);
        expectThePanelWhole("adjusting");
        if (count > 0) {
            // This point lies inside the first area, which spans 0.04 to 0.09 across and 0.55 to
            // 0.70 down.
            click(at(0.065, 0.62));
            ASSERT_EQ(model->regionEditor.regionEditSession.peek()->selectedPolygonID, "reg_0");
            expectThePanelWhole("a region selected");
        }
        QTest::mouseClick(child<QPushButton>("newRegion"), Qt::LeftButton);
        ASSERT_TRUE(model->regionEditor.regionDrawingNew.peek());
        expectThePanelWhole("drawing");
        // The picture's badges lie over the editor: the panel is put where none covers it.
        auto* picture = view->findChild<observe::PreviewView*>("livePicture");
        ASSERT_NE(picture, nullptr);
        // An empty badge rectangle intersects nothing, so without this check the next one would
        // pass even if no badge were shown.
        EXPECT_FALSE(picture->badgesArea().isEmpty());
        EXPECT_FALSE(layer->panel()->geometry().intersects(picture->badgesArea()));
        if (count == 1) {
            // A closed draft of four points: the count is never cut off.
            for (const QPointF p :
                 {QPointF(0.5, 0.6), QPointF(0.6, 0.6), QPointF(0.6, 0.7), QPointF(0.5, 0.7)}) {
                click(at(p.x(), p.y()));
            }
            ASSERT_EQ(model->regionEditor.regionDraft.peek().size(), 4u);
            QCoreApplication::processEvents();
            QTest::mouseClick(child<QPushButton>("closeDraft"), Qt::LeftButton);
            ASSERT_TRUE(model->regionEditor.regionDraftClosed.peek());
            QCoreApplication::processEvents();
            auto* summary = child<widgets::PaintedText>("draftSummary");
            EXPECT_EQ(summary->text(), QString::fromUtf8("Polígono fechado (4 pontos)"));
            // The text can be right while its drawing is shortened, so both are checked. The
            // closed form is longer than a plain count of points.
            EXPECT_FALSE(summary->isCut());
            expectThePanelWhole("a closed draft");
            saveShot("region-editor-closed-draft-minimum");
        }
        if (count == 0) {
            saveShot("region-editor-empty-minimum");
        } else if (count == 6) {
            // The star caption in the picture's bottom corner: the panel's list ends above it.
            model->settings.prefs.mutate([](ClientPrefs& prefs) { prefs.showStars = true; });
            records::OverlayStars stars;
            stars.status = "no_calibration";
            model->picture.lastStars.set(stars);
            auto* caption = picture->findChild<QWidget*>("starsCaption");
            ASSERT_NE(caption, nullptr);
            // The caption appears and the panel gives way in later events, so the condition is
            // polled instead of being checked once.
            ASSERT_TRUE(waitUntil([&] {
                QCoreApplication::processEvents();
                return caption->isVisible() && !layer->panel()->geometry().intersects(caption->geometry());
            })) << "the panel lies over the star caption";
            expectThePanelWhole("with the star caption");
            saveShot("region-editor-six-minimum");
        }
        // Leaving the drawing comes first, then cancelling the editor, which drops the draft.
        // Nothing was saved, so the engine still holds the list given at the start of the round.
        QTest::mouseClick(child<QPushButton>("backToAdjusting"), Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>("cancelEditing"), Qt::LeftButton);
        ASSERT_FALSE(model->regionEditor.regionEditing.peek());
    }
}

// A saved region's row in the station's list, outside the editor: its bin goes to the engine.
class SavedRegionRow : public OperationsFixture {
protected:
    void SetUp() override {
        OperationsFixture::SetUp();
        link();
        model->dialogs = answers;
        // Loading runs on its own after `detach`, so the set-up waits until the model holds the
        // scene; the tests read its regions at once.
        platform::detach(model->loadScene(scene));
        ASSERT_TRUE(waitUntil([&] { return model->scene(scene).has_value(); }));
    }

    // Asks the engine and not the model, so a deletion that had changed just the client's copy
    // would not show here.
    std::vector<std::string> engineRegionIDs() const {
        std::vector<std::string> out;
        for (const QJsonValue& region :
             engineObject("/scenes/" + QString::fromStdString(scene)).value("regions").toArray()) {
            out.push_back(region.toObject().value("id").toString().toStdString());
        }
        return out;
    }

    const std::string scene = "scn_norte_2";
    std::shared_ptr<Answers> answers = std::make_shared<Answers>();
};

TEST_F(SavedRegionRow, TheBinAsksNamingTheRegionAndCancelKeepsItOnTheEngine) {
    const std::vector<std::string> before = engineRegionIDs();
    ASSERT_NE(std::find(before.begin(), before.end(), "reg_chao0morro"), before.end());
    records::SceneRegion hill;
    // Held by value, so the list stays alive and unchanged while the loop runs over it.
    const records::Scene held = *model->scene(scene);
    for (const records::SceneRegion& region : *held.regions) {
        if (region.id == "reg_chao0morro") {
            hill = region;
        }
    }
    // The row is built without the editor's panel, so its bin acts on the saved scene. That is why
    // it asks first, unlike a row inside the editor, where undo is at hand.
    regions::RegionRow row({*model, *model});
    row.setRegion(hill, scene, false, false);
    auto* bin = row.findChild<QAbstractButton*>("regionDelete");
    ASSERT_NE(bin, nullptr);

    // "Cancelar" (and a question closed any other way) sends nothing.
    for (const int answer : {1, -1}) {
        // The buttons are "Excluir" at 0 and "Cancelar" at 1, while -1 stands for a question
        // closed without a button. Both answers must leave the engine as it was.
        answers->script = {answer};
        answers->asked.clear();
        clearRequests();
        QTest::mouseClick(bin, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return answers->asked.size() == 1; }));
        passMarker();
        EXPECT_EQ(answers->asked.front().message, "Excluir “Morro e telhado”?");
        EXPECT_EQ(answers->asked.front().buttons, (std::vector<std::string>{"Excluir", "Cancelar"}));
        EXPECT_TRUE(paths().empty()) << answer;
        EXPECT_EQ(engineRegionIDs(), before);
    }

    // "Excluir" saves the list without it.
    answers->script = {0};
    QTest::mouseClick(bin, Qt::LeftButton);
    // Deleting goes through a question and a request, so the engine's own list is polled until it
    // is one shorter.
    ASSERT_TRUE(waitUntil([&] { return engineRegionIDs().size() == before.size() - 1; }));
    const std::vector<std::string> after = engineRegionIDs();
    EXPECT_EQ(std::find(after.begin(), after.end(), "reg_chao0morro"), after.end());
}

// Covers a change whose answer comes too late: the client reports a failure, yet the engine
// applies the change afterwards. The held PUT, the moved clock and the release have to come in
// this order to produce that.
TEST_F(SavedRegionRow, ASwitchThatGotNoAnswerShowsWhatTheEngineHoldsAtItsNextAnswer) {
    const auto heldRegion = [&](const std::string& id) {
        records::SceneRegion found;
        const records::Scene held = *model->scene(scene);
        for (const records::SceneRegion& region : *held.regions) {
            if (region.id == id) {
                found = region;
            }
        }
        return found;
    };
    const auto engineEnabled = [&](const std::string& id) {
        for (const QJsonValue& region :
             engineObject("/scenes/" + QString::fromStdString(scene)).value("regions").toArray()) {
            if (region.toObject().value("id").toString().toStdString() == id) {
                // A region without the key counts as enabled. One that is not in the list at all
                // gives false.
                return region.toObject().value("enabled").toBool(true);
            }
        }
        return false;
    };
    ASSERT_FALSE(records::isRegionEnabled(heldRegion("reg_arvore01")));
    regions::RegionRow row({*model, *model});
    row.setRegion(heldRegion("reg_arvore01"), scene, false, false);

    // The engine takes the change only once the client gave up waiting for its answer.
    control("hold",
            QJsonObject{{"path", "/api/v1/scenes/scn_norte_2/regions"}, {"method", "PUT"}, {"times", 1}});
    row.enabledSwitch()->click();
    // The clock may move only after the request has reached the engine; otherwise the time would
    // pass before there was an answer to wait for.
    ASSERT_TRUE(waitUntil([&] { return indexOf(paths(), "PUT /scenes/scn_norte_2/regions") >= 0; }));
    // Moves the fixture's clock instead of really waiting, far enough for the client to give up.
    clock.advance(61s);
    ASSERT_TRUE(waitUntil([&] { return model->busyKeys.busy.peek().empty(); }));
    const std::vector<std::string> told = noticeTexts();
    ASSERT_FALSE(told.empty());
    EXPECT_TRUE(told.front().starts_with("Salvar regiões: ")) << told.front();
    // Counted while the failure is still shown; the last check expects exactly one fewer.
    const std::size_t toastsWithFailure = model->noticeBoard.toastIDs.peek().size();
    // After giving up, the client must not assume that the switch took effect, so the model still
    // shows the area as off.
    EXPECT_FALSE(records::isRegionEnabled(heldRegion("reg_arvore01"))) << "nothing known yet";
    control("release", QJsonObject{});
    ASSERT_TRUE(waitUntil([&] { return engineEnabled("reg_arvore01"); }));

    // The engine's next answer: the scene is read again, the row's region is the engine's, and the
    // failure, which did not happen after all, leaves the screen.
    model->handleSSE("narrator", QJsonDocument(QJsonObject{{"text", "de volta"}}).toJson());
    ASSERT_TRUE(waitUntil([&] { return records::isRegionEnabled(heldRegion("reg_arvore01")); }));
    settle();
    EXPECT_EQ(model->noticeBoard.toastIDs.peek().size(), toastsWithFailure - 1);
}

// The modifiers matter differently for each key: undo needs Ctrl and allows Shift, Return and
// Backspace work with or without Ctrl, and an arrow takes Shift but is refused with Ctrl. Tab
// stays unmapped, so it can still move the focus out of the picture.
TEST(RegionInputKeys, TheEditorKeysAndNothingElse) {
    using Key = regions::RegionInputView::Key;
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        std::optional<Key> mapped;
    };
    const Case cases[] = {
        {Qt::Key_Z, Qt::ControlModifier, Key::undo},
        {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, Key::undo},
        {Qt::Key_Z, Qt::NoModifier, std::nullopt},
        {Qt::Key_Return, Qt::NoModifier, Key::enter},
        {Qt::Key_Enter, Qt::KeypadModifier, Key::enter},
        {Qt::Key_Return, Qt::ControlModifier, Key::enter},
        {Qt::Key_Backspace, Qt::NoModifier, Key::del},
        {Qt::Key_Backspace, Qt::ControlModifier, Key::del},
        {Qt::Key_Delete, Qt::NoModifier, Key::del},
        {Qt::Key_Escape, Qt::NoModifier, Key::escape},
        {Qt::Key_Left, Qt::NoModifier, Key::left},
        {Qt::Key_Down, Qt::ShiftModifier, Key::down},
        {Qt::Key_Left, Qt::ControlModifier, std::nullopt},
        {Qt::Key_Space, Qt::NoModifier, Key::space},
        {Qt::Key_PageDown, Qt::NoModifier, Key::nextPoint},
        {Qt::Key_PageUp, Qt::NoModifier, Key::previousPoint},
        {Qt::Key_Tab, Qt::NoModifier, std::nullopt},
        {Qt::Key_S, Qt::ControlModifier, std::nullopt},
    };
    for (const Case& c : cases) {
        const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers);
        EXPECT_EQ(regions::RegionInputView::map(event), c.mapped) << c.key;
    }
}

// The least number is named while there are one or two points and dropped once enough are set. A
// closed draft uses a sentence of its own.
TEST(RegionEditorTexts, DraftSummaryAndRowTexts) {
    EXPECT_EQ(regions::RegionEditorPanel::draftText(0, false), "Nenhum ponto ainda");
    EXPECT_EQ(regions::RegionEditorPanel::draftText(1, false), QString::fromUtf8("1 ponto (mín. 3)"));
    EXPECT_EQ(regions::RegionEditorPanel::draftText(2, false), QString::fromUtf8("2 pontos (mín. 3)"));
    EXPECT_EQ(regions::RegionEditorPanel::draftText(12, false), "12 pontos");
    EXPECT_EQ(regions::RegionEditorPanel::draftText(3, true),
              QString::fromUtf8("Polígono fechado (3 pontos)"));

    // A region with just an id must still give readable texts: no label reads as "(sem nome)", no
    // kind as ground and no polygon as 0 points. An empty label is treated like an absent one.
    records::SceneRegion bare;
    bare.id = "x";
    EXPECT_EQ(regions::RegionRow::name(bare), "(sem nome)");
    EXPECT_EQ(regions::RegionRow::detail(bare), QString::fromUtf8("Chão • 0 pontos"));
    bare.label = "";
    bare.kind = "sky";
    bare.polygon = std::vector<std::vector<double>>{{0, 0}, {1, 0}};
    EXPECT_EQ(regions::RegionRow::name(bare), "(sem nome)");
    EXPECT_EQ(regions::RegionRow::detail(bare), QString::fromUtf8("Céu • 2 pontos"));
}

// Paints into an image without a window, since `draw` takes all it needs from its inputs. The
// picture is 200 by 100, so the vertex at (0.1, 0.1) falls on pixel (20, 10).
TEST(RegionDraftCanvasPaint, VeilSelectedOutlineAndHandles) {
    regions::RegionDraftCanvas::Inputs in;
    in.imageRect = QRectF(0, 0, 200, 100);
    RegionEditSession session;
    EditablePolygon sky;
    sky.id = "s";
    sky.kind = "sky";
    sky.vertices = {{0.1, 0.1}, {0.9, 0.1}, {0.9, 0.9}, {0.1, 0.9}};
    session.polygons = {sky};
    session.selectedPolygonID = "s";
    session.selectedVertexIndex = 0;
    in.session = session;
    QImage image(200, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    regions::RegionDraftCanvas::draw(painter, in);
    // The painter is ended before the pixels are read, so its drawing is complete in the image.
    painter.end();
    // The veil dims the picture; the selected vertex's handle is outlined in orange.
    EXPECT_LT(qGray(image.pixel(100, 50)), 240);
    // Six pixels right of the vertex lies the ring of its handle. Comparing red with blue is
    // enough, as white or grey has them equal and orange has more red.
    const QColor handleRing = image.pixelColor(20 + 6, 10);
    EXPECT_GT(handleRing.red(), handleRing.blue());

    // Nothing at all without a picture rectangle.
    in.imageRect = QRectF();
    QImage blank(20, 20, QImage::Format_ARGB32_Premultiplied);
    blank.fill(Qt::white);
    QPainter second(&blank);
    regions::RegionDraftCanvas::draw(second, in);
    second.end();
    EXPECT_EQ(blank.pixelColor(10, 10), QColor(Qt::white));
}

} // namespace
} // namespace orvane::app::testing
