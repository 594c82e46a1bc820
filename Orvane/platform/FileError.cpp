/*
 * Builds Portuguese sentences for failed file operations out of an action, a path and an error
 * code. The constructor stores the finished sentence next to the standard exception's data, while
 * `describe` builds one for a plain filesystem_error; both use `sentence`, which takes the cause
 * from `reason`.
 */
#include "platform/FileError.h"

#include <cerrno>
#include <cstring>

namespace orvane::platform {

FileError::FileError(const std::string& action, const std::filesystem::path& path, std::error_code error)
    : std::filesystem::filesystem_error(action, path, error)
    , sentence_(sentence(action, path, error)) {}

std::string FileError::sentence(const std::string& action, const std::filesystem::path& path,
                                std::error_code error) {
    // An empty path or a zero code leaves its part out. Action "salvar a cópia", path /tmp/a and
    // ENOSPC give "Salvar a cópia em /tmp/a: não há espaço livre no disco."
    std::string text = action;
    // The first letter is ASCII in every action written here.
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') {
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    }
    if (!path.empty()) {
        text += " em " + path.string();
    }
    if (error) {
        text += ": " + reason(error);
    }
    return text + ".";
}

std::string FileError::describe(const std::exception& error, const std::string& action) {
    const auto* file = dynamic_cast<const std::filesystem::filesystem_error*>(&error);
    // A FileError is a filesystem_error too, so it is excluded here and, like other exceptions,
    // answers with its own `what()`.
    if (file != nullptr && dynamic_cast<const FileError*>(&error) == nullptr) {
        return sentence(action, file->path1(), file->code());
    }
    return error.what();
}

std::string FileError::reason(std::error_code error) {
    // The errno constants below fit these two categories; the same number in another category may
    // mean something else, so it gets the general text.
    if (error.category() == std::generic_category() || error.category() == std::system_category()) {
        switch (error.value()) {
        case EACCES:
        case EPERM:
            return "sem permissão para gravar nessa pasta";
        case ENOSPC:
            return "não há espaço livre no disco";
        case EDQUOT:
            return "a cota de disco do usuário acabou";
        case EROFS:
            return "o disco só permite leitura";
        case ENOENT:
            return "a pasta não existe";
        case ENOTDIR:
            return "o caminho não é uma pasta";
        case EEXIST:
            return "já existe um arquivo com esse nome";
        case EISDIR:
            return "já existe uma pasta com esse nome";
        case ENAMETOOLONG:
            return "o nome é longo demais";
        case EIO:
            return "erro de leitura ou gravação no disco";
        case EMFILE:
        case ENFILE:
            return "há arquivos abertos demais";
        case ELOOP:
            return "o caminho passa por um link que não é seguido";
        default:
            break;
        }
    }
    // The system's own text is English; its number is what a log or a search needs.
    return "erro do sistema (código " + std::to_string(error.value()) + ")";
}

} // namespace orvane::platform
