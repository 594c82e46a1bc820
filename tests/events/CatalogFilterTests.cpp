// Which loaded events the catalog shows, its count line, the texts and colours of a row and the
// keyframe its thumbnail shows.

#include "events/CatalogFilter.h"
#include "events/CatalogRowTexts.h"
#include "events/EventThumbnail.h"
#include "presentation/Theme.h"
#include "records/Event.h"
#include "records/Formatters.h"
#include "records/Source.h"

#include <gtest/gtest.h>

using namespace orvane;
using events::CatalogFilter;
using events::CatalogFilterState;
using events::CatalogRowTexts;
using events::EventThumbnail;
using presentation::Theme;

namespace {

// Fields not given here keep their defaults. Without a third argument the event has no source at
// all, which differs from naming a source that is not loaded.
records::Event event(std::string id, std::optional<std::string> label = {},
                     std::optional<std::string> source = {}) {
    records::Event e;
    e.id = std::move(id);
    e.label = std::move(label);
    e.sourceId = std::move(source);
    return e;
}

// The label has no default, so a test must say whether it is absent or empty; both make the id the
// camera's name.
records::Source source(std::string id, std::optional<std::string> label) {
    records::Source s;
    s.id = std::move(id);
    s.label = std::move(label);
    return s;
}

records::Keyframe keyframe(std::optional<std::string> name) {
    records::Keyframe k;
    k.name = std::move(name);
    return k;
}

std::vector<std::string> ids(const std::vector<records::Event>& events) {
    std::vector<std::string> out;
    for (const auto& e : events) {
        out.push_back(e.id);
    }
    return out;
}

class CatalogFilterCases : public ::testing::Test {
protected:
    void SetUp() override {
        // One source for each way a camera gets its name: by its label, by its id because the
        // label is empty, and by its id because there is none. "cam_9", used by an event below, is
        // left out on purpose.
        sources = {source("cam_1", "Câmera Norte"), source("cam_2", ""), source("cam_3", std::nullopt)};
        records::Event moving = event("evt_moving", "Registro 1", "cam_2");
        moving.qualification = records::Qualification{};
        // Only the kind is set; its label is what the search for "luz em" finds, as the event's
        // own label is "Registro 1".
        moving.qualification->kind = "moving";
        records::Event reviewed = event("evt_reviewed", "Registro 2", "cam_3");
        // An empty revision already makes the event reviewed, although it names no classification.
        reviewed.review = records::ReviewRevision{};
        records::Event classified = event("evt_classified", "Registro 3", "cam_2");
        classified.review = records::ReviewRevision{};
        classified.review->classification = "satelite";
        // The filter keeps this order, and the expected lists below rely on it.
        events = {
            event("evt_north", "Passagem", "cam_1"),     moving, reviewed, classified, event("evt_none", ""),
            event("evt_unloaded", "Registro 4", "cam_9")};
    }

    // Returns ids only, in the order the filter gave them, so a wrong order fails a case as much
    // as a wrong choice does.
    std::vector<std::string> shown(CatalogFilterState state) const {
        return ids(CatalogFilter(std::move(state), sources).filtered(events));
    }

    std::vector<records::Source> sources;
    std::vector<records::Event> events;
};

} // namespace

TEST_F(CatalogFilterCases, CameraReviewAndSearch) {
    // The state is filled by position: search text, review choice, camera. An empty search text,
    // "all" and no camera each leave their condition open.
    struct Case {
        CatalogFilterState state;
        std::vector<std::string> expected;
    };
    // The conditions must hold together. In the last case "registro" with "cam_2" fits evt_moving
    // and evt_classified, and "pending" then drops evt_classified because it has a review.
    const std::vector<Case> cases{
        {{}, {"evt_north", "evt_moving", "evt_reviewed", "evt_classified", "evt_none", "evt_unloaded"}},
        // A camera leaves out other cameras and events without a source.
        {{"", "all", "cam_2"}, {"evt_moving", "evt_classified"}},
        {{"", "reviewed", {}}, {"evt_reviewed", "evt_classified"}},
        {{"", "pending", {}}, {"evt_north", "evt_moving", "evt_none", "evt_unloaded"}},
        // Trimmed, case and accents ignored on both sides.
        {{"  camera \n", "all", {}}, {"evt_north"}},
        {{"CÂMERA NORTE", "all", {}}, {"evt_north"}},
        // The kind's label, not only the event's own label.
        {{"luz em", "all", {}}, {"evt_moving"}},
        // A review without classification reads "Não revisado".
        {{"nao revisado", "reviewed", {}}, {"evt_reviewed"}},
        {{"satélite", "all", {}}, {"evt_classified"}},
        // The source id of a loaded source without a label is its name; an unloaded source has none.
        {{"cam_3", "all", {}}, {"evt_reviewed"}},
        {{"cam_9", "all", {}}, {}},
        // An empty label gives the id, which is searched.
        {{"none", "all", {}}, {"evt_none"}},
        {{" \n\t ", "all", {}},
         {"evt_north", "evt_moving", "evt_reviewed", "evt_classified", "evt_none", "evt_unloaded"}},
        {{"registro", "pending", "cam_2"}, {"evt_moving"}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // The cases have no names, so a failure is told apart by its index and search text.
        EXPECT_EQ(shown(cases[i].state), cases[i].expected)
            << "case " << i << " '" << cases[i].state.searchText << "'";
    }
}

TEST(CatalogFilterFolding, CaseAndAccentsUnicodeAware) {
    // The cedilla goes like an accent: "ÇÃO" becomes "cao".
    EXPECT_EQ(CatalogFilter::fold(std::string("Ação ÇÃO Über")), QStringLiteral("acao cao uber"));
    // Two folded texts are compared, as a search does it. The capital, the breathing and the
    // circumflex on the left must all vanish, so folding cannot be limited to Latin letters.
    EXPECT_EQ(CatalogFilter::fold(QStringLiteral("Ἀθῆναι")), CatalogFilter::fold(QStringLiteral("αθηναι")));
}

TEST(CatalogCountText, BothForms) {
    // The arguments are the events shown, loaded and in the catalog. When shown equals loaded, the
    // short form leaves the first number out.
    EXPECT_EQ(CatalogFilter::countText(300, 300, 1250), "300 carregados aqui, 1250 no catálogo.");
    EXPECT_EQ(CatalogFilter::countText(12, 300, 1250), "12 exibidos entre 300 carregados, 1250 no catálogo.");
    // Nothing loaded also counts as shown equal to loaded, so it takes the short form and not "0
    // exibidos entre 0".
    EXPECT_EQ(CatalogFilter::countText(0, 0, 0), "0 carregados aqui, 0 no catálogo.");
    // Large numbers are written without a thousands separator.
    EXPECT_EQ(CatalogFilter::countText(10000, 10000, 12000), "10000 carregados aqui, 12000 no catálogo.");
}

TEST(CatalogRowTextsCases, KindAndMediaSummary) {
    // One event gathers fields step by step and none is taken back, so each new text shows which
    // field wins over those set before.
    records::Event e = event("evt");
    EXPECT_EQ(CatalogRowTexts::description(e), "Evento registrado");
    e.state = "active";
    EXPECT_EQ(CatalogRowTexts::description(e), "Evento em andamento");
    // The state is still "active" here: a known kind goes before the state.
    e.qualification = records::Qualification{};
    e.qualification->kind = "near_fixed";
    EXPECT_EQ(CatalogRowTexts::description(e), "Luz quase fixa persistente");
    // The manual mark goes before both the kind and the state.
    e.manual = true;
    EXPECT_EQ(CatalogRowTexts::description(e), "Marcação manual");

    // The clip is the recorded state, or nothing when the event has no clip at all.
    struct Case {
        int keyframes;
        std::optional<std::string> clip;
        std::string expected;
    };
    // Only a count of 1 takes the singular; 0 is plural. States are matched with their case, so
    // "Saved" is unknown and reads like "none", as a row without video.
    const std::vector<Case> cases{
        {0, std::nullopt, "0 quadros-chave • registro sem vídeo"},
        {1, "vetoed_by_zone", "1 quadro-chave • vídeo silenciado pela zona"},
        {3, "saved", "3 quadros-chave • vídeo salvo"},
        {2, "partial", "2 quadros-chave • vídeo parcial"},
        {2, "preparing", "2 quadros-chave • vídeo em preparação"},
        {2, "failed", "2 quadros-chave • falha ao gravar vídeo"},
        {2, "none", "2 quadros-chave • registro sem vídeo"},
        {2, "Saved", "2 quadros-chave • registro sem vídeo"},
    };
    for (const Case& c : cases) {
        records::Event row = event("evt");
        // For 0 the list is left unset instead of empty, so this case covers an event whose
        // keyframes are absent.
        if (c.keyframes > 0) {
            row.keyframes =
                std::vector<records::Keyframe>(static_cast<std::size_t>(c.keyframes), keyframe("edge"));
        }
        if (c.clip) {
            row.clip = records::ClipInfo{};
            row.clip->state = c.clip;
        }
        EXPECT_EQ(CatalogRowTexts::mediaSummary(row), c.expected);
    }
    records::Event clipWithoutState = event("evt");
    // A clip that is present but has no state reads the same as no clip.
    clipWithoutState.clip = records::ClipInfo{};
    EXPECT_EQ(CatalogRowTexts::mediaSummary(clipWithoutState), "0 quadros-chave • registro sem vídeo");
}

TEST(CatalogRowTextsCases, TitleTimeCameraAndReview) {
    // An empty label counts as none, and the id stands in for it.
    EXPECT_EQ(CatalogRowTexts::title(event("evt_1", "")), "evt_1");
    EXPECT_EQ(CatalogRowTexts::title(event("evt_1", "Passagem")), "Passagem");

    records::Event e = event("evt");
    e.createdAt = "2024-05-01T12:00:00Z";
    CatalogRowTexts::Time time = CatalogRowTexts::time(e);
    // The expected line goes through the same formatter, so the test fixes which time is chosen
    // and not how it is written.
    EXPECT_EQ(time.line, records::Formatters::utcShort("2024-05-01T12:00:00Z"));
    EXPECT_EQ(time.caption, "hora do registro");
    EXPECT_EQ(time.captionColor, Theme::textTertiary());
    // The receipt origin colours the caption even without a capture time.
    e.start = records::TimeRef{};
    // The origin decides the colour by itself, but the words depend on a capture time being there:
    // here the line still shows the time of the record.
    e.start->timeOrigin = "wallclock_receipt";
    time = CatalogRowTexts::time(e);
    EXPECT_EQ(time.caption, "hora do registro");
    EXPECT_EQ(time.captionColor, Theme::orange());
    // From here on both times are set, and the capture time is shown in place of createdAt.
    e.start->captureUtc = "2024-05-01T11:59:58.500Z";
    time = CatalogRowTexts::time(e);
    EXPECT_EQ(time.line, records::Formatters::utcShort("2024-05-01T11:59:58.500Z"));
    EXPECT_EQ(time.caption, "hora de recepção");
    EXPECT_EQ(time.captionColor, Theme::orange());
    // Same capture time, other origin: the caption now speaks of capture instead of receipt, and
    // the warning colour goes.
    e.start->timeOrigin = "calibrated_receipt";
    time = CatalogRowTexts::time(e);
    EXPECT_EQ(time.caption, "hora da captura");
    EXPECT_EQ(time.captionColor, Theme::textTertiary());
    // With neither a capture time nor createdAt there is nothing to format.
    EXPECT_EQ(CatalogRowTexts::time(event("evt")).line, "Desconhecido");

    const std::vector<records::Source> sources{source("cam_1", "Norte"), source("cam_2", "")};
    EXPECT_EQ(CatalogRowTexts::camera(event("a", {}, "cam_1"), sources), "Norte");
    EXPECT_EQ(CatalogRowTexts::camera(event("a", {}, "cam_2"), sources), "cam_2");
    // An id that matches no loaded source is not shown; the text is the same as for an event
    // without a source. The search agrees, as "cam_9" finds nothing.
    EXPECT_EQ(CatalogRowTexts::camera(event("a", {}, "cam_9"), sources), "Não informada");
    EXPECT_EQ(CatalogRowTexts::camera(event("a"), sources), "Não informada");

    records::Event r = event("evt");
    EXPECT_EQ(CatalogRowTexts::review(r).text, "Pendente");
    EXPECT_EQ(CatalogRowTexts::review(r).color, Theme::textTertiary());
    // A revision without a classification is no longer pending, but its text still says that
    // nothing was decided.
    r.review = records::ReviewRevision{};
    EXPECT_EQ(CatalogRowTexts::review(r).text, "Não revisado");
    r.review->classification = "meteoro";
    EXPECT_EQ(CatalogRowTexts::review(r).text, "Meteoro");
    EXPECT_EQ(CatalogRowTexts::review(r).color, Theme::textPrimary());
}

TEST(EventThumbnailChoice, KeyframeTagPathAndReloadKey) {
    struct Case {
        // Two levels of absence: the outer one is an event without a keyframe list, the inner one
        // a keyframe without a name.
        std::optional<std::vector<std::optional<std::string>>> names;
        std::optional<std::string> chosen;
    };
    using Names = std::vector<std::optional<std::string>>;
    // "after" is listed first and still gives way to "before" or "edge", so the name decides and
    // not the position. Unknown names and "Edge" with a capital are passed over, which can leave
    // no choice at all; a nameless keyframe does not hide the one behind it.
    const std::vector<Case> cases{
        {Names{"after", "before"}, "before"},
        {Names{"after", "edge"}, "edge"},
        {Names{"after"}, "after"},
        {Names{"peak", "Edge"}, std::nullopt},
        {Names{std::nullopt, "before"}, "before"},
        {Names{}, std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        records::Event e = event("evt");
        // Keeps an empty list apart from an absent one; neither may yield a name.
        if (cases[i].names) {
            e.keyframes = std::vector<records::Keyframe>{};
            for (const auto& name : *cases[i].names) {
                e.keyframes->push_back(keyframe(name));
            }
        }
        EXPECT_EQ(EventThumbnail::keyframeName(e), cases[i].chosen) << "case " << i;
    }
    EXPECT_EQ(EventThumbnail::tagText("edge"), "Durante");
    EXPECT_EQ(EventThumbnail::tagText("before"), "Antes");
    EXPECT_EQ(EventThumbnail::tagText("after"), "Depois");
    EXPECT_EQ(EventThumbnail::accessibilityLabel(true), "Quadro-chave do evento");
    EXPECT_EQ(EventThumbnail::accessibilityLabel(false), "Evento sem quadro-chave");

    EXPECT_EQ(EventThumbnail::imagePath(event("evt_1"), "edge"), "/events/evt_1/keyframes/edge.jpg");
    // An id is one path segment, whatever it holds.
    EXPECT_EQ(EventThumbnail::imagePath(event("a b/../c"), "edge"),
              "/events/a%20b%2F..%2Fc/keyframes/edge.jpg");
    // Percent-encoding leaves dots as they are, so this id would remain a step to the parent
    // folder. It gets no path, while the dots within the longer id above are harmless once its
    // slashes are encoded.
    EXPECT_EQ(EventThumbnail::imagePath(event(".."), "edge"), std::nullopt);

    records::Event clip = event("evt");
    // The key is the clip's state, or empty without a clip, so it changes when a clip appears and
    // again when its state moves on, for example from "preparing" to "saved".
    EXPECT_EQ(EventThumbnail::reloadKey(clip), "");
    clip.clip = records::ClipInfo{};
    clip.clip->state = "preparing";
    EXPECT_EQ(EventThumbnail::reloadKey(clip), "preparing");
}
