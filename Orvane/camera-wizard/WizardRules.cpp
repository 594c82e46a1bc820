/*
 * Decides, from a draft and the processor's profile, whether the wizard may test a camera
 * connection and later save it. connectionProblem validates the draft first. A finished test then
 * carries a fingerprint of endpoint generation, source kind and connectionSignature, and
 * testMatchesConnection rebuilds that fingerprint from the current draft, so editing connection
 * data makes an earlier test stop counting. testIsValid adds success to that match, and canSave
 * adds a name. The functions share no mutable state; the URL helpers serve both validation and the
 * loading of an existing source.
 */
#include "camera-wizard/WizardRules.h"

#include "app-model/CameraAddressMask.h"
#include "app-model/CameraAddressParts.h"
#include "connection/ProcessorEndpoint.h"
#include "records/Source.h"

#include <QCryptographicHash>
#include <QString>
#include <QUrl>
#include <algorithm>
#include <array>
#include <cctype>

namespace orvane::camera_wizard {

namespace address = app::camera_address;

namespace {

// The length is passed explicitly because a string_view need not end in a null.
QString qtext(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Validation and connectionSignature both trim through here, so blanks around an address neither
// fail a check nor make a finished test stale.
std::string trimmedText(std::string_view text) {
    return address::trimmed(qtext(text)).toStdString();
}

std::string lower(std::string text) {
    // std::tolower is undefined for negative values, which a plain char holding a UTF-8 byte can
    // have; hence the unsigned char parameter.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Video-sharing sites whose pages are not streams.
const std::array<std::string_view, CameraWizardRules::pageHostCount>& pageHosts() {
    static const std::array<std::string_view, CameraWizardRules::pageHostCount> hosts = {
        "youtube.com",     "www.youtube.com",     "m.youtube.com", "youtu.be",
        "vimeo.com",       "www.vimeo.com",       "twitch.tv",     "www.twitch.tv",
        "dailymotion.com", "www.dailymotion.com", "facebook.com",  "www.facebook.com",
        "svtplay.se",      "www.svtplay.se",      "tiktok.com",    "www.tiktok.com",
    };
    return hosts;
}

// The span is half-open and its offsets count QString characters, so it must have been computed on
// this same text, after any trimming.
QString userPart(const QString& text, const address::UserInfoSpan& span) {
    return text.mid(span.begin, span.end - span.begin);
}

} // namespace

std::string CameraWizardRules::passwordDigest(std::string_view password) {
    // The marker cannot collide with a real digest, which is 64 hexadecimal characters long.
    if (password.empty()) {
        return "0";
    }
    const QByteArray bytes(password.data(), static_cast<qsizetype>(password.size()));
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
}

std::string CameraWizardRules::connectionSignature(const CameraWizardDraft& draft) {
    if (!draft.kind) {
        return "none";
    }
    switch (*draft.kind) {
    case WizardSourceKind::usb:
        // A missing device and an empty device id give the same signature; connectionProblem
        // refuses both.
        return "usb|" + draft.deviceID.value_or(std::string()) + "|" + draft.format + "|" + draft.fps;
    case WizardSourceKind::network:
        return "rtsp|" + trimmedText(draft.url) + "|pw:" + passwordDigest(draft.password);
    case WizardSourceKind::online:
        return "online|" + trimmedText(draft.url) + "|pw:" + passwordDigest(draft.password);
    case WizardSourceKind::file:
        return "file|" + trimmedText(draft.path);
    }
    return "none";
}

// Fields that are absent in the source become empty text. The password, format and fps are not
// taken from the source and keep the draft's defaults.
std::optional<CameraWizardDraft> CameraWizardRules::fromSource(const records::Source& source) {
    CameraWizardDraft draft;
    const std::string kind = source.kind.value_or(std::string());
    if (kind == "rtsp") {
        draft.kind = WizardSourceKind::network;
    } else if (kind == "online") {
        draft.kind = WizardSourceKind::online;
    } else if (kind == "usb") {
        draft.kind = WizardSourceKind::usb;
    } else if (kind == "file") {
        draft.kind = WizardSourceKind::file;
    } else {
        return std::nullopt;
    }
    draft.name = source.label.value_or(std::string());
    if (source.device) {
        draft.deviceID = source.device->id;
        const std::string name = source.device->name.value_or(std::string());
        // A device without a name is shown by its id, so the draft has something to display
        // whenever the id is not empty.
        draft.deviceName = name.empty() ? source.device->id : name;
    }
    if (draft.kind == WizardSourceKind::network || draft.kind == WizardSourceKind::online) {
        // Whatever stands in the password position of the stored address, a mask included, is cut
        // out so that it cannot be sent back as if it were the password.
        draft.url = strippedPasswordURL(source.urlMasked.value_or(std::string()));
    }
    draft.path = source.path.value_or(std::string());
    draft.captureStartUTC = source.captureStartUtc.value_or(std::string());
    draft.resumeOnStart = source.options && source.options->resumeOnStart.value_or(false);
    return draft;
}

// Checks run from the most basic to the most specific and the first failure is returned, so the
// operator sees one problem at a time. Form checks use the draft's own text; `address` matters
// only to the credential check at the end.
std::optional<std::string> CameraWizardRules::connectionProblem(const CameraWizardDraft& draft,
                                                                const connection::ProcessorProfile& profile,
                                                                const std::optional<std::string>& address) {
    if (!draft.kind) {
        return "Escolha a origem da câmera.";
    }
    switch (*draft.kind) {
    case WizardSourceKind::usb:
        if (draft.deviceID.value_or(std::string()).empty()) {
            return "Escolha uma câmera na lista do processador.";
        }
        return std::nullopt;
    case WizardSourceKind::network: {
        const std::string url = trimmedText(draft.url);
        if (url.empty()) {
            return "Informe o endereço RTSP da câmera (rtsp://…).";
        }
        const std::string lowered = lower(url);
        if (!lowered.starts_with("rtsp://") && !lowered.starts_with("rtsps://")) {
            return "O endereço de uma câmera de rede começa com rtsp:// (ou rtsps://). Para um fluxo por "
                   "HTTP use a origem \u201CLink de vídeo\u201D.";
        }
        const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
        if (!parsed.isValid() || parsed.host().isEmpty()) {
            return "Endereço RTSP inválido.";
        }
        // The composed address is preferred because it can hold credentials that the draft's URL
        // lacks; without one, the typed URL is judged.
        return credentialTransportProblem(address.value_or(url), profile);
    }
    case WizardSourceKind::online: {
        const std::string url = trimmedText(draft.url);
        if (url.empty()) {
            return "Informe o endereço do fluxo (http:// ou https://).";
        }
        const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
        const QString scheme = parsed.scheme().toLower();
        if (!parsed.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
            parsed.host().isEmpty()) {
            return "Um link de vídeo direto começa com http:// ou https://.";
        }
        const std::string host = parsed.host().toLower().toStdString();
        if (std::find(pageHosts().begin(), pageHosts().end(), host) != pageHosts().end()) {
            return "Esse endereço é a página de um site de vídeo, não um fluxo. O motor precisa de um fluxo "
                   "direto (por exemplo .m3u8, MJPEG ou MPEG-TS). Não há extração de página aqui.";
        }
        return credentialTransportProblem(address.value_or(url), profile);
    }
    case WizardSourceKind::file: {
        const std::string path = trimmedText(draft.path);
        if (path.empty()) {
            return "Informe o caminho do arquivo no processador.";
        }
        // Only the form of the path is checked here. It belongs to the processor's disk, so this
        // machine cannot tell whether the file exists.
        if (!path.starts_with('/')) {
            return "Use o caminho absoluto do arquivo na máquina do processador (começa com /).";
        }
        return std::nullopt;
    }
    }
    return std::nullopt;
}

std::optional<std::string>
CameraWizardRules::credentialTransportProblem(std::string_view url,
                                              const connection::ProcessorProfile& profile) {
    if (!urlCarriesCredentials(url)) {
        return std::nullopt;
    }
    const connection::ProcessorEndpoint::ParseResult parsed =
        connection::ProcessorEndpoint::parse(profile.origin, true);
    if (!parsed.ok()) {
        return std::nullopt;
    }
    if (connection::ProcessorEndpoint::isLoopbackHost(parsed->host) || parsed->scheme == "https") {
        return std::nullopt;
    }
    return "Esta URL contém usuário e senha da câmera, e o perfil \u201C" + profile.name +
           "\u201D usa http:// sem criptografia: a senha trafegaria em texto claro até o processador. "
           "Use https:// no perfil (proxy TLS ou túnel privado) ou uma câmera sem credencial na URL.";
}

// A user name alone already counts as credentials. The textual search after the strict parse
// catches user information in text that QUrl refuses, so a malformed address is not taken for one
// without credentials.
bool CameraWizardRules::urlCarriesCredentials(std::string_view text) {
    const QString raw = qtext(text);
    const QUrl parsed(raw, QUrl::StrictMode);
    if (parsed.isValid() && (!parsed.userName().isEmpty() || !parsed.password().isEmpty())) {
        return true;
    }
    return address::userInfoSpan(raw).has_value();
}

bool CameraWizardRules::userWithoutPassword(std::string_view text) {
    const QString trimmed = address::trimmed(qtext(text));
    const std::optional<address::UserInfoSpan> user = address::userInfoSpan(trimmed);
    return user && !userPart(trimmed, *user).contains(QLatin1Char(':'));
}

std::string CameraWizardRules::strippedPasswordURL(std::string_view text) {
    QString trimmed = address::trimmed(qtext(text));
    const std::optional<address::UserInfoSpan> user = address::userInfoSpan(trimmed);
    if (!user) {
        return trimmed.toStdString();
    }
    const qsizetype colon = userPart(trimmed, *user).indexOf(QLatin1Char(':'));
    if (colon < 0) {
        return trimmed.toStdString();
    }
    trimmed.remove(user->begin + colon, user->end - user->begin - colon);
    return trimmed.toStdString();
}

std::string CameraWizardRules::maskCredentials(std::string_view text) {
    return address::masked(text);
}

bool CameraWizardRules::testMatchesConnection(const std::optional<WizardTestOutcome>& outcome,
                                              const CameraWizardDraft& draft,
                                              const connection::EndpointGeneration& generation) {
    // This must come before the comparison, which dereferences both optionals.
    if (!outcome || !draft.kind) {
        return false;
    }
    return outcome->fingerprint == WizardFingerprint{generation, *draft.kind, connectionSignature(draft)};
}

// A failed test can still match the draft, so its error remains relevant to what is on screen, but
// it is not valid and does not allow saving.
bool CameraWizardRules::testIsValid(const std::optional<WizardTestOutcome>& outcome,
                                    const CameraWizardDraft& draft,
                                    const connection::EndpointGeneration& generation) {
    return outcome && outcome->ok && testMatchesConnection(outcome, draft, generation);
}

bool CameraWizardRules::canSave(const std::optional<WizardTestOutcome>& outcome,
                                const CameraWizardDraft& draft,
                                const connection::EndpointGeneration& generation) {
    // The name is checked only here because it plays no part in the connection; a name made of
    // blanks counts as empty.
    return testIsValid(outcome, draft, generation) && !trimmedText(draft.name).empty();
}

// Unknown is not refusal: with no capabilities, or with this one unreported, the kind stays
// enabled with a note and the test settles it. Only an explicit false disables it.
WizardAvailability
CameraWizardRules::availability(WizardSourceKind kind, const connection::ProcessorProfile& profile,
                                const std::optional<records::ProcessorCapabilities>& capabilities) {
    if (!capabilities) {
        return {true, "O motor não informou suas capacidades (/api/v1/processor). O que este processador "
                      "aceita só será confirmado ao testar."};
    }
    std::optional<bool> flag;
    switch (kind) {
    case WizardSourceKind::usb:
        flag = capabilities->usb;
        break;
    case WizardSourceKind::network:
        flag = capabilities->network;
        break;
    case WizardSourceKind::online:
        flag = capabilities->online;
        break;
    case WizardSourceKind::file:
        flag = capabilities->file;
        break;
    }
    if (!flag) {
        return {true, "O motor não informou esta capacidade."};
    }
    if (*flag) {
        return {true, std::nullopt};
    }
    if (kind == WizardSourceKind::usb) {
        return {false, "Este processador não oferece câmeras locais (" + profile.name + ")."};
    }
    return {false, "Este processador não aceita esta origem (" + profile.name + ")."};
}

std::optional<std::string>
CameraWizardRules::pausedCaptureMarkReason(const std::optional<std::string>& captureState,
                                           std::optional<bool> paused) {
    // Either signal is enough to block marking. An absent capture state compares unequal to the
    // text, and an absent flag counts as not paused.
    if (captureState == "paused" || paused.value_or(false)) {
        return "Retome a reprodução para marcar um evento";
    }
    return std::nullopt;
}

std::string CameraWizardRules::candidateAddress(std::string_view host) {
    const std::string text(host);
    if (text.starts_with('[')) {
        // A bracketed literal, with or without its port.
        const std::size_t close = text.find(']');
        // The npos test must come first, since adding 1 to npos wraps to 0. "[fe80::1]:8554" keeps
        // its port, while "[fe80::1]" gets ":554".
        const bool hasPort = close != std::string::npos && close + 1 < text.size() && text[close + 1] == ':';
        return "rtsp://" + text + (hasPort ? "/" : ":554/");
    }
    const std::size_t colons = static_cast<std::size_t>(std::count(text.begin(), text.end(), ':'));
    if (colons > 1) {
        return "rtsp://[" + text + "]:554/";
    }
    if (colons == 1 && address::looksLikeHost(QString::fromStdString(text))) {
        return "rtsp://" + text + "/";
    }
    return "rtsp://" + text + ":554/";
}

} // namespace orvane::camera_wizard
