/*
 * Turns a camera wizard draft into the JSON body that creates a source or changes an existing one.
 * Both entry points trim the typed text and then fill the body by source kind, sharing one helper
 * for the frame format. A new source is built without any checks, while an update first runs its
 * checks in order and returns the first refusal as text instead of a body. Only past those checks
 * does it build the body, adding the address, path or device just when the connection changed.
 */
#include "app-model/SourceRequests.h"

#include "app-model/CameraAddressParts.h"
#include "records/Source.h"

namespace orvane::app {

namespace {

// Copies only the values that are set, so a width of 1280 alone gives {"width": 1280}. Absent
// options give an empty object, not null, and the update relies on that.
boost::json::object cameraObject(const std::optional<records::CameraOptions>& options) {
    boost::json::object camera;
    if (options) {
        if (options->width) {
            camera["width"] = *options->width;
        }
        if (options->height) {
            camera["height"] = *options->height;
        }
        if (options->fps) {
            camera["fps"] = *options->fps;
        }
    }
    return camera;
}

// True only when the address has a user part without a colon: a user part `ana` gives true, while
// `ana:x` and even `ana:` give false. An address with no user part gives false.
bool userWithoutPassword(const std::string& address) {
    const QString text = camera_address::trimmed(QString::fromStdString(address));
    const std::optional<camera_address::UserInfoSpan> user = camera_address::userInfoSpan(text);
    return user && !text.mid(user->begin, user->end - user->begin).contains(QLatin1Char(':'));
}

} // namespace

boost::json::object SourceRequests::newSource(const CameraWizardDraft& draft) {
    // A draft without a kind is treated as a USB camera here, whereas `update` refuses it.
    const WizardSourceKind kind = draft.kind.value_or(WizardSourceKind::usb);
    boost::json::object body;
    body["label"] = CameraWizardRules::trimmed(draft.name);
    body["kind"] = std::string(engineKind(kind));
    switch (kind) {
    case WizardSourceKind::usb: {
        body["device"] = boost::json::object{{"id", draft.deviceID.value_or(std::string())}};
        boost::json::object options;
        // Without a chosen format the "camera" key is left out altogether, unlike in an update,
        // where a new camera carries it even when empty.
        if (const std::optional<records::CameraOptions> camera = draft.cameraOptions()) {
            options["camera"] = cameraObject(camera);
        }
        options["resume_on_start"] = draft.resumeOnStart;
        body["options"] = std::move(options);
        break;
    }
    case WizardSourceKind::network:
    case WizardSourceKind::online:
        body["url"] = CameraWizardRules::trimmed(draft.url);
        body["options"] = boost::json::object{{"resume_on_start", draft.resumeOnStart}};
        break;
    case WizardSourceKind::file:
        body["path"] = CameraWizardRules::trimmed(draft.path);
        break;
    }
    // A blank start time adds no key to a new source.
    if (std::string start = CameraWizardRules::trimmed(draft.captureStartUTC); !start.empty()) {
        body["capture_start_utc"] = std::move(start);
    }
    return body;
}

std::variant<boost::json::object, std::string> SourceRequests::update(const CameraWizardDraft& draft,
                                                                      bool connectionChanged) {
    if (!draft.kind) {
        return std::string(noKindText);
    }
    const std::string name = CameraWizardRules::trimmed(draft.name);
    if (name.empty()) {
        return std::string("Dê um nome à câmera.");
    }
    const WizardSourceKind kind = *draft.kind;
    std::string composed;
    if (connectionChanged && (kind == WizardSourceKind::network || kind == WizardSourceKind::online)) {
        // The password check below runs on the address composed with the draft's password, not on
        // the typed address alone.
        composed = CameraWizardRules::trimmed(CameraWizardRules::composedURL(draft.url, draft.password));
        if (composed.empty()) {
            return std::string("Informe o novo endereço para trocar a conexão.");
        }
        // An address without a user needs no password; one whose user is named without a
        // password would lose the stored one, which the engine never gives back.
        if (userWithoutPassword(composed)) {
            return std::string("O endereço mudou; digite a senha dele (o motor não mostra a atual).");
        }
    }
    std::string path;
    if (connectionChanged && kind == WizardSourceKind::file) {
        path = CameraWizardRules::trimmed(draft.path);
        if (path.empty()) {
            return std::string("Informe o novo caminho para trocar a conexão.");
        }
    }
    const bool newCamera = connectionChanged && kind == WizardSourceKind::usb;
    // Past this check a new camera has a device id that is present and not empty, which the
    // dereference further down depends on.
    if (newCamera && draft.deviceID.value_or(std::string()).empty()) {
        return std::string("Escolha uma câmera na lista do processador.");
    }

    boost::json::object body;
    body["label"] = name;
    // Sent even when blank, so that clearing the start time reaches the engine as an empty string
    // instead of being left out.
    body["capture_start_utc"] = CameraWizardRules::trimmed(draft.captureStartUTC);
    switch (kind) {
    case WizardSourceKind::network:
    case WizardSourceKind::online:
        if (connectionChanged) {
            body["url"] = composed;
        }
        body["options"] = boost::json::object{{"resume_on_start", draft.resumeOnStart}};
        break;
    case WizardSourceKind::usb: {
        // With the connection unchanged, neither "device" nor "camera" is sent and the options
        // hold only the resume choice.
        boost::json::object options;
        if (newCamera) {
            body["device"] = boost::json::object{{"id", *draft.deviceID}};
            // The camera's own format is asked for with no size and no rate, so that a format given
            // up is not kept by the engine.
            options["camera"] = cameraObject(draft.cameraOptions());
        }
        options["resume_on_start"] = draft.resumeOnStart;
        body["options"] = std::move(options);
        break;
    }
    case WizardSourceKind::file:
        if (connectionChanged) {
            body["path"] = path;
        }
        break;
    }
    return body;
}

} // namespace orvane::app
