// The worked-out texts of the processors tab and the sharing screens: transport labels, capability
// lines, identity status lines, failure texts and the address rule of a linked server.

#include "connection/APIError.h"
#include "connection/ProcessorStoreError.h"
#include "connection/TransportError.h"
#include "presentation/Theme.h"
#include "settings/ProcessorsTexts.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::settings;
using connection::APIError;
using presentation::Theme;

TEST(ProcessorsTexts, TheTransportLabelTakesTheFirstRuleThatHolds) {
    const struct {
        const char* origin;
        const char* label;
    } cases[] = {
        {"https://127.0.0.1:8765", "Loopback (só este computador)"},
        {"http://localhost:8765", "Loopback (só este computador)"},
        {"http://[::1]:8765", "Loopback (só este computador)"},
        {"https://motor.example.net", "HTTPS"},
        {"http://192.168.1.50:8765", "HTTP sem criptografia (rede privada)"},
        {"", "Endereço inválido"},
        {"http://motor.example.net", "Endereço inválido"},
        {"ftp://192.168.1.50", "Endereço inválido"},
    };
    for (const auto& c : cases) {
        // The labels hold accented characters in narrow strings, so they are decoded as UTF-8
        // before the comparison. The origin is streamed so that a failure names its row.
        EXPECT_EQ(transportLabel(c.origin), QString::fromUtf8(c.label)) << c.origin;
    }
}

// The initialisers start with the source count, followed by optional flags. An absent flag and a
// false one print alike: both are left out of the list.
TEST(ProcessorsTexts, CapabilitiesListOnlyTrueFlagsInOrderAndASingularSourceCount) {
    records::ProcessorCapabilities all{1, true, true, true, true, true, std::nullopt};
    EXPECT_EQ(capabilitiesText(all), QStringLiteral("USB, rede, link, arquivo, busca · 1 fonte ativa"));
    // With neither flags nor a count, the source part disappears along with its separator, instead
    // of reading as zero sources.
    EXPECT_EQ(capabilitiesText({}), QStringLiteral("nenhuma informada"));
    records::ProcessorCapabilities network{2, false, true, std::nullopt, false, std::nullopt, std::nullopt};
    // The noun stays singular for any count, so 2 gives "2 fonte ativa". Pluralising it would
    // break this line and the one for 3.
    EXPECT_EQ(capabilitiesText(network), QStringLiteral("rede · 2 fonte ativa"));
    records::ProcessorCapabilities none{3, false, false, false, false, false, std::nullopt};
    // The fallback words replace only the flag list; a known count is still appended after them.
    EXPECT_EQ(capabilitiesText(none), QStringLiteral("nenhuma informada · 3 fonte ativa"));
}

TEST(ProcessorsTexts, IdentityStatusLines) {
    records::ProcessorIdentity named;
    named.id = "proc_1";
    named.name = "Estação Norte";
    // Fixes the last argument to true, meaning that the engine is answering. The cases where it is
    // silent call identityStatusLine directly with false.
    const auto line = [](const app::ProcessorStatus& status,
                         const std::optional<records::ProcessorIdentity>& identity) {
        return identityStatusLine(status, identity, true);
    };
    // An unknown status yields no line at all, even when an identity is at hand, which is why the
    // result is tested as an optional.
    EXPECT_FALSE(line(app::ProcessorStatus::unknown(), named));
    EXPECT_EQ(line(app::ProcessorStatus::identified(), named)->text,
              QStringLiteral("Identidade confirmada: Estação Norte"));
    EXPECT_EQ(line(app::ProcessorStatus::identified(), named)->color, Theme::green());
    // A confirmed status without an identity record still gets its line, with a dash in place of
    // the name.
    EXPECT_EQ(line(app::ProcessorStatus::identified(), std::nullopt)->text,
              QStringLiteral("Identidade confirmada: —"));
    EXPECT_EQ(line(app::ProcessorStatus::unauthorized(), named)->color, Theme::red());
    // An engine that does not answer vouches for nothing: the identity it confirmed is not green.
    const auto away = identityStatusLine(app::ProcessorStatus::identified(), named, false);
    EXPECT_EQ(away->text, QStringLiteral("O motor não responde agora: a identidade de “Estação Norte” será "
                                         "confirmada de novo quando ele responder."));
    // Only green is ruled out here; the exact colour of the silent state is left open.
    EXPECT_NE(away->color, Theme::green());
    // Without a name the sentence drops the quoted part entirely, rather than showing the dash
    // used while the engine answers.
    EXPECT_EQ(identityStatusLine(app::ProcessorStatus::identified(), std::nullopt, false)->text,
              QStringLiteral("O motor não responde agora: a identidade será confirmada de novo quando ele "
                             "responder."));
    // A mismatch never shows the id it carries; an unavailable engine shows its own text.
    const auto mismatch = line(app::ProcessorStatus::mismatch("proc_other"), named);
    EXPECT_FALSE(mismatch->text.contains(QStringLiteral("proc_other")));
    EXPECT_TRUE(mismatch->text.startsWith(QStringLiteral("Outro processador respondeu neste endereço.")));
    EXPECT_TRUE(mismatch->wraps);
    EXPECT_EQ(line(app::ProcessorStatus::unavailable("fora do ar"), named)->text,
              QStringLiteral("fora do ar"));
    EXPECT_EQ(line(app::ProcessorStatus::unavailable("fora do ar"), named)->color, Theme::orange());

    // An identity with nothing filled in gives one question mark for the engine version and
    // another for the API version, so the line keeps its shape.
    EXPECT_EQ(engineVersionLine(records::ProcessorIdentity{}), QStringLiteral("? · API ?"));
}

TEST(ProcessorsTexts, NewProfilesHaveDistinctIdsOfTwelveUpperCaseHexDigits) {
    const connection::ProcessorProfile first = newRemoteProfile();
    const connection::ProcessorProfile second = newRemoteProfile();
    // Anchored at both ends, so a longer id, a lower-case digit or a different prefix fails.
    const QRegularExpression form(QStringLiteral("^prof_[0-9A-F]{12}$"));
    EXPECT_TRUE(form.match(QString::fromStdString(first.id)).hasMatch()) << first.id;
    // Two consecutive calls are compared because a constant id would satisfy the pattern just as
    // well.
    EXPECT_NE(first.id, second.id);
    EXPECT_EQ(first.kind, connection::ProcessorKind::remote);
    // A new profile starts blank and with insecure HTTP switched off, so permitting it takes a
    // later change.
    EXPECT_TRUE(first.name.empty() && first.origin.empty() && !first.allowsInsecureHTTP);
    // No confirmed processor or gateway link may be preset, since a new profile has not been
    // paired with anything.
    EXPECT_FALSE(first.confirmedProcessorID || first.gatewayPeerID || first.gatewayProfileID);
}

// The output follows the order of the input, without sorting. A scope that has no label, such as
// "zones", passes through under its raw name instead of vanishing.
TEST(ProcessorsTexts, ScopesAreLabelledInOrderAndUnknownOnesKept) {
    EXPECT_EQ(sharingScopes({"state", "zones"}), QStringLiteral("estado, zones"));
    EXPECT_EQ(sharingScopes({"preview", "events", "sources", "scenes"}),
              QStringLiteral("câmera ao vivo, eventos, fontes, cenas"));
    EXPECT_EQ(sharingScopes({}), QString());
    // The access levels an engine lists among the scopes are words too, never the wire's.
    EXPECT_EQ(sharingScopes({"read"}), QStringLiteral("leitura"));
    EXPECT_EQ(sharingScopes({"read", "write", "admin"}), QStringLiteral("leitura, escrita, administração"));
}

// Both functions receive the error as an exception_ptr, which keeps its concrete type, so API,
// store and transport errors can each be given their own text.
TEST(ProcessorsTexts, SharingFailuresAndTestFailuresHaveTheirTexts) {
    const QString denied =
        QStringLiteral("Acesso negado. Confira o token de administrador deste servidor e a chave "
                       "de leitura do servidor que deseja vincular.");
    const QString missing =
        QStringLiteral("Este servidor ainda não oferece compartilhamento. Atualize o motor para "
                       "usar este recurso.");
    EXPECT_EQ(sharingError(std::make_exception_ptr(APIError(401, "unauthorized", "x"))), denied);
    EXPECT_EQ(sharingError(std::make_exception_ptr(APIError::administratorRequired())), denied);
    // The same 404 reads differently by context: here it means that the engine lacks sharing,
    // while in the connection test below it means that the engine exposes no identity.
    EXPECT_EQ(sharingError(std::make_exception_ptr(APIError(404, "not_found", "x"))), missing);
    EXPECT_EQ(sharingError(std::make_exception_ptr(APIError::identityMismatch())),
              QStringLiteral(
                  "Outro motor respondeu. Teste e confirme o pareamento deste perfil antes de autorizar o "
                  "compartilhamento."));
    const connection::ProcessorStoreError keychain(connection::ProcessorStoreError::Kind::tokenWriteFailed);
    // A store failure is not reworded; its own description reaches the screen.
    EXPECT_EQ(sharingError(std::make_exception_ptr(keychain)),
              QString::fromStdString(keychain.description()));

    EXPECT_EQ(
        connectionTestFailure(std::make_exception_ptr(APIError(404, "not_found", "x"))),
        "Este endereço respondeu, mas não expõe /api/v1/processor. Atualize o motor: sem identidade não há "
        "pareamento.");
    // Redirects and timeouts likewise keep the message carried by the error.
    EXPECT_EQ(connectionTestFailure(std::make_exception_ptr(APIError::redirectRefused(302))),
              APIError::redirectRefused(302).message);
    EXPECT_EQ(connectionTestFailure(std::make_exception_ptr(connection::TransportError::timedOut())),
              connection::TransportError::timedOut().message());
}

TEST(ProcessorsTexts, ALinkedServerIsAnHttpsOriginWithoutTheDefaultPort) {
    const struct {
        const char* typed;
        const char* origin; // nullptr: refused
    } cases[] = {
        {"HTTPS://Motor.Example.NET:443/", "https://motor.example.net"},
        {"  https://motor.example.net:9443  ", "https://motor.example.net:9443"},
        {"motor.example.net", "https://motor.example.net"},
        {"https://127.0.0.2", "https://127.0.0.2"},
        {"http://motor.example.net", nullptr},
        {"http://127.0.0.1:8765", nullptr},
        {"127.0.0.1:8765", nullptr},
        {"192.168.1.9", nullptr},
        {"https://motor.example.net/api", nullptr},
        {"https://motor.example.net?x=1", nullptr},
        {"https://motor.example.net#a", nullptr},
        {"https://eu@motor.example.net", nullptr},
        {"   ", nullptr},
    };
    for (const auto& c : cases) {
        const auto endpoint = linkedServerEndpoint(c.typed);
        if (c.origin == nullptr) {
            EXPECT_FALSE(endpoint) << c.typed;
        } else {
            // ASSERT rather than EXPECT, because the next line dereferences the optional. A
            // failure here ends the test and skips the remaining rows.
            ASSERT_TRUE(endpoint) << c.typed;
            EXPECT_EQ(endpoint->origin(), c.origin) << c.typed;
        }
    }
}

TEST(ProcessorsTexts, SaveHelpTakesTheFirstMissingCondition) {
    // Both the address and the name are missing here, and only the address is reported.
    EXPECT_EQ(profileSaveHelp(false, false, true, false), QStringLiteral("Corrija o endereço."));
    EXPECT_EQ(profileSaveHelp(true, false, true, false), QStringLiteral("Dê um nome ao perfil."));
    EXPECT_EQ(profileSaveHelp(true, true, true, false),
              QStringLiteral("Teste a conexão com este endereço antes de salvar."));
    // Differs from the previous call only in the third argument: when no connection test is
    // required, the missing result in the fourth no longer blocks saving.
    EXPECT_EQ(profileSaveHelp(true, true, false, false), QStringLiteral("Guarda o perfil e o token."));
    // Tabs and line breaks are stripped from both ends as well as spaces.
    EXPECT_EQ(trimmed(" \t nome \n"), "nome");
}
