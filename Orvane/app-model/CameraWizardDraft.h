#pragma once
// The camera wizard's form data and the pure rules of camera addresses that the model's source
// operations apply to it, so that the same draft is judged the same way by the form and by the
// request the model sends.

#include <optional>
#include <string>
#include <string_view>

namespace orvane::records {
struct CameraOptions;
}

namespace orvane::app {

enum class WizardSourceKind { usb, network, online, file };

// "usb", "network", "online", "file".
std::string_view rawValue(WizardSourceKind kind);
// The source kind the engine knows: "usb", "rtsp", "online", "file".
std::string_view engineKind(WizardSourceKind kind);

struct CameraWizardDraft {
    std::optional<WizardSourceKind> kind;
    std::string name;
    // The engine's id and shown name of the chosen camera (usb).
    std::optional<std::string> deviceID;
    std::optional<std::string> deviceName;
    // The address as typed (network, online); may hold a user and a password.
    std::string url;
    // Typed apart while editing a source; inserted into the address by `composedURL`.
    std::string password;
    // The file on the engine's machine (file).
    std::string path;
    // "device" for the camera's own format, else width "x" height such as "1280x720" (usb).
    std::string format = "device";
    // Frames per second as typed; empty for the camera's own rate (usb).
    std::string fps;
    std::string captureStartUTC;
    bool resumeOnStart = false;

    // The frame size and rate asked of the camera: width and height from a format of exactly two
    // whole numbers joined by "x", fps from a positive finite rate (a comma counts as the decimal
    // point); nothing when neither is set.
    std::optional<records::CameraOptions> cameraOptions() const;

    friend bool operator==(const CameraWizardDraft&, const CameraWizardDraft&) = default;
};

struct CameraWizardRules {
    // Leading and trailing blanks (the Unicode space separators and the tab) removed; line breaks
    // stay.
    static std::string trimmed(std::string_view text);
    // The trimmed address with the password put after the user name, when a password is given and
    // the address names a user without a password; otherwise only trimmed. The user and the password
    // put together are percent-encoded (the user's own escapes stay).
    static std::string composedURL(std::string_view address, std::string_view password);
    // The trimmed address names a user with a password.
    static bool composedCarriesPassword(std::string_view address);
};

} // namespace orvane::app
