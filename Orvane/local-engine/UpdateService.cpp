/*
 * Asks the `gh` tool for the newest release, compares its tag with the version stamped into this
 * build and hands a newer one to the updater script. check() runs the tool on a worker thread,
 * decodes its JSON into `release` and derives the status text from it. install() works only from
 * the `release` that a successful check left behind, so a check has to come first. `busy` is set
 * before either coroutine suspends and keeps the two from overlapping. A failed run, an unreadable
 * answer and an unusable version all end as a text in `message`.
 */
#include "local-engine/UpdateService.h"

#include "local-engine/AppIdentity.h"
#include "local-engine/EngineLauncher.h"
#include "local-engine/UpdateCommand.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QtConcurrent/QtConcurrent>
#include <qcoro/qcorofuture.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace orvane::local_engine {

namespace {

const char* const kNotConfigured =
    "O canal de atualização desta edição não foi configurado. A vigilância continua funcionando.";
const char* const kNoTool =
    "Para consultar este repositório privado, instale o GitHub CLI e entre na sua conta. "
    "Você também pode abrir a página de versões.";
const char* const kCheckFailed = "Não foi possível consultar as versões. Confira sua conexão e o acesso ao "
                                 "repositório no GitHub CLI. A vigilância continua funcionando.";
const char* const kTagNotStable =
    "A versão publicada não usa o formato estável vN.N.N e não pode ser instalada.";
const char* const kAppVersionUnknown =
    "A versão deste app não pôde ser confirmada. A atualização foi bloqueada para evitar downgrade.";
const char* const kNewer = "Versão disponível para esta instalação do computador.";
const char* const kSame = "Você está na versão publicada mais recente.";
const char* const kAhead = "Este computador já possui uma versão mais recente que a publicada.";
const char* const kNoUpdater = "Esta instalação ainda não possui o atualizador. Abra a página de versões.";
const char* const kInstalling = "Preparando e verificando a atualização. O motor local reinicia ao final; os "
                                "eventos e câmeras são preservados.";
const char* const kInstalled =
    "Atualização instalada. Feche e abra o app novamente para carregar a nova interface.";
const char* const kInstallFailed =
    "A atualização não terminou. Consulte o log para verificar em qual etapa parou.";

// Answers true for an empty text, so StableVersion::parse() tests for an empty piece itself. Only
// ASCII digits pass, whatever the locale.
bool isDigits(std::string_view text) {
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

// A missing stamp and a stamp not in the form N.N.N both give nothing: "1.4.0" parses here,
// "v1.4.0" does not.
std::optional<UpdateService::StableVersion> appVersion() {
    const auto version = AppIdentity::buildStamp().version;
    if (!version) {
        return std::nullopt;
    }
    return UpdateService::StableVersion::parse(*version, false);
}

// The tag is judged before the application's own version, so an unusable tag is reported even when
// the build has no version. With 1.9.0 installed and v1.10.0 published the answer is kNewer,
// because the components compare as numbers and not as text.
std::string checkMessage(const UpdateService::Release& release) {
    const auto published = UpdateService::StableVersion::parse(release.tagName, true);
    if (!published) {
        return kTagNotStable;
    }
    const auto own = appVersion();
    if (!own) {
        return kAppVersionUnknown;
    }
    if (*own < *published) {
        return kNewer;
    }
    if (*own == *published) {
        return kSame;
    }
    return kAhead;
}

} // namespace

// --- Release ---------------------------------------------------------------------------------------

std::optional<UpdateService::Release> UpdateService::Release::decode(const QByteArray& json) {
    // Empty data is a parse error too, so output dropped for its size ends here as nothing.
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    // A missing key yields an undefined value, which is no string: absent, null and numeric fields
    // are all refused by the one test below.
    const QJsonValue tagName = object.value(QLatin1String("tagName"));
    const QJsonValue name = object.value(QLatin1String("name"));
    const QJsonValue publishedAt = object.value(QLatin1String("publishedAt"));
    if (!tagName.isString() || !name.isString() || !publishedAt.isString()) {
        return std::nullopt;
    }
    return Release{tagName.toString().toStdString(), name.toString().toStdString(),
                   publishedAt.toString().toStdString()};
}

// --- Stable version --------------------------------------------------------------------------------

std::optional<UpdateService::StableVersion> UpdateService::StableVersion::parse(std::string_view text,
                                                                                bool tag) {
    if (tag) {
        if (text.empty() || text.front() != 'v') {
            return std::nullopt;
        }
        text.remove_prefix(1);
    }
    StableVersion version;
    std::size_t index = 0;
    std::size_t start = 0;
    // Takes one piece per turn. For "1.10.0" the pieces are "1", "10" and "0"; the last one finds
    // no further dot and leaves the loop with `index` at 3.
    while (true) {
        const std::size_t dot = text.find('.', start);
        const std::string_view piece =
            text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (index == version.components_.size() || piece.empty() || !isDigits(piece) ||
            (piece.size() > 1 && piece.front() == '0')) {
            return std::nullopt;
        }
        version.components_[index++] = std::string(piece);
        if (dot == std::string_view::npos) {
            break;
        }
        start = dot + 1;
    }
    // Too few pieces: "1.2" arrives here with `index` at 2.
    if (index != version.components_.size()) {
        return std::nullopt;
    }
    return version;
}

// Comparing lengths first gives numeric order without converting, so no component can overflow:
// "9" is below "10" by length, "12" below "15" by text. This relies on parse() refusing leading
// zeros.
bool UpdateService::StableVersion::operator<(const StableVersion& other) const {
    for (std::size_t i = 0; i < components_.size(); ++i) {
        const std::string& mine = components_[i];
        const std::string& theirs = other.components_[i];
        if (mine == theirs) {
            continue;
        }
        if (mine.size() != theirs.size()) {
            return mine.size() < theirs.size();
        }
        return mine < theirs;
    }
    return false;
}

// --- Service ---------------------------------------------------------------------------------------

std::shared_ptr<UpdateService> UpdateService::create() {
    return create(Settings{});
}

// The object must be owned by a shared pointer from the start, since check() and install() call
// shared_from_this(). The constructor is private, which rules out std::make_shared here.
std::shared_ptr<UpdateService> UpdateService::create(Settings settings) {
    return std::shared_ptr<UpdateService>(new UpdateService(std::move(settings)));
}

UpdateService::UpdateService(Settings settings)
    : settings_(std::move(settings)) {}

// A candidate that is missing or cannot be examined is skipped without an exception. The file test
// is needed beside access(), which also grants X_OK on folders.
std::optional<fs::path> UpdateService::tool() const {
    for (const fs::path& candidate : settings_.toolCandidates) {
        std::error_code error;
        if (fs::is_regular_file(candidate, error) && ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return std::nullopt;
}

fs::path UpdateService::projectFolder() const {
    if (settings_.projectFolder) {
        return *settings_.projectFolder;
    }
    return EngineLauncher::bundleProjectFolder();
}

// Parses both versions afresh and answers the tag as published, with its "v", as the updater
// receives it. An equal or older release gives nothing.
std::optional<std::string> UpdateService::installableTag() const {
    const std::optional<Release>& last = release.get();
    const auto version = AppIdentity::buildStamp().version;
    if (!last || !version) {
        return std::nullopt;
    }
    const auto published = StableVersion::parse(last->tagName, true);
    const auto own = StableVersion::parse(*version, false);
    if (!published || !own || !(*own < *published)) {
        return std::nullopt;
    }
    return last->tagName;
}

// `installed` blocks a second run: the release just installed still compares as newer while the
// build stamp reads the old version. The next check that gets as far as the query clears it.
bool UpdateService::canInstall() const {
    if (busy.get() || installed.get() || AppIdentity::isTestBuild() || !AppIdentity::hasBundleIdentifier() ||
        AppIdentity::isPublicEdition()) {
        return false;
    }
    return installableTag().has_value();
}

QCoro::Task<void> UpdateService::check() {
    if (busy.peek()) {
        co_return;
    }
    if (AppIdentity::isPublicEdition()) {
        message.set("Esta é a edição pública gratuita. Baixe novas versões em " +
                    AppIdentity::publicUpdateURLString() + " A vigilância continua funcionando.");
        co_return;
    }
    const std::optional<std::string> repository = AppIdentity::privateUpdateRepository();
    if (!repository) {
        message.set(kNotConfigured);
        co_return;
    }
    const std::optional<fs::path> gh = tool();
    if (!gh) {
        message.set(kNoTool);
        co_return;
    }

    const std::shared_ptr<UpdateService> self = shared_from_this();
    busy.set(true);
    // Dropped before the query, so a failed check leaves nothing to install.
    release.set(std::nullopt);
    installed.set(false);

    UpdateCommand command;
    command.program = gh->string();
    // The three JSON fields are the ones Release::decode() requires; the two lists must change
    // together.
    command.arguments = {"release", "view", "--repo", *repository, "--json", "tagName,name,publishedAt"};
    command.timeout = settings_.checkTimeout;
    command.killGrace = settings_.killGrace;
    command.temporaryFolder = settings_.temporaryFolder;
    command.clock = settings_.clock;
    QFuture<UpdateCommandResult> running = QtConcurrent::run(runUpdateCommand, std::move(command));
    const UpdateCommandResult result = co_await running;

    // A non-zero status, including -1 for a tool that never ran, skips decoding and shares one
    // message with an unreadable answer.
    const std::optional<Release> found = result.code == 0 ? Release::decode(result.data) : std::nullopt;
    if (found) {
        release.set(*found);
        message.set(checkMessage(*found));
    } else {
        message.set(kCheckFailed);
    }
    // Cleared last, when `release` and `message` already hold the outcome.
    busy.set(false);
}

QCoro::Task<void> UpdateService::install() {
    // Tested before canInstall(), which also refuses a public edition but would leave the operator
    // without a message.
    if (AppIdentity::isPublicEdition()) {
        message.set("Esta é a edição pública gratuita. A atualização é feita baixando a nova versão em " +
                    AppIdentity::publicUpdateURLString());
        co_return;
    }
    if (!canInstall()) {
        co_return;
    }
    const std::optional<std::string> tag = installableTag();
    if (!tag) {
        co_return;
    }
    const fs::path project = projectFolder();
    const fs::path updater = project / updaterRelativePath;
    std::error_code error;
    // The script is run through bash, so it has to exist but needs no execute permission. An error
    // while looking counts as missing.
    if (!fs::exists(updater, error)) {
        message.set(kNoUpdater);
        co_return;
    }

    const std::shared_ptr<UpdateService> self = shared_from_this();
    const fs::path log = project / logFileName;
    busy.set(true);
    message.set(kInstalling);
    logURL.set(QUrl::fromLocalFile(QString::fromStdString(log.string())));

    // No time limit is set, so the updater runs until it ends by itself, and the grace period has
    // no use. The log file takes the place of the temporary one.
    UpdateCommand command;
    command.program = settings_.bash;
    command.arguments = {updater.string(), *tag, log.string()};
    command.logFile = log;
    command.clock = settings_.clock;
    QFuture<UpdateCommandResult> running = QtConcurrent::run(runUpdateCommand, std::move(command));
    const UpdateCommandResult result = co_await running;

    // `release` stays as it was, so after a failure canInstall() can hold again and the install
    // can be repeated without a new check.
    busy.set(false);
    installed.set(result.code == 0);
    message.set(result.code == 0 ? kInstalled : kInstallFailed);
}

} // namespace orvane::local_engine
