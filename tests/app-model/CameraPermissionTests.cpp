// What the camera permission lets the camera controls do, and how the video device nodes of this
// computer are read as that permission.
#include "app-model/CameraPermission.h"

#include <QTemporaryDir>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>

namespace orvane::app {
namespace {

TEST(CameraAccessPolicy, DecidesFromThePermissionAndWhereTheEngineRuns) {
    struct Case {
        CameraPermission permission;
        bool local;
        bool canActivate;
        bool needsRequest;
        std::optional<std::string> action;
        std::string explanationStart;
    };
    const std::string remote = "O motor está em outro computador.";
    const std::string refused = "O acesso à câmera está negado para este usuário";
    const Case cases[] = {
        {CameraPermission::denied, false, true, false, std::nullopt, remote},
        {CameraPermission::notDetermined, false, true, false, std::nullopt, remote},
        {CameraPermission::authorized, true, true, false, std::nullopt,
         "Este aplicativo tem permissão de câmera."},
        {CameraPermission::notDetermined, true, false, true, "Permitir acesso à câmera",
         "O acesso aos dispositivos de vídeo ainda não"},
        {CameraPermission::denied, true, false, false, "Verificar de novo", refused},
        {CameraPermission::restricted, true, false, false, "Verificar de novo", refused},
        {CameraPermission::noDevices, true, true, false, "Verificar de novo",
         "Nenhum dispositivo de vídeo (/dev/video*) foi encontrado"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.permission)) + (c.local ? " local" : " remote"));
        const CameraAccessDecision decision = CameraAccessPolicy::decide(c.permission, c.local);
        EXPECT_EQ(decision.permission, c.permission);
        EXPECT_EQ(decision.canActivate, c.canActivate);
        EXPECT_EQ(decision.needsExplicitRequest, c.needsRequest);
        EXPECT_EQ(decision.actionTitle, c.action);
        EXPECT_TRUE(decision.explanation.starts_with(c.explanationStart)) << decision.explanation;
    }
    EXPECT_TRUE(isRefused(CameraPermission::restricted));
    EXPECT_FALSE(isRefused(CameraPermission::notDetermined));
}

TEST(SystemCameraAccess, ReadsTheVideoDeviceNodes) {
    QTemporaryDir dev;
    ASSERT_TRUE(dev.isValid());
    const std::filesystem::path folder = dev.path().toStdString();
    for (const char* name : {"video0", "video12", "videox", "video", "media0"}) {
        std::ofstream(folder / name) << "";
    }
    std::filesystem::create_directory(folder / "video3");

    // The answer each node gives to an access check.
    std::map<std::string, int> refusals;
    std::vector<std::string> checked;
    const platform::AccessCheck check = [&](const std::filesystem::path& node) {
        checked.push_back(node.filename().string());
        return refusals[node.filename().string()];
    };

    struct Case {
        const char* name;
        std::map<std::string, int> refusals;
        CameraPermission expected;
    };
    const Case cases[] = {
        {"both open", {}, CameraPermission::authorized},
        {"one open", {{"video0", EACCES}}, CameraPermission::authorized},
        {"both refused by their mode", {{"video0", EACCES}, {"video12", EACCES}}, CameraPermission::denied},
        {"refused by mode and by the system",
         {{"video0", EPERM}, {"video12", EACCES}},
         CameraPermission::denied},
        {"refused by the system", {{"video0", EPERM}, {"video12", EROFS}}, CameraPermission::restricted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        refusals = c.refusals;
        checked.clear();
        SystemCameraAccess access(folder, check);
        EXPECT_EQ(access.status(), c.expected);
        std::sort(checked.begin(), checked.end());
        EXPECT_EQ(checked, (std::vector<std::string>{"video0", "video12"}))
            << "only video nodes are looked at";
    }

    // Without any video node nothing refuses, and nothing was granted either.
    QTemporaryDir empty;
    EXPECT_EQ(SystemCameraAccess(empty.path().toStdString(), check).status(), CameraPermission::noDevices);
    EXPECT_EQ(SystemCameraAccess(folder / "missing", check).status(), CameraPermission::noDevices);
}

} // namespace
} // namespace orvane::app
