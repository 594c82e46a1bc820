// The station's text and number rules: typed numbers, the lines of rows, panels and cards, the
// bodies the forms send.

#include "presentation/Theme.h"
#include "records/Coding.h"
#include "records/Source.h"
#include "station/StationTexts.h"

#include <boost/json/serialize.hpp>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace orvane;
using namespace orvane::station;
using presentation::Theme;

namespace {

// Bodies are compared as serialized text, so these expectations also pin the order of keys, which
// Boost.JSON keeps as inserted, and the number type: a double is written in exponent form (760 as
// 7.6E2, 0 as 0E0), while an integer would come out as plain digits.
std::string json(const boost::json::object& body) {
    return boost::json::serialize(body);
}

} // namespace

// The reader takes either a comma or a dot as the decimal mark, but not two marks in one text, so
// "1.234,5" fails just like "1.2.3". Spaces and tabs around the number are dropped, whereas a
// newline on either side refuses it. Hexadecimal floats pass: "0x1p3" is 1 × 2³ = 8.
TEST(StationNumbers, TypedTextsReadAsTheFormsExpect) {
    struct Case {
        const char* text;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {"-23,55", -23.55},
        {"  45\t", 45.0},
        {"1e3", 1000.0},
        {"2.50", 2.5},
        {"+7", 7.0},
        {"0x1p3", 8.0},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"1.234,5", std::nullopt},
        {"1 000", std::nullopt},
        {"12a", std::nullopt},
        {"1.2.3", std::nullopt},
        {"4\n", std::nullopt},
        {"\n4", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"1e999", std::nullopt},
    };
    // Optionals are compared whole, so a refused text must give no value rather than 0. The quotes
    // in the message make blanks visible when a case fails.
    for (const Case& c : cases) {
        EXPECT_EQ(texts::readNumber(c.text), c.expected) << '"' << c.text << '"';
    }
}

TEST(StationNumbers, WrittenNumbersKeepAFractionAndReadBackExactly) {
    // Written numbers use a dot, not the comma of the display texts, and a whole value still gets
    // one decimal. A missing value becomes an empty text, which readNumber in turn reads as no
    // value.
    EXPECT_EQ(texts::numberText(760.0), "760.0");
    EXPECT_EQ(texts::numberText(-23.5), "-23.5");
    EXPECT_EQ(texts::numberText(0.25), "0.25");
    EXPECT_EQ(texts::numberText(2.0), "2.0");
    EXPECT_EQ(texts::numberText(std::optional<double>()), "");
    // Equality is exact here, so the text must carry enough digits to restore the same double.
    // Output limited to six significant digits would turn 12345.678901234 into 12345.7 and fail.
    for (double value : {0.1, -46.6333, 1e-9, 1e22, 12345.678901234}) {
        EXPECT_EQ(texts::readNumber(texts::numberText(value)), value) << texts::numberText(value);
    }
}

TEST(StationSources, CountLineIconsAndVersionLine) {
    EXPECT_EQ(texts::countLine(0, "Este computador"), "0 fontes em Este computador");
    EXPECT_EQ(texts::countLine(1, "Este computador"), "1 fonte em Este computador");
    EXPECT_EQ(texts::countLine(3, "Norte"), "3 fontes em Norte");
    // Kinds are matched with their case: "RTSP" is not "rtsp" and gets the same film icon as a
    // missing kind.
    EXPECT_EQ(texts::sourceIcon("rtsp"), "dot.radiowaves.left.and.right");
    EXPECT_EQ(texts::sourceIcon("usb"), "camera");
    EXPECT_EQ(texts::sourceIcon("online"), "link");
    EXPECT_EQ(texts::sourceIcon("file"), "film");
    EXPECT_EQ(texts::sourceIcon("RTSP"), "film");
    EXPECT_EQ(texts::sourceIcon(std::nullopt), "film");
    // The first value is the version and the second the build. Each has its own fallback, "?" and
    // "sem compilação", and a build shorter than 12 characters is shown whole.
    EXPECT_EQ(texts::versionLine({"1.4.0", "abc123", {}, {}}), "v1.4.0 · abc123");
    EXPECT_EQ(texts::versionLine({{}, {}, {}, {}}), "v? · sem compilação");
    EXPECT_EQ(texts::versionHelp({{}, {}, {}, {}}), "v? · sem compilação");
    // A whole commit is shown by its first 12 characters; its help holds all of it.
    const std::string commit = "5c67866b0e1f2a3b4c5d6e7f8091a2b3c4d5e6f7";
    EXPECT_EQ(texts::versionLine({"1.4.0", commit, {}, {}}), "v1.4.0 · 5c67866b0e1f");
    EXPECT_EQ(texts::versionHelp({"1.4.0", commit, {}, {}}), "v1.4.0 · " + commit);
    // A label that is present but empty counts as no label, so the id is shown instead.
    EXPECT_EQ(texts::displayName(std::string(""), "src_1"), "src_1");
}

TEST(StationSceneTab, CurrentSceneChipAndBodies) {
    records::Source source;
    source.id = "src";
    records::Scene a;
    a.id = "a";
    records::Scene b;
    b.id = "b";
    // The source names no scene yet, so the last one in the list is taken. A sceneId missing from
    // the list ("gone" below) falls back the same way, which makes the order of the list matter.
    EXPECT_EQ(texts::currentScene(source, {a, b})->id, "b");
    source.sceneId = "a";
    EXPECT_EQ(texts::currentScene(source, {a, b})->id, "a");
    source.sceneId = "gone";
    EXPECT_EQ(texts::currentScene(source, {a, b})->id, "b");
    EXPECT_FALSE(texts::currentScene(source, {}));
    // Without a source there is no current scene, even though the list could supply one.
    EXPECT_FALSE(texts::currentScene(std::nullopt, {a}));

    EXPECT_EQ(texts::calibrationChip(std::nullopt),
              (ColouredText{"Calibração Sem calibração v0", Theme::orange()}));
    records::Calibration validated;
    validated.quality = "validated";
    validated.version = 3;
    EXPECT_EQ(texts::calibrationChip(validated), (ColouredText{"Calibração Validada v3", Theme::green()}));
    // An unknown quality is shown as it came but keeps the orange colour, so a new value from the
    // data can't pass for a validated calibration.
    validated.quality = "weird";
    EXPECT_EQ(texts::calibrationChip(validated).text, "Calibração weird v3");
    EXPECT_EQ(texts::calibrationChip(validated).color, Theme::orange());

    // Empty fields are left out; a field that holds anything else than a number refuses the body.
    EXPECT_EQ(json(*texts::siteBody("-23,55", "", " 760 ")),
              R"({"site":{"origin":"manual","lat":-2.355E1,"elev_m":7.6E2}})");
    // A field of blanks and tabs counts as empty, not as a bad number. With each field empty a
    // body is still built, holding only the origin.
    EXPECT_EQ(json(*texts::siteBody("", " \t", "")), R"({"site":{"origin":"manual"}})");
    // Unlike the numbers, notes is sent even when empty. The next case shows that its surrounding
    // spaces are kept too, whereas timeCalibrationBody trims its note and drops a blank one.
    EXPECT_EQ(json(*texts::calibrationBody("", "", "", "", "")), R"({"notes":""})");
    EXPECT_EQ(
        json(*texts::calibrationBody(" à mão ", "120", "35,5", "0", "1e2")),
        R"({"notes":" à mão ","center_az_deg":1.2E2,"center_alt_deg":3.55E1,"roll_deg":0E0,"fov_h_deg":1E2})");
    // The bad text sits in a different position for each body, beside fields that read well: one
    // unreadable field must refuse the whole body instead of being left out as an empty one would
    // be.
    for (const char* bad : {"x", "1.234,5", "inf", "nan", "1e999", "4\n"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(texts::siteBody("-23,55", bad, "760"));
        EXPECT_FALSE(texts::calibrationBody("", "45", "10", "0", bad));
    }
    // A number too large to hold is told by its range, not as something that is no number.
    for (const char* bad : {"x", "1.234,5", "inf", "nan", "4\n"}) {
        EXPECT_EQ(texts::numberFieldProblem(bad), "Não é um número (ex.: -23,55).") << bad;
    }
    // These are well-formed numbers beyond the largest double, about 1.8e308. The sign and the
    // spaces around them don't change the answer, while a typed "inf" above stays "not a number".
    for (const char* huge : {"1e999", "-1e400", " 2e308 "}) {
        EXPECT_EQ(texts::numberFieldProblem(huge), "Número grande demais (o limite é ±1,7e308).") << huge;
    }
    // An empty field is no problem, because the bodies leave it out. readNumber gives no value for
    // both empty and bad text, so it can't tell these cases apart by itself.
    for (const char* fine : {"", "  ", "-23,55", " 1e3 "}) {
        EXPECT_FALSE(texts::numberFieldProblem(fine)) << '"' << fine << '"';
    }

    records::Calibration rows;
    EXPECT_EQ(texts::residualText(rows), "Sem medição");
    EXPECT_EQ(texts::imageText(rows), "—");
    EXPECT_EQ(texts::validatedAtText(rows), "Nunca");
    // 2.25 is exact in binary, so one decimal is a true tie and goes to the even digit: "2,2", not
    // "2,3". Rounding halves up would break this expectation.
    rows.residualArcmin = 2.25;
    // Only the width is set. One dimension is enough to replace the dash, and the missing height
    // reads as 0.
    rows.imageWidth = 1920;
    EXPECT_EQ(texts::residualText(rows), "2,2 arcmin");
    EXPECT_EQ(texts::imageText(rows), "1920×0");
}

TEST(StationStarReview, StarsRowByStateOfTheSourceAndTheBlock) {
    records::OverlayStars one;
    one.status = "ok";
    // One star with no fields set is enough for the count, since the row counts entries and not
    // their contents.
    one.items = std::vector<records::OverlayStar>{{}};
    records::OverlayStars none;
    none.status = "ok";
    records::OverlayStars failed;
    failed.status = "no_site";
    failed.message = "Informe o local.";
    records::OverlayStars silent;
    silent.status = "no_site";
    // An empty message must count as none, or the row would end in a dangling dash.
    silent.message = "";
    const records::OverlayStars statusless;
    struct Case {
        bool active;
        std::optional<records::OverlayStars> stars;
        texts::StarsRow expected;
    };
    // The order of the checks shows here: an inactive source hides even a good block, then comes a
    // missing block, then the status. The last field carries the raw status and stays unset when
    // there is none to quote.
    const Case cases[] = {
        {false, one, {"Disponível apenas para a fonte ativa", Theme::textSecondary(), std::nullopt}},
        {true,
         std::nullopt,
         {"Sem dados (o motor ainda não enviou o bloco de estrelas)", Theme::textSecondary(), std::nullopt}},
        {true, one, {"Projetadas (aproximadas) • 1 estrela", Theme::cyan(), "status: ok"}},
        {true, none, {"Projetadas (aproximadas) • 0 estrelas", Theme::cyan(), "status: ok"}},
        {true, failed, {"Sem local da estação — Informe o local.", Theme::orange(), "status: no_site"}},
        {true, silent, {"Sem local da estação", Theme::orange(), "status: no_site"}},
        {true, statusless, {"Sem dados", Theme::gray(), std::nullopt}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(texts::starsRow(c.active, c.stars), c.expected) << c.expected.value;
    }
}

TEST(StationStarReview, AnswerLinesAndTheLastRecordedCheck) {
    records::CalibrationReviewResult result;
    result.matched = 2;
    result.points = 5;
    EXPECT_EQ(texts::medianText(result),
              (ColouredText{"Sem medição (2 de 5 luzes com estrela próxima)", Theme::orange()}));
    // The pixel median alone decides whether there is a measurement. Once it is set the "2 de 5"
    // count disappears, and the arcminutes are only added in brackets when present.
    result.medianResidualPx = 3.4;
    EXPECT_EQ(texts::medianText(result).text, "3,4 px");
    result.medianResidualArcmin = 1.5;
    EXPECT_EQ(texts::medianText(result), (ColouredText{"3,4 px (1,5 arcmin)", Theme::textPrimary()}));

    // With no star the row explains itself in the last field. The 40 px limit appears although
    // this test sets no radius on the result.
    records::StarResidual bare;
    EXPECT_EQ(texts::residualRow(bare, result),
              (texts::ResidualRow{"—", std::nullopt, std::nullopt, "sem estrela a ≤ 40 px"}));
    records::StarResidual matched;
    matched.trackId = "trk_9";
    // A star with no fields set still counts as a match: it reads "estrela", the missing residual
    // becomes a dash, and the "no star" note goes away. With no label the track id names the row.
    matched.star = records::OverlayStar{};
    EXPECT_EQ(texts::residualRow(matched, result),
              (texts::ResidualRow{"trk_9", "estrela", "—", std::nullopt}));
    matched.label = "Poste";
    matched.star->hip = 32349;
    matched.star->mag = -1.46;
    // Pixels are rounded to one decimal and a trailing zero is dropped, so 2.04 goes through 2.0
    // to "2 px". The magnitude keeps both of its decimals.
    matched.residualPx = 2.04;
    EXPECT_EQ(texts::residualRow(matched, result),
              (texts::ResidualRow{"Poste", "HIP 32349 · mag -1,46", "2 px", std::nullopt}));

    records::StarReview review;
    review.points = 1;
    EXPECT_EQ(texts::lastRecordedLine(review), "Última medição registrada: — px, 1 luz, em Desconhecido");
    // A missing count of lights reads as 0 and takes the plural. The bracket about stars appears
    // now because matched is set; it was absent from the line above while matched was unset.
    review.points.reset();
    review.medianResidualPx = 2.5;
    review.medianResidualArcmin = 1.25;
    review.matched = 3;
    EXPECT_EQ(texts::lastRecordedLine(review),
              "Última medição registrada: 2,5 px (1,2 arcmin), 0 luzes (3 com estrela), em Desconhecido");
}

TEST(StationTimeCalibration, FormChecksInOrder) {
    struct Case {
        const char* latency;
        const char* uncertainty;
        std::optional<std::string> problem;
    };
    const std::string noLatency = "Informe o atraso estimado em segundos (ex.: 2,5).";
    const std::string latencyRange = "O atraso estimado deve estar entre 0 e 60 s.";
    const std::string noUncertainty = "Informe a incerteza declarada em segundos.";
    const std::string uncertaintyRange = "A incerteza declarada deve ser maior que 0 e no máximo 3600 s.";
    // The latency is judged first, so two empty fields report only the latency. For each field a
    // missing or unreadable text comes before the range, and "1e999" is a range problem, not an
    // unreadable one. Latency accepts both ends, 0 and 60; uncertainty excludes 0 but accepts
    // 3600.
    const Case cases[] = {
        {"", "", noLatency},          {"abc", "1", noLatency},       {"60.01", "1", latencyRange},
        {"-1", "1", latencyRange},    {"1e999", "1", latencyRange},  {"2", "1e999", uncertaintyRange},
        {"0", "", noUncertainty},     {"60", "0", uncertaintyRange}, {"2,5", "3600.5", uncertaintyRange},
        {"0", "0,001", std::nullopt}, {"60", "3600", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(texts::timeCalibrationProblem(c.latency, c.uncertainty), c.problem)
            << c.latency << " / " << c.uncertainty;
    }
}

TEST(StationTimeCalibration, SaveBodyTrimsTheNoteAndKeepsTheMethod) {
    // An unreadable latency yields no body at all, whatever the other fields hold.
    EXPECT_FALSE(texts::timeCalibrationBody("x", "1", "clock_in_frame", 21600, ""));
    // The note is trimmed of newlines as well as blanks, and the key is left out when nothing
    // remains. The validity is passed as a whole number but stored as a double, hence 3.6E3.
    EXPECT_EQ(json(*texts::timeCalibrationBody("2,5", "0.5", "tripod_led", 3600, " \n\t ")),
              R"({"latency_s":2.5E0,"uncertainty_s":5E-1,"method":"tripod_led","valid_for_s":3.6E3})");
    EXPECT_EQ(
        json(*texts::timeCalibrationBody("1", "1", "other", 86400, "  relógio \n")),
        R"({"latency_s":1E0,"uncertainty_s":1E0,"method":"other","valid_for_s":8.64E4,"note":"relógio"})");
}

TEST(StationTimeCalibration, RemainingValidityAndCorrelationLine) {
    struct Case {
        std::optional<double> seconds;
        std::optional<std::string> text;
    };
    // The end of validity is tested on the raw value, so 0.3 s is still valid although it rounds
    // to 0. Seconds are then rounded and cut to whole minutes: 59.5 becomes 60 s, or 1 min, while
    // 3659 s is 60 full minutes, or "1 h" with the zero minutes dropped. Hours don't roll over
    // into days, so 90000 s is 25 h. An infinite value gives no text, like a missing one.
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {std::numeric_limits<double>::infinity(), std::nullopt},
        {0, "validade encerrada"},
        {-3, "validade encerrada"},
        {0.3, "válida por menos de 1 min"},
        {59.4, "válida por menos de 1 min"},
        {59.5, "válida por mais 1 min"},
        {3659, "válida por mais 1 h"},
        {5400, "válida por mais 1 h 30 min"},
        {90000, "válida por mais 25 h"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(texts::remainingText(c.seconds), c.text) << (c.seconds ? *c.seconds : -1);
    }
    using List = std::vector<std::string>;
    // A missing list and an empty one both mean nothing to report, so no line is shown.
    EXPECT_FALSE(texts::correlationLine(std::nullopt, List{}));
    EXPECT_EQ(
        texts::correlationLine(List{"stars", "adsb"}, List{"satellites"}),
        (ColouredText{"Habilita: estrelas, aeronaves. Fora da tolerância: satélites.", Theme::orange()}));
    // With nothing enabled the first sentence changes instead of listing nothing. Something out of
    // tolerance makes the line orange, whether or not other correlations are enabled.
    EXPECT_EQ(texts::correlationLine(List{}, List{"radar"}),
              (ColouredText{"Não habilita nenhuma correlação. Fora da tolerância: radar.", Theme::orange()}));
    EXPECT_EQ(texts::correlationLine(List{"stars"}, std::nullopt),
              (ColouredText{"Habilita: estrelas.", Theme::textSecondary()}));
}

TEST(StationInspectorTexts, RowsOfTheSourceDetail) {
    records::SourceOptions options;
    EXPECT_FALSE(texts::requestedFormat(options));
    // A camera block with no fields set asks for nothing, so it gives no row, just like a missing
    // block.
    options.camera = records::CameraOptions{};
    EXPECT_FALSE(texts::requestedFormat(options));
    options.camera->width = 1920;
    EXPECT_EQ(texts::requestedFormat(options), "1920×0");
    options.camera->height = 1080;
    options.camera->fps = 30;
    EXPECT_EQ(texts::requestedFormat(options), "1920×1080 · 30 q/s");
    // The size hangs on the width: the height is still 1080, yet without a width the whole size is
    // left out and only the rate remains.
    options.camera->width.reset();
    EXPECT_EQ(texts::requestedFormat(options), "30 q/s");

    records::TimeCalibration tc;
    // Missing numbers become dashes and a missing version 0, so the row keeps its shape before the
    // first calibration.
    EXPECT_EQ(texts::timeCalibrationSummary(tc), "atraso — s ± — s (v0)");
    tc.latencyS = 0.35;
    tc.uncertaintyS = 0.05;
    tc.version = 2;
    EXPECT_EQ(texts::timeCalibrationSummary(tc), "atraso 0,35 s ± 0,05 s (v2)");
}

// "Salvar" sends only what the operator changed, so a rename made elsewhere meanwhile survives.
TEST(StationInspectorTexts, SaveBodyHoldsOnlyTheEditedFields) {
    records::Source file;
    file.id = "src_f";
    file.kind = "file";
    file.label = "Arquivo";
    file.options = records::SourceOptions{};
    file.options->loopFile = true;
    file.options->resumeOnStart = true;
    // The baseline is the form as it was loaded. It pairs the label with a single flag, which
    // stands for a different option depending on the kind of source.
    const texts::SourceFormBaseline base = texts::baseline(file);
    EXPECT_EQ(base, (texts::SourceFormBaseline{"Arquivo", true}));
    // Nothing differs from the baseline, so there is no body to send, rather than an empty object.
    EXPECT_FALSE(texts::sourcePatchBody(file, base, "Arquivo", true));
    // Clearing the label is an edit, so the empty text is sent and not treated as a field left
    // alone.
    EXPECT_EQ(json(*texts::sourcePatchBody(file, base, "", true)), R"({"label":""})");
    EXPECT_EQ(json(*texts::sourcePatchBody(file, base, "Arquivo", false)),
              R"({"options":{"loop_file":false}})");

    records::Source camera;
    camera.id = "src_c";
    // A missing label and missing options read as "" and false, so an untouched form on such a
    // source doesn't count as edited.
    EXPECT_EQ(texts::baseline(camera), (texts::SourceFormBaseline{"", false}));
    // The same flag that went out as loop_file for a file goes out as resume_on_start here, where
    // the kind isn't "file".
    EXPECT_EQ(json(*texts::sourcePatchBody(camera, texts::baseline(camera), "Norte", true)),
              R"({"label":"Norte","options":{"resume_on_start":true}})");
}

TEST(StationInspectorTexts, SceneCards) {
    records::Scene scene;
    scene.id = "scn";
    EXPECT_EQ(texts::sceneCardCalibration(scene), "Calibração Sem calibração v0 • Desconhecido");
    EXPECT_FALSE(texts::sceneCardMask(scene, std::nullopt));
    // An empty list of regions hides the mask line just as a missing list does.
    scene.regions = std::vector<records::SceneRegion>{};
    EXPECT_FALSE(texts::sceneCardMask(scene, std::nullopt));
    // This region leaves its enabled field untouched and still counts as active below; only an
    // explicit false takes a region out of the active count.
    records::SceneRegion on;
    on.id = "r1";
    records::SceneRegion off;
    off.id = "r2";
    off.enabled = false;
    scene.regions = std::vector<records::SceneRegion>{on};
    scene.regionsVersion = 1;
    EXPECT_EQ(texts::sceneCardMask(scene, std::nullopt), "1 região (1 ativa) • máscara v1");
    // The second argument overrides the card's own scene: its three regions and version 5 replace
    // one region and version 1.
    records::Scene fresh = scene;
    fresh.regions = std::vector<records::SceneRegion>{on, off, off};
    fresh.regionsVersion = 5;
    EXPECT_EQ(texts::sceneCardMask(scene, fresh), "3 regiões (1 ativa) • máscara v5");
    // The fallback works field by field: the regions still come from the fresh scene, while the
    // missing version is taken from the card's own, 1.
    fresh.regionsVersion.reset();
    EXPECT_EQ(texts::sceneCardMask(scene, fresh), "3 regiões (1 ativa) • máscara v1");
}

TEST(StationValidationTexts, RunKeysReadAsSent) {
    const auto run = [](const char* body) { return *records::readRawObject(body); };
    EXPECT_EQ(texts::runFileName(run(R"({"source_path": "/videos/clip.mp4"})")), "clip.mp4");
    // "path" is preferred to "source_path", and a trailing slash is ignored, so the last folder
    // becomes the name instead of an empty text.
    EXPECT_EQ(texts::runFileName(run(R"({"path": "/videos/noite/", "source_path": "x"})")), "noite");
    // A value of the wrong type is treated as absent, and a path made only of slashes leaves no
    // name either; both show the dash.
    EXPECT_EQ(texts::runFileName(run(R"({"path": 3})")), "—");
    EXPECT_EQ(texts::runFileName(run(R"({"path": "///"})")), "—");
    EXPECT_FALSE(texts::runPath(run(R"({"path": 3})")));
    EXPECT_EQ(texts::runState(run(R"({"status": "done"})")), "done");
    // A state that isn't text is passed over, so the status still gets its turn.
    EXPECT_EQ(texts::runState(run(R"({"state": 1, "status": "queued"})")), "queued");
    EXPECT_FALSE(texts::runState(run("{}")));
    EXPECT_EQ(texts::runCountText(0), "Nunca executado");
    EXPECT_EQ(texts::runCountText(1), "1 execução");
}

// A count and its word agree in number, in every counted text of the station: one is singular, zero
// and more plural.
TEST(StationTexts, CountedTextsAgreeInNumber) {
    // Builds a mask line with count regions, the first enabled of them active. If no line came
    // back, the empty text would fail the comparison instead of stopping the test.
    const auto regions = [](int count, int enabled) {
        records::Scene scene;
        scene.id = "scn";
        scene.regionsVersion = 2;
        std::vector<records::SceneRegion> list(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            list[static_cast<std::size_t>(i)].id = "r" + std::to_string(i);
            list[static_cast<std::size_t>(i)].enabled = i < enabled;
        }
        scene.regions = list;
        return texts::sceneCardMask(scene, std::nullopt).value_or("");
    };
    // The median is left unset on purpose, since only the "Sem medição" form of the text mentions
    // the lights. The unset matched count reads as 0.
    const auto unmatched = [](std::int64_t points) {
        records::CalibrationReviewResult result;
        result.points = points;
        return texts::medianText(result).text;
    };
    // No place is set here, and the cases cut the line at ", em ", so they compare only the
    // counted part.
    const auto recorded = [](std::int64_t points) {
        records::StarReview review;
        review.points = points;
        return texts::lastRecordedLine(review);
    };
    // Each text is built while the table is filled, so the loop only compares. The two counts in a
    // mask line must agree separately: "2 regiões (1 ativa)" is plural outside the brackets and
    // singular inside.
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {regions(1, 1), "1 região (1 ativa) • máscara v2"},
        {regions(2, 2), "2 regiões (2 ativas) • máscara v2"},
        {regions(2, 1), "2 regiões (1 ativa) • máscara v2"},
        {regions(2, 0), "2 regiões (0 ativas) • máscara v2"},
        {texts::runCountText(1), "1 execução"},
        {texts::runCountText(3), "3 execuções"},
        {texts::countLine(1, "Este computador"), "1 fonte em Este computador"},
        {texts::countLine(0, "Este computador"), "0 fontes em Este computador"},
        {unmatched(1), "Sem medição (0 de 1 luz com estrela próxima)"},
        {unmatched(4), "Sem medição (0 de 4 luzes com estrela próxima)"},
        {recorded(1).substr(0, recorded(1).find(", em ")), "Última medição registrada: — px, 1 luz"},
        {recorded(2).substr(0, recorded(2).find(", em ")), "Última medição registrada: — px, 2 luzes"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.text, c.expected);
    }
}

// A public edition's update window only points to the published versions: its help promises no
// check and no installation.
TEST(StationTexts, TheUpdatesHelpSaysWhatThisEditionsWindowDoes) {
    EXPECT_EQ(texts::updatesHelp(true),
              "Abre a janela de atualização: mostra a versão instalada e a página onde "
              "novas versões são publicadas.");
    // Only the false case speaks of looking up the published version and installing it, so
    // swapping the meaning of the argument would fail both expectations.
    EXPECT_EQ(texts::updatesHelp(false),
              "Abre a janela de atualização: consulta a versão publicada e instala com backup.");
}
