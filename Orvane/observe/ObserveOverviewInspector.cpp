/*
 * Shows the live capture header and, below it, one of two pages: the latest events of the active
 * source, or quick settings. The constructor builds the widgets once, and after that refreshes
 * only change their texts, colours and visibility; the event rows alone are made and deleted as
 * the events change. One refresh reads the model for the header and the events page, while a
 * separate, lighter one handles the track count. Clicks go the other way, to the model's
 * navigation and catalogue operations, and the quick controls work on the model parts they are
 * given.
 */
#include "observe/ObserveOverviewInspector.h"

#include "app-model/CatalogState.h"
#include "app-model/LinkState.h"
#include "app-model/NavigationState.h"
#include "app-model/PictureState.h"
#include "app-model/StationState.h"
#include "events/EventThumbnail.h"
#include "observe/ObserveRules.h"
#include "observe/OverviewTexts.h"
#include "observe/QuickControls.h"
#include "platform/Async.h"
#include "platform/ObservationTracker.h"
#include "presentation/Labels.h"
#include "presentation/Theme.h"
#include "records/Equality.h"
#include "records/Event.h"
#include "records/Source.h"
#include "settings/SensitivityControl.h"
#include "widgets/ActivitySpinner.h"
#include "widgets/FocusRing.h"
#include "widgets/PaintedText.h"
#include "widgets/PanelModifier.h"
#include "widgets/SegmentedPicker.h"
#include "widgets/StatusDot.h"
#include "widgets/Symbols.h"
#include "widgets/Typography.h"
#include "widgets/WidgetParts.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <map>

namespace orvane::observe {

using presentation::Labels;
using presentation::Theme;
using widgets::PaintedText;
using widgets::Typography;
using namespace widgets::symbol_literals;

namespace {

PaintedText* line(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* view = new PaintedText(text, font, color, parent);
    view->setMaxLines(1);
    return view;
}

// Takes the font by value, so the weight changes on a copy and the caller's font stays as it was.
QFont medium(QFont font) {
    font.setWeight(QFont::Medium);
    return font;
}

// One event of the list: a button whose whole rectangle takes clicks.
class EventRow : public QAbstractButton {
public:
    const std::string eventID;
    // What it shows of its event (`refreshRows`).
    const std::string key;

    // Everything the row shows is set here and not updated later. When its event looks different,
    // `refreshRows` replaces the whole row, and `key` is what it compares to find that out.
    EventRow(events::EventThumbnailView::Parts link, const records::Event& event, std::string shows,
             QWidget* parent)
        : QAbstractButton(parent)
        , eventID(event.id)
        , key(std::move(shows)) {
        setObjectName("eventRow");
        // Reached with Tab; a click opens its event and leaves the keyboard focus where it was.
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(QString::fromStdString(OverviewTexts::eventSummary(event)));
        // What sets the row apart from the others of the list: its look, its time and camera, and
        // its verdict, read after its name.
        QStringList details;
        if (const std::optional<std::string> badge = Labels::appearanceBadge(event.features)) {
            details.append(QString::fromStdString(*badge));
        }
        details.append(QString::fromStdString(OverviewTexts::eventMetaLine(event)));
        details.append(QString::fromStdString(OverviewTexts::verdict(event)));
        // Parts without text are dropped before joining, so a screen reader's text has no stray
        // commas.
        details.removeAll(QString());
        setAccessibleDescription(details.join(QStringLiteral(", ")));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(8, 7, 8, 7);
        row->setSpacing(9);
        row->addWidget(new widgets::StatusDot(OverviewTexts::eventDotColor(event), 7, this));
        auto* thumbnail = new events::EventThumbnailView(link, this);
        thumbnail->setFixedSize(44, 27);
        // The thumbnail lies over the button; letting the mouse through keeps a press on the
        // picture a click on the row.
        thumbnail->setAttribute(Qt::WA_TransparentForMouseEvents);
        thumbnail->setEvent(event);
        row->addWidget(thumbnail);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(2);
        auto* summary = line(QString::fromStdString(OverviewTexts::eventSummary(event)),
                             medium(Typography::callout()), Theme::textPrimary(), this);
        summary->setObjectName("eventSummary");
        texts->addWidget(summary);
        if (const std::optional<std::string> badge = Labels::appearanceBadge(event.features)) {
            texts->addWidget(
                line(QString::fromStdString(*badge), Typography::caption2(), Theme::textSecondary(), this));
        }
        auto* meta = line(QString::fromStdString(OverviewTexts::eventMetaLine(event)), Typography::caption2(),
                          Theme::textTertiary(), this);
        meta->setTabularDigits(true);
        meta->setObjectName("eventMeta");
        texts->addWidget(meta);
        // The texts get the spare width, which keeps the verdict and the chevron at the right
        // edge.
        row->addLayout(texts, 1);
        auto* verdict = line(QString::fromStdString(OverviewTexts::verdict(event)), Typography::caption2(),
                             Theme::textSecondary(), this);
        verdict->setObjectName("eventVerdict");
        // The verdict keeps its full width, so in a narrow column the summary and the meta line
        // give way first.
        verdict->setMinimumWidth(verdict->sizeHint().width());
        row->addWidget(verdict);
        row->addWidget(line(widgets::Symbols::glyph("chevron.right"_sym), widgets::Symbols::font(10),
                            Theme::textTertiary(), this));
    }
    QSize sizeHint() const override { return layout()->sizeHint(); }
    // A row as narrow as the column: its texts are cut rather than widening the list.
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The highlight lies behind the row's texts, since child widgets are painted after their
        // parent. It is stronger while pressed (0.5) than under the mouse (0.25).
        if (underMouse() || isDown()) {
            painter.fillRect(rect(), Theme::withOpacity(Theme::selection(), isDown() ? 0.5 : 0.25));
        }
        widgets::paintFocusRing(painter, *this, QRectF(rect()), 4);
    }
    // `paintEvent` reads whether the mouse is over the row, so entering and leaving each have to
    // ask for a repaint.
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }
};

// A line one pixel high, drawn as the frame's own background; without the automatic fill the
// palette colour would not be painted.
QFrame* rowDivider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, Theme::border());
    line->setPalette(palette);
    return line;
}

} // namespace

// The order matters: the picker and both pages have to exist before `setPage` touches them, and
// every widget a refresh writes to has to exist before the first `refreshNow`.
ObserveOverviewInspector::ObserveOverviewInspector(Parts model, Page page, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , page_(page) {
    setObjectName("observeOverviewInspector");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);

    auto* header = new QWidget(this);
    header->setObjectName("liveHeader");
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 3);
    headerRow->setSpacing(7);
    // The dot and the header texts start without colour or content; the first refreshes at the end
    // of the constructor fill them.
    captureDot_ = new widgets::StatusDot(QColor(), 7, header);
    headerRow->addWidget(captureDot_);
    auto* headerTexts = new QVBoxLayout();
    headerTexts->setSpacing(1);
    captureText_ = line(QString(), medium(Typography::callout()), Theme::textPrimary(), header);
    captureText_->setObjectName("captureText");
    sourceText_ = line(QString(), Typography::caption(), Theme::textTertiary(), header);
    sourceText_->setObjectName("sourceText");
    headerTexts->addWidget(captureText_);
    headerTexts->addWidget(sourceText_);
    headerRow->addLayout(headerTexts, 1);
    tracksText_ = line(QString(), Typography::caption(), Theme::cyan(), header);
    tracksText_->setObjectName("tracksText");
    tracksText_->setTabularDigits(true);
    headerRow->addWidget(tracksText_);
    column->addWidget(header);

    // The segmented page picker.
    pages_ =
        new widgets::SegmentedPicker(widgets::ChoiceKind::tabs, QStringLiteral("Páginas do painel"), this);
    pages_->setObjectName("pagePicker");
    pages_->setFont(Typography::systemFont(11));
    pages_->addSegment(QStringLiteral("Acontecimentos"), 0, QStringLiteral("eventsPage"));
    pages_->addSegment(QStringLiteral("Ajustes"), 1, QStringLiteral("settingsPage"));
    connect(pages_, &widgets::SegmentedPicker::chosenByOperator, this,
            [this](int chosen) { setPage(chosen == 0 ? Page::events : Page::settings); });
    column->addWidget(pages_);

    auto* scroll = new QScrollArea(this);
    scroll->setFocusPolicy(Qt::NoFocus); // it only scrolls: not a Tab stop
    scroll->setObjectName("overviewScroll");
    scroll->setFrameShape(QFrame::NoFrame);
    // The pages follow the width of the scroll area. With the horizontal bar off, content wider
    // than that could not be reached, which is why the event rows allow themselves to be cut.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* pagesBox = new QWidget(scroll);
    pagesBox->setObjectName("overviewPages");
    auto* pagesColumn = widgets::stack(pagesBox, 0);
    eventsPage_ = buildEventsPage();
    settingsPage_ = buildSettingsPage();
    pagesColumn->addWidget(eventsPage_);
    pagesColumn->addWidget(settingsPage_);
    scroll->setWidget(pagesBox);
    column->addWidget(scroll, 1);

    setPage(page_);
    tracker_ = new platform::ObservationTracker([this] { refresh(); }, this);
    tracker_->refreshNow();
    // The count of tracks follows every frame; the rest (the events above all) does not.
    tracksTracker_ = new platform::ObservationTracker([this] { refreshTracks(); }, this);
    tracksTracker_->refreshNow();
}

// Builds the parts for each state of the catalogue (loading, failed, empty, list) one under the
// other. Which of them are seen is decided in `refresh`, so a part added here needs its visibility
// set there too.
QWidget* ObserveOverviewInspector::buildEventsPage() {
    auto* page = new QWidget();
    page->setObjectName("recentEvents");
    auto* column = widgets::stack(page, 7);

    auto* title = new QHBoxLayout();
    title->addWidget(new PaintedText(QStringLiteral("Eventos recentes"), Typography::headline(),
                                     Theme::textPrimary(), page));
    title->addStretch(1);
    auto* all = new QPushButton(QStringLiteral("Ver todos"), page);
    all->setObjectName("showAllEvents");
    all->setFlat(true);
    all->setCursor(Qt::PointingHandCursor);
    QPalette palette = all->palette();
    palette.setColor(QPalette::ButtonText, Theme::cyan());
    all->setPalette(palette);
    connect(all, &QPushButton::clicked, this, [this] { model_.navigationOps.select(app::Section::events); });
    title->addWidget(all);
    column->addLayout(title);

    loading_ = new QWidget(page);
    loading_->setObjectName("catalogLoading");
    auto* loadingRow = new QHBoxLayout(loading_);
    loadingRow->setContentsMargins(0, 0, 0, 0);
    loadingRow->setSpacing(7);
    loadingRow->addWidget(new widgets::ActivitySpinner(loading_, 12));
    loadingRow->addWidget(new PaintedText(QStringLiteral("Carregando o catálogo…"), Typography::caption(),
                                          Theme::textSecondary(), loading_),
                          1);
    column->addWidget(loading_);

    failed_ = new QWidget(page);
    failed_->setObjectName("catalogFailed");
    auto* failedColumn = widgets::stack(failed_, 6);
    failureText_ = new PaintedText(QString(), Typography::caption(), Theme::orange(), failed_);
    failureText_->setMaxLines(0);
    failedColumn->addWidget(failureText_);
    retry_ = new QPushButton(QStringLiteral("Tentar novamente"), failed_);
    retry_->setObjectName("retryCatalog");
    retry_->setFont(Typography::systemFont(11));
    // The model outlives the view: leaving the view does not end the reload.
    connect(retry_, &QPushButton::clicked, this,
            [this] { platform::detach(model_.catalogOps.reloadEvents(300)); });
    failedColumn->addWidget(retry_, 0, Qt::AlignLeft);
    column->addWidget(failed_);

    emptyText_ = new PaintedText(QString(), Typography::caption(), Theme::textSecondary(), page);
    emptyText_->setObjectName("eventsEmpty");
    emptyText_->setMaxLines(0);
    column->addWidget(emptyText_);

    auto* rows = new QWidget();
    // This layout holds the rows and their dividers, and `refreshRows` empties and refills it. The
    // panel around it, `list_`, is what gets shown or hidden as a whole.
    listRows_ = new QVBoxLayout(rows);
    listRows_->setContentsMargins(0, 0, 0, 0);
    listRows_->setSpacing(0);
    list_ = widgets::panel(rows, 0);
    list_->setObjectName("eventsList");
    column->addWidget(list_);

    footnote_ = new PaintedText(QString(), Typography::caption2(), Theme::textTertiary(), page);
    footnote_->setObjectName("withoutSourceFootnote");
    footnote_->setMaxLines(0);
    column->addWidget(footnote_);
    // The stretch takes the height left over, so the parts stay at the top of the page however few
    // are visible.
    column->addStretch(1);
    return page;
}

QWidget* ObserveOverviewInspector::buildSettingsPage() {
    auto* page = new QWidget();
    page->setObjectName("quickSettings");
    auto* column = widgets::stack(page, 8);
    // The list's type is spelled out because the three controls are of different classes, and a
    // bare braced list could not settle on one pointer type. Each control is then wrapped in a
    // panel of its own, in this order.
    for (QWidget* control : std::initializer_list<QWidget*>{
             new settings::SensitivityControl(
                 {model_.link, model_.linkOps, model_.settings, model_.settingsOps}, false),
             new RecordingQuickControl({model_.link, model_.linkOps, model_.settings, model_.settingsOps}),
             new SceneAreasQuickControl({model_.link, model_.linkOps, model_.stationOps, model_.picture,
                                         model_.regionEditor, model_.regionEditorOps, model_.busyOps})}) {
        column->addWidget(widgets::panel(control, 9, true));
    }
    column->addStretch(1);
    return page;
}

// Used for the first page as well as for the operator's choice, so the picker, the stored page and
// the visible page cannot drift apart. Exactly one page is visible: whatever is not the events
// page shows the settings.
void ObserveOverviewInspector::setPage(Page page) {
    page_ = page;
    pages_->setChosen(page == Page::events ? 0 : 1);
    eventsPage_->setVisible(page == Page::events);
    settingsPage_->setVisible(page != Page::events);
}

// Kept small because it runs far more often than `refresh`; work on the catalogue or the rows does
// not belong here. Without a text to show, the label is emptied and hidden.
void ObserveOverviewInspector::refreshTracks() {
    const std::optional<std::string> tracks =
        OverviewTexts::measuredTracksText(model_.pictureOps.measuredTargetCount());
    tracksText_->setVisible(tracks.has_value());
    tracksText_->setText(QString::fromStdString(tracks.value_or(std::string())));
    // The least width is taken after the text is set, as the hint depends on it. It keeps the
    // count whole while the header texts beside it are cut.
    tracksText_->setMinimumWidth(tracksText_->sizeHint().width());
}

// Brings the header and the events page to the model's present state. Spinner, failure and list
// each follow from the catalogue's load state, and one message at most explains why there are no
// events.
void ObserveOverviewInspector::refresh() {
    const std::optional<records::EngineState>& state = model_.link.state.get();
    const presentation::StateLabel label = ObserveRules::knownCaptureLabel(
        model_.link.connection.get().kind(), state, !model_.link.engineNotAnswering.get(),
        model_.link.processorStatus.get() == app::ProcessorStatus::unauthorized());
    captureDot_->setColor(label.color);
    captureText_->setText(QString::fromStdString(label.text));
    // Without an engine state there is no active source either, and the text is made from that
    // absence.
    sourceText_->setText(QString::fromStdString(OverviewTexts::activeSourceText(
        model_.stationOps.source(state ? state->activeSourceId : std::nullopt))));

    const app::CatalogLoad& load = model_.catalog.eventsLoad.get();
    const bool loaded = load.kind() == app::CatalogLoad::Kind::loaded;
    // A catalogue not read yet is being loaded only while the engine answers; otherwise nothing is
    // on its way until it does.
    const bool waitingForEngine =
        load.kind() == app::CatalogLoad::Kind::idle && !model_.linkOps.engineAnswers();
    // An idle catalogue counts as loading while the engine answers. For example, idle with no
    // answer shows the waiting message and no spinner; idle with an answer shows the spinner; a
    // load under way shows it in both cases.
    loading_->setVisible(!waitingForEngine && (load.kind() == app::CatalogLoad::Kind::idle ||
                                               load.kind() == app::CatalogLoad::Kind::loading));
    failed_->setVisible(load.kind() == app::CatalogLoad::Kind::failed);
    failureText_->setText(QString::fromStdString(load.error().value_or(std::string())));

    // Events are filled in only for a loaded catalogue with an active source. In every other state
    // the list stays empty, so the rows of an earlier state are removed below.
    std::vector<records::Event> events;
    std::optional<std::string> empty;
    if (waitingForEngine) {
        empty = "O catálogo é lido quando o motor responder.";
    } else if (loaded) {
        // The missing source is told apart from a source without events, as the operator can do
        // something about the first.
        if (!state || !state->activeSourceId) {
            empty = "Ative uma fonte para ver os eventos dela aqui.";
        } else {
            events = model_.catalogOps.recentEvents(5);
            if (events.empty()) {
                empty = "Esta fonte ainda não tem eventos no catálogo carregado.";
            }
        }
    }
    emptyText_->setVisible(empty.has_value());
    emptyText_->setText(QString::fromStdString(empty.value_or(std::string())));
    list_->setVisible(!events.empty());
    refreshRows(events);
    const std::optional<std::string> footnote =
        loaded ? OverviewTexts::withoutSourceFootnote(model_.catalogOps.eventsWithoutSourceCount())
               : std::nullopt;
    footnote_->setVisible(footnote.has_value());
    footnote_->setText(QString::fromStdString(footnote.value_or(std::string())));
}

// Finds the row now shown for an event, or null when it has none. `EventRow` has no meta-object of
// its own, so the search goes by the button class and the object name, and the cast then picks the
// real rows.
QWidget* ObserveOverviewInspector::eventRow(const std::string& eventID) const {
    for (QAbstractButton* row : list_->findChildren<QAbstractButton*>("eventRow")) {
        if (auto* shown = dynamic_cast<EventRow*>(row); shown != nullptr && shown->eventID == eventID) {
            return shown;
        }
    }
    return nullptr;
}

void ObserveOverviewInspector::refreshRows(const std::vector<records::Event>& events) {
    // Rows are rebuilt only when an event they show changed.
    std::vector<std::string> keys;
    for (const records::Event& event : events) {
        // The key joins the id with everything the row draws, including what its thumbnail depends
        // on. Whatever a row is made to show in future has to be added here too, or the old row
        // stays on screen after that value changes.
        keys.push_back(event.id + '\n' + OverviewTexts::eventSummary(event) + '\n' +
                       OverviewTexts::verdict(event) + '\n' + OverviewTexts::eventMetaLine(event) + '\n' +
                       OverviewTexts::eventDotColor(event).name().toStdString() + '\n' +
                       Labels::appearanceBadge(event.features).value_or(std::string()) + '\n' +
                       orvane::events::EventThumbnail::keyframeName(event).value_or(std::string()) + '\n' +
                       orvane::events::EventThumbnail::reloadKey(event));
    }
    // The order counts as well: the same events in another order are laid out again, though their
    // rows are reused.
    if (keys == shownRows_) {
        return;
    }
    // The operator may be on a row meanwhile. A row whose event still shows as it did stays as it is
    // (a focused one keeps the focus, and a screen reader hears nothing new); the others are made
    // anew and shown at once (a layout shows them at the next turn, and a Tab meanwhile lands on a
    // row not shown). A focused row that goes hands the focus to the row of its event, else to the
    // one in its place, before it goes: the focus moves nowhere else.
    std::map<std::string, EventRow*> old; // by what they show
    QWidget* focused = nullptr;
    std::size_t focusedPlace = 0;
    std::size_t place = 0;
    // Taking an item out of a layout neither hides nor deletes its widget, so a kept row stays
    // visible and focused. The item itself now belongs to this loop, which ends once the layout is
    // empty.
    while (QLayoutItem* item = listRows_->takeAt(0)) {
        if (auto* row = dynamic_cast<EventRow*>(item->widget())) {
            if (row->hasFocus()) {
                focused = row;
                focusedPlace = place;
            }
            old.emplace(row->key, row);
            // Only rows are counted, not dividers, so the place can later serve as an index into
            // the new rows.
            ++place;
        } else {
            delete item->widget(); // a divider
        }
        delete item;
    }
    std::vector<EventRow*> rows;
    for (std::size_t i = 0; i < events.size(); ++i) {
        EventRow* row = nullptr;
        // If the list showed A, B, C and now holds N, A, B, then N is made, A and B are reused and
        // C stays behind in `old`.
        if (const auto kept = old.find(keys[i]); kept != old.end()) {
            row = kept->second;
            // A reused row leaves the map, so what remains there after the loop is exactly what
            // has to be deleted.
            old.erase(kept);
        } else {
            row = new EventRow({model_.link, model_.linkOps}, events[i], keys[i], list_);
            // The click handler needs its own copy of the id, as the events passed in need not
            // outlive this call.
            const std::string id = events[i].id;
            connect(row, &QAbstractButton::clicked, this,
                    [this, id] { model_.navigationOps.select(app::Selection::event(id)); });
        }
        listRows_->addWidget(row);
        row->show();
        rows.push_back(row);
        // Dividers stand between rows only: five events get four, a single event none.
        if (i + 1 < events.size()) {
            QWidget* divider = rowDivider(list_);
            listRows_->addWidget(divider);
            divider->show();
        }
    }
    shownRows_ = std::move(keys);
    // Finds nothing when no row had the focus or when the focused row was reused; in both cases
    // the focus is left alone.
    const auto goes =
        std::find_if(old.begin(), old.end(), [&](const auto& entry) { return entry.second == focused; });
    if (goes != old.end() && !rows.empty()) {
        const std::string& id = goes->second->eventID;
        const auto same =
            std::find_if(rows.begin(), rows.end(), [&](const EventRow* row) { return row->eventID == id; });
        // If the fifth row (place 4) goes and three rows are left, the smaller of 4 and 2 picks
        // the last one. The check above that there are rows keeps the subtraction from wrapping
        // below zero.
        EventRow* to = same != rows.end() ? *same : rows[std::min(focusedPlace, rows.size() - 1)];
        to->setFocus(Qt::OtherFocusReason);
    }
    // The focus is on a row that stays by now: the others go without taking it anywhere.
    for (const auto& [key, row] : old) {
        // Deleting a row also takes it out of its parent widget. The layout gave up its item
        // earlier, so nothing there still points to it.
        delete row;
    }
}

} // namespace orvane::observe
