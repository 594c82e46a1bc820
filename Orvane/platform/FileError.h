#pragma once
// A file-system failure told to the operator in Portuguese: what could not be done, on which path,
// and why, as one sentence ("Não foi possível gravar o arquivo exportado em /x/a.mp4: sem
// permissão para gravar nessa pasta."). It is a std::filesystem::filesystem_error, so whoever
// catches one still catches it; only its text differs.

#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

namespace orvane::platform {

class FileError : public std::filesystem::filesystem_error {
public:
    // `action` says what failed, in Portuguese, without a capital or a full stop ("não foi possível
    // gravar o arquivo exportado").
    FileError(const std::string& action, const std::filesystem::path& path, std::error_code error);

    const char* what() const noexcept override { return sentence_.c_str(); }

    // The sentence for any file-system failure; `action` as above.
    static std::string sentence(const std::string& action, const std::filesystem::path& path,
                                std::error_code error);
    // The text of any failure for the operator: the standard library's own file errors (English) as
    // one of these sentences with `action`, every other failure by its own text.
    static std::string describe(const std::exception& error, const std::string& action);
    // The system's reason in Portuguese ("sem permissão para gravar nessa pasta"); for a reason without
    // a sentence of ours, "erro do sistema" and its number.
    static std::string reason(std::error_code error);

private:
    std::string sentence_;
};

} // namespace orvane::platform
