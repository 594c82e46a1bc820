#pragma once
// What the review screen and its inspector say about the event under review: the header line and
// chips, the choice between the clip player and the still, the analysis panel's texts, the order
// and lines of the revision history and the inspector's current-review line. Pure functions of the
// values handed in; main thread or any.

#include "records/AnalysisJob.h"
#include "records/Declarations.h"
#include "records/Event.h"
#include "records/Provider.h"
#include "records/ReviewRevision.h"
#include "records/Track.h"

#include <QColor>
#include <optional>
#include <string>
#include <vector>

namespace orvane::review {

struct ReviewChip {
    std::string text;
    QColor color;
    bool operator==(const ReviewChip&) const = default;
};

// What the clip area shows.
struct ClipChoice {
    bool player = false;
    // The failure the still explains when there is no player (absent: the clip state explains).
    std::optional<std::string> failure;
    bool operator==(const ClipChoice&) const = default;
};

// The model's clip player, as far as the clip area cares.
struct PlayerFacts {
    std::string eventID;
    std::optional<std::string> failed;
};

struct ReviewTexts {
    ReviewTexts() = delete;

    // The header's second line: the followed track's label (its id when the label is empty), the
    // first listed track when none is the primary one, else the event's primary track id.
    static std::string primaryTrackLabel(const std::optional<records::Event>& event,
                                         const std::optional<std::vector<records::Track>>& tracks);
    // The header title: the event's name, or the raw id while the event is not loaded.
    static std::string title(const std::optional<records::Event>& event, const std::string& eventID);
    // Source, "Manual", "Transitório" and the qualification, in that order.
    static std::vector<ReviewChip> headerChips(const records::Event& event,
                                               const std::optional<records::Source>& source);

    // The player for a saved or partial clip that no failure is known for; the still otherwise.
    static ClipChoice clipChoice(const records::Event& event, const std::optional<std::string>& playbackError,
                                 const std::optional<PlayerFacts>& player, const std::string& eventID);

    // ---- Analysis ------------------------------------------------------------------------------
    static bool providerReady(const std::optional<records::ProviderStatus>& status);
    static std::string llmCheckboxHelp(const std::optional<records::ProviderStatus>& status);
    static std::string emptyAnalysisText(const std::optional<records::ProviderStatus>& status);
    static bool canAnalyse(bool connected, bool readOnly, const std::optional<records::AnalysisJob>& job);
    // "<kind>: <state label>", the kind "Análise determinística" or, with the language model,
    // "Análise com IA".
    static std::string jobLine(const records::AnalysisJob& job);
    // "<classification> • distância <d>".
    static std::string similarLine(const records::SimilarReviewed& similar);
    // "IA (<provider> / <model>)".
    static std::string llmHeader(const records::LLMResult& llm);
    static std::string imagesLine(const records::LLMResult& llm);
    // "· hipótese <strength>".
    static std::string strengthLine(const records::Hypothesis& hypothesis);

    // ---- Revision history ----------------------------------------------------------------------
    // Highest revision number first (none counts as 0); equal numbers keep the order given.
    static std::vector<records::ReviewRevision> historyOrder(std::vector<records::ReviewRevision> revisions);
    // "<date> • <author>", "local" without an author.
    static std::string revisionTimeLine(const records::ReviewRevision& revision);

    // ---- Inspector -----------------------------------------------------------------------------
    // "Revisão atual: <classification> (rev. <n>, <date>)".
    static std::string currentReviewLine(const records::ReviewRevision& review);
    // The clip may be protected or released: its state is "saved" or "partial".
    static bool clipIsKept(const std::optional<records::Event>& event);
};

} // namespace orvane::review
