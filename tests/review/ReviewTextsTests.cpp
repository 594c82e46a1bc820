/*
 * Checks the wording and the small choices the review screen takes from ReviewTexts, using records
 * built in memory, so no engine, window or event loop takes part. The helpers fill in just the
 * fields a case needs and leave the rest absent, because much of what is checked is the fallback
 * for an absent or empty field. The functions with many input combinations run through tables of
 * named cases, where the name is printed with a failure. The expected Portuguese strings are
 * compared exactly, so a change of wording has to be made here too.
 */
#include "presentation/Theme.h"
#include "records/Source.h"
#include "review/ReviewTexts.h"

#include <gtest/gtest.h>

namespace orvane::review {
namespace {

using presentation::Theme;

// The default id equals the "evt_1" that PlayerOrStill passes to clipChoice and puts in its
// own-player facts; change them together.
records::Event event(std::string id = "evt_1") {
    records::Event e;
    e.id = std::move(id);
    return e;
}

// An absent label and an empty one are different inputs here, and the tests expect both to fall
// back to the track's id.
records::Track track(std::string id, std::optional<std::string> label = std::nullopt) {
    records::Track t;
    t.id = std::move(id);
    t.label = std::move(label);
    return t;
}

// The note doubles as a tag: the history test recognises each revision by it after sorting,
// including those without a number.
records::ReviewRevision revision(std::optional<std::int64_t> number, std::string note = {}) {
    records::ReviewRevision r;
    r.revision = number;
    r.note = std::move(note);
    return r;
}

// The order of preference is the listed track with the primary id, then the first listed track,
// then the bare primary id, then an empty text. With primary "trk_2" and the list trk_9 "Z", trk_8
// "Y", the answer is "Z": a list that lacks the primary still wins over the id.
TEST(ReviewTexts, PrimaryTrackLabelFollowsTheListedTracks) {
    records::Event withPrimary = event();
    withPrimary.primaryTrackId = "trk_2";
    using Tracks = std::optional<std::vector<records::Track>>;
    struct Case {
        const char* name;
        // Without an event the answer is empty even when tracks are listed.
        std::optional<records::Event> event;
        // No list and an empty list are separate inputs with the same expected result, the primary
        // id.
        Tracks tracks;
        std::string expected;
    };
    records::Event noPrimary = event();
    records::Event emptyPrimary = event();
    emptyPrimary.primaryTrackId = "";
    const Case cases[] = {
        {"no event", std::nullopt, Tracks({track("trk_1", "A")}), ""},
        {"primary listed", withPrimary, Tracks({track("trk_1", "A"), track("trk_2", "B")}), "B"},
        {"primary listed without label", withPrimary, Tracks({track("trk_2", "")}), "trk_2"},
        {"primary not listed: first track", withPrimary, Tracks({track("trk_9", "Z"), track("trk_8", "Y")}),
         "Z"},
        {"first track without label", noPrimary, Tracks({track("trk_9")}), "trk_9"},
        {"no track list: primary id", withPrimary, std::nullopt, "trk_2"},
        {"empty track list: primary id", withPrimary, Tracks(std::vector<records::Track>{}), "trk_2"},
        {"nothing at all", noPrimary, std::nullopt, ""},
        {"empty primary id", emptyPrimary, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReviewTexts::primaryTrackLabel(c.event, c.tracks), c.expected) << c.name;
    }
}

// An empty label counts as none and gives the id. When the event itself is missing, the id passed
// as second argument is all there is to show.
TEST(ReviewTexts, TitleIsTheLabelTheIdOrTheRawId) {
    records::Event labelled = event("evt_7");
    labelled.label = "Luz no quintal";
    records::Event unlabelled = event("evt_7");
    unlabelled.label = "";
    EXPECT_EQ(ReviewTexts::title(labelled, "evt_7"), "Luz no quintal");
    EXPECT_EQ(ReviewTexts::title(unlabelled, "evt_7"), "evt_7");
    EXPECT_EQ(ReviewTexts::title(std::nullopt, "evt_gone"), "evt_gone");
}

TEST(ReviewTexts, HeaderChipsInOrder) {
    records::Source source;
    source.id = "src_1";
    source.label = "";
    records::Event e = event();
    e.manual = true;
    // The optional must hold a value before anything is written through the arrow; doing so on an
    // empty one is undefined behaviour.
    e.qualification = records::Qualification{};
    e.qualification->kind = "transient";
    std::vector<ReviewChip> chips = ReviewTexts::headerChips(e, source);
    // Stops the test on a wrong count, since the lines below index into the vector. The order is
    // source, manual flag, qualification, and the empty source label falls back to "src_1".
    ASSERT_EQ(chips.size(), 3u);
    EXPECT_EQ(chips[0].text, "src_1");
    EXPECT_EQ(chips[1].text, "Manual");
    EXPECT_EQ(chips[2], (ReviewChip{"Transitório", Theme::orange()}));

    // "manual" as a kind gives no qualification chip; the "Manual" chip follows the flag alone.
    e.manual = std::nullopt;
    e.qualification->kind = "manual";
    EXPECT_TRUE(ReviewTexts::headerChips(e, std::nullopt).empty());

    // The manual flag is still absent from the step above, so the two chips are the source and the
    // qualification.
    e.qualification->kind = "moving";
    source.label = "Quintal";
    chips = ReviewTexts::headerChips(e, source);
    ASSERT_EQ(chips.size(), 2u);
    EXPECT_EQ(chips[0].text, "Quintal");
    EXPECT_NE(chips[1].text, "moving") << "the qualification label comes from the vocabulary";
}

// The player is chosen when the clip is "saved" or "partial", there is no playback error and the
// open event's own player has not failed. Otherwise the still is shown, with the playback error as
// its message, or else the player's failure, or else none.
TEST(ReviewTexts, PlayerOrStill) {
    struct Case {
        const char* name;
        std::optional<std::string> clipState;
        std::optional<std::string> playbackError;
        std::optional<PlayerFacts> player;
        ClipChoice expected;
    };
    const PlayerFacts ownFailed{"evt_1", "Não abriu"};
    // The same failed player of evt_2 counts differently by clip state: with "saved" it is ignored
    // and gives {true, none}, while with "none" the still is shown anyway and carries its message,
    // {false, "Outro"}.
    const PlayerFacts otherFailed{"evt_2", "Outro"};
    const PlayerFacts ownFine{"evt_1", std::nullopt};
    const Case cases[] = {
        {"saved", "saved", std::nullopt, std::nullopt, {true, std::nullopt}},
        {"partial", "partial", std::nullopt, ownFine, {true, std::nullopt}},
        {"saved with playback error", "saved", "Falhou o download", ownFine, {false, "Falhou o download"}},
        {"own player failed", "saved", std::nullopt, ownFailed, {false, "Não abriu"}},
        {"other event's failed player does not block",
         "saved",
         std::nullopt,
         otherFailed,
         {true, std::nullopt}},
        {"preparing", "preparing", std::nullopt, std::nullopt, {false, std::nullopt}},
        {"failed", "failed", std::nullopt, ownFine, {false, std::nullopt}},
        {"unknown state", "later", std::nullopt, std::nullopt, {false, std::nullopt}},
        {"no clip", std::nullopt, std::nullopt, std::nullopt, {false, std::nullopt}},
        {"still takes the error before the player's failure",
         "preparing",
         "Erro",
         ownFailed,
         {false, "Erro"}},
        {"still takes any player's failure", "none", std::nullopt, otherFailed, {false, "Outro"}},
    };
    for (const Case& c : cases) {
        records::Event e = event();
        // Leaves the whole clip absent in the "no clip" case, instead of a clip without a state.
        if (c.clipState) {
            e.clip = records::ClipInfo{};
            e.clip->state = c.clipState;
        }
        EXPECT_EQ(ReviewTexts::clipChoice(e, c.playbackError, c.player, "evt_1"), c.expected) << c.name;
    }
}

// Only the state "ready" counts as ready here; another state, a status without one and no status
// at all do not.
TEST(ReviewTexts, AnalysisTextsFollowTheProvider) {
    records::ProviderStatus ready;
    ready.state = "ready";
    records::ProviderStatus missing;
    missing.state = "model_missing";
    EXPECT_TRUE(ReviewTexts::providerReady(ready));
    EXPECT_FALSE(ReviewTexts::providerReady(missing));
    EXPECT_FALSE(ReviewTexts::providerReady(records::ProviderStatus{}));
    EXPECT_FALSE(ReviewTexts::providerReady(std::nullopt));
    EXPECT_EQ(ReviewTexts::llmCheckboxHelp(ready), "Envia um pacote de evidências ao provedor configurado.");
    EXPECT_EQ(ReviewTexts::emptyAnalysisText(ready),
              "Sem análise ainda. A análise determinística não depende de IA.");
    // The label for a missing provider is cut out of the help text instead of being spelled out,
    // so its wording may change, but both texts must carry the same one. The prefix check has to
    // be fatal: substr throws when the text is shorter than the prefix.
    const std::string help = ReviewTexts::llmCheckboxHelp(std::nullopt);
    ASSERT_EQ(help.rfind("Provedor não pronto: ", 0), 0u);
    const std::string label = help.substr(std::string("Provedor não pronto: ").size());
    EXPECT_FALSE(label.empty());
    EXPECT_EQ(ReviewTexts::emptyAnalysisText(std::nullopt),
              "Sem análise ainda. A análise determinística funciona sem provedor (" + label + ").");
}

// The first argument must be true, the second false, and the job absent or finished. Each refusal
// below changes one of these from the accepted call.
TEST(ReviewTexts, AnalyseNeedsALinkAWritableProcessorAndNoRunningJob) {
    records::AnalysisJob running;
    running.id = "job_1";
    running.state = "running";
    records::AnalysisJob unknown = running;
    unknown.state = std::nullopt;
    records::AnalysisJob done = running;
    done.state = "done";
    EXPECT_TRUE(ReviewTexts::canAnalyse(true, false, std::nullopt));
    EXPECT_FALSE(ReviewTexts::canAnalyse(false, false, std::nullopt));
    EXPECT_FALSE(ReviewTexts::canAnalyse(true, true, std::nullopt));
    EXPECT_FALSE(ReviewTexts::canAnalyse(true, false, running));
    EXPECT_FALSE(ReviewTexts::canAnalyse(true, false, unknown)) << "a job without state is not terminal";
    EXPECT_TRUE(ReviewTexts::canAnalyse(true, false, done));
}

TEST(ReviewTexts, AnalysisLines) {
    records::SimilarReviewed similar;
    EXPECT_EQ(ReviewTexts::similarLine(similar), "Não revisado • distância —");
    similar.classification = "satelite";
    similar.distance = 0.125;
    // Two decimals with a decimal comma. 0.125 is exact in binary, a true tie between 0,12 and
    // 0,13, so a formatter that rounds halves up would break this line.
    EXPECT_EQ(ReviewTexts::similarLine(similar), "Satélite • distância 0,12");

    records::LLMResult llm;
    EXPECT_EQ(ReviewTexts::llmHeader(llm), "IA (— / —)");
    llm.provider = "local";
    llm.model = "m1";
    EXPECT_EQ(ReviewTexts::llmHeader(llm), "IA (local / m1)");
    // imagesSent has three states: absent means not reported and must not read as "no images
    // sent".
    EXPECT_EQ(ReviewTexts::imagesLine(llm), "Envio de imagens não informado");
    llm.imagesSent = true;
    EXPECT_EQ(ReviewTexts::imagesLine(llm), "Imagens enviadas ao modelo");
    llm.imagesSent = false;
    EXPECT_EQ(ReviewTexts::imagesLine(llm), "Somente evidências medidas em texto (sem imagens)");

    // A job is named by its kind, never by its id.
    struct JobCase {
        // Absent is expected to read like false, the deterministic analysis.
        std::optional<bool> useLlm;
        std::optional<std::string> state;
        const char* line;
    };
    const JobCase jobs[] = {
        {std::nullopt, "done", "Análise determinística: Concluída"},
        {false, "failed", "Análise determinística: Falhou"},
        {true, "done", "Análise com IA: Concluída"},
    };
    for (const JobCase& c : jobs) {
        records::AnalysisJob job;
        job.id = "job_60ed18f6f5";
        job.useLlm = c.useLlm;
        job.state = c.state;
        EXPECT_EQ(ReviewTexts::jobLine(job), c.line);
    }
}

// A missing number sorts as 0. That is why "none-1" and "none-2" come after revision 1 yet before
// "zero": all three tie and keep the order they were sent in, as the two revisions numbered 3 do.
TEST(ReviewTexts, HistoryIsNewestFirstAndStable) {
    const std::vector<records::ReviewRevision> sent = {
        revision(2, "b"),    revision(std::nullopt, "none-1"), revision(3, "c"),
        revision(1, "a"),    revision(std::nullopt, "none-2"), revision(3, "c-again"),
        revision(0, "zero"),
    };
    std::vector<std::string> order;
    for (const records::ReviewRevision& r : ReviewTexts::historyOrder(sent)) {
        // The note can be dereferenced because the revision helper sets one each time.
        order.push_back(*r.note);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"c", "c-again", "b", "a", "none-1", "none-2", "zero"}));
}

// The same record is filled step by step, so each line also depends on the fields set before it.
// No date gives "local", while a date that cannot be parsed leaves nothing after the bullet. An
// empty author reads like an absent one, a missing revision number prints as 0, and a
// classification outside the vocabulary is shown as it came.
TEST(ReviewTexts, RevisionAndCurrentReviewLines) {
    records::ReviewRevision r;
    EXPECT_EQ(ReviewTexts::revisionTimeLine(r), "Desconhecido • local");
    r.author = "";
    r.createdAt = "not a date";
    EXPECT_EQ(ReviewTexts::revisionTimeLine(r), "Desconhecido • ");
    EXPECT_EQ(ReviewTexts::currentReviewLine(r), "Revisão atual: Não revisado (rev. 0, Desconhecido)");
    r.classification = "meteoro";
    r.revision = 4;
    EXPECT_EQ(ReviewTexts::currentReviewLine(r), "Revisão atual: Meteoro (rev. 4, Desconhecido)");
    r.classification = "desconhecida_nova";
    EXPECT_EQ(ReviewTexts::currentReviewLine(r), "Revisão atual: desconhecida_nova (rev. 4, Desconhecido)");
}

} // namespace
} // namespace orvane::review
