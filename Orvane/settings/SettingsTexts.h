#pragma once
// The texts of the settings window and of the sensitivity editor that depend on what the model
// holds, kept apart from the widgets so that each rule reads (and is tested) on its own.

#include "app-model/AppModelTypes.h"
#include "app-model/AppliedSetting.h"
#include "connection/ProcessorProfile.h"
#include "local-engine/AppIdentity.h"
#include "records/EngineSettings.h"
#include "records/Health.h"
#include "records/Provider.h"
#include "records/RawObject.h"

#include <QColor>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvane::settings {

struct ColoredText {
    QString text;
    QColor color;
    bool operator==(const ColoredText&) const = default;
};

// ---- Sensitivity editor --------------------------------------------------------------------

// The status line under one tuned value; the first rule that holds decides. Numbers compare exactly.
template <typename T>
ColoredText appliedStatus(const app::AppliedSetting<T>& setting,
                          const std::function<QString(const T&)>& format);

// The status line of a value a read key does not read.
ColoredText readKeyStatus();

// ---- Where the engine runs ----------------------------------------------------------------

// The profile reaches, directly, an engine at a loopback address: one on this computer, which
// suspending the computer stops as well, whether or not it is the trusted local profile.
bool engineOnThisComputer(const connection::ProcessorProfile& profile);

// The footer of the settings window on what closing it or suspending the computer does to the
// engine of `profile`.
QString settingsFooterText(const connection::ProcessorProfile& profile);

// The two notes of "Geral" for a profile that is not the trusted local one.
struct RemoteNotes {
    QString where;
    QString sleep;
};
RemoteNotes remoteNotes(bool onThisComputer);

// ---- Engine tabs ---------------------------------------------------------------------------

// A tab's section of the engine's settings, by the name the tab gives it, and whether the engine
// sent it.
struct SentSection {
    const char* name;
    bool sent;
};
// The note of a tab whose settings came without some of its sections (empty when all came): the
// values shown for them are the tab's own, which `saveButton` sends.
// The storage state line while the engine does not answer (`linked`: the link is up but the engine
// is silent) or is not connected.
std::string unknownStorageText(bool linked);

QString absentSectionsText(const std::vector<SentSection>& sections,
                           const QString& saveButton = QStringLiteral("Salvar no motor"));

namespace detail {
const QColor& statusCyan();
const QColor& statusOrange();
const QColor& statusQuiet();
} // namespace detail

template <typename T>
ColoredText appliedStatus(const app::AppliedSetting<T>& setting,
                          const std::function<QString(const T&)>& format) {
    if (setting.inFlight) {
        return {QStringLiteral("Aguardando confirmação do motor…"), detail::statusCyan()};
    }
    if (setting.failure) {
        return {QString::fromStdString(*setting.failure), detail::statusOrange()};
    }
    if (setting.readbackMissing) {
        return {QStringLiteral("Valor não confirmado pelo motor."), detail::statusOrange()};
    }
    if (setting.requested && setting.accepted && !(*setting.requested == *setting.accepted)) {
        return {QStringLiteral("Pedido: ") + format(*setting.requested) + QStringLiteral(". Confirmado: ") +
                    format(*setting.accepted) + QStringLiteral("."),
                detail::statusOrange()};
    }
    if (!setting.effective) {
        return {QStringLiteral("Não disponível neste motor."), detail::statusQuiet()};
    }
    const bool prepared = !(setting.draft == *setting.effective);
    return {QStringLiteral("Salvo no motor: ") + format(*setting.effective) +
                (prepared ? QStringLiteral(" · alteração preparada") : QString()),
            prepared ? detail::statusCyan() : detail::statusQuiet()};
}

// The first line of the editor's footer.
QString sensitivityFooterNote(bool connected, bool readOnly, bool pending, int dirtyCount);

// ---- General tab and its rows ----------------------------------------------------------------

// "Conectado (v…, API …)" while connected and the engine answers, else "Não conectado" or, linked
// to an engine found silent, a sentence saying it does not answer.
QString linkText(const app::Connection& connection, const std::optional<records::Health>& health,
                 bool engineAnswering = true);
// "Tempo ativo": whole seconds and " s", "—" when absent or not finite; unknown while the engine
// does not answer (its last figure would stand still).
QString uptimeText(const std::optional<double>& seconds, bool engineAnswering = true);
// A build stamp as "version · commit · date".
QString buildStampLine(const std::optional<std::string>& version, const std::optional<std::string>& commit,
                       const std::optional<std::string>& date);
// The warning of a comparison, for the two outcomes that warn.
std::optional<QString> buildStampWarning(local_engine::BuildStampComparison comparison);
// "Servidor em uso": host ":" port, "?" for each absent part.
QString serverInUseText(const records::ServerEffective& effective);
QString authRequiredText(const std::optional<bool>& required);
// The project road's line when no project folder was found: it names the one place the launcher
// tries, the folder typed ("—" when empty).
QString repoNotFoundText(const std::string& typed);

// ---- Monitoring tab --------------------------------------------------------------------------

// A duration slider's value: one decimal at most and " s"; "—" when not finite.
QString secondsLabel(double value, int digits);
// A pixel slider's value: the whole number and " px".
QString pixelsLabel(double value);
// The extra retention choice for a value outside 2, 6 and 24 hours.
QString retentionLabel(double hours);

// ---- Storage tab -----------------------------------------------------------------------------

// Megabytes as "… MB" below 1024, else "… GB" with one decimal; "—" when absent.
QString megabytesText(const std::optional<double>& mb);
// A byte count in the decimal file units ("12 KB", "3,4 MB").
QString byteCountText(std::int64_t bytes);
// The largest clips of a storage report: the first of "largest_clips", "largest", "clips" and
// "items" that holds an array, its object elements in order.
std::vector<records::JSONValue::Object> largestClips(const std::optional<records::RawObject>& report);
// The title of one clip row.
QString clipTitle(const records::JSONValue::Object& clip);
// The size of one clip row.
QString clipSizeText(const records::JSONValue::Object& clip);
// The event a clip row opens, when it names one.
std::optional<std::string> clipEventID(const records::JSONValue::Object& clip);
bool clipProtected(const records::JSONValue::Object& clip);

// ---- Intelligence tab ------------------------------------------------------------------------

// "Capacidades": "texto", "imagem", "JSON estruturado" joined, or "nenhuma verificada".
QString capabilitiesText(const records::ProviderCapabilities& capabilities);
// "Execução".
QString executionText(const records::ProviderCapabilities& capabilities);
// The remote-model lock note, following the external-transmission switch.
QString remoteLockText(bool externalAllowed);

} // namespace orvane::settings
