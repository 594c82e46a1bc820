/*
 * Pins the Portuguese wording and dot colours that the functions under O derive from an event, a
 * source or a count. Events are built nearly empty and given a field at a time, so each
 * expectation shows which field decided the text. Where a text comes from Labels or Formatters,
 * the test calls that same helper for the expected value.
 */
#include "SourceRecord.h"
#include "observe/OverviewTexts.h"
#include "presentation/Labels.h"
#include "presentation/Theme.h"
#include "records/Event.h"
#include "records/Formatters.h"

#include <gtest/gtest.h>

namespace O = orvane::observe::OverviewTexts;
using orvane::presentation::Labels;
using orvane::presentation::Theme;
using orvane::records::Event;
using orvane::records::Hypothesis;

using orvane::testing::source;

namespace {

// Sets the id alone; a test that adds nothing more therefore reaches the last fallback of each
// function.
Event event(const char* id) {
    Event e;
    e.id = id;
    return e;
}

TEST(OverviewInspector, SummaryTakesTheFirstRuleThatApplies) {
    Event manualWithHypothesis = event("a");
    manualWithHypothesis.manual = true;
    Hypothesis top;
    top.kind = "aircraft";
    manualWithHypothesis.hypotheses = std::vector<Hypothesis>{top};
    EXPECT_EQ(O::eventSummary(manualWithHypothesis), Labels::hypothesisKind(std::string("aircraft")));

    // Manual and active at once: the manual text wins, just as the hypothesis won over the manual
    // flag above.
    Event manual = event("b");
    manual.manual = true;
    manual.state = "active";
    EXPECT_EQ(O::eventSummary(manual), "Evento marcado manualmente");

    Event active = event("c");
    active.state = "active";
    EXPECT_EQ(O::eventSummary(active), "Objeto em análise");
    EXPECT_EQ(O::verdict(active), "Em andamento");
    EXPECT_EQ(O::eventDotColor(active), Theme::red());

    // A brief event can be told in two ways, by its own flag or by the kind of its qualification,
    // and both give the same summary.
    Event brief = event("d");
    brief.transient = true;
    Event qualified = event("e");
    qualified.qualification = orvane::records::Qualification{};
    qualified.qualification->kind = "transient";
    EXPECT_EQ(O::eventSummary(brief), "Evento breve");
    EXPECT_EQ(O::eventSummary(qualified), "Evento breve");
    EXPECT_EQ(O::eventSummary(event("f")), "Evento sem identificação");
    EXPECT_EQ(O::verdict(event("f")), "Não revisado");
    EXPECT_EQ(O::eventDotColor(event("f")), Labels::clipState(std::nullopt).color);
}

TEST(OverviewInspector, RowAndHeaderTexts) {
    Event e = event("evt_1");
    e.label = "";
    // With an empty label the line begins with the id, and the creation time is used until a start
    // with a capture time exists.
    e.createdAt = "2024-05-01T12:00:00Z";
    EXPECT_EQ(O::eventMetaLine(e).rfind("evt_1 · ", 0), 0u);
    EXPECT_EQ(O::eventMetaLine(e),
              "evt_1 · " + orvane::records::Formatters::utcShort("2024-05-01T12:00:00Z"));
    e.start = orvane::records::TimeRef{};
    e.start->captureUtc = "2024-05-02T08:00:00Z";
    EXPECT_EQ(O::eventMetaLine(e),
              "evt_1 · " + orvane::records::Formatters::utcShort("2024-05-02T08:00:00Z"));

    e.review = orvane::records::ReviewRevision{};
    e.review->classification = "aircraft";
    EXPECT_EQ(O::verdict(e), Labels::classification(std::string("aircraft")));

    EXPECT_EQ(O::activeSourceText(std::nullopt), "Sem fonte ativa");
    EXPECT_EQ(O::activeSourceText(source("cam", "")), "cam");
    // Zero gives no text at all rather than "0 trilhas", so the caller can leave the line out.
    EXPECT_EQ(O::measuredTracksText(0), std::nullopt);
    EXPECT_EQ(O::measuredTracksText(1), "1 trilha");
    EXPECT_EQ(O::measuredTracksText(2), "2 trilhas");
    EXPECT_EQ(O::withoutSourceFootnote(0), std::nullopt);
    EXPECT_EQ(O::withoutSourceFootnote(3), "3 evento(s) sem fonte informada ficaram fora desta lista.");
}

} // namespace
