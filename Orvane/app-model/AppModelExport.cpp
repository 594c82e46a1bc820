// Copying one event out of the engine into a folder the operator picks: the clip and, on a
// writable processor, the engine's sidecar document. The outcome is one line in `exportResult`.

#include "app-model/AppModel.h"
#include "app-model/ExportFolder.h"
#include "connection/PathSegment.h"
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
    const std::shared_ptr<connection::APIClient> client = api.peek();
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
    exportResult.set(std::string(exportingText));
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
    std::vector<std::string> problems;

    if (clipCanBeExported(event)) {
        const std::filesystem::path temporary = target.temporaryPath();
        try {
            co_await client->download("/events/" + connection::pathSegment(event.id) + "/clip", temporary,
                                      cap);
            exported.push_back(target.commit(temporary, clipExtension));
        } catch (const std::exception& error) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            problems.push_back("clipe: " + GuardedOperation::failureText(error));
        }
    } else {
        const presentation::Labels::Key state = event.clip ? event.clip->state : std::nullopt;
        problems.push_back("clipe indisponível (" + presentation::Labels::clipState(state).text + ")");
    }

    if (withSidecar) {
        try {
            const QByteArray bytes = co_await client->data(
                "GET", "/events/" + connection::pathSegment(event.id) + "/sidecar.json");
            try {
                exported.push_back(target.write(bytes, sidecarExtension));
            } catch (const std::exception& error) {
                problems.push_back("sidecar: " + GuardedOperation::failureText(error));
            }
        } catch (const std::exception& error) {
            problems.push_back("sidecar: " + GuardedOperation::failureText(error));
        }
    }

    std::string summary = exported.empty() ? std::string("Nada exportado.")
                                           : "Exportado em " + folder + ": " + joined(exported, ", ") + ".";
    if (!problems.empty()) {
        summary += " Problemas: " + joined(problems, "; ") + ".";
    }
    if (!alive) {
        co_return;
    }
    if (isCurrent(*client)) {
        exportResult.set(std::move(summary));
        co_return;
    }
    // The connection changed while the files were copied. The line still showing this export's
    // progress (a reconnect to the same processor keeps it) gets its outcome; otherwise it belongs
    // to the processor now in use, and what was written is told in a notice.
    if (ticket == exportTicket_ && exportResult.peek() == std::string(exportingText)) {
        exportResult.set(std::move(summary));
    } else if (!exported.empty()) {
        notify(summary, notices::NoticeLevel::info);
    }
}

} // namespace orvane::app
