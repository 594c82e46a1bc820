// The wizard's pure rules: signatures, address rewriting and masking, the problems that block a
// test, availability, and the texts of a test result.

#include "camera-wizard/WizardFlow.h"
#include "camera-wizard/WizardRules.h"
#include "records/Source.h"

#include <gtest/gtest.h>

using namespace orvane;
using app::CameraWizardDraft;
using app::WizardSourceKind;
using camera_wizard::CameraWizardRules;
using camera_wizard::WizardFingerprint;
using camera_wizard::WizardFlow;
using camera_wizard::WizardTestOutcome;

namespace {

CameraWizardDraft draftOf(WizardSourceKind kind) {
    CameraWizardDraft draft;
    draft.kind = kind;
    draft.name = "Céu";
    return draft;
}

connection::ProcessorProfile profile(std::string origin) {
    connection::ProcessorProfile p;
    p.id = "prof_x";
    p.name = "Observatório";
    p.origin = std::move(origin);
    return p;
}

} // namespace

TEST(WizardRules, SignatureAndDigestCoverExactlyTheConnectionData) {
    EXPECT_EQ(CameraWizardRules::connectionSignature(CameraWizardDraft{}), "none");
    EXPECT_EQ(CameraWizardRules::passwordDigest(""), "0");
    EXPECT_EQ(CameraWizardRules::passwordDigest("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

    CameraWizardDraft usb = draftOf(WizardSourceKind::usb);
    usb.deviceID = "cam0";
    usb.fps = "30";
    EXPECT_EQ(CameraWizardRules::connectionSignature(usb), "usb|cam0|device|30");
    CameraWizardDraft blank = usb;
    blank.fps = " 30";
    EXPECT_NE(CameraWizardRules::connectionSignature(blank), CameraWizardRules::connectionSignature(usb))
        << "the frame rate enters untrimmed";

    CameraWizardDraft network = draftOf(WizardSourceKind::network);
    network.url = "  rtsp://cam/s ";
    EXPECT_EQ(CameraWizardRules::connectionSignature(network), "rtsp|rtsp://cam/s|pw:0");
    CameraWizardDraft typed = network;
    typed.password = "abc";
    EXPECT_EQ(CameraWizardRules::connectionSignature(typed),
              "rtsp|rtsp://cam/s|pw:ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

    // What is not connection data leaves the signature alone.
    CameraWizardDraft renamed = network;
    renamed.name = "Outro";
    renamed.deviceName = "x";
    renamed.captureStartUTC = "2026-01-01T00:00:00Z";
    renamed.resumeOnStart = true;
    EXPECT_EQ(CameraWizardRules::connectionSignature(renamed),
              CameraWizardRules::connectionSignature(network));

    CameraWizardDraft file = draftOf(WizardSourceKind::file);
    file.path = "\t/v/a.mp4 ";
    EXPECT_EQ(CameraWizardRules::connectionSignature(file), "file|/v/a.mp4");
}

TEST(WizardRules, AddressesAreStrippedAndMaskedWithTheirUserPart) {
    struct Case {
        std::string address;
        std::string stripped;
        std::string masked;
        bool credentials;
        bool userWithoutPassword;
    };
    const std::string m = "\u2022\u2022\u2022\u2022\u2022";
    const Case cases[] = {
        {"rtsp://ana:pw@cam:554/s?token=1", "rtsp://ana@cam:554/s?token=1",
         "rtsp://ana:" + m + "@cam:554/s?" + m, true, false},
        {"rtsp://tok@cam/s", "rtsp://tok@cam/s", "rtsp://" + m + "@cam/s", true, true},
        {" rtsp://cam/s ", "rtsp://cam/s", "rtsp://cam/s", false, false},
        {"https://cam/live.m3u8?", "https://cam/live.m3u8?", "https://cam/live.m3u8?", false, false},
        {"https://cam/live.m3u8#key", "https://cam/live.m3u8#key", "https://cam/live.m3u8#" + m, false,
         false},
        // A password with "/" and "@" is found whole.
        {"rtsp://ana:a/b@c@cam/s", "rtsp://ana@cam/s", "rtsp://ana:" + m + "@cam/s", true, false},
        // An "@" of the query stays in the query: the user part is the authority's.
        {"rtsp://ana:pw@cam/s?x=a@b", "rtsp://ana@cam/s?x=a@b", "rtsp://ana:" + m + "@cam/s?" + m, true,
         false},
        {"rtsp://cam/s?x=a@b", "rtsp://cam/s?x=a@b", "rtsp://cam/s?" + m, false, false},
        {"rtsp://ana@cam/s?x=a@b", "rtsp://ana@cam/s?x=a@b", "rtsp://" + m + "@cam/s?" + m, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(CameraWizardRules::strippedPasswordURL(c.address), c.stripped);
        EXPECT_EQ(CameraWizardRules::maskCredentials(c.address), c.masked);
        EXPECT_EQ(CameraWizardRules::urlCarriesCredentials(c.address), c.credentials);
        EXPECT_EQ(CameraWizardRules::userWithoutPassword(c.address), c.userWithoutPassword);
    }
}

TEST(WizardRules, ConnectionProblemsComeFirstFailingFirst) {
    const connection::ProcessorProfile plain = profile("http://192.168.0.9:8080");
    struct Case {
        WizardSourceKind kind;
        std::string value;
        std::optional<std::string> problem;
    };
    const std::string transport = "Esta URL contém usuário e senha da câmera, e o perfil "
                                  "\u201CObservatório\u201D usa http:// sem criptografia: "
                                  "a senha trafegaria em texto claro até o processador. Use https:// no "
                                  "perfil (proxy TLS ou túnel privado) ou "
                                  "uma câmera sem credencial na URL.";
    const Case cases[] = {
        {WizardSourceKind::usb, "", "Escolha uma câmera na lista do processador."},
        {WizardSourceKind::usb, "cam0", std::nullopt},
        {WizardSourceKind::network, " ", "Informe o endereço RTSP da câmera (rtsp://…)."},
        {WizardSourceKind::network, "http://cam/s",
         "O endereço de uma câmera de rede começa com rtsp:// (ou rtsps://). Para um fluxo por HTTP use a "
         "origem "
         "\u201CLink de vídeo\u201D."},
        {WizardSourceKind::network, "rtsp://", "Endereço RTSP inválido."},
        {WizardSourceKind::network, "RTSP://cam/s", std::nullopt},
        {WizardSourceKind::network, "rtsp://ana:pw@cam/s", transport},
        {WizardSourceKind::online, "", "Informe o endereço do fluxo (http:// ou https://)."},
        {WizardSourceKind::online, "rtsp://cam/s", "Um link de vídeo direto começa com http:// ou https://."},
        {WizardSourceKind::online, "https://WWW.YouTube.com/watch?v=1",
         "Esse endereço é a página de um site de vídeo, não um fluxo. O motor precisa de um fluxo direto "
         "(por "
         "exemplo .m3u8, MJPEG ou MPEG-TS). Não há extração de página aqui."},
        {WizardSourceKind::online, "https://video.youtube.com.example/live.m3u8", std::nullopt},
        {WizardSourceKind::file, "", "Informe o caminho do arquivo no processador."},
        {WizardSourceKind::file, "videos/a.mp4",
         "Use o caminho absoluto do arquivo na máquina do processador (começa com /)."},
        {WizardSourceKind::file, "/videos/a.mp4", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        CameraWizardDraft draft = draftOf(c.kind);
        if (c.kind == WizardSourceKind::usb) {
            draft.deviceID = c.value;
        } else if (c.kind == WizardSourceKind::file) {
            draft.path = c.value;
        } else {
            draft.url = c.value;
        }
        EXPECT_EQ(CameraWizardRules::connectionProblem(draft, plain, std::nullopt), c.problem);
    }
    EXPECT_EQ(CameraWizardRules::connectionProblem(CameraWizardDraft{}, plain, std::nullopt),
              "Escolha a origem da câmera.");

    // The composed address counts for the warning; loopback, https and an unreadable origin give none.
    CameraWizardDraft edited = draftOf(WizardSourceKind::network);
    edited.url = "rtsp://ana@cam/s";
    EXPECT_EQ(CameraWizardRules::connectionProblem(edited, plain, std::string("rtsp://ana:pw@cam/s")),
              transport);
    for (const std::string origin : {"http://127.0.0.1:8080", "https://obs.example", "não é endereço"}) {
        SCOPED_TRACE(origin);
        EXPECT_EQ(CameraWizardRules::credentialTransportProblem("rtsp://ana:pw@cam/s", profile(origin)),
                  std::nullopt);
    }
}

TEST(WizardRules, TestsCountOnlyForTheirGenerationKindAndData) {
    const connection::EndpointGeneration generation{"prof_local", "http://127.0.0.1:1", 3};
    CameraWizardDraft draft = draftOf(WizardSourceKind::file);
    draft.path = "/v/a.mp4";
    const WizardTestOutcome passed{
        WizardFingerprint{generation, WizardSourceKind::file, CameraWizardRules::connectionSignature(draft)},
        true, "ok", std::nullopt};
    EXPECT_TRUE(CameraWizardRules::canSave(passed, draft, generation));

    connection::EndpointGeneration next = generation;
    next.counter = 4;
    EXPECT_FALSE(CameraWizardRules::testMatchesConnection(passed, draft, next));
    CameraWizardDraft moved = draft;
    moved.path = "/v/b.mp4";
    EXPECT_FALSE(CameraWizardRules::testIsValid(passed, moved, generation));
    CameraWizardDraft blankName = draft;
    blankName.name = " \t";
    EXPECT_TRUE(CameraWizardRules::testIsValid(passed, blankName, generation));
    EXPECT_FALSE(CameraWizardRules::canSave(passed, blankName, generation));
    WizardTestOutcome failed = passed;
    failed.ok = false;
    EXPECT_TRUE(CameraWizardRules::testMatchesConnection(failed, draft, generation));
    EXPECT_FALSE(CameraWizardRules::testIsValid(failed, draft, generation));
    EXPECT_FALSE(CameraWizardRules::testMatchesConnection(std::nullopt, draft, generation));
}

TEST(WizardRules, AvailabilityFollowsTheReportedCapabilities) {
    const connection::ProcessorProfile p = profile("https://obs.example");
    EXPECT_EQ(
        CameraWizardRules::availability(WizardSourceKind::usb, p, std::nullopt).note,
        "O motor não informou suas capacidades (/api/v1/processor). O que este processador aceita só será "
        "confirmado ao testar.");
    records::ProcessorCapabilities capabilities;
    capabilities.usb = false;
    capabilities.network = false;
    capabilities.online = true;
    const auto usb = CameraWizardRules::availability(WizardSourceKind::usb, p, capabilities);
    EXPECT_FALSE(usb.enabled);
    EXPECT_EQ(usb.note, "Este processador não oferece câmeras locais (Observatório).");
    EXPECT_EQ(CameraWizardRules::availability(WizardSourceKind::network, p, capabilities).note,
              "Este processador não aceita esta origem (Observatório).");
    EXPECT_EQ(CameraWizardRules::availability(WizardSourceKind::online, p, capabilities),
              (camera_wizard::WizardAvailability{true, std::nullopt}));
    EXPECT_EQ(CameraWizardRules::availability(WizardSourceKind::file, p, capabilities),
              (camera_wizard::WizardAvailability{true, "O motor não informou esta capacidade."}));
}

TEST(WizardRules, FoundHostsBecomeAddressesWithPortAndBrackets) {
    const std::pair<std::string, std::string> cases[] = {
        {"192.168.0.40", "rtsp://192.168.0.40:554/"}, {"cam.local:8554", "rtsp://cam.local:8554/"},
        {"fe80::1", "rtsp://[fe80::1]:554/"},         {"[fe80::1]", "rtsp://[fe80::1]:554/"},
        {"[fe80::1]:8554", "rtsp://[fe80::1]:8554/"}, {"", "rtsp://:554/"},
    };
    for (const auto& [host, address] : cases) {
        EXPECT_EQ(CameraWizardRules::candidateAddress(host), address) << host;
    }
}

TEST(WizardRules, EditedSourcesComeBackWithoutTheirPassword) {
    records::Source source;
    source.id = "src_1";
    source.kind = "rtsp";
    source.label = "Norte";
    source.urlMasked = "rtsp://observador:***@192.168.0.40:554/stream1";
    source.options = records::SourceOptions{};
    source.options->resumeOnStart = true;
    const std::optional<CameraWizardDraft> draft = CameraWizardRules::fromSource(source);
    ASSERT_TRUE(draft);
    EXPECT_EQ(draft->kind, WizardSourceKind::network);
    EXPECT_EQ(draft->url, "rtsp://observador@192.168.0.40:554/stream1");
    EXPECT_EQ(draft->password, "");
    EXPECT_EQ(draft->format, "device");
    EXPECT_TRUE(draft->resumeOnStart);

    records::Source usb;
    usb.kind = "usb";
    usb.device = records::SourceDevice{"cam0", std::string()};
    EXPECT_EQ(CameraWizardRules::fromSource(usb)->deviceName, "cam0");
    usb.kind = "ndi";
    EXPECT_FALSE(CameraWizardRules::fromSource(usb));
}

TEST(WizardRules, PausedCaptureRefusesMarking) {
    EXPECT_EQ(CameraWizardRules::pausedCaptureMarkReason("paused", std::nullopt),
              "Retome a reprodução para marcar um evento");
    EXPECT_TRUE(CameraWizardRules::pausedCaptureMarkReason("live", true));
    EXPECT_FALSE(CameraWizardRules::pausedCaptureMarkReason("live", false));
    EXPECT_FALSE(CameraWizardRules::pausedCaptureMarkReason(std::nullopt, std::nullopt));
}

TEST(WizardRules, TestSummariesReadTheProbeAnswer) {
    records::ProbeResult file;
    file.ok = true;
    file.width = 1920;
    file.height = 1080;
    file.fps = 25;
    file.codec = "h264";
    file.durationS = 12.5;
    EXPECT_EQ(WizardFlow::summaryFor(file, WizardSourceKind::file),
              "O processador abriu a fonte e leu um quadro: 1920\u00D71080 \u00B7 25 fps \u00B7 h264 \u00B7 "
              "12,5 s.");
    EXPECT_EQ(WizardFlow::summaryFor(file, WizardSourceKind::online),
              "O processador abriu a fonte e leu um quadro: 1920\u00D71080 \u00B7 25 fps \u00B7 h264.");
    records::ProbeResult bare;
    bare.ok = true;
    bare.width = 10;
    bare.fps = 0;
    bare.codec = "";
    bare.message = "Pronto.";
    EXPECT_EQ(WizardFlow::summaryFor(bare, WizardSourceKind::usb),
              "O processador abriu a fonte e leu um quadro: imagem lida. Pronto.");
    records::ProbeResult failed;
    EXPECT_EQ(WizardFlow::summaryFor(failed, WizardSourceKind::file),
              "O processador não conseguiu abrir a fonte.");
    EXPECT_TRUE(
        WizardFlow::summaryFor(failed, WizardSourceKind::network)
            .starts_with("O processador não conseguiu abrir a fonte. O motor não distingue senha errada"));
}

TEST(WizardRules, TheEncodingAdviceOfAFailedTestIsForAPasswordInsideTheAddressOnly) {
    using Place = WizardFlow::PasswordPlace;
    const std::string advice = "escreva-a codificada (@ vira %40";
    const std::string asTyped = "a senha no campo \u201CSenha\u201D vai como foi digitada, sem codificar";
    const struct {
        const char* url;
        const char* password;
        Place place;
        bool advised;
    } cases[] = {
        // Typed in "Senha": encoded by the wizard, so the operator is told to leave it as it is.
        {"rtsp://admin@192.168.0.40:554/stream1", "p@ss", Place::field, false},
        // Written into the address: the operator's to encode.
        {"rtsp://admin:p%40ss@192.168.0.40:554/stream1", "", Place::address, true},
        // In both, the address's is the one sent.
        {"rtsp://admin:p%40ss@192.168.0.40:554/stream1", "p@ss", Place::address, true},
        {"rtsp://192.168.0.40:554/stream1", "", Place::none, false},
    };
    records::ProbeResult failed;
    failed.ok = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url + std::string(" + ") + c.password);
        app::CameraWizardDraft draft;
        draft.kind = WizardSourceKind::network;
        draft.url = c.url;
        draft.password = c.password;
        const Place place = WizardFlow::passwordPlace(draft);
        EXPECT_EQ(place, c.place);
        const std::string text = WizardFlow::summaryFor(failed, WizardSourceKind::network, place);
        EXPECT_TRUE(text.starts_with("O processador não conseguiu abrir a fonte. O motor não distingue"));
        EXPECT_TRUE(text.ends_with("e se a máquina do motor alcança a câmera nessa rede.")) << text;
        EXPECT_EQ(text.find(advice) != std::string::npos, c.advised) << text;
        EXPECT_EQ(text.find(asTyped) != std::string::npos, c.place == Place::field) << text;
    }
    // Why: what "Senha" holds is encoded on its way into the address, so encoded by hand it would
    // reach the camera changed.
    EXPECT_EQ(app::CameraWizardRules::composedURL("rtsp://admin@192.168.0.40:554/stream1", "p%40ss"),
              "rtsp://admin:p%2540ss@192.168.0.40:554/stream1");
}
