/*
 * Shows two read-only groups of rows, one comparing the build stamps of engine and application,
 * the other giving the server binding in force. Each widget creates its rows once in the
 * constructor, then a tracker reruns its refresh, which works out texts and visibility afresh from
 * the model. The model is held by reference and has to outlive both widgets. The rows are created
 * before the tracker because refreshNow uses them at once.
 */
#include "settings/BuildStampRows.h"

#include "app-model/LinkState.h"
#include "app-model/SettingsState.h"
#include "local-engine/AppIdentity.h"
#include "platform/ObservationTracker.h"
#include "presentation/Theme.h"
#include "settings/SettingsForm.h"
#include "settings/SettingsTexts.h"
#include "widgets/Typography.h"

#include <QLabel>
#include <QVBoxLayout>

namespace orvane::settings {

using local_engine::AppIdentity;
using local_engine::BuildStampComparison;
using presentation::Theme;
using widgets::Typography;
using namespace widgets::symbol_literals;

EngineBuildStampRow::EngineBuildStampRow(const app::LinkState& link, QWidget* parent)
    : QWidget(parent)
    , link_(link) {
    setObjectName("engineBuildStampRow");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    engine_ = labeledValue(QStringLiteral("Motor"), column, "engineStamp");
    app_ = labeledValue(QStringLiteral("App"), column, "appStamp");
    const SymbolRow warning = symbolRow("exclamationmark.triangle.fill"_sym, QString(), Theme::orange(),
                                        Typography::caption(), column, "stampWarning");
    warning_ = warning.row;
    warningText_ = warning.text;
    tracker_ = new platform::ObservationTracker([this] { refresh(); }, this);
    tracker_->refreshNow();
}

void EngineBuildStampRow::refresh() {
    const std::optional<records::Health>& health = link_.health.get();
    const std::optional<records::EngineBuildInfo> build = health ? health->build : std::nullopt;
    // Reads one member of the build record through a pointer to member. Without health, or with
    // health that carries no build, each field comes out empty, so the calls below need no check
    // of their own.
    const auto field = [&](auto member) -> std::optional<std::string> {
        return build ? (*build).*member : std::nullopt;
    };
    engine_->setValue(buildStampLine(field(&records::EngineBuildInfo::version),
                                     field(&records::EngineBuildInfo::commit),
                                     field(&records::EngineBuildInfo::buildDate)));
    const AppIdentity::ClientBuildStamp stamp = AppIdentity::buildStamp();
    app_->setValue(buildStampLine(stamp.version, stamp.commit, stamp.buildDate));
    // The comparison takes the engine's commit and source but only the application's commit;
    // versions and dates are shown and play no part in the warning. No warning hides the row and
    // clears its text.
    const std::optional<QString> warning = buildStampWarning(BuildStampComparison::compare(
        field(&records::EngineBuildInfo::commit), field(&records::EngineBuildInfo::source), stamp.commit));
    warning_->setVisible(warning.has_value());
    warningText_->setText(warning.value_or(QString()));
}

ServerEffectiveRows::ServerEffectiveRows(const app::LinkState& link, const app::SettingsState& settings,
                                         QWidget* parent)
    : QWidget(parent)
    , link_(link)
    , settings_(settings) {
    setObjectName("serverEffectiveRows");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    inUse_ = labeledValue(QStringLiteral("Servidor em uso"), column, "serverInUse");
    auth_ = labeledValue(QStringLiteral("Autenticação exigida"), column, "authRequired");
    restart_ = symbolRow("exclamationmark.triangle"_sym,
                         QStringLiteral("Reinicie o motor para aplicar as alterações do servidor (modo LAN, "
                                        "endereço ou porta)."),
                         Theme::orange(), Typography::callout(), column, "restartRequired")
                   .row;
    tracker_ = new platform::ObservationTracker([this] { refresh(); }, this);
    tracker_->refreshNow();
}

// Both model values are read before any branch, so each pass reads the connection even when the
// settings already decide what is shown.
void ServerEffectiveRows::refresh() {
    const std::optional<records::EngineSettings>& settings = settings_.engineSettings.get();
    const bool connected = link_.connection.get().isConnected();
    std::optional<records::ServerEffective> effective;
    if (settings && settings->server) {
        effective = settings->server->effective;
    }
    if (effective) {
        inUse_->setValue(serverInUseText(*effective));
        auth_->setValue(authRequiredText(effective->authRequired));
    } else {
        // The authentication row keeps its old value here, which is not seen because the row is
        // hidden below.
        inUse_->setValue(QStringLiteral("não informado pelo motor"));
    }
    // With a reported binding both rows show, connected or not. Connected without one, only the
    // first row shows, saying that the engine did not report it. With neither, both are hidden.
    inUse_->setVisible(effective || connected);
    auth_->setVisible(effective.has_value());
    restart_->setVisible(effective && effective->restartRequired == true);
}

} // namespace orvane::settings
