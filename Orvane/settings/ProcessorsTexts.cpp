/*
 * Turns addresses, profile fields, identity results and caught exceptions into the Portuguese
 * texts and colours of the settings screens, and prepares a few plain values for them: a blank
 * profile, a linked server's endpoint and a trimmed string. Nothing is remembered between calls,
 * so ProcessorSettings can ask again on every refresh and simply show the answer. Most functions
 * are a ladder of checks where the first match wins, so the order of the checks decides which text
 * appears. Missing optional values become a placeholder or are left out.
 */
#include "settings/ProcessorsTexts.h"

#include "connection/APIError.h"
#include "platform/Failure.h"
#include "presentation/EngineText.h"
#include "presentation/Theme.h"
#include "widgets/WidgetParts.h"

#include <QStringList>

namespace orvane::settings {

using connection::APIError;
using connection::ProcessorEndpoint;
using presentation::Theme;

namespace {} // namespace

QString transportLabel(const std::string& origin) {
    const ProcessorEndpoint::ParseResult parsed = ProcessorEndpoint::parse(origin, true);
    if (!parsed) {
        return QStringLiteral("Endereço inválido");
    }
    // Tested before the scheme, so an https address on a loopback host is still labelled as
    // loopback and not as HTTPS.
    if (ProcessorEndpoint::isLoopbackHost(parsed->host)) {
        return QStringLiteral("Loopback (só este computador)");
    }
    if (parsed->scheme == "https") {
        return QStringLiteral("HTTPS");
    }
    // Reached by every parsed origin that is neither loopback nor https.
    return QStringLiteral("HTTP sem criptografia (rede privada)");
}

QString capabilitiesText(const records::ProcessorCapabilities& capabilities) {
    QStringList words;
    // The pairs refer to the caller's optionals without copying them, so the table must not
    // outlive this call. Its order is the order of the words in the line.
    const std::pair<const std::optional<bool>&, const char*> flags[] = {
        {capabilities.usb, "USB"},      {capabilities.network, "rede"},    {capabilities.online, "link"},
        {capabilities.file, "arquivo"}, {capabilities.discovery, "busca"},
    };
    for (const auto& [flag, word] : flags) {
        // An empty optional compares unequal to true, so a capability the engine did not report is
        // left out just like one reported as false.
        if (flag == true) {
            words << QString::fromLatin1(word);
        }
    }
    QString line = words.isEmpty() ? QStringLiteral("nenhuma informada") : words.join(QStringLiteral(", "));
    // With usb and file true and a maximum of 1, the line reads "USB, arquivo · 1 fonte ativa".
    if (capabilities.maxActiveSources) {
        line += QStringLiteral(" · %1 fonte ativa").arg(*capabilities.maxActiveSources);
    }
    return line;
}

// ProcessorSettings compares these labels with the ones it last showed, so a changed name or
// gateway mark is what makes the picker refill.
QString pickerLabel(const connection::ProcessorProfile& profile) {
    return widgets::qs(profile.name) + (profile.isGateway() ? QStringLiteral(" (leitura)") : QString());
}

connection::ProcessorProfile newRemoteProfile() {
    connection::ProcessorProfile profile;
    // Only the id and the kind are set here; the other fields keep the defaults of
    // ProcessorProfile.
    profile.id = connection::ProcessorProfile::newID();
    profile.kind = connection::ProcessorKind::remote;
    return profile;
}

std::optional<StatusLine> identityStatusLine(const app::ProcessorStatus& status,
                                             const std::optional<records::ProcessorIdentity>& identity,
                                             bool answering) {
    using Kind = app::ProcessorStatus::Kind;
    // Without a default branch, compilers that check enum switches can point out a newly added
    // kind. Only the identified case looks at the identity and at whether the engine answers.
    switch (status.kind()) {
    case Kind::unknown:
        return std::nullopt;
    case Kind::identified:
        if (!answering) {
            // Only an answer vouches for the identity; the last one may be out of date.
            return StatusLine{Theme::textSecondary(),
                              QStringLiteral("O motor não responde agora: a identidade") +
                                  (identity ? QStringLiteral(" de “") +
                                                  widgets::qs(records::displayName(*identity)) +
                                                  QStringLiteral("”")
                                            : QString()) +
                                  QStringLiteral(" será confirmada de novo quando ele responder."),
                              true};
        }
        // The wrap flag stays false here, which makes the tab centre the dot on the text instead
        // of aligning it to the top.
        return StatusLine{Theme::green(), QStringLiteral("Identidade confirmada: ") +
                                              (identity ? widgets::qs(records::displayName(*identity))
                                                        : QStringLiteral("—"))};
    case Kind::unpaired:
        return StatusLine{Theme::orange(),
                          QStringLiteral("Motor identificado, mas este perfil ainda não foi pareado. Use "
                                         "“Testar e parear”.")};
    case Kind::unauthorized:
        return StatusLine{Theme::red(), QStringLiteral("O motor recusou o token deste perfil (401/403).")};
    case Kind::mismatch:
        return StatusLine{Theme::red(),
                          QStringLiteral("Outro processador respondeu neste endereço. O token guardado não é "
                                         "reutilizado; pareie de novo se você tem certeza de que a troca foi "
                                         "intencional."),
                          true};
    case Kind::unavailable:
        // This text comes with the status itself. When there is none the line is empty but still
        // present, so the row stays visible with its dot.
        return StatusLine{Theme::orange(), widgets::qs(status.text().value_or(std::string())), true};
    }
    return std::nullopt;
}

ChipLook pairingChip(bool paired, bool inUse, const app::ProcessorStatus& status) {
    // The status describes only the profile in use, so for other rows it is ignored and the stored
    // pairing decides.
    if (inUse) {
        switch (status.kind()) {
        case app::ProcessorStatus::Kind::unauthorized:
            return {QStringLiteral("Token recusado"), Theme::red()};
        case app::ProcessorStatus::Kind::mismatch:
            return {QStringLiteral("Outro processador"), Theme::red()};
        case app::ProcessorStatus::Kind::unknown:
        case app::ProcessorStatus::Kind::identified:
        case app::ProcessorStatus::Kind::unpaired:
        case app::ProcessorStatus::Kind::unavailable:
            // These kinds do not contradict the stored pairing: a paired profile in use whose
            // engine is unavailable still shows "Pareado".
            break;
        }
    }
    return paired ? ChipLook{QStringLiteral("Pareado"), Theme::cyan()}
                  : ChipLook{QStringLiteral("Não pareado"), Theme::orange()};
}

QString engineVersionLine(const records::ProcessorIdentity& identity) {
    return widgets::qs(identity.engineVersion.value_or("?")) + QStringLiteral(" · API ") +
           widgets::qs(identity.apiVersion.value_or("?"));
}

std::string connectionTestFailure(std::exception_ptr error) {
    if (const auto failure = platform::failureAs<APIError>(error)) {
        // A 404 gets its own text before the general message, because the address did answer and
        // only the identity route is missing.
        if (failure->status == 404) {
            return "Este endereço respondeu, mas não expõe /api/v1/processor. Atualize o motor: sem "
                   "identidade não há pareamento.";
        }
        return presentation::readableEngineMessage(failure->message);
    }
    // Failures that are not an APIError have no status to examine, so their own description is
    // used.
    return platform::failureWhat(error);
}

QString mismatchExplanation(const std::optional<std::string>& confirmedID, const std::string& answered) {
    return QStringLiteral("Este perfil estava pareado com ") + widgets::qs(confirmedID.value_or("—")) +
           QStringLiteral(" e o endereço respondeu ") + widgets::qs(answered) +
           QStringLiteral(". Só continue se você trocou o servidor de propósito: parear de novo apaga o "
                          "vínculo anterior.");
}

QString profileSaveHelp(bool addressParses, bool nameGiven, bool needsTest, bool testPassed) {
    if (!addressParses) {
        return QStringLiteral("Corrija o endereço.");
    }
    if (!nameGiven) {
        return QStringLiteral("Dê um nome ao perfil.");
    }
    // With needsTest false the value of testPassed does not matter. With a valid address, a name,
    // needsTest true and testPassed false, the help asks for the test.
    if (needsTest && !testPassed) {
        return QStringLiteral("Teste a conexão com este endereço antes de salvar.");
    }
    return QStringLiteral("Guarda o perfil e o token.");
}

QString sharingScopes(const std::vector<std::string>& scopes) {
    static const std::pair<const char*, const char*> labels[] = {
        {"state", "estado"},
        {"sources", "fontes"},
        {"events", "eventos"},
        {"preview", "câmera ao vivo"},
        {"scenes", "cenas"},
        // The access levels some engines list among the scopes.
        {"read", "leitura"},
        {"write", "escrita"},
        {"admin", "administração"},
    };
    QStringList out;
    for (const std::string& scope : scopes) {
        // Starts as the raw identifier and is replaced only on a match, so {"events", "foo"} gives
        // "eventos, foo". Repeated scopes are repeated, and an empty list gives an empty text.
        QString label = widgets::qs(scope);
        for (const auto& [id, name] : labels) {
            if (scope == id) {
                // Decoded as UTF-8 because some labels carry accents, which Latin-1 decoding would
                // garble.
                label = QString::fromUtf8(name);
                break;
            }
        }
        out << label;
    }
    return out.join(QStringLiteral(", "));
}

QString sharingError(std::exception_ptr error) {
    const auto failure = platform::failureAs<APIError>(error);
    if (!failure) {
        return widgets::qs(platform::failureWhat(error));
    }
    // A sharing request involves two credentials, so the refusal names both.
    if (failure->status == 401 || failure->status == 403) {
        return QStringLiteral("Acesso negado. Confira o token de administrador deste servidor e a chave de "
                              "leitura do servidor que deseja vincular.");
    }
    if (failure->status == 404) {
        return QStringLiteral("Este servidor ainda não oferece compartilhamento. Atualize o motor para usar "
                              "este recurso.");
    }
    return widgets::qs(presentation::readableEngineMessage(failure->message));
}

std::optional<ProcessorEndpoint> linkedServerEndpoint(const std::string& address) {
    const ProcessorEndpoint::ParseResult parsed = ProcessorEndpoint::parse(address, false);
    // The scheme is checked apart from the parse, so the https rule holds whatever schemes the
    // parser accepts.
    if (!parsed || parsed->scheme != "https") {
        return std::nullopt;
    }
    return parsed.endpoint();
}

std::string trimmed(const std::string& value) {
    const char* blanks = " \t\n\r\v\f";
    const std::size_t first = value.find_first_not_of(blanks);
    // Empty or all-blank text ends here; passing npos to substr as a start would throw.
    if (first == std::string::npos) {
        return {};
    }
    // A non-blank character exists by now, so the backward search cannot fail. For "  ab " the
    // first is 2 and the last is 3, giving a length of 3 - 2 + 1 = 2.
    return value.substr(first, value.find_last_not_of(blanks) - first + 1);
}

} // namespace orvane::settings
