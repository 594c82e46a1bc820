/*
 * Shows how much space the engine's clips take, lets the operator edit the space budget, and lists
 * the largest clips. The constructor builds every widget and binds the budget fields to the form,
 * then observation drives refresh, which fills the form before it updates the usage figures and
 * the clip rows. The gate ties the form to one connection generation: loadFields marks it loaded,
 * and until then save sends nothing and its button stays off. Edits leave through patch, and the
 * engine's answer comes back by way of the observed settings.
 */
#include "settings/StorageSettingsView.h"

#include "app-model/LinkState.h"
#include "app-model/NavigationState.h"
#include "app-model/NoticesState.h"
#include "app-model/SettingsState.h"
#include "platform/Async.h"
#include "platform/ObservationTracker.h"
#include "presentation/Labels.h"
#include "presentation/Theme.h"
#include "records/Equality.h"
#include "records/RawObject.h"
#include "records/SettingsPatch.h"
#include "settings/NumberRules.h"
#include "settings/SettingsForm.h"
#include "settings/SettingsTexts.h"
#include "widgets/Chip.h"
#include "widgets/StatusDot.h"
#include "widgets/Typography.h"
#include "widgets/WidgetParts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvane::settings {

using presentation::Labels;
using presentation::Theme;
using widgets::Typography;
using namespace widgets::symbol_literals;

namespace {

// The text is shown literally, so markup inside a clip's title or size is not interpreted. Callers
// that pass a null parent must add the label to a layout, which then gives it one.
QLabel* secondaryText(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Theme::textSecondary());
    label->setPalette(palette);
    return label;
}

} // namespace

StorageSettingsView::StorageSettingsView(Parts model, QWidget* parent)
    : EngineSettingsTab(model.busyKeys, parent)
    , model_(model) {
    FormPage* page = FormPage::filling(this);

    QVBoxLayout* usage = page->section(QStringLiteral("Uso atual"), "usageSection").column;
    usage_ = new QWidget();
    usage->addWidget(usage_);
    auto* usageColumn = widgets::stack(usage_, 6);
    auto* stateRow = new QHBoxLayout();
    auto* dot = new widgets::StatusDot(QColor(), 8, usage_);
    // refreshUsage casts this pointer back to StatusDot without a check, so no other kind of
    // widget may be stored here.
    usageDot_ = dot;
    usageState_ = new QLabel(usage_);
    usageState_->setObjectName("storageState");
    usageState_->setTextFormat(Qt::PlainText);
    usageState_->setWordWrap(true);
    stateRow->addWidget(dot);
    stateRow->addWidget(usageState_, 1);
    usageColumn->addLayout(stateRow);
    used_ = labeledValue(QStringLiteral("Usado"), usageColumn, "usedValue");
    freeDisk_ = labeledValue(QStringLiteral("Livre no disco"), usageColumn, "freeDiskValue");
    protected_ = labeledValue(QStringLiteral("Protegido"), usageColumn, "protectedValue");
    clips_ = labeledValue(QStringLiteral("Clipes"), usageColumn, "clipsValue");
    bar_ = new QProgressBar(usage_);
    bar_->setObjectName("usageBar");
    // The bar counts thousandths of the budget, which refreshUsage relies on when it scales the
    // ratio by 1000.
    bar_->setRange(0, 1000);
    bar_->setTextVisible(false);
    bar_->setFixedHeight(6);
    usageColumn->addWidget(bar_);
    // Sits beside usage_ rather than inside it: refreshUsage shows exactly one of the two, so this
    // line must not be hidden along with the figures.
    noData_ = secondaryText(QStringLiteral("Sem dados do motor."), nullptr);
    noData_->setObjectName("noStorageData");
    usage->addWidget(noData_);
    const SymbolRow full =
        symbolRow("exclamationmark.triangle"_sym,
                  QStringLiteral("Armazenamento cheio: novos clipes não estão sendo salvos. Aumente o "
                                 "orçamento, libere espaço ou exclua eventos não protegidos."),
                  Theme::orange(), Typography::body(), usage, "storageFull");
    // The warning also hangs outside usage_, so it can appear when the engine reports a recording
    // state but no storage figures.
    fullWarning_ = full.row;
    // The text keeps the default colour; only the symbol is orange.
    full.text->setPalette(Theme::darkPalette());

    // A read key reads none of the budget: the tab says so instead of showing values that are not the
    // processor's.
    QVBoxLayout* unread = page->section(QStringLiteral("Orçamento"), "unreadSection").column;
    // This section and the next carry the same title because they stand in for each other: refresh
    // shows one and hides the other.
    const ColoredText status = readKeyStatus();
    caption(status.text, status.color, unread, "unreadStatus");
    caption(QStringLiteral("O orçamento de espaço deste servidor só é lido e alterado com acesso de "
                           "administrador, no servidor de origem."),
            unread);

    QVBoxLayout* budget = page->section(QStringLiteral("Orçamento"), "budgetSection").column;
    using records::StorageSettings;
    // Settings without the storage section: the values shown are this tab's own, saved as shown.
    absentNote_ = caption(QString(), Theme::orange(), budget, "absentNote");
    absentNote_->hide();
    auto* budgetField = new NumberField(3);
    budgetField->setObjectName("budget");
    budgetField->setRule(
        [](double megabytes) { return NumberRules::megabytesProblem("Orçamento (MB)", megabytes); });
    controlRow(QStringLiteral("Orçamento (MB)"), budgetField, budget);
    form_.add(std::make_unique<DoubleSpinBinding>(budgetField, 20000), sections::storage,
              &StorageSettings::budgetMb);
    auto* minFreeField = new NumberField(3);
    minFreeField->setObjectName("minFree");
    minFreeField->setRule([](double megabytes) {
        return NumberRules::megabytesProblem("Espaço livre mínimo (MB)", megabytes);
    });
    controlRow(QStringLiteral("Espaço livre mínimo (MB)"), minFreeField, budget);
    form_.add(std::make_unique<DoubleSpinBinding>(minFreeField, 2000), sections::storage,
              &StorageSettings::minFreeMb);
    clipsDir_ = labeledValue(QStringLiteral("Pasta de clipes"), budget, "clipsDir");
    auto* autoPrune =
        new QCheckBox(QStringLiteral("Permitir apagar vídeos de eventos automaticamente ao encher"));
    autoPrune->setObjectName("autoPruneEvents");
    budget->addWidget(autoPrune);
    // An engine that does not say leaves automatic deletion off.
    autoPruneEvents_ = form_.addWith<CheckBinding>(
        std::make_unique<CheckBinding>(autoPrune, false),
        [](CheckBinding& field, const records::EngineSettings& settings, bool keepEdits) {
            // Without a storage section the checkbox is left as it stands. With one, an unset flag
            // compares unequal to true, so unset and false both load as unchecked.
            if (settings.storage) {
                field.load(settings.storage->autoPruneEvents == true, keepEdits);
            }
        },
        [](const CheckBinding& field, records::SettingsPatch& patch) {
            putAt(patch, field.value(), &records::SettingsPatch::storage, &StorageSettings::autoPruneEvents);
        });
    auto* worstFirst = new QCheckBox(QStringLiteral("Apagar primeiro o clipe de menor valor"));
    worstFirst->setObjectName("pruneWorstFirst");
    budget->addWidget(worstFirst);
    pruneWorstFirst_ = form_.add(std::make_unique<CheckBinding>(worstFirst, true), sections::storage,
                                 &StorageSettings::pruneWorstFirst);
    // The deletion order matters only while automatic deletion is allowed, so the second checkbox
    // follows the first. loadFields and refresh repeat this step after they load or reset the
    // form.
    autoPruneEvents_->changed = [this] {
        pruneWorstFirst_->control()->setEnabled(autoPruneEvents_->value());
    };
    form_.onEdit = [this] { noteEdits(); };
    caption(QStringLiteral(
                "Sai primeiro o que não tem trajetória medida (luz parada), depois os transitórios, "
                "depois o que tem trajetória, e por último o que você marcou ou revisou. Desligado, apaga "
                "o mais antigo, como antes."),
            budget);
    caption(QStringLiteral(
                "Eventos protegidos nunca são apagados automaticamente. Quando não há espaço seguro, a "
                "gravação para e o estado fica visível na tela Observar."),
            budget);
    const SaveRow actions = saveRow([this] { save(); }, [this] { reload(); });
    saveButton_ = actions.save;
    budget->addLayout(actions.row);

    QVBoxLayout* largest = page->section(QStringLiteral("Maiores clipes"), "largestSection").column;
    noClips_ = secondaryText(QStringLiteral("Sem lista disponível."), nullptr);
    noClips_->setObjectName("noClips");
    largest->addWidget(noClips_);
    auto* rows = new QWidget();
    rows->setObjectName("clipRows");
    largest->addWidget(rows);
    clipRows_ = new QVBoxLayout(rows);
    clipRows_->setContentsMargins(0, 0, 0, 0);
    clipRows_->setSpacing(4);
    page->finish();
    // Both lookups depend on the object names given to the sections above. A renamed section would
    // leave a null pointer here, and refresh uses both without checking.
    unreadNote_ = findChild<QWidget*>(QStringLiteral("unreadSection"));
    budgetSection_ = findChild<QWidget*>(QStringLiteral("budgetSection"));

    // Comes last because refresh touches the widgets, the bindings and the two section pointers
    // set up above.
    observe();
}

StorageSettingsView::~StorageSettingsView() = default;

// Each time the tab is shown the storage report is requested again, not just the first time. The
// request is detached, so showing the page does not wait for it.
void StorageSettingsView::showEvent(QShowEvent* event) {
    EngineSettingsTab::showEvent(event);
    platform::detach(model_.settingsOps.loadStorage());
}

// The form's settings and the storage report are separate requests, so both are started to bring
// the whole tab up to date.
void StorageSettingsView::reload() {
    load();
    platform::detach(model_.settingsOps.loadStorage());
}

void StorageSettingsView::loadFields(bool keepEdits) {
    // Uses peek because refresh already makes the observed read of the same value before it calls
    // this.
    const std::optional<records::EngineSettings>& settings = model_.settings.engineSettings.peek();
    if (!settings) {
        // Leaving before markLoaded keeps the gate shut, so the fields' starting values cannot be
        // saved as if the engine had sent them.
        return;
    }
    // Read from the engine in use: without its storage section the values shown are saved as they
    // are.
    form_.load(*settings, keepEdits);
    pruneWorstFirst_->control()->setEnabled(autoPruneEvents_->value());
    // Marked only once the form holds the settings: from here on save accepts this generation,
    // until the connection changes.
    gate_.markLoaded(model_.linkOps.currentGeneration());
}

bool StorageSettingsView::hasEdits() const {
    return form_.edited();
}

records::SettingsPatch StorageSettingsView::patch() const {
    return form_.patch();
}

void StorageSettingsView::save() {
    // Checked again here although the button is disabled in the same case: the generation may have
    // moved on since the last refresh, and values loaded under an older connection must not go to
    // the new one.
    if (!gate_.loadedFor(model_.linkOps.currentGeneration())) {
        return;
    }
    model_.settingsOps.saveSettings(patch());
    // The key must match the one refresh passes to followOwnSave, or the tab would not recognise
    // the answer to its own save.
    beginSave("settings");
}

void StorageSettingsView::refresh() {
    (void)model_.link.api.get();
    // Another processor: the form starts over. A new connection to the same one keeps what the
    // operator typed; either waits for the engine's values again.
    const FormGate::Renewal renewal = gate_.renew(model_.linkOps.currentGeneration());
    if (renewal == FormGate::Renewal::otherProcessor) {
        form_.reset();
    }
    if (renewal != FormGate::Renewal::none) {
        pruneWorstFirst_->control()->setEnabled(autoPruneEvents_->value());
        // Forgetting the last settings forces a load even if the new connection delivers equal
        // ones. Otherwise the comparison below would find no change, the gate would never be
        // marked for this generation and saving would stay off.
        seen_.reset();
    }
    // Must run before the load, as its result decides whether typed values survive: the answer to
    // this tab's own save replaces them, while any other change in the settings keeps them.
    const bool answering = followOwnSave("settings");
    const std::optional<records::EngineSettings>& settings = model_.settings.engineSettings.get();
    // seen_ has two levels of emptiness: nothing examined yet, or examined and found to be without
    // settings. The first refresh therefore always enters this block, even when the engine has
    // sent nothing.
    if (!seen_ || *seen_ != settings) {
        seen_ = settings;
        loadFields(!answering);
        noteEdits();
    }
    const std::optional<std::string> clipsDir =
        settings && settings->storage ? settings->storage->clipsDir : std::nullopt;
    clipsDir_->setValue(clipsDir ? QString::fromStdString(*clipsDir) : QStringLiteral("—"));
    // Asked after the block above, since loadFields may just have marked this generation.
    const bool loaded = gate_.loadedFor(model_.linkOps.currentGeneration());
    const QString absent = loaded && settings
                               ? absentSectionsText({{"Armazenamento", settings->storage.has_value()}})
                               : QString();
    absentNote_->setText(absent);
    absentNote_->setVisible(!absent.isEmpty());
    // Being read-only is not enough to hide the budget: if settings were loaded for this
    // generation, the real values are shown.
    const bool unread = model_.linkOps.isReadOnly() && !loaded;
    budgetSection_->setVisible(!unread);
    unreadNote_->setVisible(unread);
    saveButton_->setEnabled(model_.link.connection.get().isConnected() && loaded);
    refreshUsage();
    refreshClips();
}

// Works from a copy of the engine's last storage status. With none, the figures give way to the
// no-data line, and the labels keep their old text while hidden.
void StorageSettingsView::refreshUsage() {
    const std::optional<records::EngineState>& state = model_.link.state.get();
    const std::optional<records::StorageStatus> storage = state ? state->storage : std::nullopt;
    usage_->setVisible(storage.has_value());
    noData_->setVisible(!storage.has_value());
    if (storage) {
        // The engine's last word on its space no longer holds once it stops answering: the figures
        // stay, said to be the last ones read.
        const bool answers = model_.linkOps.engineAnswers();
        const presentation::StateLabel label =
            answers ? Labels::storageState(storage->state)
                    : presentation::StateLabel{unknownStorageText(model_.link.connection.get().isConnected()),
                                               Theme::gray()};
        static_cast<widgets::StatusDot*>(usageDot_)->setColor(label.color);
        usageState_->setText(QString::fromStdString(label.text));
        QPalette palette = usageState_->palette();
        palette.setColor(QPalette::WindowText, answers ? label.color : Theme::textSecondary());
        usageState_->setPalette(palette);
        used_->setValue(megabytesText(storage->usedMb) + QStringLiteral(" de ") +
                        megabytesText(storage->budgetMb));
        freeDisk_->setValue(megabytesText(storage->freeDiskMb));
        protected_->setValue(megabytesText(storage->protectedMb));
        // A missing clip count is shown as 0.
        clips_->setValue(QString::number(storage->clips.value_or(0)));
        // The bar needs both figures and a budget above zero, which also keeps the division below
        // from dividing by zero. It is hidden when the engine stops answering, though the figures
        // stay.
        const bool showBar = answers && storage->usedMb && storage->budgetMb && *storage->budgetMb > 0;
        bar_->setVisible(showBar);
        if (showBar) {
            // With a budget of 20000, 15000 used gives 0.75, so the bar stands at 750 in cyan.
            // 25000 used gives 1.25, which is capped to 1000 and drawn in orange. Exactly 0.9 is
            // still cyan.
            const double ratio = *storage->usedMb / *storage->budgetMb;
            bar_->setValue(static_cast<int>(std::min(ratio, 1.0) * 1000));
            QPalette barPalette = bar_->palette();
            barPalette.setColor(QPalette::Highlight, ratio > 0.9 ? Theme::orange() : Theme::cyan());
            bar_->setPalette(barPalette);
            bar_->setProperty("tint", ratio > 0.9 ? QStringLiteral("orange") : QStringLiteral("cyan"));
        }
    }
    // Taken from the recording state, not from the figures, so a bar at its end does not raise the
    // warning by itself.
    const bool full = state && state->recording && state->recording->state == "stopped_no_space";
    fullWarning_->setVisible(full);
}

void StorageSettingsView::refreshClips() {
    const std::vector<records::JSONValue::Object> clips = largestClips(model_.settings.storageReport.get());
    noClips_->setVisible(clips.empty());
    // Rows are rebuilt only when the list changed.
    std::vector<std::string> keys;
    // Only the rows that will be shown count towards the comparison, so a change further down the
    // list rebuilds nothing.
    for (std::size_t i = 0; i < clips.size() && i < shownClips; ++i) {
        keys.push_back(records::JSONValue(clips[i]).display());
    }
    if (shownClipKeys_ == keys) {
        return;
    }
    shownClipKeys_ = keys;
    // takeAt hands over the layout item, and deleting that item does not delete its widget, so
    // each is deleted separately. The widget goes first because it is reached through the item.
    while (QLayoutItem* item = clipRows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (std::size_t i = 0; i < clips.size() && i < shownClips; ++i) {
        const records::JSONValue::Object& clip = clips[i];
        auto* row = new QWidget();
        row->setObjectName(QStringLiteral("clipRow%1").arg(i));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        auto* title = new QLabel(clipTitle(clip), row);
        title->setObjectName("clipTitle");
        title->setTextFormat(Qt::PlainText);
        title->setMinimumWidth(0);
        // Ignoring the title's preferred width lets a long one be cut short instead of pushing the
        // size, the chip and the button out of the row.
        title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        layout->addWidget(title, 1);
        QLabel* size = secondaryText(clipSizeText(clip), row);
        size->setObjectName("clipSize");
        layout->addWidget(size);
        if (clipProtected(clip)) {
            auto* chip = new widgets::Chip(QStringLiteral("Protegido"), Theme::cyan(), row);
            chip->setObjectName("protectedChip");
            layout->addWidget(chip);
        }
        // A clip without an event ID has nothing to open, so its row gets no button.
        if (const std::optional<std::string> eventID = clipEventID(clip)) {
            auto* open = new QPushButton(QStringLiteral("Ver"), row);
            open->setObjectName("openReview");
            open->setFont(Typography::caption());
            // Every row's button says "Ver": a screen reader hears which clip it opens after it.
            open->setAccessibleDescription(title->text() + QStringLiteral(", ") + size->text());
            // The click comes long after this loop has ended, so the handler captures its own copy
            // of the ID.
            const std::string id = *eventID;
            connect(open, &QPushButton::clicked, this, [this, id] {
                model_.navigationOps.openReview(id);
                model_.noticesOps.bringMainWindowForward();
            });
            layout->addWidget(open);
        }
        clipRows_->addWidget(row);
    }
}

} // namespace orvane::settings
