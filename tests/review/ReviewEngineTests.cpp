// The review screen and its inspector against the stand-in engine: analysis, verdicts and their
// revert, clip protection and export.

#include "player/ReviewPlayback.h"
#include "presentation/Labels.h"
#include "records/Equality.h"
#include "review/AnalysisPanel.h"
#include "review/ReviewEngineFixture.h"
#include "review/ReviewInspector.h"
#include "review/ReviewParts.h"
#include "review/ReviewView.h"
#include "review/RevisionHistory.h"
#include "widgets/Chip.h"
#include "widgets/PaintedText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>

namespace orvane::review {
namespace {

using namespace std::chrono_literals;
using orvane::testing::waitUntil;

// Adds lookups in the revision history to the engine fixture. Tests call them anew after each
// change instead of keeping row pointers, so that they read the rows as they are at that moment.
class ReviewScreenOnEngine : public orvane::testing::ReviewOnEngine {
protected:
    std::vector<QWidget*> rows(QWidget& root) const {
        std::vector<QWidget*> shown;
        // findChildren follows the widget tree, not the screen, so the rows are sorted below by
        // their height within root. Visibility is asked relative to root, which keeps hidden rows
        // out even if root itself is not shown.
        for (QWidget* row : root.findChildren<QWidget*>("revisionRow")) {
            if (row->isVisibleTo(&root)) {
                shown.push_back(row);
            }
        }
        std::sort(shown.begin(), shown.end(), [&](QWidget* a, QWidget* b) {
            return a->mapTo(&root, QPoint()).y() < b->mapTo(&root, QPoint()).y();
        });
        return shown;
    }

    // A row without the named text gives an empty string, so the comparison in the test fails
    // instead of a null pointer being followed.
    static QString text(QWidget* row, const char* name) {
        auto* view = row->findChild<widgets::PaintedText*>(name);
        return view ? view->text() : QString();
    }
};

// The clip failed while the engine was away: the "Registro sem vídeo" panel stands in for it until
// the engine answers again, and then the clip is fetched and played without opening the event anew.
TEST_F(ReviewScreenOnEngine, AClipThatFailedWhileTheEngineWasAwayPlaysWhenItReturns) {
    const std::optional<records::Event> event = firstEvent(savedClip);
    ASSERT_TRUE(event);
    const QString clip = QStringLiteral("/api/v1/events/%1/clip").arg(QString::fromStdString(event->id));
    // The engine makes a clip at its first request, which takes seconds of a loaded machine's time:
    // made now, the fetch after the return only carries it. A request that gives up on a slow
    // making leaves it going on, and the next one gets the clip once it is made.
    ASSERT_TRUE(waitUntil([&] { return engine_->request("GET", clip).status == 200; }, 120s));
    // Makes the engine answer the clip's path with 503 once. This has to come after the polling
    // above, which would use up the failure, and before openReview, whose fetch is meant to meet
    // it. The fetch after the return then gets the real clip.
    engine_->request("POST", "/_test/fail",
                     QJsonDocument(QJsonObject{{"path", clip}, {"status", 503}, {"times", 1}}).toJson());
    model->openReview(event->id);
    ReviewView view(viewParts(model->view()), event->id, nullptr);
    view.resize(900, 1200);
    view.show();
    // A failure may be recorded in either of two places: as the review's playback error, or on the
    // playback object if one was made. Both are checked, here and again when the recovery is
    // awaited.
    const auto failed = [&] {
        const std::shared_ptr<player::ReviewPlayback>& playback = model->review.playback.peek();
        return model->review.playbackError.peek().has_value() ||
               (playback && playback->failed.peek().has_value());
    };
    ASSERT_TRUE(waitUntil(failed));
    ASSERT_TRUE(waitUntil([&] { return view.findChild<QWidget*>("reviewStill") != nullptr; }));

    // The link drops and comes back, as the model's health check finds it.
    model->link.connection.set(app::Connection::disconnected("O motor recusou a conexão."));
    // openReview is not called a second time, so the playback awaited below has to come from this
    // change of the link.
    model->link.connection.set(app::Connection::connected());
    // A ready playback of this event is not enough: the earlier error must be gone as well, or the
    // screen would still count as failed.
    ASSERT_TRUE(waitUntil([&] {
        const std::shared_ptr<player::ReviewPlayback>& playback = model->review.playback.peek();
        return playback && playback->eventID == event->id && playback->isReady.peek() && !failed();
    }));
    // The panel may be deleted or merely hidden; either one means that it no longer covers the
    // video.
    ASSERT_TRUE(waitUntil([&] {
        auto* still = view.findChild<QWidget*>("reviewStill");
        return still == nullptr || !still->isVisible();
    }));
}

TEST_F(ReviewScreenOnEngine, AnalyseRunsAJobToDone) {
    const std::optional<records::Event> event = firstEvent(savedClip);
    ASSERT_TRUE(event);
    model->openReview(event->id);
    ReviewView view(viewParts(model->view()), event->id, nullptr);
    view.resize(900, 1200);
    view.show();
    AnalysisPanel* panel = view.analysis();
    // Settles what is known of an earlier job before its id is noted: either none is listed, or
    // the listed one leaves the button enabled.
    ASSERT_TRUE(waitUntil([&] {
        return !model->catalog.jobsByEvent.peek().count(event->id) || panel->analyseButton()->isEnabled();
    }));
    // A job the demo data may hold is replaced by the new one.
    const std::optional<std::string> before =
        model->catalog.jobsByEvent.peek().count(event->id)
            ? std::optional(model->catalog.jobsByEvent.peek().at(event->id).id)
            : std::nullopt;
    // The first wait also ends when no job is listed, which says nothing about the button, so the
    // button is awaited by itself before the click.
    ASSERT_TRUE(waitUntil([&] { return panel->analyseButton()->isEnabled(); }));
    QTest::mouseClick(panel->analyseButton(), Qt::LeftButton);

    // A job already done would satisfy a test of the state alone, so the id must differ from the
    // one noted before the click. Without an earlier job the comparison is with an empty string.
    ASSERT_TRUE(waitUntil(
        [&] {
            auto found = model->catalog.jobsByEvent.peek().find(event->id);
            return found != model->catalog.jobsByEvent.peek().end() &&
                   found->second.id != before.value_or("") && found->second.state == "done";
        },
        30s));
    // The job is done in the model before the panel need have drawn it, so the result box is
    // awaited before the widgets around it are read.
    ASSERT_TRUE(waitUntil([&] { return view.findChild<QWidget*>("deterministicBox") != nullptr; }));
    const std::string jobID = model->catalog.jobsByEvent.peek().at(event->id).id;
    auto* line = view.findChild<widgets::PaintedText*>("jobLine");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), QStringLiteral("Análise determinística: Concluída"));
    // The line is for the operator, so the job's internal id must not appear in it.
    EXPECT_FALSE(line->text().contains(QString::fromStdString(jobID)));
    EXPECT_FALSE(panel->cancelButton()->isVisible()) << "no cancel for a finished job";
    EXPECT_TRUE(panel->analyseButton()->isEnabled()) << "a finished job lets the operator ask again";
    EXPECT_EQ(view.findChild<QWidget*>("jobProgress"), nullptr);
    EXPECT_NE(view.findChild<QWidget*>("llmSkipped"), nullptr) << "asked without the language model";
}

TEST_F(ReviewScreenOnEngine, AVerdictIsRecordedAndARevertReordersTheHistory) {
    // An event without a review starts with an empty history, which is what makes the counts of 1
    // and 2 and the revision numbers below hold.
    const std::optional<records::Event> event = firstEvent([](const records::Event& e) { return !e.review; });
    ASSERT_TRUE(event);
    model->openReview(event->id);
    ReviewView view(viewParts(model->view()), event->id, nullptr);
    // The inspector holds the form and the view holds the history. Both are built on the same
    // model, so a verdict sent from one must show up in the other.
    ReviewInspector inspector(inspectorParts(model->view()), event->id);
    view.resize(900, 1200);
    inspector.resize(420, 1400);
    view.show();
    inspector.show();

    // The form writes the whole draft at once.
    inspector.classification()->setCurrentIndex(inspector.classification()->findData("meteoro"));
    // The draft is kept in the model under the event's id, and at() throws if none was stored.
    // Reading it after each input shows that the choice and the note arrive there before anything
    // is submitted.
    EXPECT_EQ(model->review.reviewDrafts.peek().at(event->id).classification, "meteoro");
    QTest::keyClicks(inspector.note(), "Rastro curto");
    EXPECT_EQ(model->review.reviewDrafts.peek().at(event->id).note, "Rastro curto");
    ASSERT_TRUE(inspector.submitButton()->isEnabled());
    QTest::mouseClick(inspector.submitButton(), Qt::LeftButton);
    // count() goes first because the event has no entry until its reviews are loaded, and at()
    // would throw on the early polls.
    ASSERT_TRUE(waitUntil(
        [&] {
            return model->catalog.reviewsByEvent.peek().count(event->id) &&
                   model->catalog.reviewsByEvent.peek().at(event->id).size() == 1;
        },
        10s));

    inspector.classification()->setCurrentIndex(inspector.classification()->findData("satelite"));
    // The button is awaited again, since the first submission may still be finishing when the
    // second choice is made.
    ASSERT_TRUE(waitUntil([&] { return inspector.submitButton()->isEnabled(); }));
    QTest::mouseClick(inspector.submitButton(), Qt::LeftButton);
    ASSERT_TRUE(
        waitUntil([&] { return model->catalog.reviewsByEvent.peek().at(event->id).size() == 2; }, 10s));
    // The model has both revisions by now, but the rows follow in their own time. Once there are
    // two, the newest is expected on top.
    ASSERT_TRUE(waitUntil([&] { return rows(view).size() == 2; }));
    EXPECT_EQ(text(rows(view)[0], "revisionNumber"), "Rev. 2");
    EXPECT_EQ(text(rows(view)[0], "revisionClassification"), "Satélite");
    EXPECT_EQ(text(rows(view)[1], "revisionNumber"), "Rev. 1");
    auto* current = inspector.findChild<widgets::PaintedText*>("currentReview");
    // Only the beginning is compared, up to the revision number; what follows the comma is left
    // open.
    ASSERT_TRUE(waitUntil([&] { return current->text().startsWith("Revisão atual: Satélite (rev. 2, "); }));

    // Reverting the newest revision: it stays first, struck through, and the engine's verdict goes
    // back to revision 1.
    auto* revert = rows(view)[0]->findChild<QPushButton*>("revertButton");
    ASSERT_NE(revert, nullptr);
    QTest::mouseClick(revert, Qt::LeftButton);
    // The number of rows stays 2 after a revert, so the count alone would not show that it
    // happened. The chip on the first row does.
    ASSERT_TRUE(waitUntil(
        [&] {
            const std::vector<QWidget*> shown = rows(view);
            return shown.size() == 2 && shown[0]->findChild<widgets::Chip*>("revertedChip") != nullptr;
        },
        10s));
    EXPECT_EQ(text(rows(view)[0], "revisionNumber"), "Rev. 2");
    // A reverted revision cannot be reverted again, so its button is gone, while revision 1 keeps
    // its own.
    EXPECT_EQ(rows(view)[0]->findChild<QPushButton*>("revertButton"), nullptr);
    EXPECT_NE(rows(view)[1]->findChild<QPushButton*>("revertButton"), nullptr);
    EXPECT_TRUE(waitUntil([&] { return current->text().startsWith("Revisão atual: Meteoro (rev. 1, "); }));
    // The verdict in force is meteoro again, yet the form still holds satelite: a revert changes
    // the history and not what the operator has chosen in the form.
    EXPECT_EQ(inspector.classification()->currentData().toString(), "satelite")
        << "the draft is left as it was";
}

TEST_F(ReviewScreenOnEngine, TheProtectSwitchSnapsBackAfterAServerError) {
    // savedClip comes first in the condition because it makes sure that the event has a clip
    // before its protection is read.
    const std::optional<records::Event> event =
        firstEvent([](const records::Event& e) { return savedClip(e) && e.clip->protected_ != true; });
    ASSERT_TRUE(event);
    model->openReview(event->id);
    ReviewInspector inspector(inspectorParts(model->view()), event->id);
    inspector.show();
    QCheckBox* toggle = inspector.protectSwitch();
    ASSERT_TRUE(toggle->isEnabled());
    ASSERT_FALSE(toggle->isChecked());

    const QString path = QStringLiteral("/api/v1/events/%1/protect").arg(QString::fromStdString(event->id));
    // The second click below goes to the same path and is expected to succeed, so this failure
    // must be spent by the first one.
    engine_->request("POST", "/_test/fail",
                     QJsonDocument(QJsonObject{{"path", path},
                                               {"status", 500},
                                               {"body", R"({"error":{"code":"boom","message":"Falhou."}})"}})
                         .toJson());
    // Notices may exist already, so a new one is recognised by the growing count and then read
    // from the front of the list.
    const std::size_t noticesBefore = model->noticeBoard.notices.peek().items.size();
    QTest::mouseClick(toggle, Qt::LeftButton);
    // The logged request shows that the click reached the engine, and the empty busy set shows
    // that the model has finished with the answer. Either alone could be true too early.
    ASSERT_TRUE(waitUntil(
        [&] { return requestCount("POST", path) == 1 && model->busyKeys.busy.peek().empty(); }, 10s));
    ASSERT_TRUE(waitUntil([&] { return model->noticeBoard.notices.peek().items.size() > noticesBefore; }));
    // rfind with position 0 can match only at the start of the text, so this tests the prefix and
    // leaves the rest of the message open.
    EXPECT_EQ(model->noticeBoard.notices.peek().items.front().text.rfind("Proteger clipe: ", 0), 0u);
    // Lets pending updates run first. An unchecked switch seen too soon would prove nothing about
    // where it comes to rest.
    ASSERT_TRUE(orvane::testing::settle());
    EXPECT_FALSE(toggle->isChecked()) << "the switch shows what the engine holds";

    // Accepted: the switch holds once the event is re-read.
    QTest::mouseClick(toggle, Qt::LeftButton);
    // The model's event is awaited before the switch, because the switch has to follow what was
    // re-read and not just the click.
    EXPECT_TRUE(waitUntil([&] { return model->event(event->id)->clip->protected_ == true; }, 10s));
    EXPECT_TRUE(waitUntil([&] { return toggle->isChecked(); }));
}

TEST_F(ReviewScreenOnEngine, TheExportWritesItsFiles) {
    const std::optional<records::Event> event = firstEvent(savedClip);
    ASSERT_TRUE(event);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // This is the scripted answer to the folder question. Left unset, chooseFolder would return
    // nothing, as if no folder had been picked.
    questions->folder = folder.path().toStdString();
    model->openReview(event->id);
    ReviewInspector inspector(inspectorParts(model->view()), event->id);
    inspector.show();
    ASSERT_TRUE(inspector.exportButton()->isEnabled());
    QTest::mouseClick(inspector.exportButton(), Qt::LeftButton);
    // exportResult is filled with a progress text while the export runs, so a value by itself does
    // not mean the end; it must also differ from that text.
    ASSERT_TRUE(waitUntil(
        [&] {
            return model->review.exportResult.peek() &&
                   *model->review.exportResult.peek() != app::ReviewState::exportingText;
        },
        30s));
    auto* outcome = inspector.findChild<QWidget*>("exportResult");
    ASSERT_TRUE(waitUntil([&] { return outcome->isVisible(); }));

    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path().toStdString())) {
        // Empty files are left out, so a clip or sidecar that was created but never written shows
        // up as a missing extension.
        if (std::filesystem::file_size(entry.path()) > 0) {
            names.push_back(entry.path().extension().string());
        }
    }
    // A directory is listed in no fixed order, so the extensions are sorted before they are
    // compared with the expected pair.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".json", ".mp4"}))
        << "clip and sidecar" << *model->review.exportResult.peek();
}

TEST_F(ReviewScreenOnEngine, RegisteringNeedsTheLinkExportDoesNot) {
    const std::optional<records::Event> event = firstEvent(savedClip);
    ASSERT_TRUE(event);
    ReviewInspector inspector(inspectorParts(model->view()), event->id);
    inspector.show();
    EXPECT_TRUE(inspector.findChild<QWidget*>("verdictForm")->isVisible());
    // Connecting is not yet connected, so a verdict cannot be sent. The export button is checked
    // in the same state, after the submit button has reacted, and must stay enabled.
    model->link.connection.set(app::Connection::connecting());
    ASSERT_TRUE(waitUntil([&] { return !inspector.submitButton()->isEnabled(); }));
    EXPECT_TRUE(inspector.findChild<QWidget*>("verdictForm")->isVisible())
        << "the form stays while not linked";
    EXPECT_TRUE(inspector.exportButton()->isEnabled());
}

TEST_F(ReviewScreenOnEngine, ConsultarAsksTheEngineForThePublicContextAndShowsItsAnswer) {
    // An event that already had a context would satisfy the wait for an answer without any request
    // having been made.
    const std::optional<records::Event> event =
        firstEvent([](const records::Event& e) { return !e.context; });
    ASSERT_TRUE(event);
    ReviewInspector inspector(inspectorParts(model->view()), event->id);
    inspector.show();
    auto* consult = inspector.findChild<QPushButton*>("consultContext");
    ASSERT_NE(consult, nullptr);
    EXPECT_TRUE(consult->isEnabled());

    consult->click();
    const QString path = QString::fromStdString("/api/v1/events/" + event->id + "/context");
    ASSERT_TRUE(waitUntil([&] { return requestCount("POST", path) == 1; }));
    // Each level is tested before the next is read: the event, its context and the status. That is
    // why the status can be read directly afterwards.
    ASSERT_TRUE(waitUntil([&] {
        const std::optional<records::Event> answered = model->event(event->id);
        return answered && answered->context && answered->context->status;
    }));
    const std::string status = *model->event(event->id)->context->status;
    // The expected line is built from the status the engine really gave, so the test checks that
    // the answer is shown without depending on which answer it is.
    const QString expected =
        QString::fromStdString("Contexto externo: " + presentation::Labels::contextStatus(status).text);
    // The line is looked up on every poll, because it may not exist until the answer has been
    // drawn.
    ASSERT_TRUE(waitUntil([&] {
        auto* line = inspector.findChild<widgets::PaintedText*>("contextStatus");
        return line && line->text() == expected;
    }));
    EXPECT_TRUE(model->busyKeys.busy.peek().empty());

    // On a read-only processor there is nothing to ask.
    records::ProcessorIdentity identity;
    // Setting the identity directly stands for a processor that allows reading alone. The button
    // is found anew, as the section may have been rebuilt since the click, and it must still be
    // there but disabled.
    identity.access = records::ProcessorAccess{};
    identity.access->readOnly = true;
    model->link.processor.set(identity);
    ASSERT_TRUE(waitUntil([&] {
        auto* button = inspector.findChild<QPushButton*>("consultContext");
        return button && !button->isEnabled();
    }));
}

} // namespace
} // namespace orvane::review
