// Copying one event out of the engine into a folder the operator picks: the clip and, on a
// writable processor, the engine's sidecar document. The outcome is one line in `exportResult`.

#include "app-model/AppModel.h"
#include "app-model/ExportFolder.h"
#include "connection/PathSegment.h"
#include "platform/FileError.h"
#include "presentation/Labels.h"

#include <QPointer>
#include <algorithm>

namespace orvane::app {

namespace {

constexpr std::string_view clipExtension = ".mp4";
constexpr std::string_view sidecarExtension = ".sidecar.json";

// The event's name as a file name: a "/" cannot stand in one.
std::string baseName(const records::Event& event) {
    std::string name = records::eventName(event);
    std::ranges::replace(name, '/', '_');
    return name;
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string text;
    for (const std::string& part : parts) {
        if (!text.empty()) {
            text += separator;
        }
        text += part;
    }
    return text;
}

// A text as one part of a list that ends in a full stop of its own.
std::string withoutFullStop(std::string text) {
    while (!text.empty() && (text.back() == '.' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

// The parts of one export that failed. A failure to write into the chosen folder (no permission, a
// full disk) usually stops every file alike; it is told once, naming that folder rather than the
// hidden names the files were being written under.
class ExportProblems {
public:
    explicit ExportProblems(const std::filesystem::path& folder)
        : folder_(directory(folder)) {}

    void add(const std::string& part, const std::exception& error) {
        const auto* file = dynamic_cast<const std::filesystem::filesystem_error*>(&error);
        if (file != nullptr && file->code() && isInFolder(file->path1())) {
            const std::string reason = platform::FileError::reason(file->code());
            for (FolderFailure& failure : folderFailures_) {
                if (failure.reason == reason) {
                    failure.parts.push_back(part);
                    return;
                }
            }
            folderFailures_.push_back({texts_.size(), reason, {part}});
            return;
        }
        texts_.push_back(part + ": " + withoutFullStop(GuardedOperation::failureText(error)));
    }

    void note(std::string text) { texts_.push_back(withoutFullStop(std::move(text))); }

    // In the order the parts failed.
    std::vector<std::string> texts() const {
        std::vector<std::string> out = texts_;
        for (auto failure = folderFailures_.rbegin(); failure != folderFailures_.rend(); ++failure) {
            const std::string parts = joined(failure->parts, " e ");
            const char* verb = failure->parts.size() == 1 ? " não gravado em " : " não gravados em ";
            out.insert(out.begin() + static_cast<std::ptrdiff_t>(failure->position),
                       parts + verb + folder_.string() + ": " + failure->reason);
        }
        return out;
    }

private:
    // The folder itself (which may fail to be made) or a file in it.
    bool isInFolder(const std::filesystem::path& path) const {
        return directory(path) == folder_ || directory(path.parent_path()) == folder_;
    }

    // The same folder however it was written ("/a/b/", "/a/b").
    static std::filesystem::path directory(const std::filesystem::path& path) {
        return (path / "").parent_path().lexically_normal();
    }

    struct FolderFailure {
        std::size_t position;
        std::string reason;
        std::vector<std::string> parts;
    };
    std::filesystem::path folder_;
    std::vector<std::string> texts_;
    std::vector<FolderFailure> folderFailures_;
};

bool clipCanBeExported(const records::Event& event) {
    return event.clip && event.clip->state &&
           (*event.clip->state == "saved" || *event.clip->state == "partial");
}

} // namespace

void AppModel::exportEvent(const std::string& eventID) {
    const std::optional<records::Event> found = event(eventID);
    if (!found || !dialogs) {
        return;
    }
    const std::shared_ptr<connection::APIClient> client = link.api.peek();
    const bool readOnly = isReadOnly();
    const std::int64_t cap = readOnly ? readOnlyExportCap : exportCap;
    const std::string name = records::eventName(*found);
    const std::string limit = " Limite por clipe: " + connection::fileSizeText(cap) + ".";
    const std::string message =
        readOnly ? "Escolha a pasta para exportar o clipe autorizado de " + name + "." + limit
                 : "Escolha a pasta para exportar o clipe e o sidecar JSON de " + name + "." + limit;

    QPointer<QObject> alive(&lifetime_);
    const std::optional<std::string> folder = dialogs->chooseFolder(FolderRequest{"Exportar", message});
    if (!alive || !folder || folder->empty()) {
        return;
    }
    // The operator may have switched processor while the panel was open.
    if (!isCurrent(*client)) {
        return;
    }
    review.exportResult.set(std::string(ReviewState::exportingText));
    const std::uint64_t ticket = ++exportTicket_;
    run("export-" + eventID, "Exportar", false,
        [this, event = *found, folder = *folder, cap, ticket](GuardedOperation::Client runClient) {
            return exportBody(std::move(runClient), event, folder, cap, ticket);
        });
}

QCoro::Task<void> AppModel::exportBody(std::shared_ptr<connection::APIClient> client, records::Event event,
                                       std::string folder, std::int64_t cap, std::uint64_t ticket) {
    QPointer<QObject> alive(&lifetime_);
    const bool withSidecar = !client->isReadOnly();
    std::vector<std::string> extensions{std::string(clipExtension)};
    if (withSidecar) {
        extensions.emplace_back(sidecarExtension);
    }
    ExportFolder target(folder, baseName(event), std::move(extensions));
    std::vector<std::string> exported;
    ExportProblems problems(folder);

    if (clipCanBeExported(event)) {
        const std::filesystem::path temporary = target.temporaryPath();
        try {
            co_await client->download("/events/" + connection::pathSegment(event.id) + "/clip", temporary,
                                      cap);
            exported.push_back(target.commit(temporary, clipExtension));
        } catch (const std::exception& error) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            problems.add("clipe", error);
        }
    } else {
        const presentation::Labels::Key state = event.clip ? event.clip->state : std::nullopt;
        problems.note("clipe indisponível (" + presentation::Labels::clipState(state).text + ")");
    }

    if (withSidecar) {
        try {
            const QByteArray bytes = co_await client->data(
                "GET", "/events/" + connection::pathSegment(event.id) + "/sidecar.json");
            try {
                exported.push_back(target.write(bytes, sidecarExtension));
            } catch (const std::exception& error) {
                problems.add("sidecar", error);
            }
        } catch (const std::exception& error) {
            problems.add("sidecar", error);
        }
    }

    std::string summary = exported.empty() ? std::string("Nada exportado.")
                                           : "Exportado em " + folder + ": " + joined(exported, ", ") + ".";
    if (const std::vector<std::string> listed = problems.texts(); !listed.empty()) {
        summary += " Problemas: " + joined(listed, "; ") + ".";
    }
    if (!alive) {
        co_return;
    }
    if (isCurrent(*client)) {
        review.exportResult.set(std::move(summary));
        co_return;
    }
    // The connection changed while the files were copied. The line still showing this export's
    // progress (a reconnect to the same processor keeps it) gets its outcome; otherwise it belongs
    // to the processor now in use, and what was written is told in a notice.
    if (ticket == exportTicket_ && review.exportResult.peek() == std::string(ReviewState::exportingText)) {
        review.exportResult.set(std::move(summary));
    } else if (!exported.empty()) {
        notify(summary, notices::NoticeLevel::info);
    }
}

} // namespace orvane::app
