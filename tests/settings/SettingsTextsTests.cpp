// The texts of the settings tabs and of the sensitivity editor, rule by rule.

#include "presentation/Theme.h"
#include "settings/SettingsTexts.h"

#include <QString>
#include <gtest/gtest.h>
#include <limits>

using namespace orvane;
using namespace orvane::settings;
using presentation::Theme;

namespace {

// Handed to appliedStatus as the formatter for the value type. QString::number prints a double in
// its shortest "g" form, so 30.0 reads "30" and the expected sentences below carry no decimals.
QString number(const double& value) {
    return QString::number(value);
}

} // namespace

// One setting is carried through the whole sequence, so each expectation depends on the calls
// before it. At several steps more than one rule could apply, and the text shows which of them
// wins.
TEST(SettingsTexts, TheAppliedStatusTakesTheFirstRuleThatHolds) {
    // The setting starts with a draft of 30 but no value seen from the engine, so the draft alone
    // is not enough to report anything as saved.
    app::AppliedSetting<double> setting(30);
    EXPECT_EQ(appliedStatus<double>(setting, number),
              (ColoredText{QStringLiteral("Não disponível neste motor."), Theme::textTertiary()}));
    // The observed value equals the draft of 30, so the line names the engine's value without the
    // suffix for a prepared change.
    setting.observe(30.0);
    EXPECT_EQ(appliedStatus<double>(setting, number),
              (ColoredText{QStringLiteral("Salvo no motor: 30"), Theme::textTertiary()}));
    // A draft of 35 against an engine value of 30 adds the suffix and turns the line cyan. The
    // number shown is still the engine's 30, not the draft.
    setting.edit(35);
    EXPECT_EQ(appliedStatus<double>(setting, number),
              (ColoredText{QStringLiteral("Salvo no motor: 30 · alteração preparada"), Theme::cyan()}));
    const app::SettingScope scope{"p", 1, std::nullopt};
    setting.edit(45);
    // From here the request is under way. The draft of 45 also differs from the engine's 30, yet
    // the waiting text replaces the prepared-change text, so pending is tested first.
    setting.begin(scope, true);
    EXPECT_EQ(appliedStatus<double>(setting, number).text,
              QStringLiteral("Aguardando confirmação do motor…"));
    // The engine confirms 40 where 45 was asked for, so both numbers are shown. The same scope is
    // passed twice, so this answer belongs to the connection the request was made on.
    setting.accept(40.0, scope, scope);
    EXPECT_EQ(appliedStatus<double>(setting, number),
              (ColoredText{QStringLiteral("Pedido: 45. Confirmado: 40."), Theme::orange()}));
    // The new draft of 41 differs from the confirmed 40, which would otherwise read as a prepared
    // change. The mismatch rule comes earlier and keeps its text until the next begin.
    setting.edit(41);
    EXPECT_EQ(appliedStatus<double>(setting, number).text, QStringLiteral("Pedido: 45. Confirmado: 40."))
        << "until the value is sent again";
    // A second round starts and ends without a confirmed value. The empty optional must produce
    // its own sentence instead of leaving the old 45 and 40 on screen.
    setting.begin(scope, true);
    setting.accept(std::nullopt, scope, scope);
    EXPECT_EQ(appliedStatus<double>(setting, number),
              (ColoredText{QStringLiteral("Valor não confirmado pelo motor."), Theme::orange()}));
    // A third round ends in failure. The message given to fail is shown as it is, in the same
    // orange as the other outcomes that did not go as asked.
    setting.begin(scope, true);
    setting.fail("Motor ocupado.", scope, scope);
    EXPECT_EQ(appliedStatus<double>(setting, number),
              (ColoredText{QStringLiteral("Motor ocupado."), Theme::orange()}));
}

// The rows are ordered by precedence. Each of the first three leaves the conditions of later rules
// true as well, so swapping two rules in the function changes a text and fails here.
TEST(SettingsTexts, TheSensitivityFooterSaysWhyNothingCanBeSent) {
    struct Case {
        // The rows below fill these members by position, so reordering the three booleans would
        // still compile while silently changing what each row tests.
        bool connected, readOnly, pending;
        int dirty;
        const char* text;
    };
    // The first row sets readOnly, pending and three dirty values on a dead link, and only the
    // link is mentioned. The last two rows have no blocking condition and differ just in the
    // count, 0 against 2.
    const Case cases[] = {
        {false, true, true, 3, "Sem conexão com o motor: nada é enviado."},
        {true, true, true, 3,
         "Perfil somente leitura: este processador não aceita alterações deste app. Os valores em uso não "
         "são lidos com uma chave de leitura; a leitura da detecção vem do estado do servidor."},
        {true, false, true, 3, "Aplicando ajustes…"},
        {true, false, false, 0, "Nenhuma alteração preparada. A gravação não é alterada aqui."},
        {true, false, false, 2, "2 alteração(ões) preparada(s). A captura e a gravação continuam."},
    };
    for (const Case& c : cases) {
        // The expected texts are plain char pointers with accented letters, so they are decoded
        // explicitly as UTF-8 before the comparison.
        EXPECT_EQ(sensitivityFooterNote(c.connected, c.readOnly, c.pending, c.dirty),
                  QString::fromUtf8(c.text));
    }
}

TEST(SettingsTexts, LinkBuildAndServerRows) {
    records::Health health;
    // With no health record the link still counts as connected, and each missing part gets its own
    // question mark instead of the whole parenthesis being dropped.
    EXPECT_EQ(linkText(app::Connection::connected(), std::nullopt), QStringLiteral("Conectado (v?, API ?)"));
    health.engineVersion = "1.4";
    health.apiVersion = "1";
    EXPECT_EQ(linkText(app::Connection::connected(), health), QStringLiteral("Conectado (v1.4, API 1)"));
    // The health record still holds version 1.4, but a link that is down ignores it.
    EXPECT_EQ(linkText(app::Connection::disconnected("x"), health), QStringLiteral("Não conectado"));
    EXPECT_EQ(uptimeText(std::nullopt), QStringLiteral("—"));
    // NaN is a present optional, so a check for a missing value alone would let it through to the
    // formatting. It has to end in the same dash as nullopt.
    EXPECT_EQ(uptimeText(std::numeric_limits<double>::quiet_NaN()), QStringLiteral("—"));
    EXPECT_EQ(uptimeText(125.0), QStringLiteral("125 s"));
    // Linked to an engine found silent: neither the link nor its last uptime is vouched for.
    EXPECT_EQ(linkText(app::Connection::connected(), health, false),
              QStringLiteral("Conectado, mas o motor não responde."));
    // Being disconnected outranks the engine's silence: with the last argument false, the text is
    // the same as without it.
    EXPECT_EQ(linkText(app::Connection::disconnected("x"), health, false), QStringLiteral("Não conectado"));
    // The number 125 is passed in and withheld. An old uptime would suggest an engine that is
    // still running.
    EXPECT_EQ(uptimeText(125.0, false), QStringLiteral("Desconhecido enquanto o motor não responde."));

    // Three missing inputs give three different placeholders, so the reader of the row can tell
    // which part is absent.
    EXPECT_EQ(buildStampLine(std::nullopt, std::nullopt, std::nullopt),
              QStringLiteral("? · sem carimbo · Desconhecido"));
    using local_engine::BuildStampComparison;
    // The outer arguments are the two commits and the middle one is the engine's source. Both
    // commits are "abc" here, so the warning can come only from the source.
    EXPECT_TRUE(buildStampWarning(BuildStampComparison::compare("abc", "unknown", "abc")))
        << "an unknown engine source warns even with equal commits";
    // The comparison with "unknown" is case-sensitive: the capitalised word counts as an ordinary
    // source, and the equal commits then give no warning.
    EXPECT_FALSE(buildStampWarning(BuildStampComparison::compare("abc", "Unknown", "abc")));
    // Commits are compared whole, not by prefix, so "abc" against "abcdef" is a difference even
    // though one begins with the other.
    EXPECT_TRUE(buildStampWarning(BuildStampComparison::compare("abc", "git", "abcdef")))
        << "a short hash is another commit";
    // A missing app commit means there is nothing to compare, which is not treated as a mismatch.
    EXPECT_FALSE(buildStampWarning(BuildStampComparison::compare(std::nullopt, "git", "abc")));
    // The commits differ here, yet without a source for the engine no warning is raised. A missing
    // source is therefore not the same as the text "unknown".
    EXPECT_FALSE(buildStampWarning(BuildStampComparison::compare("abc", std::nullopt, "def")));

    // Host and port are filled in one after the other to show that each has its own placeholder
    // and neither hides the other.
    records::ServerEffective effective;
    EXPECT_EQ(serverInUseText(effective), QStringLiteral("?:?"));
    effective.bindHost = "0.0.0.0";
    EXPECT_EQ(serverInUseText(effective), QStringLiteral("0.0.0.0:?"));
    effective.port = 8765;
    EXPECT_EQ(serverInUseText(effective), QStringLiteral("0.0.0.0:8765"));
    // The optional boolean has three readings. Testing it merely for presence, or merely for
    // truth, would merge two of them.
    EXPECT_EQ(authRequiredText(std::nullopt), QStringLiteral("—"));
    EXPECT_EQ(authRequiredText(true), QStringLiteral("Sim (Bearer token)"));
    EXPECT_EQ(authRequiredText(false), QStringLiteral("Não (loopback)"));
}

TEST(SettingsTexts, MonitoringValueLabels) {
    // The second argument bounds the decimals without forcing them: 0.7 keeps its digit, with a
    // decimal comma, while 1.0 and 8.0 lose the useless zero.
    EXPECT_EQ(secondsLabel(0.7, 1), QStringLiteral("0,7 s"));
    EXPECT_EQ(secondsLabel(1.0, 1), QStringLiteral("1 s"));
    EXPECT_EQ(secondsLabel(8.0, 1), QStringLiteral("8 s"));
    EXPECT_EQ(secondsLabel(std::numeric_limits<double>::infinity(), 0), QStringLiteral("—"));
    // A half is not rounded up here: 42.5 reads 42. This value alone cannot tell cutting off the
    // fraction from rounding to the even neighbour, so changing the conversion calls for more
    // cases.
    EXPECT_EQ(pixelsLabel(42.5), QStringLiteral("42 px"));
    // 1e300 is finite, so a check for infinity and NaN does not catch it. It is far outside the
    // integer range and must become a dash before any conversion to a whole number.
    EXPECT_EQ(pixelsLabel(1e300), QStringLiteral("—"));
    EXPECT_EQ(retentionLabel(12), QStringLiteral("12 horas"));
}

// The same dash is demanded from each formatter listed here, with both infinities and NaN spread
// over the rows, since each one could forget the check on its own.
TEST(SettingsTexts, ValuesThatAreNotFiniteReadAsADash) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The text is already computed when the table is built. The label serves only to name the
    // formatter in a failure, which would otherwise show two strings without their origin.
    struct Case {
        const char* what;
        QString shown;
    };
    const Case cases[] = {
        {"seconds", secondsLabel(nan, 1)},  {"pixels", pixelsLabel(-inf)},
        {"retention", retentionLabel(nan)}, {"retention", retentionLabel(inf)},
        {"megabytes", megabytesText(nan)},  {"uptime", uptimeText(nan)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.shown, QStringLiteral("—")) << c.what;
    }
}

TEST(SettingsTexts, StorageSizesAndTheLargestClips) {
    EXPECT_EQ(megabytesText(std::nullopt), QStringLiteral("—"));
    // Sizes in megabytes step up by 1024: 512 stays as it is, 1024 becomes exactly 1 GB, and 20000
    // / 1024 = 19.53 is shown with one decimal as 19,5.
    EXPECT_EQ(megabytesText(512), QStringLiteral("512 MB"));
    EXPECT_EQ(megabytesText(1024), QStringLiteral("1 GB"));
    EXPECT_EQ(megabytesText(20000), QStringLiteral("19,5 GB"));
    // Any number the engine sends fits its row: larger units past a million gigabytes, then a bound.
    EXPECT_EQ(megabytesText(999'999.0 * 1024), QStringLiteral("999999 GB"));
    // 2,000,000 GB is past the limit for that unit, so it is divided once more: 2,000,000 / 1024 =
    // 1953.125, shown as 1953,1 TB.
    EXPECT_EQ(megabytesText(2'000'000.0 * 1024), QStringLiteral("1953,1 TB"));
    // The input equals 1,000,000 TB. That reaches the limit again, and 1,000,000 / 1024 = 976.56
    // gives 976,6 PB.
    EXPECT_EQ(megabytesText(1'000'000.0 * 1024 * 1024), QStringLiteral("976,6 PB"));
    // Both signs have a bound of their own. Without it, 1e308 would still be hundreds of digits
    // long in the largest unit.
    EXPECT_EQ(megabytesText(1e308), QStringLiteral("mais de 1.000.000 EB"));
    EXPECT_EQ(megabytesText(-1e308), QStringLiteral("menos de -1.000.000 EB"));
    // A negative size is shown as received instead of being turned into a dash or clamped to zero.
    EXPECT_EQ(megabytesText(-5), QStringLiteral("-5 MB"));
    EXPECT_EQ(byteCountText(999), QStringLiteral("999 bytes"));
    // Byte counts step by 1000, unlike the megabyte texts above: 3,400,000 / 1,000,000 = 3.4.
    // Sharing one divisor between the two functions would change one of them.
    EXPECT_EQ(byteCountText(3400000), QStringLiteral("3,4 MB"));

    using records::JSONValue;
    // Wraps the members in the optional record that largestClips takes, so each case below states
    // just the keys that matter to it.
    const auto report = [](JSONValue::Object members) {
        return std::optional<records::RawObject>(records::RawObject(members));
    };
    const JSONValue clip(JSONValue::Object{{"label", "b"}});
    EXPECT_EQ(
        largestClips(report({{"largest_clips", JSONValue::Object{}}, {"clips", JSONValue::Array{clip}}}))
            .size(),
        1u)
        << "a key that holds no array is skipped";
    EXPECT_TRUE(
        largestClips(report({{"largest_clips", JSONValue::Array{}}, {"items", JSONValue::Array{clip}}}))
            .empty())
        << "the first array decides, even empty";
    // The array decides, but only its objects count as clips: the text and the number beside the
    // one clip are dropped, leaving 1 of 3.
    EXPECT_EQ(largestClips(report({{"clips", JSONValue::Array{clip, "text", 3}}})).size(), 1u);
    EXPECT_TRUE(largestClips(std::nullopt).empty());

    // Two fields have the wrong type on purpose: the id is a number and the byte count is text.
    // Each reader must fall back instead of converting them, so the title comes from the label and
    // the size from 2048 MB.
    const JSONValue::Object numericID{
        {"event_id", 7}, {"label", "poste"}, {"bytes", "12"}, {"size_mb", 2048}};
    EXPECT_EQ(clipTitle(numericID), QStringLiteral("poste"));
    EXPECT_FALSE(clipEventID(numericID)) << "no review for an id that is not text";
    EXPECT_EQ(clipSizeText(numericID), QStringLiteral("2 GB")) << "bytes as text fall back to size_mb";
    // Here both size fields are usable and disagree. The 1500 bytes win over 1 MB, and 1.5 KB is
    // shown without decimals as 2 KB.
    const JSONValue::Object both{{"event_id", ""}, {"bytes", 1500}, {"size_mb", 1}, {"protected", "true"}};
    EXPECT_EQ(clipTitle(both), QString()) << "an empty id still titles the row";
    EXPECT_EQ(clipSizeText(both), QStringLiteral("2 KB"));
    EXPECT_FALSE(clipProtected(both)) << "only the boolean true protects";
    // With no members at all the title is a dash, whereas the present but empty id above gave an
    // empty title. Absent and empty are kept apart.
    EXPECT_EQ(clipTitle({}), QStringLiteral("—"));
    EXPECT_EQ(clipSizeText({}), QStringLiteral("—"));
}

TEST(SettingsTexts, ProviderCapabilities) {
    // A fresh record has no capability determined. An unknown place of execution is described as
    // treated like a remote one, the more careful of the two readings.
    records::ProviderCapabilities caps;
    EXPECT_EQ(capabilitiesText(caps), QStringLiteral("nenhuma verificada"));
    EXPECT_EQ(executionText(caps), QStringLiteral("Não foi possível determinar (tratada como remota)"));
    caps.text = true;
    // A capability known to be false is left out of the list just like an unknown one, so only
    // "texto" remains.
    caps.vision = false;
    // An explicit false differs from the unset value above: the text now states the remote
    // execution as a fact, without the remark about it being undetermined.
    caps.local = false;
    EXPECT_EQ(capabilitiesText(caps), QStringLiteral("texto"));
    EXPECT_EQ(executionText(caps), QStringLiteral("Remota / na nuvem"));
    caps.vision = true;
    caps.structured = true;
    EXPECT_EQ(capabilitiesText(caps), QStringLiteral("texto, imagem, JSON estruturado"));
    // Each state reads as itself: never "bloqueado" and "ativada" in one line.
    EXPECT_EQ(remoteLockText(true),
              QStringLiteral("Modelo remoto/na nuvem: liberado — permissão de transmissão externa ativada."));
    EXPECT_FALSE(remoteLockText(true).contains(QStringLiteral("bloqueado")));
    EXPECT_EQ(remoteLockText(false),
              QStringLiteral("Modelo remoto/na nuvem: bloqueado sem permissão explícita. Ative \"Permitir "
                             "transmissão externa de evidências\" para usá-lo."));
}

// What closing the window or suspending the computer does is told for where the engine runs: an
// engine at a loopback address is on this computer whatever the profile's kind, and suspending the
// computer stops it; a server reached through another one is not, whatever the gateway's address.
TEST(SettingsTexts, WhatSuspendingStopsFollowsWhereTheEngineRuns) {
    using connection::ProcessorKind;
    using connection::ProcessorProfile;
    // Builds a profile from the parts that decide the answer: kind, address and whether a gateway
    // peer is set. The id is the same for all, so failures are labelled with the origin instead.
    const auto profile = [](ProcessorKind kind, const char* origin, bool gateway = false) {
        ProcessorProfile made;
        made.id = "prof_x";
        made.kind = kind;
        made.origin = origin;
        if (gateway) {
            made.gatewayPeerID = "peer_1";
        }
        return made;
    };
    const QString local = QStringLiteral(
        "Fechar a janela mantém o motor ativo. Suspender este computador interrompe a captura local.");
    const QString here =
        QStringLiteral("Fechar a janela mantém o motor ativo. Este motor roda neste computador: "
                       "suspender o computador interrompe a captura dele.");
    const QString away = QStringLiteral("Fechar ou suspender este computador não para o motor do servidor. "
                                        "Reconecte para voltar a acompanhar.");
    // Each row states the footer and the yes-or-no answer separately, because they come from two
    // functions that must agree on where the engine runs.
    struct Case {
        ProcessorProfile profile;
        QString footer;
        bool onThisComputer;
    };
    // The first and last rows share one address and differ in kind and gateway, and only the first
    // is on this computer. An address check without the gateway check would get the last row
    // wrong.
    const Case cases[] = {
        {profile(ProcessorKind::local, "http://127.0.0.1:8765"), local, true},
        {profile(ProcessorKind::remote, "http://127.0.0.1:8801"), here, true},
        {profile(ProcessorKind::remote, "https://localhost:8801"), here, true},
        {profile(ProcessorKind::remote, "https://sitio.exemplo.net:8765"), away, false},
        {profile(ProcessorKind::remote, "http://127.0.0.1:8765", true), away, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(settingsFooterText(c.profile), c.footer) << c.profile.origin;
        EXPECT_EQ(engineOnThisComputer(c.profile), c.onThisComputer) << c.profile.origin;
        // The notes are built from the expected answer, not from engineOnThisComputer, so a wrong
        // answer there does not also spoil the checks of the notes.
        const RemoteNotes notes = remoteNotes(c.onThisComputer);
        // Comparing the search result with the flag tests both directions: the sentence must
        // appear for an engine on this computer and must be missing for one elsewhere.
        EXPECT_EQ(notes.sleep.contains(QStringLiteral("interrompe também este motor")), c.onThisComputer);
        EXPECT_FALSE((notes.where + notes.sleep + c.footer).contains(QStringLiteral("notebook")));
    }
}

TEST(SettingsTexts, AnAbsentSectionIsNamedAndSoIsTheButtonThatSavesIt) {
    // The boolean tells whether the engine sent the section. When nothing is absent the text is
    // empty, so there is no notice to show.
    EXPECT_EQ(absentSectionsText({{"Alertas", true}}), QString());
    EXPECT_EQ(
        absentSectionsText({{"Alertas", false}}),
        QStringLiteral("O motor não enviou a seção “Alertas” dos seus ajustes: os valores mostrados nela são "
                       "os padrões deste aplicativo, e “Salvar no motor” os envia ao motor."));
    // Two absent sections switch the whole sentence to the plural and are joined with "e", while
    // the present "Gravação" between them is skipped. The second argument replaces the button
    // name, which otherwise is “Salvar no motor”.
    EXPECT_EQ(
        absentSectionsText({{"Detecção", false}, {"Gravação", true}, {"Servidor", false}},
                           QStringLiteral("Salvar contexto público")),
        QStringLiteral("O motor não enviou as seções “Detecção” e “Servidor” dos seus ajustes: os valores "
                       "mostrados nelas são os padrões deste aplicativo, e “Salvar contexto público” os "
                       "envia ao motor."));
}
