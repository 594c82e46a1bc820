/*
 * Lists the station's sources as rows that are reused between refreshes. refresh() runs from the
 * observation tracker, works out what the current access permits, sets the texts and buttons, and
 * passes sources, selection and active id to rebuildRows(). Clicks and keys in a row go out
 * through its callbacks: selecting writes to the navigation, and the changed selection returns
 * through a refresh that remakes the rows concerned. The layout holds the row order and shownRows_
 * what each row was built from, and the two have to match for reuse to work.
 */
#include "station/SourcesTab.h"

#include "app-model/LinkState.h"
#include "app-model/NavigationState.h"
#include "app-model/StationState.h"
#include "connection/ProcessorStore.h"
#include "platform/Async.h"
#include "platform/ObservationTracker.h"
#include "presentation/Theme.h"
#include "records/Equality.h"
#include "station/SourceRow.h"
#include "station/StationTexts.h"
#include "station/StationWidgets.h"
#include "widgets/EmptyHint.h"
#include "widgets/InfoCaption.h"
#include "widgets/PaintedText.h"
#include "widgets/PanelModifier.h"
#include "widgets/ProminentButton.h"
#include "widgets/Symbols.h"
#include "widgets/Typography.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvane::station {

using presentation::Theme;
using widgets::Typography;
using namespace widgets::symbol_literals;

namespace {

constexpr const char* emptySubtitleReadOnly = "O servidor não informou fontes disponíveis para este acesso.";
constexpr const char* emptySubtitle =
    "Use “Adicionar câmera…” para cadastrar uma câmera USB, uma câmera de rede, um link de vídeo ou um "
    "arquivo do processador escolhido.";
constexpr const char* captionReadOnly = "Acesso de leitura: a fonte ativa é escolhida no servidor de origem.";
constexpr const char* captionWritable =
    "Somente uma fonte fica ativa por vez neste motor. Ativar outra fonte reinicia trilhas e o buffer de "
    "gravação. Uma câmera só liga quando você aciona “Ativar”.";

} // namespace

SourcesTab::SourcesTab(Parts model, QWidget* parent)
    : QWidget(parent)
    , model_(model) {
    setObjectName("sourcesTab");
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(10);

    auto* top = new QHBoxLayout();
    count_ = textView(QString(), Typography::callout(), Theme::textSecondary(), this, "sourceCount");
    top->addWidget(count_, 0, Qt::AlignVCenter);
    top->addStretch(1);
    add_ = new QPushButton(QStringLiteral("Adicionar câmera…"), this);
    add_->setObjectName("addCamera");
    widgets::makeProminent(add_);
    // No source means a new camera; a row's "Editar" opens the same wizard with its source.
    connect(add_, &QPushButton::clicked, this, [this] { model_.stationOps.openCameraWizard(std::nullopt); });
    top->addWidget(add_);
    refresh_ = refreshButton(this, "refreshSources");
    connect(refresh_, &QPushButton::clicked, this,
            [this] { platform::detach(model_.stationOps.reloadSources()); });
    top->addWidget(refresh_);
    stack->addLayout(top);

    empty_ =
        new widgets::EmptyHint(QStringLiteral("Nenhuma fonte neste processador"), QString(), "camera"_sym);
    empty_->setObjectName("sourcesEmpty");
    emptyBox_ = widgets::panel(empty_, 12, false);
    emptyBox_->setParent(this);
    stack->addWidget(emptyBox_, 1);

    scroll_ = new QScrollArea(this);
    scroll_->setFocusPolicy(Qt::NoFocus); // it only scrolls: not a Tab stop
    scroll_->setObjectName("sourcesScroll");
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    rowsHost_ = new QWidget();
    rowsLayout_ = new QVBoxLayout(rowsHost_);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(6);
    // The closing stretch keeps a short list at the top. Rows are inserted by index ahead of it,
    // so it has to remain the last item.
    rowsLayout_->addStretch(1);
    scroll_->setWidget(rowsHost_);
    stack->addWidget(scroll_, 1);

    caption_ = new widgets::InfoCaption(QString(), this);
    caption_->setObjectName("sourcesCaption");
    stack->addWidget(caption_);

    tracker_ = new platform::ObservationTracker([this] { refresh(); }, this);
    tracker_->refreshNow();
}

// Reads the rows from the layout, so the result is in display order. The stretch has no widget,
// and the cast of its null pointer drops it.
std::vector<SourceRow*> SourcesTab::rows() const {
    std::vector<SourceRow*> found;
    for (int i = 0; i < rowsLayout_->count(); ++i) {
        if (auto* row = qobject_cast<SourceRow*>(rowsLayout_->itemAt(i)->widget())) {
            found.push_back(row);
        }
    }
    return found;
}

void SourcesTab::refresh() {
    const std::vector<records::Source>& sources = model_.station.sources.get();
    const bool readOnly = model_.linkOps.isReadOnly();
    // Editing needs a live connection as well as write access, whereas the hint and caption below
    // follow the access alone. A disconnected operator with write access therefore keeps the
    // writable texts with "Adicionar câmera…" disabled.
    const bool canEdit = model_.link.connection.get().isConnected() && !readOnly;
    const std::optional<connection::ProcessorProfile> profile =
        model_.linkOps.processorStore().profile(model_.link.selectedProfileID.get());
    // A selected id with no stored profile falls back to the local processor's name, so the count
    // line has a name to show.
    const std::string name = profile ? profile->name : model_.linkOps.processorStore().localProfile().name;

    setText(count_, texts::countLine(sources.size(), name));
    add_->setEnabled(canEdit);
    empty_->setSubtitle(QString::fromUtf8(readOnly ? emptySubtitleReadOnly : emptySubtitle));
    caption_->setText(QString::fromUtf8(readOnly ? captionReadOnly : captionWritable));
    emptyBox_->setVisible(sources.empty());
    scroll_->setVisible(!sources.empty());

    std::optional<std::string> active;
    if (const std::optional<records::EngineState>& state = model_.link.state.get()) {
        active = state->activeSourceId;
    }
    rebuildRows(sources, model_.navigation.selectedSourceID.get(), active, canEdit);
}

// Brings the layout in line with `sources` in one pass: `at` is the next position to fill, and
// whatever is still in `old` at the end no longer belongs. Suppose A, B and C are listed and the
// selection moves from A to B: A and B are remade because their mark changed, and C keeps its
// widget.
void SourcesTab::rebuildRows(const std::vector<records::Source>& sources,
                             const std::optional<std::string>& selected,
                             const std::optional<std::string>& active, bool canEdit) {
    RowsKey key{sources, selected, active, canEdit};
    if (shown_ == key) {
        return;
    }
    shown_ = std::move(key);
    // Only the rows whose source or marks changed are made anew, so that a screen reader hears
    // nothing of the others; a row made anew that had the focus hands it to its successor before
    // it goes, so the focus moves nowhere else meanwhile.
    std::map<std::string, SourceRow*> old;
    // Noted before any row is touched, since the focused row may be among those replaced.
    std::optional<std::string> focused;
    for (SourceRow* row : rows()) {
        old[row->sourceID()] = row;
        if (row->hasFocus()) {
            focused = row->sourceID();
        }
    }
    std::map<std::string, RowKey> shownRows;
    int at = 0;
    for (const records::Source& source : sources) {
        const bool isSelected = selected && *selected == source.id;
        const bool isActive = active && *active == source.id;
        RowKey rowKey{source, isSelected, isActive, canEdit};
        const auto held = old.find(source.id);
        const auto heldKey = shownRows_.find(source.id);
        // Reuse takes both the widget and an equal key from the last pass. Taking the row out of
        // `old` protects it from the removal loop below.
        if (held != old.end() && heldKey != shownRows_.end() && heldKey->second == rowKey) {
            SourceRow* row = held->second;
            old.erase(held);
            // Rows on their way out are still in the layout and shift the indexes. If A is dropped
            // from A, B, C, then B is found at 1 instead of 0 and moved, giving B, A, C; C then
            // moves to 1, giving B, C, A, and A is removed at the end.
            if (rowsLayout_->indexOf(row) != at) {
                rowsLayout_->removeWidget(row);
                rowsLayout_->insertWidget(at, row);
            }
            ++at;
            shownRows.emplace(source.id, std::move(rowKey));
            continue;
        }
        auto* row = new SourceRow(source, isSelected, isActive, canEdit, rowsHost_);
        const std::string id = source.id;
        // The callbacks outlive this loop, so they hold copies, not references into `sources`. The
        // copy used for editing cannot go stale, because a changed source gets a new row.
        row->onSelect = [this, id] { model_.navigationOps.selectSource(id); };
        row->onEdit = [this, source] { model_.stationOps.openCameraWizard(source); };
        row->onMove = [this, id](int delta) { focusRowBeside(id, delta); };
        row->onFocus = [this, row] { makeTabStop(row); };
        rowsLayout_->insertWidget(at++, row);
        if (focused == source.id) {
            row->show(); // a hidden row takes no focus
            row->setFocus(Qt::OtherFocusReason);
        }
        shownRows.emplace(source.id, std::move(rowKey));
    }
    // What is left was either replaced or is no longer listed. removeWidget() neither hides nor
    // deletes, so both are done here, the deletion deferred because this rebuild may have been
    // started by one of these rows' own click.
    for (const auto& [id, row] : old) {
        rowsLayout_->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    shownRows_ = std::move(shownRows);
    // The list is one Tab stop: the focused row, else the selected one, else the first.
    const std::vector<SourceRow*> made = rows();
    // The focused row wins wherever it stands: with A selected and C focused, the loop picks A and
    // then C. The selected row is taken only while nothing has been picked, so it cannot displace
    // a focused row above it.
    SourceRow* stop = nullptr;
    for (SourceRow* row : made) {
        if (row->hasFocus() || (!stop && row->selected())) {
            stop = row;
        }
    }
    makeTabStop(stop ? stop : (made.empty() ? nullptr : made.front()));
}

// ClickFocus takes the other rows out of the Tab order only; a click or an arrow can still focus
// them. A null `stop`, passed for an empty list, finds no row to change.
void SourcesTab::makeTabStop(SourceRow* stop) {
    for (SourceRow* row : rows()) {
        row->setFocusPolicy(row == stop ? Qt::StrongFocus : Qt::ClickFocus);
    }
}

// Moves the focus without selecting, and the row reached then becomes the Tab stop through its
// onFocus. The position is looked up at each key press, as rows may have moved since the callback
// was set.
void SourcesTab::focusRowBeside(const std::string& id, int delta) {
    const std::vector<SourceRow*> shown = rows();
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (shown[i]->sourceID() == id) {
            // Signed arithmetic lets a step above the first row come out as -1. With three rows,
            // -1 and 3 both fail the range check, so the focus stops at either end and does not
            // wrap around.
            const auto next = static_cast<std::ptrdiff_t>(i) + delta;
            if (next >= 0 && next < static_cast<std::ptrdiff_t>(shown.size())) {
                SourceRow* row = shown[static_cast<std::size_t>(next)];
                row->setFocus(Qt::OtherFocusReason);
                scroll_->ensureWidgetVisible(row);
            }
            return;
        }
    }
}

} // namespace orvane::station
