/*
 * Checks the lookups made on records that are already in memory: whether an event is transient,
 * which hypothesis leads, which keyframe bears a name and what id a review revision gets. Records
 * are filled in field by field, with no JSON read, so a failure points at the query and not at
 * decoding. Where a test walks a table, SCOPED_TRACE puts the row's text into the failure report.
 * Absent optionals and strings that differ only in case appear as cases of their own, because the
 * lookups treat them differently from a match.
 */
#include "records/Equality.h"
#include "records/EventQueries.h"

#include <gtest/gtest.h>

namespace orvane::records {
namespace {

// The other fields stay as Event default-constructs them, so a test sets just the ones its query
// reads.
Event eventWithId(std::string id) {
    Event e;
    e.id = std::move(id);
    return e;
}

// An argument of std::nullopt stands for an absent key, which the selection tells apart from any
// text.
Hypothesis hypothesis(std::optional<std::string> kind, std::optional<std::string> strength,
                      std::optional<std::string> source) {
    Hypothesis h;
    h.kind = std::move(kind);
    h.strength = std::move(strength);
    h.source = std::move(source);
    return h;
}

TEST(EventQueries, TransientByFlagOrQualification) {
    // withQualification separates an event with no qualification from one whose qualification
    // lacks a kind; when it is false, kind is ignored.
    auto event = [](std::optional<bool> transient, std::optional<std::string> kind, bool withQualification) {
        Event e = eventWithId("evt");
        e.transient = transient;
        if (withQualification) {
            // The optional must hold a value before its kind is assigned, since -> on an empty
            // optional is undefined.
            e.qualification = Qualification{};
            e.qualification->kind = std::move(kind);
        }
        return e;
    };
    struct Case {
        const char* what;
        Event event;
        bool transient;
    };
    // Either sign is enough: a true flag needs no qualification, and a false flag still yields
    // true beside kind "transient". The kind must match exactly, so "Transient" does not count.
    const Case cases[] = {
        {"flag true", event(true, std::nullopt, false), true},
        {"false flag does not veto the kind", event(false, "transient", true), true},
        {"kind alone", event(std::nullopt, "transient", true), true},
        {"other kind", event(std::nullopt, "trajectory", true), false},
        {"kind in other case", event(std::nullopt, "Transient", true), false},
        {"qualification without kind", event(std::nullopt, std::nullopt, true), false},
        {"nothing", event(std::nullopt, std::nullopt, false), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(isTransient(c.event), c.transient);
    }
}

// The choice takes two steps. Hypotheses whose source is not exactly "llm" are the candidates, or
// all of them when there is no such one; then the first "moderada" among the candidates wins, else
// the first candidate.
TEST(EventQueries, TopHypothesisPrefersTheEnginesOwnAndThenModerada) {
    struct Case {
        const char* what;
        std::optional<std::vector<Hypothesis>> hypotheses;
        std::optional<std::string> topKind;
    };
    // In the a, b, c, d row, b drops out as "llm", leaving a, c and d. The answer is c, the first
    // "moderada" left, although a stands earlier and is "forte".
    const Case cases[] = {
        {"absent list", std::nullopt, std::nullopt},
        {"empty list", std::vector<Hypothesis>{}, std::nullopt},
        {"weaker engine hypothesis beats a moderada of the model",
         std::vector{hypothesis("avião", "fraca", "rules"), hypothesis("drone", "moderada", "llm")}, "avião"},
        {"only the model: all compete",
         std::vector{hypothesis("a", "fraca", "llm"), hypothesis("b", "moderada", "llm")}, "b"},
        {"no source counts as the engine's",
         std::vector{hypothesis("a", "fraca", std::nullopt), hypothesis("b", "moderada", std::nullopt)}, "b"},
        {"no strength: the first", std::vector{hypothesis("a", std::nullopt, std::nullopt)}, "a"},
        {"first moderada among candidates",
         std::vector{hypothesis("a", "forte", "rules"), hypothesis("b", "moderada", "llm"),
                     hypothesis("c", "moderada", "rules"), hypothesis("d", "moderada", "rules")},
         "c"},
        {"source in other case is a candidate",
         std::vector{hypothesis("a", "fraca", "llm"), hypothesis("b", "fraca", "LLM")}, "b"},
        {"strength in other case does not count",
         std::vector{hypothesis("a", "fraca", std::nullopt), hypothesis("b", "Moderada", std::nullopt)}, "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Event event = eventWithId("evt");
        event.hypotheses = c.hypotheses;
        const auto top = topHypothesis(event);
        // A mismatch here ends the whole test, so later rows do not run; an equal but empty result
        // goes on to the next row.
        ASSERT_EQ(top.has_value(), c.topKind.has_value());
        if (top) {
            EXPECT_EQ(top->kind, c.topKind);
        }
    }
}

TEST(EventQueries, KeyframeByExactNameFirstMatchWhole) {
    Event event = eventWithId("evt");
    // The unnamed first entry, the two "edge" entries and the "before" without a time each serve
    // one check below.
    event.keyframes = std::vector{Keyframe{std::nullopt, 0.5}, Keyframe{"edge", 1.5}, Keyframe{"edge", 2.0},
                                  Keyframe{"before", std::nullopt}};

    const auto edge = keyframe(event, "edge");
    ASSERT_TRUE(edge);
    EXPECT_EQ(edge->mediaPtsS, 1.5);
    // A keyframe without a time is still found, and comes back whole. The extra parentheses keep
    // the macro from splitting the braces at their comma.
    EXPECT_EQ(keyframe(event, "before"), (Keyframe{"before", std::nullopt}));
    EXPECT_FALSE(keyframe(event, "Edge"));
    EXPECT_FALSE(keyframe(event, "")); // an unnamed keyframe never matches
    // This event has no keyframe list at all, which gives an empty result like a name that is not
    // found.
    EXPECT_FALSE(keyframe(eventWithId("bare"), "edge"));
}

TEST(EventQueries, ReviewRevisionIdentity) {
    auto revision = [](std::optional<std::string> eventId, std::optional<std::int64_t> number) {
        ReviewRevision r;
        r.eventId = std::move(eventId);
        r.revision = number;
        return r;
    };
    struct Case {
        ReviewRevision revision;
        std::string id;
    };
    // The id is the event id, '#' and the number. An absent event id leaves its side empty and an
    // absent number becomes 0, so with both missing the result is "#0".
    const Case cases[] = {
        {revision("evt_01", 3), "evt_01#3"},     {revision("evt_01", std::nullopt), "evt_01#0"},
        {revision(std::nullopt, 12), "#12"},     {revision(std::nullopt, std::nullopt), "#0"},
        {revision("evt_01", 120), "evt_01#120"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(reviewRevisionID(c.revision), c.id);
    }
}

} // namespace
} // namespace orvane::records
