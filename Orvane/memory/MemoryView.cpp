/*
 * Builds the scene memory screen and keeps its widgets in step with the app model. The constructor
 * creates the pickers and the rules, reviews and context pages once; after that refresh(), the
 * callback given to the observation tracker, copies the model's state into them. Operator actions
 * go the other way, as calls on the navigation and memory operations. updating_ is set while
 * refresh() redraws, so that selection signals raised by the redraw are not taken for the
 * operator's choice. Loading follows visibility: showing the screen starts a load, hiding it
 * cancels that load, and refresh() may repeat one made before the engine could answer.
 */
#include "memory/MemoryView.h"

#include "app-model/CatalogState.h"
#include "app-model/LinkState.h"
#include "app-model/MemoryState.h"
#include "app-model/NavigationState.h"
#include "app-model/StationState.h"
#include "memory/MemoryTexts.h"
#include "memory/MemoryWidgets.h"
#include "memory/NewRuleSheet.h"
#include "memory/PatternTableModel.h"
#include "platform/Async.h"
#include "platform/ObservationTracker.h"
#include "presentation/Labels.h"
#include "presentation/Theme.h"
#include "records/Equality.h"
#include "records/Source.h"
#include "widgets/Chip.h"
#include "widgets/EmptyHint.h"
#include "widgets/FieldName.h"
#include "widgets/InfoCaption.h"
#include "widgets/KeyValueRow.h"
#include "widgets/PaintedText.h"
#include "widgets/PanelModifier.h"
#include "widgets/SegmentedPicker.h"
#include "widgets/Symbols.h"
#include "widgets/Typography.h"
#include "widgets/WidgetParts.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvane::memory {

using app::MemoryTab;
using presentation::Labels;
using presentation::Theme;
using widgets::PaintedText;
using widgets::Typography;
using namespace widgets::symbol_literals;

namespace {

// The numeric value of each tab serves as its segment id and, in refresh(), as the index of its
// page.
constexpr std::array<std::pair<MemoryTab, const char*>, 3> tabLabels{{
    {MemoryTab::patterns, "Regras"},
    {MemoryTab::reviews, "Revisões"},
    {MemoryTab::context, "Contexto da cena"},
}};

// Wraps content in a frameless, transparent scroll area, which becomes its owner. The content's
// layout must be set before this call, as QScrollArea::setWidget() requires.
QScrollArea* scrollArea(QWidget* content, QWidget* parent) {
    auto* area = new QScrollArea(parent);
    area->setFocusPolicy(Qt::NoFocus); // it only scrolls: not a Tab stop
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setWidget(content);
    area->viewport()->setAutoFillBackground(false);
    // This must come after setWidget(), which turns the content's background filling on; set
    // earlier, it would be undone and the content would cover the panel behind it.
    content->setAutoFillBackground(false);
    return area;
}

// The rounded panel behind a reviewed example.
class ReviewRow : public QFrame {
public:
    explicit ReviewRow(QWidget* parent)
        : QFrame(parent) {
        setObjectName("reviewRow");
        // The rule selects by object name, so the background and radius apply to the row itself
        // and are not passed on to the labels and buttons inside it.
        setStyleSheet(QStringLiteral("#reviewRow { background: %1; border-radius: 8px; }")
                          .arg(Theme::css(Theme::panel())));
    }
};

} // namespace

MemoryView::MemoryView(Parts model, QWidget* parent)
    : QWidget(parent)
    , model_(model) {
    setObjectName("memoryView");
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(10, 10, 10, 10);
    stack->setSpacing(10);

    // Header.
    auto* header = new QWidget(this);
    header->setFixedHeight(42);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(10);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(1);
    titles->addWidget(text(QStringLiteral("Memória da cena"), Typography::systemFont(15, QFont::DemiBold),
                           Theme::textPrimary(), header));
    titles->addWidget(text(QStringLiteral("Regras persistentes, separadas dos eventos observados."),
                           Typography::caption(), Theme::textTertiary(), header));
    headerRow->addLayout(titles);
    headerRow->addStretch(1);
    search_ = new QLineEdit(header);
    search_->setObjectName("memorySearch");
    search_->setAccessibleName(QStringLiteral("Buscar regras"));
    search_->setPlaceholderText(QStringLiteral("Buscar regra"));
    search_->setFixedWidth(220);
    // textEdited is raised by the operator's typing but not by setText(), so the text that
    // refresh() writes into the field does not return to the model as a new search.
    connect(search_, &QLineEdit::textEdited, this,
            [this](const QString& value) { model_.navigationOps.setMemorySearch(value.toStdString()); });
    headerRow->addWidget(search_);
    newRule_ = new QPushButton(QStringLiteral("Nova regra…"), header);
    newRule_->setObjectName("newRuleButton");
    connect(newRule_, &QPushButton::clicked, this, [this] { openNewRule(); });
    headerRow->addWidget(newRule_);
    reload_ = new QToolButton(header);
    reload_->setObjectName("memoryReload");
    reload_->setIcon(widgets::Symbols::icon("arrow.clockwise"_sym, Theme::textSecondary(), 16));
    reload_->setAccessibleName(QStringLiteral("Recarregar"));
    reload_->setAutoRaise(true);
    connect(reload_, &QToolButton::clicked, this, [this] { reload(); });
    headerRow->addWidget(reload_);
    stack->addWidget(header);

    // Scene and tab pickers.
    auto* selectors = new QHBoxLayout();
    selectors->setSpacing(10);
    scenePicker_ = new QComboBox(this);
    scenePicker_->setObjectName("scenePicker");
    widgets::nameField(scenePicker_, QStringLiteral("Cena"));
    scenePicker_->setFixedWidth(260);
    connect(scenePicker_, &QComboBox::activated, this, [this](int index) {
        // QComboBox raises activated for a choice made by the operator, not for setCurrentIndex()
        // or a refill; the flag also keeps out a choice that arrives while refresh() is redrawing.
        if (!updating_) {
            chooseScene(scenePicker_->itemData(index).toString().toStdString());
        }
    });
    selectors->addWidget(scenePicker_);
    tabs_ = new widgets::SegmentedPicker(widgets::ChoiceKind::tabs, QStringLiteral("Seções do aprendizado"),
                                         this);
    tabs_->setObjectName("memoryTabs");
    for (const auto& [tab, label] : tabLabels) {
        tabs_->addSegment(QString::fromUtf8(label), static_cast<int>(tab),
                          QStringLiteral("memoryTab%1").arg(static_cast<int>(tab)), false);
    }
    // The handler only stores the tab in the navigation state. The visible page changes in
    // refresh(), which reads that state back, so a tab set from elsewhere in the app takes the
    // same path.
    connect(tabs_, &widgets::SegmentedPicker::chosenByOperator, this,
            [this](int id) { model_.navigationOps.setMemoryTab(static_cast<MemoryTab>(id)); });
    selectors->addWidget(tabs_);
    selectors->addStretch(1);
    stack->addLayout(selectors);

    // Tab contents.
    pages_ = new QStackedWidget(this);
    pages_->setObjectName("memoryPages");
    auto* rulesPage = new QFrame(pages_);
    buildRulesPage(rulesPage);
    pages_->addWidget(rulesPage);

    // Created without a parent, since the scroll area takes ownership when it receives the widget.
    auto* reviews = new QWidget();
    reviews->setObjectName("reviewsList");
    reviewsColumn_ = new QVBoxLayout(reviews);
    reviewsColumn_->setContentsMargins(0, 0, 0, 0);
    reviewsColumn_->setSpacing(6);
    pages_->addWidget(scrollArea(reviews, pages_));

    auto* context = new QWidget();
    context->setObjectName("contextView");
    contextColumn_ = new QVBoxLayout(context);
    contextColumn_->setContentsMargins(12, 12, 12, 12);
    contextColumn_->setSpacing(10);
    auto* contextArea = scrollArea(context, nullptr);
    pages_->addWidget(widgets::panel(contextArea, 0, false));
    stack->addWidget(pages_, 1);

    // Comes last because refreshNow() leads to refresh(), which uses the pickers, the pages, the
    // table and both columns; all of them must exist by then.
    tracker_ = new platform::ObservationTracker([this] { refresh(); }, this);
    tracker_->refreshNow();
}

// Builds the rules page: a stack holding the hint and the table, of which refreshRules() shows
// one, above the count line. Called once from the constructor, before the first refresh.
void MemoryView::buildRulesPage(QWidget* page) {
    page->setObjectName("rulesPage");
    page->setStyleSheet(QStringLiteral("#rulesPage { border: 1px solid %1; border-radius: 8px; }")
                            .arg(Theme::css(Theme::border())));
    auto* column = new QVBoxLayout(page);
    // One pixel on each side leaves the border of the page visible around its contents.
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    rulesStack_ = new QStackedWidget(page);
    rulesHint_ = new widgets::EmptyHint(QString(), std::nullopt, "graduationcap"_sym, rulesStack_);
    rulesHint_->setObjectName("rulesHint");
    rulesStack_->addWidget(rulesHint_);

    table_ = new QTableView(rulesStack_);
    table_->setObjectName("rulesTable");
    table_->setAccessibleName(QStringLiteral("Regras aprendidas"));
    // The table is the parent because setModel() does not take ownership of a model; the same
    // holds for the delegate below.
    tableModel_ = new PatternTableModel(table_);
    // setModel() also gives the table its selection model, so the selectionChanged connection
    // further down has to be made after this line. Setting another model later would leave that
    // connection on the old selection model.
    table_->setModel(tableModel_);
    table_->setItemDelegate(new PatternRowDelegate(table_));
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Arrows move from rule to rule; Tab leaves the table for the inspector beside it.
    table_->setTabKeyNavigation(false);
    table_->setSortingEnabled(false);
    table_->setShowGrid(false);
    table_->setFrameShape(QFrame::NoFrame);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setContextMenuPolicy(Qt::NoContextMenu);
    table_->setAlternatingRowColors(true);
    table_->verticalHeader()->hide();
    // Rows are fixed at the height the delegate declares, so neither the operator nor the contents
    // can resize them.
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setDefaultSectionSize(PatternRowDelegate::rowHeight);
    QHeaderView* columns = table_->horizontalHeader();
    // The rule column takes whatever the other three leave: with their starting widths of 150, 130
    // and 90, a viewport of 800 pixels gives it 430. Origin and state can be dragged; context
    // cannot.
    columns->setSectionResizeMode(PatternTableModel::rule, QHeaderView::Stretch);
    columns->setSectionResizeMode(PatternTableModel::origin, QHeaderView::Interactive);
    columns->setSectionResizeMode(PatternTableModel::state, QHeaderView::Interactive);
    columns->setSectionResizeMode(PatternTableModel::context, QHeaderView::Fixed);
    columns->setMinimumSectionSize(60);
    columns->resizeSection(PatternTableModel::origin, 150);
    columns->resizeSection(PatternTableModel::state, 130);
    columns->resizeSection(PatternTableModel::context, 90);
    columns->setHighlightSections(false);
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (updating_) {
            return;
        }
        // The operator's own choice, a row or none (Ctrl+click on the selected row): the inspector
        // follows it. A search or reload that hides the row changes nothing (they redraw while
        // `updating_`).
        const QModelIndexList rows = table_->selectionModel()->selectedRows();
        // With no row selected the model receives an empty choice, which clears its selected rule.
        // Otherwise the id is read from the row through IdRole, so the choice does not depend on
        // the row's position, which a search can change.
        model_.navigationOps.selectPattern(
            rows.isEmpty() ? std::nullopt
                           : std::optional<std::string>(
                                 rows.front().data(PatternTableModel::IdRole).toString().toStdString()));
    });
    // "Estado" keeps room for its dot and its longest state.
    connect(columns, &QHeaderView::sectionResized, this, [columns](int section, int, int size) {
        // resizeSection() raises this signal again, but then with the minimum itself as the size,
        // so the test fails and the correction ends after one step.
        if (section == PatternTableModel::state && size < stateColumnMinimum) {
            columns->resizeSection(section, stateColumnMinimum);
        }
    });
    rulesStack_->addWidget(table_);
    column->addWidget(rulesStack_, 1);

    auto* countRow = new QHBoxLayout();
    countRow->setContentsMargins(8, 8, 8, 8);
    count_ = text(QString(), Typography::caption(), Theme::textTertiary(), page);
    count_->setObjectName("rulesCount");
    count_->setTabularDigits(true);
    countRow->addWidget(count_);
    countRow->addStretch(1);
    column->addLayout(countRow);
}

MemoryView::~MemoryView() {
    // hideEvent() cannot be relied on here: once this destructor has run, a hide done by the
    // QWidget base no longer reaches this class. A load still under way is therefore cancelled
    // explicitly.
    showingLoad_.cancel();
}

void MemoryView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, for example when a minimised window is
    // restored. They do not start another load; only a showing made by the application does.
    if (!event->spontaneous()) {
        // The load of this showing; it ends, unapplied, when the screen goes out of view.
        load();
    }
}

void MemoryView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Mirrors showEvent(): minimising the window leaves the load running, while moving to another
    // screen of the app cancels it.
    if (!event->spontaneous()) {
        showingLoad_.cancel();
    }
}

// Used by the reload button and after a scene change. It passes no token from showingLoad_, so
// hiding the screen does not cancel this load as it does the one made by load().
void MemoryView::reload() {
    platform::detach(model_.memoryOps.loadMemory());
}

void MemoryView::chooseScene(const std::string& value) {
    // The scene is stored before the load starts, because loadMemory() is not told which scene to
    // read. The placeholder entry "Nenhuma cena" carries an empty value, which becomes no scene
    // here.
    model_.navigationOps.setMemorySceneID(value.empty() ? std::nullopt : std::optional<std::string>(value));
    reload();
}

void MemoryView::openNewRule() {
    // A second click while a sheet is set does nothing, and neither does one on a read-only link.
    // The check is repeated here although refresh() also disables the button, since the button's
    // state is only as recent as the last refresh.
    if (sheet_ || model_.linkOps.isReadOnly()) {
        return;
    }
    // A rule is created for a scene, so without a chosen one there is nothing to open.
    const std::optional<std::string> sceneID = model_.navigation.memorySceneID.peek();
    if (!sceneID) {
        return;
    }
    sheet_ = new NewRuleSheet(model_.busyKeys, model_.memoryOps, *sceneID, window());
    // Qt deletes the sheet once it is closed, so nothing in this class deletes it. The window is
    // its parent, and the modality blocks that window while the sheet is open.
    sheet_->setAttribute(Qt::WA_DeleteOnClose);
    sheet_->setWindowModality(Qt::WindowModal);
    sheet_->open();
}

void MemoryView::refresh() {
    // Covers every redraw below, up to where it is cleared again. Without it, clearing or
    // restoring the table's selection would run the selectionChanged handler and overwrite the
    // operator's selected rule. An early return added in between would leave the table deaf to
    // clicks.
    updating_ = true;
    const std::string search = model_.navigation.memorySearch.get();
    // Written only when it differs, because setText() moves the cursor to the end, which would
    // disturb someone typing in the middle of the search.
    if (search_->text().toStdString() != search) {
        search_->setText(QString::fromStdString(search));
    }
    // Needs both a link that can write and a chosen scene, the same two conditions that
    // openNewRule() checks.
    newRule_->setEnabled(!model_.linkOps.isReadOnly() && model_.navigation.memorySceneID.get().has_value());
    refreshScenePicker();
    const MemoryTab tab = model_.navigation.memoryTab.get();
    tabs_->setChosen(static_cast<int>(tab));
    pages_->setCurrentIndex(static_cast<int>(tab));
    refreshRules();
    refreshReviews();
    refreshContext();
    updating_ = false;
    // Runs after the redraw is complete and the flag is cleared, since it may start a new load.
    loadWhenEngineAnswers();
}

void MemoryView::load() {
    // A load made while the engine does not answer reads nothing: it is made again once it does.
    loadedWhileAway_ = !model_.linkOps.engineAnswers();
    // The token ties this load to showingLoad_, which hideEvent() and the destructor cancel. The
    // flag above is written first: a load made while the engine answers sets it to false, which
    // keeps the following refreshes from loading again for that reason.
    platform::detach(model_.memoryOps.loadMemory(showingLoad_.renew()));
}

void MemoryView::loadWhenEngineAnswers() {
    // A showing whose load read nothing (the engine did not answer, or had not listed its sources
    // yet and no scene was found) loads again once the engine answers: the screen does not keep
    // saying there is nothing.
    if (!isVisible() || !model_.linkOps.engineAnswers()) {
        // A hidden screen needs no repeat, as showEvent() loads when it is next shown. Without an
        // answering engine a repeat would read nothing either.
        return;
    }
    std::vector<std::string> ids;
    for (const records::Source& source : model_.station.sources.get()) {
        ids.push_back(source.id);
    }
    // True when no scene is chosen, sources are known and this exact list has not been tried yet.
    // With sources a and b the first refresh loads and records them, the next one with the same
    // list does not, and adding c allows one more load.
    const bool sceneless = !model_.navigation.memorySceneID.get() && !ids.empty() && sceneSearchedIn_ != ids;
    if (!loadedWhileAway_ && !sceneless) {
        return;
    }
    if (sceneless) {
        // Recorded before the load, so that a source list which leads to no scene is tried once
        // and not again on each refresh.
        sceneSearchedIn_ = std::move(ids);
    }
    load();
}

// Rebuilds the list only when a title or id differs from what the picker already holds, then sets
// the chosen entry in either case.
void MemoryView::refreshScenePicker() {
    const std::vector<MemoryTexts::SceneOption> options =
        MemoryTexts::sceneOptions(model_.station.sources.get(), model_.station.scenesBySource.get());
    std::vector<std::pair<QString, QString>> entries;
    // The placeholder has an empty value, so it is the entry found below when no scene is chosen.
    if (options.empty()) {
        entries.emplace_back(QStringLiteral("Nenhuma cena"), QString());
    }
    for (const MemoryTexts::SceneOption& option : options) {
        entries.emplace_back(QString::fromStdString(option.title), QString::fromStdString(option.id));
    }
    // The counts are compared first, so the loop can index both lists with the same i; it stops at
    // the first difference.
    bool same = static_cast<int>(entries.size()) == scenePicker_->count();
    for (int i = 0; same && i < scenePicker_->count(); ++i) {
        same = scenePicker_->itemText(i) == entries[static_cast<std::size_t>(i)].first &&
               scenePicker_->itemData(i).toString() == entries[static_cast<std::size_t>(i)].second;
    }
    if (!same) {
        scenePicker_->clear();
        for (const auto& [title, value] : entries) {
            scenePicker_->addItem(title, value);
        }
    }
    // No chosen scene reads as an empty string. When findData() finds no match it gives -1, which
    // leaves the picker without a current entry.
    const QString chosen =
        QString::fromStdString(model_.navigation.memorySceneID.get().value_or(std::string()));
    // A value without an entry shows no chosen entry.
    scenePicker_->setCurrentIndex(scenePicker_->findData(chosen));
}

// Applies the search to the model's rules, shows the table or a hint, and then restores the
// selection from the navigation state.
void MemoryView::refreshRules() {
    const std::vector<records::Pattern> shown =
        MemoryTexts::filteredPatterns(model_.memory.patterns.get(), model_.navigation.memorySearch.get());
    // Counts the rules left by the search, not all the rules of the scene.
    count_->setText(QString::fromStdString(MemoryTexts::countText(shown.size())));
    if (shown.empty()) {
        // Tested before the other cases because a list that was never read is empty too, and must
        // not be presented as a scene without rules.
        if (!model_.linkOps.engineAnswers()) {
            // Not known to be empty or missing: not read.
            rulesHint_->setTitle(model_.navigation.memorySceneID.get() ? QStringLiteral("Regras não lidas")
                                                                       : QStringLiteral("Cenas não lidas"));
            rulesHint_->setSubtitle(
                QStringLiteral("As cenas e as regras são lidas quando o motor responder."));
        } else if (model_.navigation.memorySceneID.get()) {
            rulesHint_->setTitle(QStringLiteral("Nada aprendido ainda"));
            rulesHint_->setSubtitle(
                QStringLiteral("As regras aparecem aqui quando você revisa um evento marcando-o como "
                               "exemplo, ou quando o motor "
                               "sugere uma zona para você aprovar. O sistema nunca cria uma regra sozinho."));
        } else {
            rulesHint_->setTitle(QStringLiteral("Nenhuma cena"));
            rulesHint_->setSubtitle(QStringLiteral("Adicione uma fonte para criar a primeira cena."));
        }
        rulesStack_->setCurrentWidget(rulesHint_);
    } else {
        rulesStack_->setCurrentWidget(table_);
    }
    // The rows are set before rowOf() is asked, so that the position found belongs to the list now
    // shown.
    tableModel_->setPatterns(shown);
    const std::optional<std::string>& selected = model_.navigation.selectedPatternID.get();
    // A selected rule that the search hides gives -1. The table then shows no selection, but the
    // navigation state keeps the id, so the row is selected again when it comes back.
    const int row = selected ? tableModel_->rowOf(*selected) : -1;
    if (row < 0) {
        table_->clearSelection();
    } else if (table_->selectionModel()->selectedRows().value(0).row() != row) {
        // Also reached when nothing is selected: value(0) of an empty list is an invalid index
        // whose row is -1, which differs from any row found. A row already selected is left alone.
        table_->selectRow(row);
    }
}

void MemoryView::refreshReviews() {
    const std::vector<records::SceneReviewItem>& reviews = model_.memory.sceneReviews.get();
    // The titles are worked out on each refresh and compared along with the reviews, because an
    // event that is loaded later can change a title while the review itself stays the same.
    std::vector<std::string> titles;
    for (const records::SceneReviewItem& item : reviews) {
        titles.push_back(MemoryTexts::reviewTitle(item, model_.catalogOps.event(item.eventId)));
    }
    // The rows are rebuilt only when what they show changed.
    if (shownReviews_ && shownReviews_->first == reviews && shownReviews_->second == titles) {
        return;
    }
    // Remembers what is about to be drawn; the next refresh compares against it and keeps the
    // existing rows if nothing differs.
    shownReviews_.emplace(reviews, titles);
    widgets::deleteLayoutItems(reviewsColumn_);
    // The widget that holds the column becomes the parent of the new rows.
    QWidget* holder = reviewsColumn_->parentWidget();
    if (reviews.empty()) {
        auto* empty =
            text(QStringLiteral("Nenhuma revisão nesta cena. Revisar um evento é o que ensina a estação."),
                 Typography::callout(), Theme::textSecondary(), holder, 0);
        empty->setObjectName("reviewsEmpty");
        empty->setContentsMargins(8, 8, 8, 8);
        reviewsColumn_->addWidget(empty);
    }
    for (std::size_t index = 0; index < reviews.size(); ++index) {
        const records::SceneReviewItem& item = reviews[index];
        auto* row = new ReviewRow(holder);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(10, 10, 10, 10);
        rowLayout->setSpacing(10);
        auto* column = new QVBoxLayout();
        column->setSpacing(2);
        auto* titleRow = new QHBoxLayout();
        titleRow->setSpacing(6);
        QPushButton* link = linkButton(
            QString::fromStdString(MemoryTexts::reviewTitle(item, model_.catalogOps.event(item.eventId))),
            row);
        link->setObjectName("reviewLink");
        link->setProperty("eventID", QString::fromStdString(item.eventId));
        // Copied into the handler because item refers to the model's list, which may be replaced
        // while this row is still on screen.
        const std::string eventID = item.eventId;
        connect(link, &QPushButton::clicked, this,
                [this, eventID] { model_.navigationOps.openReview(eventID); });
        titleRow->addWidget(link);
        QFont classFont = Typography::callout();
        classFont.setWeight(QFont::Medium);
        auto* classification =
            text(QString::fromStdString(Labels::classification(item.review.classification)), classFont,
                 Theme::textPrimary(), row);
        classification->setObjectName("reviewClassification");
        titleRow->addWidget(classification);
        // This chip and the next are tested separately, so a review can carry both.
        if (item.review.reverted == true) {
            auto* chip = new widgets::Chip(QStringLiteral("Revertida"), Theme::gray(), row);
            chip->setObjectName("revertedChip");
            titleRow->addWidget(chip);
        }
        if (item.review.useAsExample == true) {
            auto* chip = new widgets::Chip(QStringLiteral("Exemplo"), Theme::cyan(), row);
            chip->setObjectName("exampleChip");
            titleRow->addWidget(chip);
        }
        titleRow->addStretch(1);
        column->addLayout(titleRow);
        // An empty note is treated like a missing one, so the row does not keep a blank line for
        // it.
        if (item.review.note && !item.review.note->empty()) {
            auto* note = text(QString::fromStdString(*item.review.note), Typography::caption(),
                              Theme::textSecondary(), row, 0);
            note->setObjectName("reviewNote");
            column->addWidget(note);
        }
        auto* revision = text(QString::fromStdString(MemoryTexts::revisionLine(item.review)),
                              Typography::caption2(), Theme::textTertiary(), row);
        revision->setObjectName("reviewRevision");
        column->addWidget(revision);
        // A review without a track duration gets no track line.
        if (const std::optional<std::string> track = MemoryTexts::trackLine(item.features)) {
            auto* line =
                text(QString::fromStdString(*track), Typography::caption2(), Theme::textTertiary(), row);
            line->setObjectName("reviewTrack");
            column->addWidget(line);
        }
        rowLayout->addLayout(column, 1);
        reviewsColumn_->addWidget(row);
    }
    // The stretch takes the remaining height, so that a few rows stay at the top at their own
    // size.
    reviewsColumn_->addStretch(1);
}

void MemoryView::refreshContext() {
    const std::optional<records::SceneContext>& context = model_.memory.sceneContext.get();
    // A read key does not read the scene context: without one, the tab says why it is absent.
    const bool readOnly = model_.linkOps.isReadOnly();
    // shownContext_ has two levels: unset means nothing was drawn yet, while set but holding no
    // context means its absence was drawn. Without the outer level the first refresh could take a
    // missing context for one already shown and leave the tab blank. The read-only state is
    // compared too, since it changes the message.
    if (shownContext_ && *shownContext_ == context && contextReadOnly_ == readOnly) {
        return;
    }
    // emplace() sets the outer level even when context itself is empty.
    shownContext_.emplace(context);
    contextReadOnly_ = readOnly;
    widgets::deleteLayoutItems(contextColumn_);
    QWidget* holder = contextColumn_->parentWidget();
    if (!context) {
        auto* none = text(readOnly ? QStringLiteral("Somente leitura: o contexto da cena não é lido com uma "
                                                    "chave de leitura.")
                                   : QStringLiteral("Contexto da cena indisponível."),
                          Typography::callout(), Theme::textSecondary(), holder);
        none->setObjectName("contextUnavailable");
        contextColumn_->addWidget(none);
    } else {
        // The order and colours come from contextLines(); this loop only turns each line into a
        // row.
        for (const MemoryTexts::ContextLine& line : MemoryTexts::contextLines(*context)) {
            auto* row =
                new widgets::KeyValueRow(QString::fromStdString(line.key), QString::fromStdString(line.value),
                                         line.color, std::nullopt, std::nullopt, holder);
            row->setObjectName("contextRow");
            contextColumn_->addWidget(row);
        }
        contextColumn_->addWidget(new widgets::InfoCaption(
            QStringLiteral(
                "O contexto da cena é usado apenas pela análise local. Nada é enviado para fora sem o "
                "contexto público ativado."),
            holder));
    }
    contextColumn_->addStretch(1);
}

} // namespace orvane::memory
