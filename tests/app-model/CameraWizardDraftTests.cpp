// The wizard draft's camera options and address rules, and the source bodies built from a draft.
#include "app-model/CameraWizardDraft.h"
#include "app-model/SourceRequests.h"
#include "records/Source.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

namespace orvane::app {
namespace {

TEST(CameraWizardDraft, CameraOptionsFromFormatAndRate) {
    struct Case {
        std::string format;
        std::string fps;
        std::optional<std::int64_t> width;
        std::optional<std::int64_t> height;
        std::optional<double> rate;
    };
    const Case cases[] = {
        {"device", "", {}, {}, {}},          {"1920x1080", "29,97", 1920, 1080, 29.97},
        {"1920X1080", "", {}, {}, {}},       {"1x2x3", "", {}, {}, {}},
        {"1280xabcx720", "", 1280, 720, {}}, {"640x480", " 30", 640, 480, {}},
        {"device", "0", {}, {}, {}},         {"device", "-5", {}, {}, {}},
        {"device", "trinta", {}, {}, {}},    {"device", "1e1", {}, {}, 10.0},
        {"device", "inf", {}, {}, {}},       {"+800x-600", "+15", 800, -600, 15.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format + " / " + c.fps);
        CameraWizardDraft draft;
        draft.format = c.format;
        draft.fps = c.fps;
        const std::optional<records::CameraOptions> options = draft.cameraOptions();
        if (!c.width && !c.rate) {
            EXPECT_FALSE(options);
            continue;
        }
        ASSERT_TRUE(options);
        EXPECT_EQ(options->width, c.width);
        EXPECT_EQ(options->height, c.height);
        if (c.rate) {
            ASSERT_TRUE(options->fps);
            EXPECT_DOUBLE_EQ(*options->fps, *c.rate);
        } else {
            EXPECT_FALSE(options->fps);
        }
    }
}

TEST(CameraWizardRules, ComposingAndFindingThePassword) {
    struct Case {
        std::string address;
        std::string password;
        std::string composed;
        bool carries;
    };
    const Case cases[] = {
        {"  rtsp://ana@cam.local/s \t", "x9", "rtsp://ana:x9@cam.local/s", true},
        {"rtsp://ana:velha@cam.local/s", "nova", "rtsp://ana:velha@cam.local/s", true},
        {"rtsp://cam.local:554/s", "x9", "rtsp://cam.local:554/s", false},
        {"rtsp://ana@cam.local/s", "", "rtsp://ana@cam.local/s", false},
        // A password holding "/" and "@" is found whole: the user part ends at the last "@".
        {"rtsp://ana:a/b@c@cam.local/s", "", "rtsp://ana:a/b@c@cam.local/s", true},
        {"ana@cam.local", "x9", "ana:x9@cam.local", true},
        // An "@" after the authority belongs to the path or query: the password goes to the host.
        {"rtsp://ana@cam.local/s?tag=a@b", "x9", "rtsp://ana:x9@cam.local/s?tag=a@b", true},
        {"rtsp://cam.local/s?tag=a@b", "x9", "rtsp://cam.local/s?tag=a@b", false},
        {"rtsp://ana:a/b@cam.local/s?tag=a@b", "", "rtsp://ana:a/b@cam.local/s?tag=a@b", true},
        {"", "x9", "", false},
        // What is put together is percent-encoded: a password with "@" or ":" stays one password.
        {"rtsp://admin@cam.local/s", "n0va@senha", "rtsp://admin:n0va%40senha@cam.local/s", true},
        {"rtsp://admin@cam.local/s", "a:b/c?d#e f%", "rtsp://admin:a%3Ab%2Fc%3Fd%23e%20f%25@cam.local/s",
         true},
        {"rtsp://admin@cam.local/s", "sé", "rtsp://admin:s%C3%A9@cam.local/s", true},
        // The user keeps its own escapes; an "@" in it is encoded.
        {"rtsp://ana@casa@cam.local/s", "x9", "rtsp://ana%40casa:x9@cam.local/s", true},
        {"rtsp://ana%2Bcasa@cam.local/s", "x9", "rtsp://ana%2Bcasa:x9@cam.local/s", true},
        {"rtsp://ana%zz+1%@cam.local/s", "x9", "rtsp://ana%25zz+1%25:x9@cam.local/s", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        const std::string composed = CameraWizardRules::composedURL(c.address, c.password);
        EXPECT_EQ(composed, c.composed);
        EXPECT_EQ(CameraWizardRules::composedCarriesPassword(composed), c.carries);
    }
    // Unicode blanks count as blanks; a line break does not.
    EXPECT_EQ(CameraWizardRules::trimmed("\u00A0\u2003nome\t"), "nome");
    EXPECT_EQ(CameraWizardRules::trimmed("\nnome "), "\nnome");
}

boost::json::value json(const std::string& text) {
    return boost::json::parse(text);
}

CameraWizardDraft draftOf(WizardSourceKind kind) {
    CameraWizardDraft draft;
    draft.kind = kind;
    draft.name = "  Céu norte ";
    return draft;
}

TEST(SourceRequests, ANewSourceCarriesTheKeysOfItsKind) {
    CameraWizardDraft usb = draftOf(WizardSourceKind::usb);
    usb.format = "1280x720";
    usb.fps = "15";
    usb.resumeOnStart = true;
    CameraWizardDraft usbWithoutDevice = draftOf(WizardSourceKind::usb);
    CameraWizardDraft network = draftOf(WizardSourceKind::network);
    network.url = " rtsp://ana:x9@cam.local/s ";
    network.password = "ignorada";
    network.captureStartUTC = " 2026-01-02T03:04:05Z ";
    CameraWizardDraft online = draftOf(WizardSourceKind::online);
    online.url = "https://video.local/live.m3u8";
    CameraWizardDraft file = draftOf(WizardSourceKind::file);
    file.path = " /videos/noite.mp4\t";
    file.resumeOnStart = true;
    usb.deviceID = "usb-1";

    const std::pair<CameraWizardDraft, std::string> cases[] = {
        {usb, R"({"label":"Céu norte","kind":"usb","device":{"id":"usb-1"},
                 "options":{"camera":{"width":1280,"height":720,"fps":15.0},"resume_on_start":true}})"},
        {usbWithoutDevice,
         R"({"label":"Céu norte","kind":"usb","device":{"id":""},"options":{"resume_on_start":false}})"},
        {network, R"({"label":"Céu norte","kind":"rtsp","url":"rtsp://ana:x9@cam.local/s",
                     "options":{"resume_on_start":false},"capture_start_utc":"2026-01-02T03:04:05Z"})"},
        {online, R"({"label":"Céu norte","kind":"online","url":"https://video.local/live.m3u8",
                    "options":{"resume_on_start":false}})"},
        {file, R"({"label":"Céu norte","kind":"file","path":"/videos/noite.mp4"})"},
    };
    for (const auto& [draft, expected] : cases) {
        SCOPED_TRACE(expected);
        EXPECT_EQ(boost::json::value(SourceRequests::newSource(draft)), json(expected));
    }
}

TEST(SourceRequests, AnEditIsRefusedOrCarriesEveryChange) {
    struct Case {
        const char* name;
        CameraWizardDraft draft;
        bool connectionChanged;
        // The refusal, or the body as JSON.
        std::string refusal;
        std::string body;
    };
    CameraWizardDraft noKind;
    noKind.name = "x";
    CameraWizardDraft blankName = draftOf(WizardSourceKind::file);
    blankName.name = " \t ";
    CameraWizardDraft newAddressWithoutPassword = draftOf(WizardSourceKind::network);
    newAddressWithoutPassword.url = "rtsp://ana@cam2.local/s";
    CameraWizardDraft newAddress = newAddressWithoutPassword;
    newAddress.password = "x9";
    CameraWizardDraft sameAddress = draftOf(WizardSourceKind::online);
    sameAddress.url = "https://video.local/live.m3u8";
    sameAddress.resumeOnStart = true;
    CameraWizardDraft emptyAddress = draftOf(WizardSourceKind::online);
    CameraWizardDraft addressWithoutUser = draftOf(WizardSourceKind::network);
    addressWithoutUser.url = "rtsp://cam3.local:554/s";
    CameraWizardDraft newPath = draftOf(WizardSourceKind::file);
    newPath.path = " /videos/outra.mp4 ";
    newPath.captureStartUTC = "2026-01-02T03:04:05Z";
    CameraWizardDraft emptyPath = draftOf(WizardSourceKind::file);
    CameraWizardDraft newCamera = draftOf(WizardSourceKind::usb);
    newCamera.deviceID = "usb-1";
    newCamera.format = "640x480";
    newCamera.fps = "10";
    CameraWizardDraft ownFormat = newCamera;
    ownFormat.format = "device";
    ownFormat.fps = "";
    CameraWizardDraft noCamera = draftOf(WizardSourceKind::usb);
    CameraWizardDraft sameCamera = newCamera;

    const Case cases[] = {
        {"no kind", noKind, false, "Escolha a origem da câmera.", ""},
        {"blank name", blankName, false, "Dê um nome à câmera.", ""},
        {"new address without its password", newAddressWithoutPassword, true,
         "O endereço mudou; digite a senha dele (o motor não mostra a atual).", ""},
        {"empty new address", emptyAddress, true, "Informe o novo endereço para trocar a conexão.", ""},
        {"empty new path", emptyPath, true, "Informe o novo caminho para trocar a conexão.", ""},
        {"new camera without one chosen", noCamera, true, "Escolha uma câmera na lista do processador.", ""},
        {"new address", newAddress, true, "",
         R"({"label":"Céu norte","capture_start_utc":"","url":"rtsp://ana:x9@cam2.local/s",
             "options":{"resume_on_start":false}})"},
        {"new address without any user", addressWithoutUser, true, "",
         R"({"label":"Céu norte","capture_start_utc":"","url":"rtsp://cam3.local:554/s",
             "options":{"resume_on_start":false}})"},
        {"same address", sameAddress, false, "",
         R"({"label":"Céu norte","capture_start_utc":"","options":{"resume_on_start":true}})"},
        {"new path", newPath, true, "",
         R"({"label":"Céu norte","capture_start_utc":"2026-01-02T03:04:05Z","path":"/videos/outra.mp4"})"},
        {"same path", newPath, false, "",
         R"({"label":"Céu norte","capture_start_utc":"2026-01-02T03:04:05Z"})"},
        {"new camera and format", newCamera, true, "",
         R"({"label":"Céu norte","capture_start_utc":"","device":{"id":"usb-1"},
             "options":{"camera":{"width":640,"height":480,"fps":10.0},"resume_on_start":false}})"},
        {"back to the camera's own format", ownFormat, true, "",
         R"({"label":"Céu norte","capture_start_utc":"","device":{"id":"usb-1"},
             "options":{"camera":{},"resume_on_start":false}})"},
        {"same camera", sameCamera, false, "",
         R"({"label":"Céu norte","capture_start_utc":"","options":{"resume_on_start":false}})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto change = SourceRequests::update(c.draft, c.connectionChanged);
        if (!c.refusal.empty()) {
            ASSERT_TRUE(std::holds_alternative<std::string>(change));
            EXPECT_EQ(std::get<std::string>(change), c.refusal);
        } else {
            ASSERT_TRUE(std::holds_alternative<boost::json::object>(change));
            EXPECT_EQ(boost::json::value(std::get<boost::json::object>(change)), json(c.body));
        }
    }
}

} // namespace
} // namespace orvane::app
