/*
 * Builds the client's own failures, each pairing a status and a fixed code for callers to test
 * with a Portuguese text for the operator. The status is not always one that an engine sent: some
 * failures use 0 and some set an HTTP number locally. `isReadOnlyRefusal` recognizes the same
 * status and code that `readOnly` sets, so the two must change together. The size texts of both
 * cap errors come from `fileSizeText`.
 */
#include "connection/APIError.h"

#include <array>
#include <charconv>
#include <cmath>

namespace orvane::connection {

APIError::APIError(int status_, std::optional<std::string> code_, std::string message_)
    : status(status_)
    , code(std::move(code_))
    , message(std::move(message_)) {}

APIError APIError::readOnly() {
    return APIError(403, "read_only",
                    "Este servidor foi compartilhado somente para leitura. Alterações devem ser feitas no "
                    "servidor de origem com acesso de administrador.");
}

// The pointer form of `dynamic_cast` gives null for other exception types instead of throwing.
// Status and code must both match: the 403 of `administratorRequired` is not a read-only refusal,
// and neither is a 403 without a code.
bool APIError::isReadOnlyRefusal(const std::exception& error) {
    const auto* failure = dynamic_cast<const APIError*>(&error);
    return failure != nullptr && failure->status == 403 && failure->code == "read_only";
}

// Keeps the status that was received, for instance 302, so the kind of redirect is not lost.
APIError APIError::redirectRefused(int status) {
    return APIError(status, "redirect_refused",
                    "O endereço respondeu com um redirecionamento, que não é seguido: o token do perfil só "
                    "vale para a origem cadastrada. Ajuste o endereço do perfil para apontar diretamente ao "
                    "motor.");
}

APIError APIError::decodeFailure(const std::string& description) {
    return APIError(0, "decode", "Resposta inesperada do motor: " + description);
}

APIError APIError::tooLarge(std::int64_t maxBytes) {
    return APIError(0, "too_large",
                    "O arquivo excede o limite de " + fileSizeText(maxBytes) + " desta transferência, " +
                        "que foi interrompida.");
}

// Has the same code as `tooLarge` and differs only in its text, so a test of the code alone does
// not tell a download from an answer read into memory.
APIError APIError::answerTooLarge(std::int64_t maxBytes) {
    return APIError(0, "too_large",
                    "A resposta do motor excede o limite de " + fileSizeText(maxBytes) + " e não foi lida.");
}

// The 409 is set here, not received: `verifySharingAdministrator` throws this after an identity
// request that itself succeeded.
APIError APIError::identityMismatch() {
    return APIError(409, "identity_mismatch",
                    "Outro motor respondeu. Teste e confirme o pareamento deste perfil antes de autorizar o "
                    "compartilhamento.");
}

APIError APIError::administratorRequired() {
    return APIError(403, "administrator_required",
                    "Esta chave permite apenas leitura. Use a chave de administrador deste servidor.");
}

APIError APIError::invalidImage() {
    return APIError(0, "invalid_image", "Imagem inválida");
}

APIError APIError::invalidPathSegment(const std::string& segment) {
    return APIError(0, "invalid_path_segment",
                    "Identificador inválido para o endereço da requisição: “" + segment + "”.");
}

std::string fileSizeText(std::int64_t bytes) {
    // Below 1000 in either direction the exact count is shown, with the singular for 1 and -1
    // only.
    if (bytes < 1000 && bytes > -1000) {
        return std::to_string(bytes) + (bytes == 1 || bytes == -1 ? " byte" : " bytes");
    }
    struct Unit {
        const char* name;
        int digits;
    };
    // Each unit has its own maximum of decimals: none for kB, one for MB, two from GB on. Six
    // units are enough for the type, whose largest value is about 9.22 EB.
    static constexpr std::array<Unit, 6> units{
        {{"kB", 0}, {"MB", 1}, {"GB", 2}, {"TB", 2}, {"PB", 2}, {"EB", 2}}};
    double value = static_cast<double>(bytes) / 1000.0;
    std::size_t index = 0;
    // Compares the value as it will be rounded, not as it is. For 999,950 bytes, 999.95 kB would
    // round to "1000 kB"; the test sees 1000 and moves on, giving "1 MB". The index check keeps
    // the last unit from being passed.
    while (index + 1 < units.size() && std::fabs(std::round(value * std::pow(10, units[index].digits)) /
                                                 std::pow(10, units[index].digits)) >= 1000.0) {
        value /= 1000.0;
        ++index;
    }
    // to_chars, unlike printf, ignores the process locale.
    char buffer[64];
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, units[index].digits)
            .ptr;
    std::string number(buffer, end);
    // Zeros are trimmed only behind a decimal point, so "500" keeps its own while "50.0" becomes
    // "50" and "8.50" becomes "8.5".
    if (number.find('.') != std::string::npos) {
        while (number.back() == '0') {
            number.pop_back();
        }
        if (number.back() == '.') {
            number.pop_back();
        }
    }
    // Comes after the trimming, which looks for the point: 1,500,000 bytes go from "1.5" to "1,5
    // MB".
    for (char& c : number) {
        if (c == '.') {
            c = ',';
        }
    }
    return number + " " + units[index].name;
}

} // namespace orvane::connection
