/*
 * Lists the validation runs and starts new ones, keeping the widgets in step with the shared
 * state. The constructor builds the widgets, runs a first refresh and then asks for the list. The
 * refresh reads the link, the runs and the selected run, and rewrites the table only when the runs
 * differ from those last shown. Selection travels both ways: a row picked by the user goes to the
 * navigation operations, and a refresh puts the model's selected run back on the table. The
 * filling_ flag keeps the second direction from setting off the first.
 */
#include "station/ValidationTab.h"

#include "app-model/LinkState.h"
#include "app-model/NavigationState.h"
#include "app-model/StationState.h"
#include "platform/Async.h"
#include "platform/ObservationTracker.h"
#include "presentation/Labels.h"
#include "presentation/Theme.h"
#include "records/Formatters.h"
#include "station/StationDialogs.h"
#include "station/StationTexts.h"
#include "station/StationWidgets.h"
#include "widgets/EmptyHint.h"
#include "widgets/InfoCaption.h"
#include "widgets/PaintedText.h"
#include "widgets/PanelModifier.h"
#include "widgets/ProminentButton.h"
#include "widgets/StatusDot.h"
#include "widgets/Symbols.h"
#include "widgets/Typography.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace orvane::station {

using presentation::Labels;
using presentation::Theme;
using widgets::Typography;
using namespace widgets::symbol_literals;

namespace {

// The run's id is stored under this role on the item in column 0. Both directions of selection
// look it up there, so they do not depend on the displayed text.
constexpr int idRole = Qt::UserRole + 1;
constexpr const char* emptyTitle = "Nenhuma execução de validação";
constexpr const char* emptySubtitle =
    "Adicione um vídeo de referência para rodar o detector e gerar métricas de contagem.";

// The cell is made without a parent because setCellWidget hands it to the table, which then owns
// it together with the dot and the text inside.
QWidget* stateCell(const presentation::StateLabel& state) {
    auto* cell = new QWidget();
    auto* row = new QHBoxLayout(cell);
    row->setContentsMargins(6, 0, 6, 0);
    row->setSpacing(6);
    row->addWidget(new widgets::StatusDot(state.color, 8, cell), 0, Qt::AlignVCenter);
    row->addWidget(
        textView(qs(state.text), Typography::callout(), Theme::textPrimary(), cell, "runStateCell"), 0,
        Qt::AlignVCenter);
    row->addStretch(1);
    return cell;
}

} // namespace

ValidationTab::ValidationTab(Parts model, std::shared_ptr<StationDialogs> dialogs, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , dialogs_(std::move(dialogs)) {
    setObjectName("validationTab");
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(10);

    auto* header = new QHBoxLayout();
    header->setSpacing(6);
    dot_ = new widgets::StatusDot(Theme::orange(), 6, this);
    header->addWidget(dot_, 0, Qt::AlignVCenter);
    count_ = textView(QString(), Typography::callout(), Theme::textSecondary(), this, "runCount");
    header->addWidget(count_, 0, Qt::AlignVCenter);
    header->addStretch(1);
    // Both options start checked. addVideo reads them after the file has been chosen, so their
    // state at that moment is what counts.
    fast_ = new QCheckBox(QStringLiteral("Modo rápido"), this);
    fast_->setObjectName("runFast");
    fast_->setChecked(true);
    header->addWidget(fast_);
    annotate_ = new QCheckBox(QStringLiteral("Gerar vídeo anotado"), this);
    annotate_->setObjectName("runAnnotate");
    annotate_->setChecked(true);
    header->addWidget(annotate_);
    add_ = new QPushButton(QStringLiteral("Adicionar vídeo…"), this);
    add_->setObjectName("addVideo");
    widgets::makeProminent(add_);
    connect(add_, &QPushButton::clicked, this, &ValidationTab::addVideo);
    header->addWidget(add_);
    reload_ = refreshButton(this, "reloadRuns");
    QPushButton* reload = reload_;
    connect(reload, &QPushButton::clicked, this,
            [this] { platform::detach(model_.stationOps.loadValidationRuns()); });
    header->addWidget(reload);
    stack->addLayout(header);

    hint_ = new widgets::EmptyHint(QString::fromUtf8(emptyTitle), QString::fromUtf8(emptySubtitle),
                                   "checkmark.seal"_sym);
    // A refresh shows either this panel or the table, depending on whether there are runs. Both
    // have stretch 1, so the visible one takes the free height.
    empty_ = widgets::panel(hint_, 12, false);
    empty_->setObjectName("runsEmpty");
    empty_->setParent(this);
    stack->addWidget(empty_, 1);

    table_ = new QTableWidget(0, 4, this);
    table_->setObjectName("runsTable");
    table_->setAccessibleName(QStringLiteral("Execuções de validação"));
    // Arrows move from run to run; Tab leaves the table.
    table_->setTabKeyNavigation(false);
    table_->setHorizontalHeaderLabels({QStringLiteral("Execução"), QStringLiteral("Arquivo"),
                                       QStringLiteral("Estado"), QStringLiteral("Criada")});
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Row i must stay the row of runs[i]. With sorting on, setting an item could move its row
    // while fillTable is still filling the other columns.
    table_->setSortingEnabled(false);
    table_->verticalHeader()->setVisible(false);
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    // The last two columns keep the widths set below and the first two share the rest: in a
    // viewport 870 wide, 270 is taken and each stretched column gets 300.
    table_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Fixed);
    table_->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Fixed);
    table_->setColumnWidth(2, 120);
    table_->setColumnWidth(3, 150);
    table_->setStyleSheet(QStringLiteral("QTableWidget { border: 1px solid %1; border-radius: 8px; }")
                              .arg(Theme::css(Theme::border())));
    // Changes made by the code itself are ignored through filling_. An empty selection is ignored
    // too, so the model keeps its run when the table has nothing selected. The chosen cell may lie
    // in any column, hence the step to column 0 for the id.
    connect(table_, &QTableWidget::itemSelectionChanged, this, [this] {
        if (filling_) {
            return;
        }
        const QList<QTableWidgetItem*> chosen = table_->selectedItems();
        if (chosen.isEmpty()) {
            return;
        }
        const QTableWidgetItem* first = table_->item(chosen.front()->row(), 0);
        model_.navigationOps.selectRun(first->data(idRole).toString().toStdString());
    });
    stack->addWidget(table_, 1);

    stack->addWidget(
        new widgets::InfoCaption(QStringLiteral("Métricas são contagens; sem verdade de referência não há "
                                                "acurácia. Vídeos sintéticos não representam desempenho "
                                                "em vídeo real."),
                                 this));

    // The tracker comes last because refresh uses the widgets created above, and refreshNow calls
    // it before the constructor ends.
    tracker_ = new platform::ObservationTracker([this] { refresh(); }, this);
    tracker_->refreshNow();
    platform::detach(model_.stationOps.loadValidationRuns());
}

void ValidationTab::refresh() {
    const std::vector<records::RawObject>& runs = model_.station.validationRuns.get();
    // A read key does not read the runs: the tab says what it shows instead of "never run".
    const bool readOnly = model_.linkOps.isReadOnly();
    // Read-only alone does not count as unread, since runs already present are still shown. No
    // runs with a read-only key gives a gray dot, no runs otherwise gives orange, and three runs
    // give green with either key.
    const bool unread = readOnly && runs.empty();
    dot_->setColor(unread ? Theme::gray() : runs.empty() ? Theme::orange() : Theme::green());
    setText(count_, unread ? std::string(texts::runsReadOnlyCount) : texts::runCountText(runs.size()));
    hint_->setTitle(unread ? QString::fromUtf8(texts::runsReadOnlyTitle) : QString::fromUtf8(emptyTitle));
    hint_->setSubtitle(unread ? QString::fromUtf8(texts::runsReadOnlySubtitle)
                              : QString::fromUtf8(emptySubtitle));
    fast_->setEnabled(!readOnly);
    annotate_->setEnabled(!readOnly);
    reload_->setEnabled(!readOnly);
    // Adding needs a live connection as well as a key that can write; the options and the reload
    // button depend on the key alone.
    add_->setEnabled(model_.link.connection.get().isConnected() && !readOnly);
    empty_->setVisible(runs.empty());
    table_->setVisible(!runs.empty());
    // shown_ starts unset, which differs even from an empty list, so the first refresh fills the
    // table. Later refreshes caused by the link or the selection leave the rows alone.
    if (shown_ != runs) {
        fillTable(runs);
        shown_ = runs;
    }
    // The selection follows the model's.
    const std::optional<std::string> selected = model_.navigation.selectedRunID.get();
    // Set only after fillTable, which ends by clearing the flag. selectRow and clearSelection emit
    // itemSelectionChanged at once, and without the flag that would send the selection back to the
    // model.
    filling_ = true;
    int row = -1;
    for (int i = 0; i < table_->rowCount(); ++i) {
        // With runs a, b, c and b selected, row becomes 1. It stays -1 when nothing is selected or
        // the id is no longer listed, and the table selection is then cleared.
        if (selected && table_->item(i, 0)->data(idRole).toString().toStdString() == *selected) {
            row = i;
            break;
        }
    }
    if (row < 0) {
        table_->clearSelection();
    } else if (table_->currentRow() != row || table_->selectedItems().isEmpty()) {
        table_->selectRow(row);
    }
    filling_ = false;
}

// Clearing the contents also drops the selection, so refresh restores it after this call.
void ValidationTab::fillTable(const std::vector<records::RawObject>& runs) {
    filling_ = true;
    table_->clearContents();
    table_->setRowCount(static_cast<int>(runs.size()));
    for (int i = 0; i < static_cast<int>(runs.size()); ++i) {
        const records::RawObject& run = runs[static_cast<std::size_t>(i)];
        auto* id = new QTableWidgetItem(qs(run.id()));
        id->setData(idRole, qs(run.id()));
        id->setFont(Typography::monospacedFont(12));
        table_->setItem(i, 0, id);
        auto* file = new QTableWidgetItem(qs(texts::runFileName(run)));
        file->setForeground(Theme::textSecondary());
        table_->setItem(i, 1, file);
        const presentation::StateLabel state = Labels::analysisState(texts::runState(run));
        auto* stateItem = new QTableWidgetItem();
        // The visible label is drawn by the cell widget, so the item carries no display text and
        // offers the state to assistive tools through the accessible role.
        stateItem->setData(Qt::AccessibleTextRole, qs(state.text));
        table_->setItem(i, 2, stateItem);
        table_->setCellWidget(i, 2, stateCell(state));
        auto* created =
            new QTableWidgetItem(qs(records::Formatters::utc(texts::runString(run, "created_at"))));
        created->setForeground(Theme::textTertiary());
        table_->setItem(i, 3, created);
    }
    filling_ = false;
}

// The tab may be destroyed while the dialog is open. The local copy keeps the dialogs object alive
// for the call, and the QPointer turns null if the tab is gone, so no member is touched before
// that check. Without a chosen path no run starts.
void ValidationTab::addVideo() {
    std::shared_ptr<StationDialogs> dialogs = dialogs_;
    QPointer<ValidationTab> self(this);
    const std::optional<std::string> path =
        dialogs->chooseVideo({"Escolha o vídeo de referência para a validação."});
    if (!self || !path) {
        return;
    }
    model_.stationOps.startValidation(*path, fast_->isChecked(), annotate_->isChecked());
}

} // namespace orvane::station
