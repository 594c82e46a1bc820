#pragma once
// The texts of the processors tab, the profile editor and the sharing screens that are worked out
// from values: transport labels, capability lines, status lines of the identity check, the texts of
// failed tests and sharing requests, and the address rule of a linked server.

#include "app-model/AppModelTypes.h"
#include "connection/ProcessorEndpoint.h"
#include "connection/ProcessorProfile.h"
#include "records/ProcessorIdentity.h"

#include <QColor>
#include <QString>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace orvane::settings {

// How an origin is reached: "Endereço inválido", "Loopback (só este Mac)", "HTTPS" or
// "HTTP sem criptografia (rede privada)".
QString transportLabel(const std::string& origin);

// The capability words present and true, joined with ", " (or "nenhuma informada"), then
// " · N fonte ativa" when a maximum is given.
QString capabilitiesText(const records::ProcessorCapabilities& capabilities);

// A picker item: the name, and " (leitura)" for a profile reached through another server.
QString pickerLabel(const connection::ProcessorProfile& profile);

// A new remote profile that exists only in the editor until it is saved.
connection::ProcessorProfile newRemoteProfile();

// The status line of the identity check; nothing for `unknown`.
struct StatusLine {
    QColor color;
    QString text;
    bool wraps = false; // top-aligned, on as many lines as it needs
};
// The line on the identity of the profile in use; an identity confirmed earlier is not shown as
// confirmed while the engine is not `answering`.
std::optional<StatusLine> identityStatusLine(const app::ProcessorStatus& status,
                                             const std::optional<records::ProcessorIdentity>& identity,
                                             bool answering);

// The pairing chip of a remote profile's row. The stored pairing is told ("Pareado", "Não
// pareado") unless the engine of the profile in use says otherwise now: a refused token or another
// processor at the address is what the row shows then.
struct ChipLook {
    QString text;
    QColor color;
    friend bool operator==(const ChipLook&, const ChipLook&) = default;
};
ChipLook pairingChip(bool paired, bool inUse, const app::ProcessorStatus& status);

// "<engine version> · API <api version>", "?" for a missing one.
QString engineVersionLine(const records::ProcessorIdentity& identity);

// The result line of a failed connection test.
std::string connectionTestFailure(std::exception_ptr error);

// The text of the panel shown when another engine answers at a paired address.
QString mismatchExplanation(const std::optional<std::string>& confirmedID, const std::string& answered);

// Why "Salvar perfil" is refused, else what it does.
QString profileSaveHelp(bool addressParses, bool nameGiven, bool needsTest, bool testPassed);

// The scope identifiers as labels, in their order, joined with ", "; unknown ones as sent.
QString sharingScopes(const std::vector<std::string>& scopes);

// The text shown for a failed sharing request.
QString sharingError(std::exception_ptr error);

// The typed address of another server when it is a valid HTTPS origin (no plain HTTP, not even on
// a loopback host); nothing otherwise.
std::optional<connection::ProcessorEndpoint> linkedServerEndpoint(const std::string& address);

// Text trimmed of spaces, tabs and newlines at both ends.
std::string trimmed(const std::string& text);

} // namespace orvane::settings
