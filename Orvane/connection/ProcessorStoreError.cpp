/*
 * Builds the store's errors with their Portuguese text. The constructor picks a fixed text by
 * kind, while saveFailed() starts from the same constructor and then puts the actual system reason
 * in its place.
 */
#include "connection/ProcessorStoreError.h"

#include "platform/FileError.h"

#include <cerrno>

namespace orvane::connection {

namespace {

std::string describe(ProcessorStoreError::Kind kind) {
    switch (kind) {
    case ProcessorStoreError::Kind::tokenWriteFailed:
        return "O token não pôde ser guardado no chaveiro do sistema. O perfil foi mantido como estava; "
               "verifique o "
               "acesso ao chaveiro do sistema e tente de novo.";
    case ProcessorStoreError::Kind::tokenRemoveFailed:
        return "O token anterior não pôde ser removido do chaveiro do sistema. A alteração não foi aplicada, "
               "para que "
               "nenhum "
               "token fique guardado para um endereço que o perfil não usa mais.";
    case ProcessorStoreError::Kind::linkedProfileReadOnly:
        return "O acesso deste servidor é administrado pelo servidor que o vinculou.";
    case ProcessorStoreError::Kind::saveFailed:
        // With no reason at hand, a save failure made from the kind alone reads as a general
        // input/output error.
        return platform::FileError::reason(std::error_code(EIO, std::generic_category()));
    }
    // Reached only by a value outside the enumerators, since each of them returns above.
    return {};
}

} // namespace

ProcessorStoreError::ProcessorStoreError(Kind kind)
    : kind_(kind)
    , description_(describe(kind)) {}

ProcessorStoreError ProcessorStoreError::saveFailed(std::error_code reason) {
    ProcessorStoreError error(Kind::saveFailed);
    error.description_ = platform::FileError::reason(reason);
    return error;
}

} // namespace orvane::connection
