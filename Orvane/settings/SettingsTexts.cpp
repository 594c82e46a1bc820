/*
 * Turns connection states, engine records and numbers into the Portuguese sentences and labels
 * that the settings pages show. The functions keep no state: everything comes in as arguments, and
 * most test their conditions in order, with the first match deciding the text. Absent values get a
 * visible placeholder instead of a made-up figure. The storage functions form a chain:
 * largestClips picks the clip objects out of a raw report, then the clip functions read each
 * object's title, size, event and protection.
 */
#include "settings/SettingsTexts.h"

#include "connection/ProcessorEndpoint.h"
#include "presentation/Theme.h"
#include "records/Formatters.h"

#include <QStringList>
#include <array>
#include <cmath>
#include <limits>

namespace orvane::settings {

using presentation::Theme;
using records::JSONValue;
namespace Formatters = records::Formatters;

namespace detail {
// The appliedStatus template in the header takes its colours through these functions, so code that
// includes the header doesn't need Theme.h.
const QColor& statusCyan() {
    return Theme::cyan();
}
const QColor& statusOrange() {
    return Theme::orange();
}
const QColor& statusQuiet() {
    return Theme::textTertiary();
}
} // namespace detail

namespace {

// QString::fromStdString decodes the bytes as UTF-8, so accented text must arrive in that
// encoding.
QString text(const std::string& value) {
    return QString::fromStdString(value);
}

// Only an absent value becomes "?"; a present but empty string stays empty.
QString orQuestion(const std::optional<std::string>& value) {
    return value ? text(*value) : QStringLiteral("?");
}

} // namespace

// The order of the tests is the priority. A disconnected read-only profile gets the connection
// sentence, and a pending send hides the count of prepared changes.
QString sensitivityFooterNote(bool connected, bool readOnly, bool pending, int dirtyCount) {
    if (!connected) {
        return QStringLiteral("Sem conexão com o motor: nada é enviado.");
    }
    if (readOnly) {
        // A read key reads the detection status of the engine state, not the settings in force.
        return QStringLiteral("Perfil somente leitura: este processador não aceita alterações deste app. "
                              "Os valores em uso não são lidos com uma chave de leitura; a leitura da "
                              "detecção vem do estado do servidor.");
    }
    if (pending) {
        return QStringLiteral("Aplicando ajustes…");
    }
    // Zero and negative counts both mean nothing is prepared. A count of 3 falls through and gives
    // "3 alteração(ões) preparada(s)…".
    if (dirtyCount < 1) {
        return QStringLiteral("Nenhuma alteração preparada. A gravação não é alterada aqui.");
    }
    return QString::number(dirtyCount) +
           QStringLiteral(" alteração(ões) preparada(s). A captura e a gravação continuam.");
}

ColoredText readKeyStatus() {
    return {QStringLiteral("Não lido com uma chave de leitura."), detail::statusQuiet()};
}

bool engineOnThisComputer(const connection::ProcessorProfile& profile) {
    // A gateway is ruled out before its address is looked at, so a gateway on a loopback host
    // still doesn't count as an engine on this computer.
    if (profile.isGateway()) {
        return false;
    }
    const auto parsed = connection::ProcessorEndpoint::parse(profile.origin, true);
    // An origin that doesn't parse yields false, and the host is read only after a successful
    // parse.
    return parsed && connection::ProcessorEndpoint::isLoopbackHost(parsed->host);
}

QString settingsFooterText(const connection::ProcessorProfile& profile) {
    // Tested before the loopback check, so a trusted local profile gets the wording about local
    // capture even if its origin is also a loopback address.
    if (profile.isTrustedLocal()) {
        return QStringLiteral(
            "Fechar a janela mantém o motor ativo. Suspender este computador interrompe a captura local.");
    }
    if (engineOnThisComputer(profile)) {
        return QStringLiteral("Fechar a janela mantém o motor ativo. Este motor roda neste computador: "
                              "suspender o computador interrompe a captura dele.");
    }
    return QStringLiteral(
        "Fechar ou suspender este computador não para o motor do servidor. Reconecte para voltar a "
        "acompanhar.");
}

RemoteNotes remoteNotes(bool onThisComputer) {
    if (onThisComputer) {
        return {QStringLiteral("A captura, a detecção e a gravação acontecem no motor selecionado, que roda "
                               "neste computador. Este aplicativo acompanha o motor e consulta os eventos; "
                               "não precisa iniciar outro motor local."),
                QStringLiteral("Fechar o app interrompe apenas o acompanhamento. Suspender este computador "
                               "interrompe também este motor, que roda nele.")};
    }
    return {QStringLiteral("A captura, a detecção e a gravação acontecem no servidor selecionado. Este "
                           "computador acompanha o motor e consulta os eventos; não precisa iniciar um "
                           "motor local."),
            QStringLiteral("Mantenha o servidor ligado e conectado à câmera. Fechar o app ou suspender este "
                           "computador interrompe apenas o acompanhamento. Para acessar de outro lugar, use "
                           "uma rede acessível aos aparelhos autorizados. VPN, como Tailscale, é opcional.")};
}

std::string unknownStorageText(bool linked) {
    return linked
               ? "Espaço: estado desconhecido. O motor não responde; os números abaixo são os últimos lidos."
               : "Espaço: estado desconhecido. O motor não está conectado; os números abaixo são os "
                 "últimos lidos.";
}

QString absentSectionsText(const std::vector<SentSection>& sections, const QString& saveButton) {
    QStringList absent;
    for (const SentSection& section : sections) {
        if (!section.sent) {
            // The + operators bind tighter than <<, so the quotes and the name are appended as one
            // list item. The name is decoded as UTF-8.
            absent << QStringLiteral("“") + QString::fromUtf8(section.name) + QStringLiteral("”");
        }
    }
    if (absent.isEmpty()) {
        return {};
    }
    const bool one = absent.size() == 1;
    // All names but the last are joined with commas, and the last follows " e ". Three absent
    // sections A, B and C give “A”, “B” e “C”; with two, mid() holds just the first, giving “A” e
    // “B”.
    const QString names = one ? absent.front()
                              : absent.mid(0, absent.size() - 1).join(QStringLiteral(", ")) +
                                    QStringLiteral(" e ") + absent.back();
    // The singular and plural forms must agree in both halves of the sentence, so the same flag
    // picks the opening and the ending.
    return (one ? QStringLiteral("O motor não enviou a seção ")
                : QStringLiteral("O motor não enviou as seções ")) +
           names +
           (one ? QStringLiteral(
                      " dos seus ajustes: os valores mostrados nela são os padrões deste aplicativo, e “")
                : QStringLiteral(
                      " dos seus ajustes: os valores mostrados nelas são os padrões deste aplicativo, e “")) +
           saveButton + QStringLiteral("” os envia ao motor.");
}

QString linkText(const app::Connection& connection, const std::optional<records::Health>& health,
                 bool engineAnswering) {
    // The link is tested before the engine: engineAnswering defaults to true and says nothing
    // about whether there is a connection.
    if (!connection.isConnected()) {
        return QStringLiteral("Não conectado");
    }
    if (!engineAnswering) {
        return QStringLiteral("Conectado, mas o motor não responde.");
    }
    // Health may be absent while connected; both versions then show as "?", giving "Conectado (v?,
    // API ?)".
    const std::optional<std::string> engine = health ? health->engineVersion : std::nullopt;
    const std::optional<std::string> api = health ? health->apiVersion : std::nullopt;
    return QStringLiteral("Conectado (v") + orQuestion(engine) + QStringLiteral(", API ") + orQuestion(api) +
           QStringLiteral(")");
}

QString uptimeText(const std::optional<double>& seconds, bool engineAnswering) {
    if (!engineAnswering) {
        return QStringLiteral("Desconhecido enquanto o motor não responde.");
    }
    // The optional is tested before it is dereferenced, and isfinite rejects NaN and both
    // infinities.
    if (!seconds || !std::isfinite(*seconds)) {
        return QStringLiteral("—");
    }
    return text(Formatters::number(*seconds, 0)) + QStringLiteral(" s");
}

QString buildStampLine(const std::optional<std::string>& version, const std::optional<std::string>& commit,
                       const std::optional<std::string>& date) {
    const QString separator = QStringLiteral(" · ");
    // Each absent part is handled separately, so the line keeps its three positions. The date is
    // passed as a view into the caller's string, which outlives the call, so nothing is copied.
    return orQuestion(version) + separator + (commit ? text(*commit) : QStringLiteral("sem carimbo")) +
           separator +
           text(Formatters::utcShort(date ? std::optional<std::string_view>(*date) : std::nullopt));
}

std::optional<QString> buildStampWarning(local_engine::BuildStampComparison comparison) {
    switch (comparison) {
    case local_engine::BuildStampComparison::differentCommit:
        return QStringLiteral("Motor e app estão em commits diferentes: reinicie ou reinstale antes de "
                              "confiar no que aparece na tela.");
    case local_engine::BuildStampComparison::engineVersionUnknown:
        return QStringLiteral("O motor não conseguiu identificar sua própria versão (fora de um checkout git "
                              "e sem carimbo de build).");
    // Every other outcome gives no warning, including any value added to the enum later, so a new
    // outcome that should warn needs its own case.
    default:
        return std::nullopt;
    }
}

QString serverInUseText(const records::ServerEffective& effective) {
    // Host and port fall back independently: with both absent the text is "?:?".
    return orQuestion(effective.bindHost) + QStringLiteral(":") +
           (effective.port ? QString::number(*effective.port) : QStringLiteral("?"));
}

QString authRequiredText(const std::optional<bool>& required) {
    // Absent is kept apart from false, so an engine that reported nothing is not shown as needing
    // no authentication.
    if (!required) {
        return QStringLiteral("—");
    }
    return *required ? QStringLiteral("Sim (Bearer token)") : QStringLiteral("Não (loopback)");
}

QString repoNotFoundText(const std::string& typed) {
    return QStringLiteral("Nenhuma pasta com scripts/run_engine.sh foi encontrada (tentado: ") +
           (typed.empty() ? QStringLiteral("—") : text(typed)) +
           QStringLiteral("). Escolha a pasta do projeto.");
}

QString secondsLabel(double value, int digits) {
    if (!std::isfinite(value)) {
        return QStringLiteral("—");
    }
    return text(Formatters::number(value, digits)) + QStringLiteral(" s");
}

QString pixelsLabel(double value) {
    // The limit lies just under 2^63, about 9.22e18. Converting a double beyond the 64-bit range
    // is undefined behaviour, so such values must leave here before the cast.
    if (!std::isfinite(value) || std::abs(value) >= 9.2e18) {
        return QStringLiteral("—");
    }
    // trunc drops the fraction toward zero: 12.9 gives "12 px" and -12.9 gives "-12 px".
    return QString::number(static_cast<std::int64_t>(std::trunc(value))) + QStringLiteral(" px");
}

QString retentionLabel(double hours) {
    return text(Formatters::measure(hours, 3, " horas"));
}

QString megabytesText(const std::optional<double>& mb) {
    // Only NaN is refused here. Infinities go on and end in the "mais de" or "menos de" text
    // below.
    if (!mb || std::isnan(*mb)) {
        return QStringLiteral("—");
    }
    // Gigabytes for every size a disk has; beyond them larger units, so that any number the engine
    // sends fits in its row.
    static constexpr std::array<const char*, 4> units{" GB", " TB", " PB", " EB"};
    static constexpr double largestShown = 1'000'000;
    // The two bounds differ: a positive size moves to gigabytes at 1024, while a negative one
    // stays in megabytes until it reaches -1,000,000. So -5000 is shown in MB and 5000 in GB.
    if (*mb < 1024 && *mb > -largestShown) {
        return text(Formatters::number(*mb, 0)) + QStringLiteral(" MB");
    }
    // The sign is set aside so that the scaling loop can compare magnitudes only.
    const QString sign = *mb < 0 ? QStringLiteral("-") : QString();
    double value = std::fabs(*mb) / 1024;
    std::size_t unit = 0;
    // Moves up a unit while the number is too long to show. 1,073,741,824 MB is 1,048,576 GB,
    // which becomes 1024 TB. The unit check stops the loop at EB, which also ends it for infinity.
    while (value >= largestShown && unit + 1 < units.size()) {
        value /= 1024;
        ++unit;
    }
    if (!(value < largestShown)) {
        return sign.isEmpty() ? QStringLiteral("mais de 1.000.000 EB")
                              : QStringLiteral("menos de -1.000.000 EB");
    }
    return sign + text(Formatters::number(value, 1)) + QString::fromLatin1(units[unit]);
}

QString byteCountText(std::int64_t bytes) {
    if (bytes == 0) {
        return QStringLiteral("Zero KB");
    }
    // The conversion to double comes before abs, because the smallest 64-bit integer has no
    // positive counterpart and its integer abs would overflow.
    const double magnitude = std::abs(static_cast<double>(bytes));
    if (magnitude < 1000) {
        return QString::number(bytes) + (magnitude == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));
    }
    struct Unit {
        const char* name;
        double size;
        int digits;
    };
    // Must stay in ascending order of size, since the loop below keeps the last unit that fits.
    static constexpr Unit units[] = {
        {"KB", 1e3, 0}, {"MB", 1e6, 1}, {"GB", 1e9, 2}, {"TB", 1e12, 2}, {"PB", 1e15, 2}};
    const Unit* chosen = &units[0];
    // For 3,400,000 bytes KB and then MB match and GB does not, so MB stays chosen and the value
    // is 3.4. The unit is settled before rounding.
    for (const Unit& unit : units) {
        if (magnitude >= unit.size) {
            chosen = &unit;
        }
    }
    // Divides the signed count, not the magnitude, so a negative count keeps its sign.
    return text(Formatters::number(static_cast<double>(bytes) / chosen->size, chosen->digits)) +
           QStringLiteral(" ") + QString::fromLatin1(chosen->name);
}

std::vector<JSONValue::Object> largestClips(const std::optional<records::RawObject>& report) {
    std::vector<JSONValue::Object> clips;
    if (!report) {
        return clips;
    }
    for (const char* key : {"largest_clips", "largest", "clips", "items"}) {
        const auto found = report->raw.find(key);
        // A key that is present but holds something other than an array is passed over, and the
        // next name is tried.
        if (found == report->raw.end() || !found->second.arrayValue()) {
            continue;
        }
        for (const JSONValue& element : *found->second.arrayValue()) {
            if (const JSONValue::Object* object = element.objectValue()) {
                // Copies the object, so the returned list stays valid after the report is gone.
                clips.push_back(*object);
            }
        }
        // The first array ends the search even if it is empty or holds no objects; later keys are
        // not merged in.
        break;
    }
    return clips;
}

namespace {

// Gives a pointer instead of a copy, to be used while the clip is alive; null stands for a missing
// key.
const std::string* stringMember(const JSONValue::Object& clip, const char* key) {
    const auto found = clip.find(key);
    return found == clip.end() ? nullptr : found->second.stringValue();
}

std::optional<double> numberMember(const JSONValue::Object& clip, const char* key) {
    const auto found = clip.find(key);
    return found == clip.end() ? std::nullopt : found->second.numberValue();
}

} // namespace

QString clipTitle(const JSONValue::Object& clip) {
    // The event identifier is preferred, then the label, then the path. A present but empty string
    // still counts as found and ends the search.
    for (const char* key : {"event_id", "label", "path"}) {
        if (const std::string* value = stringMember(clip, key)) {
            return text(*value);
        }
    }
    return QStringLiteral("—");
}

QString clipSizeText(const JSONValue::Object& clip) {
    // An exact byte count takes precedence over "size_mb". If it is present but unusable, the
    // result is a dash, with no fallback to the megabyte figure.
    if (const std::optional<double> bytes = numberMember(clip, "bytes")) {
        // Only a count that fits in 64 bits can be told as a size.
        if (std::isfinite(*bytes) && std::abs(*bytes) < 9.2e18) {
            return byteCountText(static_cast<std::int64_t>(std::trunc(*bytes)));
        }
        return QStringLiteral("—");
    }
    if (const std::optional<double> mb = numberMember(clip, "size_mb")) {
        return megabytesText(mb);
    }
    return QStringLiteral("—");
}

std::optional<std::string> clipEventID(const JSONValue::Object& clip) {
    if (const std::string* value = stringMember(clip, "event_id")) {
        return *value;
    }
    return std::nullopt;
}

bool clipProtected(const JSONValue::Object& clip) {
    const auto found = clip.find("protected");
    // The end() test must come first, since the iterator can't be dereferenced for a missing key.
    // A clip without the key counts as unprotected.
    return found != clip.end() && found->second.boolValue() == true;
}

QString capabilitiesText(const records::ProviderCapabilities& capabilities) {
    QStringList words;
    // Only a capability equal to true is listed. Text and structured output without vision give
    // "texto, JSON estruturado".
    if (capabilities.text == true) {
        words << QStringLiteral("texto");
    }
    if (capabilities.vision == true) {
        words << QStringLiteral("imagem");
    }
    if (capabilities.structured == true) {
        words << QStringLiteral("JSON estruturado");
    }
    return words.isEmpty() ? QStringLiteral("nenhuma verificada") : words.join(QStringLiteral(", "));
}

QString executionText(const records::ProviderCapabilities& capabilities) {
    // An absent flag has its own sentence, and this test also guards the dereference below.
    if (!capabilities.local) {
        return QStringLiteral("Não foi possível determinar (tratada como remota)");
    }
    return *capabilities.local ? QStringLiteral("Local (neste computador / daemon local)")
                               : QStringLiteral("Remota / na nuvem");
}

// One state only: the model is either blocked (the permission is off) or allowed (it is on).
QString remoteLockText(bool externalAllowed) {
    if (externalAllowed) {
        return QStringLiteral("Modelo remoto/na nuvem: liberado — permissão de transmissão externa ativada.");
    }
    return QStringLiteral("Modelo remoto/na nuvem: bloqueado sem permissão explícita. Ative \"Permitir "
                          "transmissão externa de evidências\" para usá-lo.");
}

} // namespace orvane::settings
