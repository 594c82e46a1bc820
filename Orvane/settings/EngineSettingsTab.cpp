/*
 * Gives the engine settings tabs their common behaviour: refreshing with the model, noticing
 * unsaved edits, following the tab's own saves and building the save row. A tab supplies refresh,
 * loadFields and hasEdits, and calls observe once its widgets exist. Showing the tab loads the
 * fields but keeps edits, while reloading or discarding drops them. savingKeys_ holds the saves
 * begun here, so a busy key started elsewhere does not show this tab as saving.
 */
#include "settings/EngineSettingsTab.h"

#include "app-model/BusyState.h"
#include "platform/ObservationTracker.h"
#include "presentation/Theme.h"
#include "widgets/ActivitySpinner.h"
#include "widgets/ProminentButton.h"
#include "widgets/Typography.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace orvane::settings {

namespace {

QLabel* rowNote(const QString& text, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(widgets::Typography::caption());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

} // namespace

EngineSettingsTab::EngineSettingsTab(const app::BusyState& busyKeys, QWidget* parent)
    : QWidget(parent)
    , busyKeys_(busyKeys) {}

// Has to run before refreshNow, load or the first show, which all use tracker_. It is left to the
// derived constructor because the base constructor cannot reach the derived refresh.
void EngineSettingsTab::observe() {
    tracker_ = new platform::ObservationTracker([this] { refresh(); }, this);
    tracker_->refreshNow();
}

void EngineSettingsTab::refreshNow() {
    tracker_->refreshNow();
}

void EngineSettingsTab::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    loadFields(true);
    noteEdits();
    refreshNow();
}

void EngineSettingsTab::load() {
    loadFields(false);
    noteEdits();
    refreshNow();
}

// The note follows each call, but editsChanged is emitted only when the answer flips: a second
// edit in a changed form emits nothing. hadEdits_ is set before the signal, so a slot that calls
// back in does not emit it again. A tab without a save row has no note.
void EngineSettingsTab::noteEdits() {
    const bool edits = hasEdits();
    if (editsNote_ != nullptr) {
        editsNote_->setVisible(edits);
    }
    if (edits != hadEdits_) {
        hadEdits_ = edits;
        emit editsChanged();
    }
}

// A key that is not busy means there is no save under way to follow, so nothing is recorded. The
// refresh lets followOwnSave show the indicator at once.
void EngineSettingsTab::beginSave(const std::string& key) {
    if (busyKeys_.busy.peek().contains(key)) {
        savingKeys_.insert(key);
        refreshNow();
    }
}

// Returns whether the save was being followed before this call. While the key is busy it returns
// true with the indicator shown; the pass that finds it finished returns true and hides it; the
// next returns false.
bool EngineSettingsTab::followOwnSave(const std::string& key) {
    const bool was = savingKeys_.contains(key);
    if (was && !busyKeys_.busy.get().contains(key)) {
        savingKeys_.erase(key);
    }
    if (const auto found = savingIndicators_.find(key); found != savingIndicators_.end()) {
        found->second->setVisible(savingKeys_.contains(key));
    }
    return was;
}

// The indicator is bound to the key "settings", so onSave has to pass that key to beginSave for it
// to appear. The caller must add the returned row to a layout.
EngineSettingsTab::SaveRow EngineSettingsTab::saveRow(std::function<void()> onSave,
                                                      std::function<void()> onReload) {
    auto* row = new QHBoxLayout();
    auto* save = new QPushButton(QStringLiteral("Salvar no motor"));
    save->setObjectName("saveButton");
    widgets::makeProminent(save);
    connect(save, &QPushButton::clicked, this, std::move(onSave));
    auto* reload = new QPushButton(QStringLiteral("Recarregar"));
    reload->setObjectName("reloadButton");
    connect(reload, &QPushButton::clicked, this, std::move(onReload));
    row->addWidget(save);
    row->addWidget(reload);
    row->addWidget(savingIndicator("settings"));
    row->addWidget(editsNote());
    row->addStretch(1);
    return {row, save};
}

QWidget* EngineSettingsTab::savingIndicator(const std::string& key) {
    auto* box = new QWidget();
    box->setObjectName("savingIndicator");
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(new widgets::ActivitySpinner(box));
    layout->addWidget(rowNote(QStringLiteral("Salvando…"), presentation::Theme::textSecondary(), box));
    box->hide();
    savingIndicators_[key] = box;
    return box;
}

QWidget* EngineSettingsTab::editsNote() {
    auto* box = new QWidget();
    box->setObjectName("editsNote");
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(rowNote(QStringLiteral("Alterações não salvas"), presentation::Theme::orange(), box));
    auto* discard = new QPushButton(QStringLiteral("Descartar"), box);
    discard->setObjectName("discardButton");
    discard->setToolTip(QStringLiteral("Volta aos valores que o motor tem."));
    discard->setAccessibleDescription(
        QStringLiteral("Alterações não salvas. Volta aos valores que o motor tem."));
    connect(discard, &QPushButton::clicked, this, [this, discard] {
        // The button goes with the edits: the focus goes back to the control before it.
        if (discard->hasFocus()) {
            // Walks back to the nearest control that Tab can reach, and stops after a full circle
            // if there is none. This comes before load(), which hides the button once no edits are
            // left.
            for (QWidget* before = discard->previousInFocusChain(); before != discard;
                 before = before->previousInFocusChain()) {
                if (before->isVisible() && before->isEnabled() && (before->focusPolicy() & Qt::TabFocus)) {
                    before->setFocus(Qt::BacktabFocusReason);
                    break;
                }
            }
        }
        load();
    });
    layout->addWidget(discard);
    box->hide();
    editsNote_ = box;
    return box;
}

} // namespace orvane::settings
