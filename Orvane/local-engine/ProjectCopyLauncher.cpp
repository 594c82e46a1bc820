// The road of the private edition: a project copy's "scripts/run_engine.sh", which prepares the
// engine and starts it in the background.
//
// The script's standard output and error go to a log file in the project's data folder, never into
// a pipe of the application: the engine the script leaves running in the background inherits them,
// and a file can neither fill up and stall it nor break and end it when the application quits. What
// the script wrote during this run is read back from that file, at most the last
// `maxScriptOutputBytes`, for its status line.

#include "local-engine/EngineLauncher.h"
#include "platform/ChildProcess.h"
#include "platform/FileError.h"
#include "presentation/UnicodeText.h"

#include <QStringDecoder>
#include <chrono>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace orvane::local_engine {

namespace {

using presentation::UnicodeText::trimmed;

// The folders where Debian and a local install keep programs, before whatever the application inherited.
const char* const kScriptPath = "/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin";

// Only the two ends are cut, so blanks inside a data folder's path survive. Text made only of
// blanks lets the first loop reach the end and gives an empty string.
std::string trimSpacesAndTabs(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) {
        ++begin;
    }
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) {
        --end;
    }
    return std::string(text.substr(begin, end - begin));
}

// The length of the line break at `i`, or 0: line feed, vertical tab, form feed, carriage return
// (with a following line feed as one break), next line, line and paragraph separators.
std::size_t lineBreakAt(std::string_view text, std::size_t i) {
    // Plain char may be signed, and a negative value would never match the 0xC2 and 0xE2 cases
    // below.
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    switch (byte(i)) {
    case '\n':
    case '\v':
    case '\f':
        return 1;
    case '\r':
        // Taking the pair as one break of width 2 keeps the line feed from being seen as a second
        // break.
        return i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
    case 0xC2:
        return i + 1 < text.size() && byte(i + 1) == 0x85 ? 2 : 0;
    case 0xE2:
        return i + 2 < text.size() && byte(i + 1) == 0x80 && (byte(i + 2) == 0xA8 || byte(i + 2) == 0xA9) ? 3
                                                                                                          : 0;
    default:
        return 0;
    }
}

// Splits at each break and drops lines of zero length; a line holding only spaces is kept. For
// "a\r\n\nb" the break at 1 has width 2 and yields "a", the one at 3 finds nothing before it, and
// "b" comes from the tail. Stepping byte by byte is sound in UTF-8, because the lead bytes
// lineBreakAt looks for never occur inside another character.
std::vector<std::string> nonEmptyLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t width = lineBreakAt(text, i);
        if (width == 0) {
            ++i;
            continue;
        }
        if (i > start) {
            lines.emplace_back(text.substr(start, i - start));
        }
        i += width;
        start = i;
    }
    if (start < text.size()) {
        lines.emplace_back(text.substr(start));
    }
    return lines;
}

// Must accept the same lines as parseStatusLine, since launch uses it to take out of the visible
// text what the parser reads.
bool isStatusLine(const std::string& line) {
    return trimSpacesAndTabs(line).rfind("status=", 0) == 0;
}

std::string withDetail(std::string text, const std::string& detail) {
    if (!detail.empty()) {
        text += "\n" + detail;
    }
    return text;
}

// Opens the script's log for appending (rotated like the engine's own log), and says where this run
// begins in it.
struct ScriptLog {
    fs::path path;
    int fd = -1;
    off_t start = 0;
    std::string error;
};

// On failure fd stays -1 and error holds the reason, which launch reports without running the
// script. On success the caller owns fd and has to close it.
ScriptLog openScriptLog(const std::string& repoRoot) {
    ScriptLog log;
    log.path = fs::path(repoRoot) / "data" / "runtime" / EngineLauncher::scriptLogRelativePath;
    std::error_code error;
    fs::create_directories(log.path.parent_path(), error);
    if (error) {
        log.error = platform::FileError::reason(error);
        return log;
    }
    const std::uintmax_t size = fs::file_size(log.path, error);
    // A log that does not exist yet sets the error, and file_size then returns the largest
    // possible value, so the error has to be tested before the size. A file of exactly 5242880
    // bytes is still kept; one byte more rotates it.
    if (!error && size > static_cast<std::uintmax_t>(EngineLauncher::logRotationBytes)) {
        fs::path previous = log.path;
        previous.replace_filename("run_engine.previous.out");
        fs::remove(previous, error);
        // Rotation is best effort: if the rename fails, the open below simply goes on appending to
        // the old file. An engine from an earlier run that still has the log open keeps writing to
        // the renamed file.
        fs::rename(log.path, previous, error);
    }
    // Append mode sends every write to the current end of the file, so the script's output and a
    // still running engine's lines do not overwrite each other.
    log.fd = ::open(log.path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (log.fd < 0) {
        log.error = platform::FileError::reason(std::error_code(errno, std::generic_category()));
        return log;
    }
    // Measured after the rotation, so it fits the file just opened: 0 for a new log, 2000 when
    // earlier runs left 2000 bytes. readScriptOutput relies on it to leave out the status lines of
    // those runs.
    log.start = ::lseek(log.fd, 0, SEEK_END);
    if (log.start < 0) {
        log.start = 0;
    }
    return log;
}

// What the script wrote since `start`: its last `maxScriptOutputBytes`, cut at a line start when cut.
QByteArray readScriptOutput(const ScriptLog& log) {
    // The descriptor from openScriptLog is write-only and launch has closed it by now, so the file
    // is opened again by its path.
    const int fd = ::open(log.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    const off_t end = ::lseek(fd, 0, SEEK_END);
    off_t from = log.start;
    // With start 1000 and end 101000 the run wrote 100000 bytes, more than 65536, so reading
    // begins at 101000 - 65536 = 35464. Should the file end before start, nothing is read.
    const bool cut = end - from > EngineLauncher::maxScriptOutputBytes;
    if (cut) {
        from = end - static_cast<off_t>(EngineLauncher::maxScriptOutputBytes);
    }
    QByteArray bytes;
    if (end > from) {
        bytes.resize(static_cast<qsizetype>(end - from));
        qsizetype done = 0;
        while (done < bytes.size()) {
            // One read may return less than asked, hence the loop. An early end or an error stops
            // it, and the resize below keeps only the bytes that arrived.
            const ssize_t count = ::pread(fd, bytes.data() + done, bytes.size() - done, from + done);
            if (count <= 0) {
                break;
            }
            done += count;
        }
        bytes.resize(done);
    }
    ::close(fd);
    // A cut can land in the middle of a line or of a UTF-8 character. Dropping everything up to
    // the first line feed removes that fragment, which could otherwise make decodedOutput reject
    // the whole text; without a line feed nothing is left.
    if (cut) {
        const qsizetype newline = bytes.indexOf('\n');
        bytes = newline < 0 ? QByteArray() : bytes.mid(newline + 1);
    }
    return bytes;
}

std::string decodedOutput(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    // Invalid UTF-8 discards the whole output, status line included, so launch then judges the run
    // by the exit code alone.
    if (decoder.hasError()) {
        return {};
    }
    return trimmed(text.toStdString());
}

} // namespace

bool EngineLauncher::hasScript(const std::string& folder) {
    // An empty folder would turn the script path into a relative one and look for it in the
    // working folder.
    if (folder.empty()) {
        return false;
    }
    std::error_code error;
    return fs::exists(fs::path(folder) / scriptRelativePath, error);
}

std::optional<std::string> EngineLauncher::resolveRepoRoot(const std::optional<std::string>& preferred) {
    if (!preferred) {
        return std::nullopt;
    }
    // The trimmed form is both checked and returned, so callers get the path that was found to
    // hold the script. Text of blanks only becomes empty and is refused by hasScript.
    const std::string root = trimmed(*preferred);
    if (hasScript(root)) {
        return root;
    }
    return std::nullopt;
}

std::string EngineLauncher::notFoundMessage(const std::optional<std::string>& preferred) {
    const std::string searched = preferred && !preferred->empty()
                                     ? "procurado " + std::string(scriptRelativePath) + " em: " + *preferred
                                     : "nenhuma pasta escolhida com " + std::string(scriptRelativePath);
    return "Pasta do projeto não encontrada (" + searched + "). " +
           "Este app não inclui o motor: ele é executado a partir da cópia do projeto Orvane com o ambiente "
           "Python preparado por scripts/setup_engine.sh. " +
           "Escolha a pasta do projeto para continuar.";
}

std::optional<EngineLauncher::StatusLine> EngineLauncher::parseStatusLine(const std::string& output) {
    const std::vector<std::string> lines = nonEmptyLines(output);
    // Searching from the end lets a later status replace an earlier one, as when a run prints
    // "starting" and then "running".
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        const std::string text = trimSpacesAndTabs(*line);
        if (text.rfind("status=", 0) != 0) {
            continue;
        }
        const std::string rest = text.substr(std::string_view("status=").size());
        const std::size_t dataAt = rest.find(" data_dir=");
        // The folder may contain spaces, so it is delimited by the field names and not by blanks.
        // "status=running data_dir=/srv/my data port=8000" gives the state "running" and the
        // folder "/srv/my data"; an empty folder counts as not reported.
        if (dataAt != std::string::npos) {
            StatusLine status;
            status.state = rest.substr(0, dataAt);
            std::string folder = rest.substr(dataAt + std::string_view(" data_dir=").size());
            const std::size_t portAt = folder.find(" port=");
            if (portAt != std::string::npos) {
                folder.erase(portAt);
            }
            if (!folder.empty()) {
                status.dataDir = std::move(folder);
            }
            return status;
        }
        // Without a data folder the state is the first word: "status=starting port=8000" gives
        // "starting". A bare "status=" ends the search with no result, even if an earlier line had
        // a state.
        std::size_t begin = rest.find_first_not_of(' ');
        if (begin == std::string::npos) {
            return std::nullopt;
        }
        const std::size_t end = rest.find(' ', begin);
        return StatusLine{rest.substr(begin, end == std::string::npos ? std::string::npos : end - begin),
                          std::nullopt};
    }
    return std::nullopt;
}

// Stands back when a supervisor runs the engine, otherwise runs the script with its output in the
// log, waits, and judges by exit code and status line together. It blocks for up to `wait`
// seconds, while `waitArg` is only passed on to the script.
EngineLauncher::LaunchOutcome EngineLauncher::launch(const std::string& repoRoot, double wait, int waitArg,
                                                     const std::optional<std::string>& expectedDataDir,
                                                     const std::optional<std::string>& knownSupervisor) {
    if (knownSupervisor == std::optional<std::string>("launchd")) {
        return LaunchOutcome::running(
            "Motor supervisionado pelo systemd (reinicia sozinho). Conectando, sem iniciar um novo processo.",
            expectedDataDir);
    }
    // The service manager is asked only when the supervisor is unknown; any other known value goes
    // straight on to the script.
    if (!knownSupervisor && launchdJobLoaded()) {
        return LaunchOutcome::running(
            "O motor é supervisionado pelo sistema (systemd); aguardando o serviço do usuário "
            "religar sozinho, sem iniciar um novo processo.",
            expectedDataDir);
    }

    const fs::path script = fs::path(repoRoot) / scriptRelativePath;
    std::error_code error;
    if (!fs::exists(script, error)) {
        return LaunchOutcome::failed(notFoundMessage(repoRoot));
    }

    // The log has to be open before the spawn, both to serve as the script's output and to mark
    // where this run begins.
    ScriptLog log = openScriptLog(repoRoot);
    if (log.fd < 0) {
        return LaunchOutcome::failed("Não foi possível abrir o log do script em " + log.path.string() + ": " +
                                     log.error + ".");
    }

    platform::ProcessEnvironment environment = platform::ChildProcess::currentEnvironment();
    std::string path = kScriptPath;
    if (const auto inherited = environment.find("PATH"); inherited != environment.end()) {
        path += ":" + inherited->second;
    }
    environment["PATH"] = path;

    platform::ChildOptions options;
    options.program = tools().bash;
    options.arguments = {script.string(), "--background", "--wait", std::to_string(waitArg)};
    options.workingDirectory = repoRoot;
    options.environment = std::move(environment);
    options.input = platform::StreamTarget::null();
    options.output = platform::StreamTarget::file(log.fd);
    options.error = platform::StreamTarget::file(log.fd);
    options.newSession = true;

    const platform::SpawnResult spawned = platform::ChildProcess::spawn(options);
    ::close(log.fd);
    if (!spawned.started()) {
        return LaunchOutcome::failed(startFailure("o motor", spawned));
    }

    // A negative wait counts as zero; 2.5 seconds become 2500 milliseconds.
    const auto limit = std::chrono::milliseconds(static_cast<std::int64_t>(std::max(0.0, wait) * 1000.0));
    const std::optional<platform::ExitStatus> exit = platform::ChildProcess::waitForExit(spawned.pid, limit);

    // Read even when the wait ran out, so the text may be only what the script has written so far.
    const std::string output = decodedOutput(readScriptOutput(log));
    const std::optional<StatusLine> status = parseStatusLine(output);
    std::string detail = output;
    // All status lines are left out of the text for the operator, not just the one parsed. The
    // remaining lines are joined again without the empty ones.
    if (status) {
        std::string kept;
        for (const std::string& line : nonEmptyLines(output)) {
            if (isStatusLine(line)) {
                continue;
            }
            if (!kept.empty()) {
                kept += '\n';
            }
            kept += line;
        }
        detail = trimmed(kept);
    }
    const std::optional<std::string> reported = status ? status->dataDir : std::nullopt;

    // No exit status means the limit passed. The script is not stopped, as it may still be
    // preparing the environment; reapWhenDone takes over its pid because nothing here waits for it
    // any longer.
    if (!exit) {
        platform::ChildProcess::reapWhenDone(spawned.pid);
        return LaunchOutcome::starting(
            withDetail(
                "Motor iniciando em segundo plano (pode estar preparando o ambiente Python na primeira "
                "execução).",
                detail),
            reported);
    }

    const int code = *exit;
    const std::string state = status ? status->state : std::string();
    // Only exit code 0 together with the state "running" counts as running. The folders are
    // compared when both are known, and a mismatch is reported as starting, so that the connection
    // still gets verified.
    if (code == 0 && status && state == "running") {
        if (expectedDataDir && reported && !samePath(*expectedDataDir, *reported)) {
            return LaunchOutcome::starting(withDetail("O motor que respondeu usa outra pasta de dados (" +
                                                          *reported + "); verificando a conexão.",
                                                      detail),
                                           reported);
        }
        return LaunchOutcome::running(detail.empty() ? "Motor em execução." : detail, reported);
    }
    // Takes code 0 with any other state or none at all, so "status=starting" with code 0 ends here
    // and not in the next case.
    if (code == 0) {
        return LaunchOutcome::starting(
            withDetail("O script terminou sem confirmar a resposta do motor; verificando /health.", detail),
            reported);
    }
    // Code 3 is enough by itself, whatever the state. For other non-zero codes the state decides:
    // code 1 with "status=starting" is still starting, while code 1 without a status line falls
    // through to the failure.
    if (code == 3 || (status && state == "starting")) {
        return LaunchOutcome::starting(
            detail.empty() ? "Motor iniciado; ainda sem resposta. Continuando a verificar." : detail,
            reported);
    }
    return LaunchOutcome::failed(
        withDetail("O script terminou com código " + std::to_string(code) + ".", detail));
}

} // namespace orvane::local_engine
