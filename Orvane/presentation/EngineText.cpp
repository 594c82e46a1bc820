/*
 * Rewrites an engine message in three passes, each working on the text the one before it produced.
 * The first swaps numbered system errors for the sentences of `systemErrorReason`, the second
 * swaps an unnumbered English reason at the very end, and the third swaps setting keys for their
 * quoted labels. Text that no pass recognises goes through unchanged. The passes keep no state
 * between calls.
 */
#include "presentation/EngineText.h"

#include "presentation/Labels.h"

#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>

namespace orvane::presentation {

namespace {

struct Phrase {
    std::string_view english;
    std::string_view portuguese;
};

// Runtime texts that arrive without an error number, after ": " at the end of a message.
constexpr std::array<Phrase, 9> bareReasons{{
    {"timed out", "o tempo de espera acabou"},
    {"Connection refused", "a conexão foi recusada"},
    {"Connection reset by peer", "a conexão foi interrompida pelo outro lado"},
    {"Name or service not known", "o nome do servidor não foi encontrado"},
    {"Temporary failure in name resolution", "o nome do servidor não pôde ser consultado agora"},
    {"No route to host", "não há rota até o servidor"},
    {"Network is unreachable", "a rede está inacessível"},
    {"Broken pipe", "a conexão foi interrompida"},
    {"Remote end closed connection without response", "o servidor encerrou a conexão sem responder"},
}};

// The cast is needed because the bytes of accented UTF-8 letters are negative where `char` is
// signed, and `std::islower` is undefined for such values.
bool isKeyCharacter(char c) {
    return std::islower(static_cast<unsigned char>(c)) != 0 ||
           std::isdigit(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '.';
}

// Where the runtime's text after "[Errno N]" ends: the end of the message, or the "; " or ". " that
// starts the message's next part.
std::size_t endOfRuntimeText(std::string_view text, std::size_t from) {
    // The earlier of the two stops wins, whichever is searched first.
    std::size_t end = text.size();
    for (std::string_view stop : {std::string_view("; "), std::string_view(". ")}) {
        const std::size_t at = text.find(stop, from);
        if (at != std::string_view::npos && at < end) {
            end = at;
        }
    }
    return end;
}

// Everything before `at` has already been written to `out` or dropped. In "Falha: [Errno 111]
// Connection refused." the marker is found at 7, the number starts at 14 and the bracket closes at
// 17. On Linux the result is "Falha: a conexão foi recusada."
std::string replaceErrnoParts(std::string_view message) {
    static constexpr std::string_view marker = "[Errno ";
    std::string out;
    std::size_t at = 0;
    while (true) {
        const std::size_t found = message.find(marker, at);
        if (found == std::string_view::npos) {
            out += message.substr(at);
            return out;
        }
        const std::size_t numberAt = found + marker.size();
        int number = 0;
        const auto [end, ec] =
            std::from_chars(message.data() + numberAt, message.data() + message.size(), number);
        const std::size_t close = static_cast<std::size_t>(end - message.data());
        // The bounds test must precede the look at `message[close]`, since the number may run to
        // the end of the message. A marker without a valid number and bracket is copied as it
        // stands, and the search goes on behind it, so the loop still advances. A minus sign is
        // accepted, which the name-resolution numbers need.
        if (ec != std::errc() || close >= message.size() || message[close] != ']') {
            out += message.substr(at, numberAt - at);
            at = numberAt;
            continue;
        }
        out += message.substr(at, found - at);
        out += systemErrorReason(number);
        std::size_t resume = endOfRuntimeText(message, close + 1);
        // A sentence's own full stop after the runtime's text stays.
        if (resume == message.size() && resume > close + 1 && message.back() == '.') {
            --resume;
        }
        at = resume;
    }
}

// Only the end of the text is tried, with or without a full stop, and the ": " must be there:
// "Falha: timed out." changes, "timed out: nova tentativa" does not. No phrase contains ": ", so
// at most one can match and the table's order does not matter.
std::string replaceBareReasons(std::string text) {
    for (const Phrase& phrase : bareReasons) {
        for (std::string_view ending : {std::string_view(""), std::string_view(".")}) {
            const std::string tail = ": " + std::string(phrase.english) + std::string(ending);
            // The length test keeps the unsigned subtraction from wrapping on a text shorter than
            // the tail.
            if (text.size() >= tail.size() &&
                text.compare(text.size() - tail.size(), tail.size(), tail) == 0) {
                text.replace(text.size() - tail.size(), tail.size(),
                             ": " + std::string(phrase.portuguese) + std::string(ending));
                return text;
            }
        }
    }
    return text;
}

// Looks up whole runs of key characters, so a key inside a longer word is not replaced.
std::string replaceSettingKeys(const std::string& text) {
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        // The look at the previous character matters after a replacement: `at` then stands on the
        // full stop that was set aside, which is copied as it is and does not start a new word.
        if (!isKeyCharacter(text[at]) || (at > 0 && isKeyCharacter(text[at - 1]))) {
            out += text[at++];
            continue;
        }
        std::size_t end = at;
        while (end < text.size() && isKeyCharacter(text[end])) {
            ++end;
        }
        std::string_view word(text.data() + at, end - at);
        // A key at the end of a sentence carries its full stop.
        std::size_t keep = end;
        // `keep` follows the shortened word. For "storage.budget_mb." the lookup gets the key
        // without its last dot, and copying resumes at that dot. Without a label the whole run is
        // written, dots included.
        while (!word.empty() && word.back() == '.') {
            word.remove_suffix(1);
            --keep;
        }
        if (const std::optional<std::string> label = Labels::settingKey(word)) {
            out += "“" + *label + "”";
            at = keep;
        } else {
            out.append(text, at, end - at);
            at = end;
        }
    }
    return out;
}

} // namespace

// The named cases take their values from this platform's errno header, so the numbers passed in
// must follow the same numbering. Those constants are positive and cannot collide with the
// negative cases.
std::string systemErrorReason(int number) {
    switch (number) {
    case ECONNREFUSED:
        return "a conexão foi recusada";
    case ETIMEDOUT:
        return "o tempo de espera acabou";
    case ECONNRESET:
        return "a conexão foi interrompida pelo outro lado";
    case ECONNABORTED:
    case EPIPE:
        return "a conexão foi interrompida";
    case EHOSTUNREACH:
    case EHOSTDOWN:
        return "não há rota até o servidor";
    case ENETUNREACH:
    case ENETDOWN:
        return "a rede está inacessível";
    case EADDRINUSE:
        return "o endereço já está em uso";
    case EADDRNOTAVAIL:
        return "o endereço não está disponível nesta máquina";
    case ENOENT:
        return "o arquivo ou a pasta não existe";
    case EACCES:
    case EPERM:
        return "sem permissão";
    case ENOSPC:
        return "não há espaço livre no disco";
    case EROFS:
        return "o disco só permite leitura";
    case EBUSY:
        return "o dispositivo está ocupado";
    case ENODEV:
    case ENXIO:
        return "o dispositivo não está disponível";
    case EIO:
        return "erro de leitura ou gravação";
    // Name-resolution failures, as the runtime numbers them.
    case -2:
        return "o nome do servidor não foi encontrado";
    case -3:
        return "o nome do servidor não pôde ser consultado agora";
    case -5:
        return "o nome do servidor não tem endereço";
    default:
        return "erro do sistema (código " + std::to_string(number) + ")";
    }
}

// Runs from the inside out. "A: [Errno 5] xyz; B: timed out" first becomes "A: erro de leitura ou
// gravação; B: timed out" on Linux, and the second pass then translates its end.
std::string readableEngineMessage(std::string_view message) {
    return replaceSettingKeys(replaceBareReasons(replaceErrnoParts(message)));
}

} // namespace orvane::presentation
