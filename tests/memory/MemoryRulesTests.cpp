// The memory views' rules that need no widget: the search, the count line, the scene options and
// the texts of reviews and context; the parameter texts; the new rule's checks and body; the zone
// editor's picture rectangle, clicks, new zone body and guard string.

#include "memory/MemoryTexts.h"
#include "memory/MemoryWidgets.h"
#include "memory/NewRuleDraft.h"
#include "memory/PatternParams.h"
#include "memory/ZoneEditorRules.h"
#include "presentation/Labels.h"
#include "presentation/Theme.h"
#include "records/Formatters.h"
#include "records/Source.h"

#include <boost/json/serialize.hpp>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace orvane;
using namespace orvane::memory;

namespace {

// Compares pure functions of the memory views with expected results written out as literals, so a
// changed Portuguese wording, rounding or body format fails here. Patterns, contexts, drafts and
// points are built in memory and passed straight to the function under test. The larger tests loop
// over an array of cases, where one row is one input and its result. No engine or model is started
// and no mutable state is shared, so the tests can run in any order.
records::Pattern rule(std::string id, std::optional<std::string> label, std::optional<std::string> kind) {
    records::Pattern p;
    p.id = std::move(id);
    p.label = std::move(label);
    p.kind = std::move(kind);
    return p;
}

// Keeps the input's order, so comparing two results checks both which patterns were kept and that
// the filter did not reorder them.
std::vector<std::string> ids(const std::vector<records::Pattern>& patterns) {
    std::vector<std::string> out;
    for (const auto& p : patterns) {
        out.push_back(p.id);
    }
    return out;
}

// NaN compares false with everything, so a range check written as "below 0 or above 1" would let
// it through. The draft cases use it to require a separate message for entries that are not
// numbers.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

} // namespace

TEST(MemoryTexts, SearchMatchesLabelKindNameAndIdButNotTheKindKey) {
    // The entries reach "zona" by different routes: p1, p3 and p4 through the displayed kind name,
    // zona_p5 through its id and p6 through its label. p2 and p7 hold it nowhere and must drop
    // out.
    const std::vector<records::Pattern> patterns{
        rule("p1", "Poste", "fixed_light_zone"), // "Zona de luz fixa"
        rule("p2", "Antena", "recurring_blink"), // "Piscar recorrente"
        rule("p3", "Janela", "reflection_zone"), // "Zona de reflexo"
        rule("p4", std::nullopt, "ignore_zone"), // "Zona a ignorar"
        rule("zona_p5", "Nota", "custom_note"),  // id holds "zona"
        rule("p6", "Minha ZONA", "other_kind"),  // label holds "zona"
        rule("p7", "Sem tipo", std::nullopt),    // "—"
    };
    // An empty query means no filter, so the whole list comes back in its own order.
    EXPECT_EQ(ids(MemoryTexts::filteredPatterns(patterns, "")), ids(patterns));
    // Spaces and tabs are trimmed first, which leaves the empty query again.
    EXPECT_EQ(ids(MemoryTexts::filteredPatterns(patterns, " \t ")), ids(patterns));
    // The query becomes "zona" before it is compared. Matches stay in list order and are not
    // ranked, so p6, a label match, still comes last.
    EXPECT_EQ(ids(MemoryTexts::filteredPatterns(patterns, "  ZONA \t")),
              (std::vector<std::string>{"p1", "p3", "p4", "zona_p5", "p6"}));
    // The kind is compared through its Portuguese name, never its key.
    EXPECT_TRUE(MemoryTexts::filteredPatterns(patterns, "ignore_zone").empty());
    // A kind without a Portuguese name is displayed as its key, so here the key is the name and
    // can be found.
    EXPECT_EQ(ids(MemoryTexts::filteredPatterns(patterns, "other_kind")), (std::vector<std::string>{"p6"}));
    // A missing kind is displayed as a dash, and that dash can be searched too. p4 has no label
    // and is not found, so a missing label adds no dash of its own.
    EXPECT_EQ(ids(MemoryTexts::filteredPatterns(patterns, "—")), (std::vector<std::string>{"p7"}));
    // Line breaks are not trimmed.
    EXPECT_TRUE(MemoryTexts::filteredPatterns(patterns, "zona\n").empty());
    // Unicode lower-casing.
    EXPECT_EQ(ids(MemoryTexts::filteredPatterns({rule("x", "ÁRVORE", std::nullopt)}, "árvore")),
              (std::vector<std::string>{"x"}));

    // The singular is for exactly 1; zero takes the plural.
    EXPECT_EQ(MemoryTexts::countText(0), "0 itens");
    EXPECT_EQ(MemoryTexts::countText(1), "1 item");
    EXPECT_EQ(MemoryTexts::countText(2), "2 itens");
}

TEST(MemoryTexts, SceneOptionsFollowTheSourcesAndNameTheirScenes) {
    records::Source a;
    a.id = "src_a";
    a.label = "Norte";
    records::Source b;
    b.id = "src_b";
    b.label = "";
    records::Source c;
    c.id = "src_c"; // never listed
    records::Scene s1;
    s1.id = "scn_1";
    s1.label = "Inverno";
    records::Scene s2;
    s2.id = "scn_2";
    records::Scene s3;
    s3.id = "scn_3";
    s3.label = "";
    // The source list decides what is offered. src_c has no entry here and adds nothing, while
    // src_gone has an entry but no source, so scn_1 is not offered a second time.
    const std::map<std::string, std::vector<records::Scene>> scenes{
        {"src_b", {s3}}, {"src_a", {s1, s2}}, {"src_gone", {s1}}};
    // Either half of the text falls back to its id when the label is missing or empty: s2 has no
    // label and reads "Norte • scn_2", while source b and s3 both have empty ones and read "src_b
    // • scn_3".
    EXPECT_EQ(MemoryTexts::sceneOptions({a, b, c}, scenes),
              (std::vector<MemoryTexts::SceneOption>{
                  {"scn_1", "Norte • Inverno"}, {"scn_2", "Norte • scn_2"}, {"scn_3", "src_b • scn_3"}}));
    EXPECT_TRUE(MemoryTexts::sceneOptions({}, scenes).empty());
}

TEST(MemoryTexts, ReviewAndTrackLines) {
    records::SceneReviewItem item;
    item.eventId = "evt_1";
    records::Event loaded;
    loaded.id = "evt_1";
    loaded.label = "Luz rápida";
    // With no label on the item and no loaded event, the id is the last resort.
    EXPECT_EQ(MemoryTexts::reviewTitle(item, std::nullopt), "evt_1");
    EXPECT_EQ(MemoryTexts::reviewTitle(item, loaded), "Luz rápida");
    // An empty label on the loaded event counts as missing and falls back to the id, unlike an
    // empty label on the review item itself.
    loaded.label = "";
    EXPECT_EQ(MemoryTexts::reviewTitle(item, loaded), "evt_1");
    item.eventLabel = "";
    EXPECT_EQ(MemoryTexts::reviewTitle(item, loaded), "") << "a label the engine sent wins, even empty";

    records::ReviewRevision review;
    // A date that cannot be parsed is replaced by "Desconhecido" and not shown raw; a revision
    // that was not set reads as 0.
    review.createdAt = "not a date";
    EXPECT_EQ(MemoryTexts::revisionLine(review), "Rev. 0 • Desconhecido");
    review.revision = 3;
    // The 11 counts bytes: "Rev. 3 " takes 7, the bullet takes 3 in UTF-8 and the space after it
    // 1.
    EXPECT_EQ(MemoryTexts::revisionLine(review).substr(0, 11), "Rev. 3 • ");

    records::TrackFeatures features;
    EXPECT_EQ(MemoryTexts::trackLine(std::nullopt), std::nullopt);
    features.meanSpeedPxS = 12.25;
    EXPECT_EQ(MemoryTexts::trackLine(features), std::nullopt) << "no duration, no line";
    features.durationS = 2.35;
    // 12.25 is exact in binary, so it is a true tie and goes to the even digit, 12,2. 2.35 is
    // stored slightly above the tie and becomes 2,4. Rounding halves up would give 12,3 and break
    // this.
    EXPECT_EQ(MemoryTexts::trackLine(features), "Trilha: 2,4 s • 12,2 px/s");
    // An infinite duration keeps the line and shows a dash, whereas a missing duration removes the
    // whole line.
    features.durationS = std::numeric_limits<double>::infinity();
    EXPECT_EQ(MemoryTexts::trackLine(features), "Trilha: — • 12,2 px/s");
    features.meanSpeedPxS.reset();
    // A whole number is written without decimals, and a missing speed takes its separator away
    // with it.
    features.durationS = 4;
    EXPECT_EQ(MemoryTexts::trackLine(features), "Trilha: 4 s");
}

TEST(MemoryTexts, ContextLinesWithAndWithoutSiteAndCalibration) {
    // Drops the colour and keeps key and value, so a whole context can be compared in one go,
    // including the order of its lines.
    const auto texts = [](const records::SceneContext& context) {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& line : MemoryTexts::contextLines(context)) {
            out.emplace_back(line.key, line.value);
        }
        return out;
    };
    // A context with nothing set still gives five lines; "Direção" is the one that needs a
    // calibration.
    records::SceneContext empty;
    EXPECT_EQ(texts(empty),
              (std::vector<std::pair<std::string, std::string>>{{"Regras ativas", "0"},
                                                                {"Exemplos revisados", "0"},
                                                                {"Última revisão", "—"},
                                                                {"Local", "Não informado"},
                                                                {"Calibração", "Sem calibração"}}));
    // Index 3 is "Local". The colour is checked here because the helper above leaves it out.
    EXPECT_EQ(MemoryTexts::contextLines(empty)[3].color, presentation::Theme::textSecondary());

    records::SceneContext full;
    full.patternsActive = 4;
    full.reviewedExamples = 2;
    // A site that exists but holds no numbers is not the same as no site: it shows a dash for each
    // coordinate instead of "Não informado".
    full.site = records::Site{};
    full.calibration = records::Calibration{};
    full.calibration->quality = "validated";
    // Another exact tie, shown as 182,2. The altitude stays unset, so it appears as a dash between
    // the two known angles.
    full.calibration->centerAzDeg = 182.25;
    full.calibration->fovHDeg = 60;
    EXPECT_EQ(texts(full),
              (std::vector<std::pair<std::string, std::string>>{{"Regras ativas", "4"},
                                                                {"Exemplos revisados", "2"},
                                                                {"Última revisão", "—"},
                                                                {"Local", "lat —, lon —, — m"},
                                                                {"Calibração", "Validada (v0)"},
                                                                {"Direção", "az 182,2°, alt —°, FOV 60°"}}));
    full.site->lat = -23.55052;
    full.site->lon = -46.63331;
    // Coordinates get four decimals and the elevation none, so 760.4 becomes 760 and -23.55052
    // becomes -23,5505.
    full.site->elevM = 760.4;
    EXPECT_EQ(MemoryTexts::contextLines(full)[3].value, "lat -23,5505, lon -46,6333, 760 m");
}

TEST(MemoryTexts, ContextHelpQuotesTheOptionOrTheStateNote) {
    records::Pattern p = rule("p", "x", std::nullopt);
    p.state = "active";
    EXPECT_EQ(MemoryTexts::contextHelp(p), "Preferência \"Usar como contexto\" desta regra.");
    // A forgotten rule gets a note that quotes its state by displayed name. The check looks for
    // that quoted name and leaves the rest of the sentence free.
    p.state = "forgotten";
    EXPECT_NE(MemoryTexts::contextHelp(p).find("\"Esquecida\""), std::string::npos);
}

TEST(MemoryTexts, EngineTextInATooltipStaysPlain) {
    records::Pattern p = rule("p", "x", std::nullopt);
    // A state the view does not know is quoted as sent, which is how engine text gets into a
    // tooltip.
    p.state = "<b>quente</b>";
    const QString help = QString::fromStdString(MemoryTexts::contextHelp(p));
    // Qt renders a tooltip that looks like HTML as rich text, so the angle brackets must be
    // escaped for the operator to see the characters themselves.
    const QString tip = plainToolTip(help);
    EXPECT_FALSE(tip.contains("<b>"));
    EXPECT_TRUE(tip.contains("&lt;b&gt;quente&lt;/b&gt;"));
    // Text without markup characters passes through unchanged, accents included.
    EXPECT_EQ(plainToolTip("Preferência"), "Preferência");
}

TEST(PatternParams, DisplayTextsAndNames) {
    using records::JSONValue;
    // The key picks the format and the value's type can override it: a number under period_s gets
    // two decimals and a unit, so 1.256 gives "1,26 s", while a string under the same key is shown
    // as it is. Other numbers go to three decimals, so 0.55555 gives "0,556". Points are written
    // with a semicolon and a non-breaking space, which keeps a pair on one line.
    const struct {
        std::string key;
        JSONValue value;
        std::string shown;
    } cases[] = {
        {"period_s", JSONValue(1.0), "1 s"},
        {"period_s", JSONValue(1.256), "1,26 s"},
        {"period_s", JSONValue("rápido"), "rápido"},
        {"radius", JSONValue(0.0), "0"},
        {"x", JSONValue(0.55555), "0,556"},
        {"note", JSONValue("Aviões"), "Aviões"},
        {"tags", JSONValue(JSONValue::Array{JSONValue("a"), JSONValue(2.5)}), "a, 2,5"},
        {"flag", JSONValue(true), "sim"},
        // An outline as its points: the decimal comma never meets the list's comma.
        {"polygon",
         JSONValue(JSONValue::Array{JSONValue(JSONValue::Array{JSONValue(0.0), JSONValue(0.7)}),
                                    JSONValue(JSONValue::Array{JSONValue(0.125), JSONValue(0.7)}),
                                    JSONValue(JSONValue::Array{JSONValue("a")})}),
         "(0;\u00A00,7), (0,125;\u00A00,7), (a)"},
        {"polygon", JSONValue(JSONValue::Array{}), "—"},
        {"polygon", JSONValue("sem pontos"), "sem pontos"},
        // A zone's words, known or as sent.
        {"level", JSONValue("silenciar"), "Sem vídeo e sem aviso"},
        {"level", JSONValue("observar"), "observar"},
        {"acts_on", JSONValue("all"), "Todas as luzes"},
        {"acts_on", JSONValue(JSONValue::Array{JSONValue("moving"), JSONValue("birds")}),
         "Luzes em movimento, birds"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PatternParams::value(c.key, c.value), c.shown) << c.key;
    }
    EXPECT_EQ(PatternParams::name("period_s"), "Período");
    EXPECT_EQ(PatternParams::name("radius"), "Raio");
    EXPECT_EQ(PatternParams::name("note"), "Nota");
    EXPECT_EQ(PatternParams::name("x"), "x");
    // An unknown key has its underscores turned into spaces. The key must match as a whole, so
    // acts_on_all does not pick up the name of acts_on.
    EXPECT_EQ(PatternParams::name("acts_on_all"), "acts on all");
    EXPECT_EQ(PatternParams::name("polygon"), "Contorno");
    EXPECT_EQ(PatternParams::name("level"), "O que faz");
    EXPECT_EQ(PatternParams::name("acts_on"), "Vale para");
    // Every kind the engine stores a zone under has its name; the rule picker offers none of the new.
    EXPECT_EQ(presentation::Labels::patternKind("silence_zone"), "Zona silenciada");
    EXPECT_EQ(presentation::Labels::patternKind("context_zone"), "Zona de anotação");
    EXPECT_EQ(presentation::Labels::patternKind("ignore_zone"), "Zona a ignorar");
    // An unknown kind is shown by its key, and a missing one as a dash. The search test above
    // relies on both.
    EXPECT_EQ(presentation::Labels::patternKind("star_zone"), "star_zone");
    EXPECT_EQ(presentation::Labels::patternKind(std::nullopt), "—");
    for (const auto& [key, label] : presentation::Labels::patternKinds()) {
        EXPECT_NE(key, "silence_zone");
    }
    // The silenced and annotation zones have display names but are not part of this set.
    EXPECT_EQ(PatternParams::zoneKinds(),
              (std::set<std::string>{"fixed_light_zone", "reflection_zone", "ignore_zone"}));
}

TEST(MemoryTexts, HistoryStepsReadInWords) {
    using records::JSONValue;
    const std::string at = "2026-12-19T05:30:00Z";
    // The expected time comes from the formatter itself, so the cases below fix how a line is put
    // together and not how a date looks.
    const std::string when = records::Formatters::utc(at);
    // An object with an action is a step: action, time, then origin or changed fields, joined by
    // bullets, with absent parts left out. An object without an action, or a bare string, falls
    // back to its one-line text.
    const struct {
        JSONValue entry;
        std::string shown;
    } cases[] = {
        {JSONValue(JSONValue::Object{
             {"at", JSONValue(at)}, {"action", JSONValue("created")}, {"origin", JSONValue("human_review")}}),
         "Criada • " + when + " • Revisão humana"},
        {JSONValue(
             JSONValue::Object{{"at", JSONValue(at)},
                               {"action", JSONValue("changed")},
                               {"fields", JSONValue(JSONValue::Array{JSONValue("label"), JSONValue("state"),
                                                                     JSONValue("use_as_context")})}}),
         "Alterada • " + when + " • nome, estado, uso como contexto"},
        // A null origin says nothing; members and actions the engine adds are shown as sent.
        {JSONValue(JSONValue::Object{{"action", JSONValue("forgotten")}, {"origin", JSONValue()}}),
         "Esquecida"},
        {JSONValue(JSONValue::Object{{"action", JSONValue("merged")}, {"into", JSONValue("pat_2")}}),
         "merged • into: pat_2"},
        // Not a step: its one-line text.
        {JSONValue(JSONValue::Object{{"note", JSONValue("manual")}}), "note: manual"},
        {JSONValue("criada à mão"), "criada à mão"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MemoryTexts::historyLine(c.entry), c.shown);
    }
}

TEST(NewRuleDraft, ChecksInOrderOneMessageAtATime) {
    const std::string period =
        "O período deve ficar entre 0,2 s e 5,0 s (faixa em que a intermitência é medível).";
    const std::string xy = "x e y devem ficar entre 0 e 1 (coordenadas normalizadas da imagem).";
    const std::string radius = "O raio deve ser maior que 0 e no máximo 0,5.";
    const std::string numbers = "Informe x, y e raio numéricos.";
    // Designated initializers leave the other members at their defaults, and the first case shows
    // that the defaults are valid, so a message can come only from the members named in a row.
    // Bounds are inclusive except radius 0. A blink checks its period first and looks at the
    // position only when restricted to a zone: x 7 with period 9 reports the period.
    const struct {
        const char* name;
        NewRuleDraft draft;
        // Empty when the rule can be created; otherwise the one message to show, even if several
        // members are wrong.
        std::optional<std::string> problem;
    } cases[] = {
        {"defaults", {}, std::nullopt},
        {"x and y at the bounds", {.x = 0, .y = 1}, std::nullopt},
        {"x above 1", {.x = 1.01}, xy},
        {"y below 0", {.y = -0.01}, xy},
        {"radius 0", {.radius = 0}, radius},
        {"radius 0.5", {.radius = 0.5}, std::nullopt},
        {"radius 0.51", {.radius = 0.51}, radius},
        {"x wins over the radius", {.x = 2, .radius = 0}, xy},
        {"x not a number", {.x = notANumber}, numbers},
        {"radius not a number", {.radius = notANumber}, numbers},
        {"blink 0.2", {.kind = "recurring_blink", .periodS = 0.2}, std::nullopt},
        {"blink 5.0", {.kind = "recurring_blink", .periodS = 5.0}, std::nullopt},
        {"blink 0.19", {.kind = "recurring_blink", .periodS = 0.19}, period},
        {"blink 5.01", {.kind = "recurring_blink", .periodS = 5.01}, period},
        {"blink not a number",
         {.kind = "recurring_blink", .periodS = notANumber},
         "Informe um período numérico."},
        {"blink ignores the position", {.kind = "recurring_blink", .x = 7}, std::nullopt},
        {"restricted blink checks the position",
         {.kind = "recurring_blink", .x = 7, .restrictToZone = true},
         xy},
        {"period before position",
         {.kind = "recurring_blink", .x = 7, .periodS = 9, .restrictToZone = true},
         period},
        {"blank note", {.kind = "custom_note", .x = 7, .note = " \n\t \n"}, "Escreva a nota."},
        {"note with leading spaces", {.kind = "custom_note", .note = "  poste"}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.draft.problem(), c.problem) << c.name;
    }
}

TEST(NewRuleDraft, ParamsAndLabelByKind) {
    // Comparing serialized text fixes the order of the members as well as their values. Boost.JSON
    // writes doubles in scientific notation, so 0.5 appears as 5E-1.
    const auto body = [](const NewRuleDraft& d) { return boost::json::serialize(d.params()); };
    // The default draft is a fixed light zone in the middle of the picture with radius 0.03.
    NewRuleDraft zone;
    EXPECT_EQ(body(zone), R"({"x":5E-1,"y":5E-1,"radius":3E-2})");
    EXPECT_EQ(zone.chosenLabel(), "Zona de luz fixa");
    NewRuleDraft blink{.kind = "recurring_blink", .label = "", .periodS = 1.5};
    EXPECT_EQ(body(blink), R"({"period_s":1.5E0})");
    EXPECT_EQ(blink.chosenLabel(), "Piscar recorrente");
    // The restriction adds x, y and radius to period_s, which makes four members.
    blink.restrictToZone = true;
    EXPECT_EQ(blink.params().size(), 4u);
    // The note is sent exactly as typed, outer spaces and line break included. A label of one
    // space is kept; only an empty label is replaced by the kind's name.
    NewRuleDraft note{.kind = "custom_note", .label = " ", .note = "  texto\n"};
    EXPECT_EQ(body(note), R"({"note":"  texto\n"})");
    EXPECT_EQ(note.chosenLabel(), " ");
    EXPECT_EQ(NewRuleDraft{.kind = "other"}.chosenLabel(), "other");
}

TEST(ZoneEditorRules, PictureRectangleAndClicks) {
    using ZoneEditorRules::clickedPoint;
    using ZoneEditorRules::imageRect;
    // The picture is fitted into this area and centred. 1240 by 620 is halved to 620 by 310, and
    // the 70 left over in height splits into two bands of 35. 190 by 380 already fits, and the 430
    // left over in width gives 215 on either side.
    const QSizeF area(620, 380);
    EXPECT_TRUE(imageRect(area, std::nullopt).isEmpty());
    // A wide picture: black bands above and below.
    const QSize wide(1240, 620);
    EXPECT_EQ(imageRect(area, wide), QRectF(0, 35, 620, 310));
    // A tall picture: black bands left and right.
    EXPECT_EQ(imageRect(area, QSize(190, 380)), QRectF(215, 0, 190, 380));

    EXPECT_EQ(clickedPoint({10, 20}, area, wide, 0), std::nullopt) << "band above the picture";
    EXPECT_EQ(clickedPoint({10, 350}, area, wide, 0), std::nullopt) << "band below the picture";
    // The rectangle is half-open. QRectF::contains counts points on any edge as inside, so it
    // would not be enough for the right and bottom cases below.
    EXPECT_EQ(clickedPoint({0, 35}, area, wide, 0), QPointF(0, 0)) << "left and top edges are inside";
    EXPECT_EQ(clickedPoint({620, 100}, area, wide, 0), std::nullopt) << "right edge is outside";
    EXPECT_EQ(clickedPoint({100, 345}, area, wide, 0), std::nullopt) << "bottom edge is outside";
    // The result is relative to the picture, not the area: 310 / 620 is 0.5 and (190 - 35) / 310
    // is 0.5.
    EXPECT_EQ(clickedPoint({310, 190}, area, wide, 0), QPointF(0.5, 0.5));
    // The last argument is how many points the outline already has: with 63 there is room for one
    // more, with 64 there is none.
    EXPECT_EQ(clickedPoint({310, 190}, area, wide, 63), QPointF(0.5, 0.5));
    EXPECT_EQ(clickedPoint({310, 190}, area, wide, 64), std::nullopt) << "the 65th point";
    EXPECT_EQ(clickedPoint({310, 190}, area, std::nullopt, 0), std::nullopt);
}

TEST(ZoneEditorRules, OutlineClosesOnlyFromThreePoints) {
    // The origin is not zero, so a mapping that only scales would fail: (1, 1) must land on 10 +
    // 100 and 20 + 200.
    const QRectF rect(10, 20, 100, 200);
    EXPECT_TRUE(ZoneEditorRules::polygon({}, rect).isEmpty());
    const QPainterPath two = ZoneEditorRules::polygon({{0, 0}, {1, 1}}, rect);
    ASSERT_EQ(two.elementCount(), 2);
    EXPECT_EQ(QPointF(two.elementAt(1)), QPointF(110, 220));
    const QPainterPath three = ZoneEditorRules::polygon({{0, 0}, {1, 0}, {1, 1}}, rect);
    // Three points give a move and two lines, and closing adds the line back to the start.
    EXPECT_EQ(three.elementCount(), 4) << "closed back to the first point";
    EXPECT_EQ(QPointF(three.elementAt(3)), QPointF(10, 20));
}

TEST(ZoneEditorRules, NewZoneBodyNamesAndActsOn) {
    const std::vector<QPointF> points{{0.1, 0.2}, {0.3, 0.4}, {0.5, 0.6}};
    // "listed" is the number of zones that already exist; a blank name is replaced by "Área" and
    // the next number, so 2 gives "Área 3".
    const auto label = [&](const std::string& typed, std::size_t listed) {
        return std::string(
            ZoneEditorRules::newZoneBody(points, typed, "ignorar", listed).at("label").as_string());
    };
    EXPECT_EQ(label("", 2), "Área 3");
    EXPECT_EQ(label(" \t ", 0), "Área 1");
    // Trimming serves only to tell whether the name is blank; the name sent keeps its spaces.
    EXPECT_EQ(label("  árvore  ", 0), "  árvore  ");
    // 79 letters, "é" and "b" make 81 characters but 82 bytes. The limit is 80 characters; cutting
    // at 80 bytes would split the two-byte "é".
    const std::string long81 = std::string(79, 'a') + "éb";
    EXPECT_EQ(label(long81, 0), std::string(79, 'a') + "é");

    const boost::json::object ignore = ZoneEditorRules::newZoneBody(points, "x", "ignorar", 0);
    EXPECT_EQ(boost::json::serialize(ignore.at("polygon")), "[[1E-1,2E-1],[3E-1,4E-1],[5E-1,6E-1]]");
    // Only the "ignorar" level covers all lights; the other two levels tried below act on moving
    // ones.
    EXPECT_EQ(ignore.at("acts_on").as_string(), "all");
    EXPECT_EQ(ZoneEditorRules::newZoneBody(points, "x", "silenciar", 0).at("acts_on").as_string(), "moving");
    EXPECT_EQ(ZoneEditorRules::newZoneBody(points, "x", "contexto", 0).at("acts_on").as_string(), "moving");
    // An unknown level is explained like "contexto".
    EXPECT_EQ(ZoneEditorRules::explanation("outro"), ZoneEditorRules::explanation("contexto"));
}

TEST(ZoneEditorRules, GuardStringAndRowTexts) {
    // The guard string joins the profile, the counter 4 and the memory scene, and leaves the
    // address out. A missing state and a missing scene both leave the last part empty, but its
    // separator stays.
    connection::EndpointGeneration generation{"prof_local", "http://127.0.0.1:1", 4};
    EXPECT_EQ(ZoneEditorRules::guardString(generation, std::nullopt), "prof_local|4|");
    records::EngineState state;
    state.memory = records::MemoryStatus{};
    EXPECT_EQ(ZoneEditorRules::guardString(generation, state), "prof_local|4|");
    state.memory->sceneId = "scn_1";
    EXPECT_EQ(ZoneEditorRules::guardString(generation, state), "prof_local|4|scn_1");

    records::Pattern zone;
    zone.id = "z1";
    EXPECT_EQ(ZoneEditorRules::shownName(zone), "z1");
    // A zone without parameters counts as one that only annotates.
    EXPECT_EQ(ZoneEditorRules::levelName(ZoneEditorRules::levelOf(zone)), "só anota");
    // A level that is not a string is treated like a missing one.
    zone.params = std::map<std::string, records::JSONValue>{{"level", records::JSONValue(3.0)}};
    EXPECT_EQ(ZoneEditorRules::levelName(ZoneEditorRules::levelOf(zone)), "só anota");
    zone.params = std::map<std::string, records::JSONValue>{{"level", records::JSONValue("silenciar")}};
    EXPECT_EQ(ZoneEditorRules::levelName(ZoneEditorRules::levelOf(zone)), "sem vídeo e sem aviso");
    EXPECT_EQ(ZoneEditorRules::levelName("ignorar"), "ignora tudo");
    EXPECT_EQ(ZoneEditorRules::levelName("contexto"), "só anota");

    // Being on takes both the "active" state and a context preference that is not switched off.
    // The preference is still at its default when the zone first reads as on, so the default does
    // not block it.
    EXPECT_FALSE(ZoneEditorRules::isOn(zone));
    zone.state = "active";
    EXPECT_TRUE(ZoneEditorRules::isOn(zone));
    zone.useAsContext = false;
    EXPECT_FALSE(ZoneEditorRules::isOn(zone));
    zone.state = "review";
    zone.useAsContext = true;
    EXPECT_FALSE(ZoneEditorRules::isOn(zone));
}
