/*
 * Shows how the local engine's launch stands as one row: marks at the left, the message at the
 * right. The widgets are made once; `refresh` then reads the model and only switches their
 * visibility, text and colour. The tracker holds `refresh` as its callback and runs it first at
 * the end of the constructor, when all the widgets it touches exist.
 */
#include "shell/LaunchPhaseLine.h"

#include "app-model/LaunchState.h"
#include "platform/ObservationTracker.h"
#include "presentation/Theme.h"
#include "widgets/ActivitySpinner.h"
#include "widgets/PaintedText.h"
#include "widgets/SelectableText.h"
#include "widgets/StatusDot.h"
#include "widgets/Symbols.h"
#include "widgets/Typography.h"

#include <QHBoxLayout>

namespace orvane::shell {

using namespace widgets::symbol_literals;

using app::LaunchPhase;
using presentation::Theme;

// `needsRepoRoot` matters for the idle phase alone; the other phases return before it is looked
// at.
QColor LaunchPhaseLine::color(const LaunchPhase& phase, bool needsRepoRoot) {
    switch (phase.kind()) {
    case LaunchPhase::Kind::starting:
    case LaunchPhase::Kind::waitingHealth:
        return Theme::cyan();
    case LaunchPhase::Kind::running:
        return Theme::green();
    case LaunchPhase::Kind::failed:
        return Theme::orange();
    case LaunchPhase::Kind::idle:
        break;
    }
    return needsRepoRoot ? Theme::orange() : Theme::textSecondary();
}

LaunchPhaseLine::LaunchPhaseLine(Parts model, QWidget* parent)
    : QWidget(parent)
    , model_(model) {
    spinner_ = new widgets::ActivitySpinner(this);
    spinner_->setObjectName("spinner");
    dot_ = new widgets::StatusDot(Theme::green(), 8, this);
    dot_->setObjectName("dot");
    // The symbols take the surrounding text size; only the message is in the caption font.
    symbol_ = new widgets::PaintedText(
        QString(), widgets::Symbols::font(widgets::Typography::body().pixelSize()), QColor(), this);
    symbol_->setObjectName("symbol");
    message_ = new widgets::SelectableText(QString(), widgets::Typography::caption(), QColor(), this);
    message_->setObjectName("message");
    message_->setMaxLines(5);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(spinner_, 0, Qt::AlignTop);
    row->addWidget(dot_, 0, Qt::AlignTop);
    row->addWidget(symbol_, 0, Qt::AlignTop);
    // The message takes all the width that is left. Top alignment keeps the marks beside its first
    // line when it wraps.
    row->addWidget(message_, 1, Qt::AlignTop);

    tracker_ = new platform::ObservationTracker([this] { refresh(); }, this);
    tracker_->refreshNow();
}

// Chooses wording only, and returns text in the language of the interface.
QString launchButtonHelp(bool bundledEngine) {
    return bundledEngine ? QStringLiteral("Inicia o motor que acompanha o Orvane, sem terminal.")
                         : QStringLiteral("Executa scripts/run_engine.sh --background na pasta do projeto.");
}

void LaunchPhaseLine::refresh() {
    // Without a message the whole row is hidden and the widgets keep their old contents; they are
    // filled again before the row is next shown.
    const std::optional<std::string> message = model_.launchOps.launchMessage();
    if (!message) {
        setVisible(false);
        return;
    }
    const LaunchPhase& phase = model_.launch.launchPhase.get();
    const LaunchPhase::Kind kind = phase.kind();
    // An engine that ran and is gone gets the failure's mark, not the running dot.
    const bool gone = model_.launchOps.launchedEngineGone();
    // Example: in the running phase with the engine gone, the dot is hidden and the symbol shows
    // the orange triangle. With the engine still there, the dot is the only mark.
    spinner_->setVisible(kind == LaunchPhase::Kind::starting || kind == LaunchPhase::Kind::waitingHealth);
    dot_->setVisible(kind == LaunchPhase::Kind::running && !gone);
    symbol_->setVisible(kind == LaunchPhase::Kind::failed || kind == LaunchPhase::Kind::idle || gone);
    // The symbol is set even when it is hidden, so it carries no leftover from an earlier phase
    // when it appears.
    if (kind == LaunchPhase::Kind::failed || gone) {
        symbol_->setText(widgets::Symbols::glyph("exclamationmark.triangle"_sym));
        symbol_->setColor(Theme::orange());
    } else {
        symbol_->setText(widgets::Symbols::glyph("info.circle"_sym));
        symbol_->setColor(Theme::textTertiary());
    }
    message_->setFullText(QString::fromStdString(*message));
    // The gone case is decided before the phase is asked, because `color` knows only the phase and
    // would answer green for a running one.
    message_->setColor(gone ? Theme::orange() : color(phase, model_.launch.launchNeedsRepoRoot.get()));
    setVisible(true);
}

} // namespace orvane::shell
