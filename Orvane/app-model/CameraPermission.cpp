/*
 * Derives a camera permission from a scan of the video device nodes, and from a permission what
 * the camera controls may do. `status` scans the folder anew on each call and lets `permission`
 * judge the counts. `decide` touches no device: it needs only the permission and whether the
 * engine is local.
 */
#include "app-model/CameraPermission.h"

namespace orvane::app {

std::string_view rawValue(CameraPermission permission) {
    switch (permission) {
    case CameraPermission::notDetermined:
        return "notDetermined";
    case CameraPermission::denied:
        return "denied";
    case CameraPermission::restricted:
        return "restricted";
    case CameraPermission::authorized:
        return "authorized";
    case CameraPermission::noDevices:
        return "noDevices";
    }
    return "denied";
}

bool isRefused(CameraPermission permission) {
    return permission == CameraPermission::denied || permission == CameraPermission::restricted;
}

CameraAccessDecision CameraAccessPolicy::decide(CameraPermission permission, bool engineIsLocal) {
    // Starts with activation off and no action, so each case below sets only what differs; a
    // refused permission keeps `canActivate` false.
    CameraAccessDecision decision;
    decision.permission = permission;
    // Must come before the switch: with an engine elsewhere even a denied permission here leaves
    // activation on and offers no action. The local permission is still recorded in the decision.
    if (!engineIsLocal) {
        decision.canActivate = true;
        decision.explanation =
            "O motor está em outro computador. As câmeras listadas e a permissão de câmera são "
            "as daquela máquina; a permissão deste computador não se aplica.";
        return decision;
    }
    switch (permission) {
    case CameraPermission::denied:
    case CameraPermission::restricted:
        decision.actionTitle = "Verificar de novo";
        decision.explanation = "O acesso à câmera está negado para este usuário, por isso a captura não é "
                               "iniciada por este aplicativo. Peça acesso aos dispositivos /dev/video* (o "
                               "grupo \"video\"), entre de novo na sessão e tente de novo.";
        break;
    case CameraPermission::notDetermined:
        decision.needsExplicitRequest = true;
        decision.actionTitle = "Permitir acesso à câmera";
        decision.explanation =
            "O acesso aos dispositivos de vídeo ainda não foi verificado. A verificação só acontece "
            "quando você pedir aqui: nada é solicitado ao abrir o aplicativo nem ao atualizar a lista.";
        break;
    case CameraPermission::authorized:
        decision.canActivate = true;
        decision.explanation =
            "Este aplicativo tem permissão de câmera. Ela vale para um motor iniciado por ele. "
            "Não é possível saber daqui qual programa iniciou o motor em execução: se foi "
            "outro (um terminal, por exemplo), a permissão que vale é a daquele programa, e o "
            "motor informa a própria recusa.";
        break;
    // Having no device is not a refusal, so activation stays possible while a new check is
    // offered.
    case CameraPermission::noDevices:
        decision.canActivate = true;
        decision.actionTitle = "Verificar de novo";
        decision.explanation = "Nenhum dispositivo de vídeo (/dev/video*) foi encontrado neste computador. "
                               "Ligue uma câmera USB e verifique de novo; câmeras de rede, links e arquivos "
                               "de vídeo não dependem disso.";
        break;
    }
    return decision;
}

SystemCameraAccess::SystemCameraAccess(std::filesystem::path deviceFolder, platform::AccessCheck access)
    : deviceFolder_(std::move(deviceFolder))
    , access_(std::move(access)) {}

CameraPermission SystemCameraAccess::permission(const platform::VideoDeviceScan& scan) {
    // Tested first, because with no device the other counts are zero too and the result would fall
    // through to restricted.
    if (scan.devices == 0) {
        return CameraPermission::noDevices;
    }
    // One usable device is enough: 3 devices with 1 accessible and 2 refused give authorized.
    if (scan.accessible > 0) {
        return CameraPermission::authorized;
    }
    // One refusal by permissions decides for denied, even when other devices failed for another
    // reason; restricted remains when no refusal was of that kind.
    if (scan.refusedByPermissions > 0) {
        return CameraPermission::denied;
    }
    return CameraPermission::restricted;
}

CameraPermission SystemCameraAccess::status() {
    return permission(platform::scanVideoDevices(deviceFolder_, access_));
}

// Awaits nothing: the scan runs synchronously inside the coroutine, and the answer may differ from
// an earlier `status` if the devices changed.
QCoro::Task<CameraPermission> SystemCameraAccess::request() {
    co_return status();
}

} // namespace orvane::app
