/*
 * Table-driven checks of three text builders that turn what an engine reports about its detection
 * floor into Portuguese lines for the operator. Each test walks a table of optional inputs and
 * compares the result with the exact wording, so a changed accent or full stop fails too. The
 * builders take everything they need as arguments and share no state, so the rows can stand in any
 * order. A missing or unknown input has a fixed outcome of its own: a general sentence, a shorter
 * one, or no text at all.
 */
#include "app-model/DetectionFloor.h"

#include <gtest/gtest.h>
#include <limits>

using orvane::app::DetectionFloor;

TEST(DetectionFloor, ModeLine) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::optional<std::string> mode;
        std::optional<double> height;
        std::string line;
    };
    // The height is a fraction of the frame shown as a whole percentage, halves going up: 0.375 is
    // 37.5 and reads 38%, 0.005 is 0.5 and reads 1%. An infinite or absurdly large height drops
    // the percentage but keeps the sentence. Modes match exactly, so "Degrau" counts as unknown.
    const Case cases[] = {
        {"degrau", 0.375, "Separação vinda do horizonte das anotações, a 38% da altura do quadro."},
        {"degrau", 0.5, "Separação vinda do horizonte das anotações, a 50% da altura do quadro."},
        {"degrau_ext", 0.724, "Separação vinda do horizonte das anotações, a 72% da altura do quadro."},
        {"degrau", std::nullopt, "Separação vinda do horizonte das anotações."},
        {"horizonte_estimado", 0.005, "Separação vinda do horizonte estimado, a 1% da altura do quadro."},
        {"horizonte_estimado", std::nullopt, "Separação vinda do horizonte estimado."},
        {"degrau", inf, "Separação vinda do horizonte das anotações."},
        {"degrau", 1e300, "Separação vinda do horizonte das anotações."},
        {"faixa_unica", 0.5, "Sem separação entre céu e terreno: o piso do céu vale no quadro inteiro."},
        {std::nullopt, 0.5, "Separação entre céu e terreno não informada por este motor."},
        {"Degrau", 0.5, "Separação entre céu e terreno não informada por este motor."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DetectionFloor::modeLine(c.mode, c.height), c.line) << c.mode.value_or("<none>");
    }
}

TEST(DetectionFloor, ReasonLine) {
    const std::string plain = "As anotações valem apenas dentro das áreas desenhadas.";
    struct Case {
        std::optional<std::string> mode;
        std::optional<std::string> reason;
        std::optional<std::string> line;
    };
    // Only "degrau" looks at the reason; "horizonte_estimado" has one fixed line, and the other
    // modes give none whatever the reason says. The reason is searched for known fragments without
    // regard to case, and a missing or unrecognised one falls back to the plain line.
    const Case cases[] = {
        {std::nullopt, "abaixo do horizonte", std::nullopt},
        {"faixa_unica", "abaixo do horizonte", std::nullopt},
        {"degrau_ext", "sem polígono de terreno", std::nullopt},
        {"outro", "x", std::nullopt},
        {"horizonte_estimado", "abaixo do horizonte", "Horizonte estimado pelo motor, sem anotação."},
        {"degrau", std::nullopt, plain},
        {"degrau", "Tudo certo", plain},
        {"degrau", "SEM POLÍGONO DE TERRENO na cena",
         "Falta anotar o terreno: o piso mais forte vale apenas nas áreas desenhadas."},
        {"degrau", "Céu anotado Abaixo do Horizonte",
         "As anotações de céu e terreno se contradizem; revise os contornos."},
        {"degrau", "terreno no ALTO DO QUADRO",
         "Há terreno anotado no alto do quadro; o piso não foi estendido para fora do contorno."},
        {"degrau", "acima do topo de busca",
         "Há terreno anotado no alto do quadro; o piso não foi estendido para fora do contorno."},
        // The first fragment in the list wins.
        {"degrau", "alto do quadro, sem polígono de terreno",
         "Falta anotar o terreno: o piso mais forte vale apenas nas áreas desenhadas."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DetectionFloor::reasonLine(c.mode, c.reason), c.line) << c.reason.value_or("<none>");
    }
}

TEST(DetectionFloor, CountText) {
    using Bands = std::map<std::string, std::int64_t>;
    struct Case {
        std::optional<std::int64_t> count;
        std::optional<Bands> bands;
        std::optional<std::string> text;
    };
    // Without a count there is no text, even when bands are known. The sky part depends on the
    // exact key "ceu" being present, not on its value: a reported 0 is shown, an absent band is
    // left out.
    const Case cases[] = {
        {std::nullopt, Bands{{"ceu", 2}}, std::nullopt},
        {0, std::nullopt, "0 luzes por quadro"},
        {1, std::nullopt, "1 luz por quadro"},
        {3, Bands{{"chao", 1}}, "3 luzes por quadro"},
        {3, Bands{{"Ceu", 1}}, "3 luzes por quadro"},
        {3, Bands{{"ceu", 2}, {"chao", 1}}, "3 luzes por quadro · 2 no céu"},
        {1, Bands{{"ceu", 0}}, "1 luz por quadro · 0 no céu"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DetectionFloor::countText(c.count, c.bands), c.text) << c.text.value_or("<none>");
    }
}
