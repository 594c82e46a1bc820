// The relabel sheet opened from the inspector on events of the stand-in engine: what it starts
// from, what "Registrar revisão" stores and sends, and what "Cancelar" leaves alone.

#include "events/EventInspector.h"
#include "events/EventInspectorEngineFixture.h"
#include "events/EventParts.h"
#include "events/RelabelSheet.h"
#include "records/Equality.h"
#include "support/EmptyPaste.h"
#include "widgets/PaintedText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace orvane;
using events::EventInspector;
using events::RelabelSheet;
using orvane::testing::waitUntil;

namespace {

// Tests drive the real widgets and then check three places: the sheet, the drafts kept in the
// model, and the JSON bodies that received returns for a method and path.
class Relabel : public orvane::testing::InspectorOnEngine {
protected:
    // The inspector in the events section on `eventID`, with its sheet open.
    RelabelSheet* open(EventInspector& inspector, const std::string& eventID) {
        model->navigation.section.set(app::Section::events);
        model->navigation.selection.set(app::Selection::event(eventID));
        // Gives updates queued by the new section and selection a chance to run before the
        // inspector's button is clicked.
        QApplication::processEvents();
        inspector.show();
        inspector.findChild<QPushButton*>("relabelEvent")->click();
        RelabelSheet* sheet = inspector.relabelSheet();
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a method that returns a pointer. Callers therefore repeat the null check with ASSERT_NE
        // before they use the sheet.
        EXPECT_NE(sheet, nullptr);
        EXPECT_TRUE(inspector.showRelabel());
        EXPECT_TRUE(sheet && sheet->isVisible());
        return sheet;
    }
};

} // namespace

TEST_F(Relabel, TheSheetStartsFromTheLatestReviewAndReturnSubmitsAndCloses) {
    // The demo engine's evt_0002 was reviewed as an aircraft, with a note, as an example.
    ASSERT_TRUE(model->event(std::string("evt_0002")) && model->event(std::string("evt_0002"))->review);
    EventInspector inspector(events::inspectorParts(model->view()));
    RelabelSheet* sheet = open(inspector, "evt_0002");
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(inspector.findChild<QPushButton*>("relabelEvent")->text(), "Corrigir rótulo…");
    EXPECT_EQ(sheet->titleView()->text(), "Classificar " + QString::fromStdString(records::eventName(
                                                               *model->event(std::string("evt_0002")))));
    EXPECT_EQ(sheet->classification(), "aeronave");
    EXPECT_EQ(sheet->picker()->currentText(), "Aeronave");
    EXPECT_EQ(sheet->note(), "Luzes de navegação visíveis.");
    EXPECT_TRUE(sheet->useAsExample());

    // The entry is found by its stored key, not by the label shown, so the test does not depend on
    // the order of the list.
    sheet->picker()->setCurrentIndex(sheet->picker()->findData(QStringLiteral("meteoro")));
    // The spaces at both ends are deliberate: the draft and the request below must carry the note
    // untrimmed.
    sheet->noteEditor()->setPlainText(QStringLiteral("  Rastro curto.  "));
    sheet->exampleToggle()->setChecked(false);
    // Turns null if the sheet is deleted while closing, so the wait below accepts a deleted sheet
    // as well as a hidden one and does not touch a dangling pointer.
    QPointer<RelabelSheet> alive(sheet);
    QTest::keyClick(sheet, Qt::Key_Return);

    // Closed at once, without waiting for the engine; the draft stays.
    EXPECT_TRUE(waitUntil([&] { return !alive || !alive->isVisible(); }));
    EXPECT_TRUE(waitUntil([&] { return !inspector.showRelabel(); }));
    // The lookup with at throws if no draft was stored under this event, which fails the test.
    const app::ReviewDraft stored = model->review.reviewDrafts.peek().at("evt_0002");
    EXPECT_EQ(stored, (app::ReviewDraft{"meteoro", "  Rastro curto.  ", false}));
    // The request arrives some time after the sheet has closed, hence the wait. It is an ASSERT
    // because front on an empty list is not allowed.
    ASSERT_TRUE(waitUntil([&] { return !received("POST", "/api/v1/events/evt_0002/reviews").empty(); }));
    const QJsonObject body = received("POST", "/api/v1/events/evt_0002/reviews").front();
    EXPECT_EQ(body["classification"].toString(), "meteoro");
    EXPECT_EQ(body["note"].toString(), "  Rastro curto.  ");
    // The default of true makes a missing or non-boolean field fail here; with the usual default
    // of false it would pass for the expected value.
    EXPECT_EQ(body["use_as_example"].toBool(true), false);
    // The reloaded event carries the new verdict.
    EXPECT_TRUE(waitUntil([&] {
        const auto event = model->event(std::string("evt_0002"));
        return event && event->review && event->review->classification == "meteoro";
    }));
}

TEST_F(Relabel, AnEmptyClipboardLeavesTheNote) {
    EventInspector inspector(events::inspectorParts(model->view()));
    RelabelSheet* sheet = open(inspector, "evt_0002");
    ASSERT_NE(sheet, nullptr);
    orvane::testing::expectEmptyPastesKeepTheText(sheet->noteEditor());
    EXPECT_EQ(sheet->note(), "Nuvem baixa.");
    EXPECT_TRUE(sheet->isVisible());
}

TEST_F(Relabel, EscapeCancelsAndStoresNothing) {
    EventInspector inspector(events::inspectorParts(model->view()));
    RelabelSheet* sheet = open(inspector, "evt_0003");
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(inspector.findChild<QPushButton*>("relabelEvent")->text(), "Classificar…");
    // No review: the start values.
    EXPECT_EQ(sheet->classification(), "indeterminado");
    EXPECT_EQ(sheet->note(), "");
    EXPECT_FALSE(sheet->useAsExample());
    // Gives the sheet an unsaved change, so that cancelling has something to discard.
    sheet->noteEditor()->setPlainText(QStringLiteral("rascunho"));
    QPointer<RelabelSheet> alive(sheet);
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !alive || !alive->isVisible(); }));
    EXPECT_TRUE(waitUntil([&] { return !inspector.showRelabel(); }));
    // The whole map is checked, so a draft stored under another key would be noticed too.
    EXPECT_TRUE(model->review.reviewDrafts.peek().empty());
    EXPECT_TRUE(received("POST", "/api/v1/events/evt_0003/reviews").empty());

    // The next opening starts over from the event.
    sheet = open(inspector, "evt_0003");
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->note(), "");
    sheet->reject();
}

TEST_F(Relabel, AnUnlistedClassificationIsSentUnchanged) {
    // The catalog is changed by copying its events, editing one copy and setting the full list
    // again, so the other events stay in place.
    std::vector<records::Event> events(model->catalog.events.peek().begin(),
                                       model->catalog.events.peek().end());
    auto target = std::find_if(events.begin(), events.end(),
                               [](const records::Event& e) { return e.id == "evt_0003"; });
    // Guards the dereference below in case the engine's events no longer include this one.
    ASSERT_NE(target, events.end());
    records::ReviewRevision review;
    review.classification = "balão";
    review.revision = 1;
    target->review = review;
    model->catalog.events.set(events);

    EventInspector inspector(events::inspectorParts(model->view()));
    RelabelSheet* sheet = open(inspector, "evt_0003");
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->picker()->currentIndex(), -1); // none of the entries is chosen
    EXPECT_EQ(sheet->note(), "");                   // a review without note
    EXPECT_FALSE(sheet->useAsExample());            // ... and without the flag
    // The picker stands at -1, yet the request must carry "balão": what is submitted comes from
    // the sheet's own classification, not from the entry chosen in the picker.
    sheet->submitButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !received("POST", "/api/v1/events/evt_0003/reviews").empty(); }));
    EXPECT_EQ(received("POST", "/api/v1/events/evt_0003/reviews").front()["classification"].toString(),
              "balão");
}

TEST_F(Relabel, AnEventOutsideTheCatalogIsTitledByItsIDAndStillSubmitted) {
    // Built directly, without an inspector, since no catalog event exists to select. The ID alone
    // must be enough for the title, the draft and the request path.
    RelabelSheet sheet(events::relabelParts(model->view()), "evt_gone");
    EXPECT_EQ(sheet.titleView()->text(), "Classificar evt_gone");
    sheet.show();
    EXPECT_EQ(sheet.classification(), "indeterminado");
    sheet.submitReview();
    // No wait here: submitReview has to hide the sheet and store the draft before it returns. Only
    // the request is waited for.
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(model->review.reviewDrafts.peek().at("evt_gone"),
              (app::ReviewDraft{"indeterminado", "", false}));
    ASSERT_TRUE(waitUntil([&] { return !received("POST", "/api/v1/events/evt_gone/reviews").empty(); }));
}

TEST_F(Relabel, OnAReadOnlyProcessorTheSheetCannotSubmit) {
    records::ProcessorIdentity identity;
    identity.access = records::ProcessorAccess{};
    identity.access->readOnly = true;
    // Set before the inspector is built, so the sheet opens with the processor already read-only.
    model->link.processor.set(identity);
    EventInspector inspector(events::inspectorParts(model->view()));
    RelabelSheet* sheet = open(inspector, "evt_0003");
    ASSERT_NE(sheet, nullptr);
    EXPECT_FALSE(sheet->submitButton()->isEnabled());
    EXPECT_TRUE(sheet->cancelButton()->isEnabled());
    // Return is a second way to submit besides the button, so disabling the button alone would not
    // be enough.
    QTest::keyClick(sheet, Qt::Key_Return);
    // Lets a queued close take effect first; otherwise the visibility check could pass too early.
    QApplication::processEvents();
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(model->review.reviewDrafts.peek().empty());
    sheet->reject();
    EXPECT_TRUE(received("POST", "/api/v1/events/evt_0003/reviews").empty());
}
