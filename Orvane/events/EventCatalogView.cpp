#include "events/EventCatalogView.h"

#include "app-model/CatalogState.h"
#include "app-model/LinkState.h"
#include "app-model/NavigationState.h"
#include "app-model/ReviewState.h"
#include "app-model/StationState.h"
#include "connection/RemoteImageStore.h"
#include "events/CatalogFilterProxy.h"
#include "events/CatalogRowTexts.h"
#include "events/ContinuousHistoryView.h"
#include "events/EventCatalogColumns.h"
#include "events/EventCatalogDelegate.h"
#include "events/EventCatalogList.h"
#include "events/EventListModel.h"
#include "events/EventThumbnailLoader.h"
#include "platform/Async.h"
#include "platform/ObservationTracker.h"
#include "presentation/Theme.h"
#include "records/Equality.h"
#include "records/Event.h"
#include "records/Source.h"
#include "widgets/ActivitySpinner.h"
#include "widgets/EmptyHint.h"
#include "widgets/KeyboardMenu.h"
#include "widgets/PaintedText.h"
#include "widgets/PanelModifier.h"
#include "widgets/PlainSymbolButton.h"
#include "widgets/Typography.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace orvane::events {

using presentation::Theme;

namespace {

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

// The filter bar: the search field and, beside it while the bar is wide enough for both, else on a
// line of their own under it, the pickers. Nothing is drawn over another or cut at a narrow window.
class CatalogFilterBar : public QWidget {
public:
    CatalogFilterBar(QWidget* search, QWidget* pickers)
        : search_(search)
        , pickers_(pickers) {
        rows_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
        rows_->setContentsMargins(0, 0, 0, 0);
        rows_->setSpacing(10);
        rows_->addWidget(search_, 1);
        rows_->addWidget(pickers_, 0, Qt::AlignLeft);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        const int oneLine = narrowest(search_) + rows_->spacing() + narrowest(pickers_);
        const QBoxLayout::Direction wanted =
            width() >= oneLine ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
        if (rows_->direction() != wanted) {
            rows_->setDirection(wanted);
            // On its own line the field keeps to the leading edge, as the pickers do.
            rows_->setAlignment(search_, wanted == QBoxLayout::TopToBottom ? Qt::AlignLeft : Qt::Alignment());
        }
    }

    QSize minimumSizeHint() const override {
        // As narrow as the wider of its two lines.
        const QMargins margins = rows_->contentsMargins();
        const int width = std::max(narrowest(search_), narrowest(pickers_));
        return {width + margins.left() + margins.right(), QWidget::minimumSizeHint().height()};
    }

private:
    // The narrowest a layout makes `widget`: its minimum width, else its hint's.
    static int narrowest(const QWidget* widget) {
        return std::max(widget->minimumWidth(), widget->minimumSizeHint().width());
    }

    QWidget* search_;
    QWidget* pickers_;
    QBoxLayout* rows_;
};

// The titles over the table's columns, laid out like the rows under them: at the width of the
// list's viewport (which a vertical scroll bar narrows), never narrower than the columns'
// minimums, and moved with the rows when the table scrolls sideways. The lefts of the columns are
// kept in the property "columnLefts" (in the header's own coordinates). Each title is a text of its
// own, so assistive technology reads the columns' names.
class ColumnHeader : public QWidget {
public:
    ColumnHeader(QAbstractItemView* list, QWidget* parent)
        : QWidget(parent)
        , list_(list)
        , viewport_(list->viewport()) {
        setFixedHeight(26);
        QFont font = widgets::Typography::caption();
        font.setWeight(QFont::DemiBold);
        for (std::size_t i = 0; i < EventCatalogColumns::count; ++i) {
            titles_[i] = new widgets::PaintedText(EventCatalogColumns::titles()[i], font,
                                                  Theme::textSecondary(), this);
            titles_[i]->setAccessibleRole(QAccessible::ColumnHeader);
        }
        viewport_->installEventFilter(this);
        connect(list_->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { place(); });
        place();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Compared by the pointer kept: the viewport still sends events while the list is being
        // destroyed, when the list can no longer be asked for it.
        if (watched == viewport_ && event->type() == QEvent::Resize) {
            place();
        }
        return QWidget::eventFilter(watched, event);
    }

    void moveEvent(QMoveEvent*) override { place(); }
    void resizeEvent(QResizeEvent*) override { place(); }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Theme::panel());
        painter.setPen(Theme::border());
        painter.drawLine(rect().bottomLeft(), rect().bottomRight());
    }

private:
    void place() {
        widths_ = EventCatalogColumns::widths(
            std::max(list_->viewport()->width(), EventCatalogColumns::minimumWidth()));
        // The header starts where the viewport does; the rows move left as the table scrolls.
        int x = list_->viewport()->mapTo(parentWidget(), QPoint(0, 0)).x() - geometry().x() -
                list_->horizontalScrollBar()->value();
        QVariantList lefts;
        for (std::size_t i = 0; i < EventCatalogColumns::count; ++i) {
            lefts_[i] = x;
            lefts << x;
            const int textHeight = titles_[i]->sizeHint().height();
            titles_[i]->setGeometry(x + EventCatalogColumns::padding, (height() - textHeight) / 2,
                                    std::max(0, widths_[i] - 2 * EventCatalogColumns::padding), textHeight);
            // A column the table leaves out has no title either.
            titles_[i]->setVisible(widths_[i] > 0);
            x += widths_[i];
        }
        setProperty("columnLefts", lefts);
        update();
    }

    QAbstractItemView* list_;
    QWidget* viewport_;
    std::array<int, EventCatalogColumns::count> widths_{};
    std::array<int, EventCatalogColumns::count> lefts_{};
    std::array<widgets::PaintedText*, EventCatalogColumns::count> titles_{};
};

// The table's rounded outline, drawn over its content. It is painted again with every paint of
// the rows under it, so it is made of cheap pieces: the four corners (the screen's background
// outside the rounded shape and the curve of the outline) drawn once into a pixmap, and the
// straight edges as one-pixel rectangles in the outline's colour over the background.
class TableFrame : public QWidget {
public:
    using QWidget::QWidget;

    static constexpr int corner = 9; // the radius and the outline

    // Where the frame paints: its corners and edges. The rows inside are not covered, so the list
    // can move their pixels when a row comes in at the top.
    void fitTo(const QRect& area) {
        setGeometry(area);
        const int w = area.width();
        const int h = area.height();
        QRegion ring;
        ring += QRect(0, 0, w, corner);
        ring += QRect(0, h - corner, w, corner);
        ring += QRect(0, 0, 1, h);
        ring += QRect(w - 1, 0, 1, h);
        ring -= QRect(corner, 1, w - 2 * corner, corner - 1);
        ring -= QRect(corner, h - corner, w - 2 * corner, corner - 1);
        setMask(ring);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const qreal ratio = devicePixelRatioF();
        if (corners_.isNull() || corners_.devicePixelRatio() != ratio) {
            corners_ = QPixmap((QSizeF(2 * corner + 2, 2 * corner + 2) * ratio).toSize());
            corners_.setDevicePixelRatio(ratio);
            corners_.fill(Qt::transparent);
            QPainter shape(&corners_);
            shape.setRenderHint(QPainter::Antialiasing, true);
            const QRectF all(0, 0, 2 * corner + 2, 2 * corner + 2);
            QPainterPath outside;
            outside.addRect(all);
            QPainterPath inside;
            inside.addRoundedRect(all.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
            shape.fillPath(outside.subtracted(inside), Theme::background());
            shape.setPen(QPen(Theme::border(), 1));
            shape.drawPath(inside);
        }
        const int w = width();
        const int h = height();
        const int far = 2 * corner + 2 - corner; // where the far corners start in the pixmap
        const auto piece = [&](QPointF at, qreal left, qreal top) {
            painter.drawPixmap(at, corners_,
                               QRectF(left * ratio, top * ratio, corner * ratio, corner * ratio));
        };
        piece(QPointF(0, 0), 0, 0);
        piece(QPointF(w - corner, 0), far, 0);
        piece(QPointF(0, h - corner), 0, far);
        piece(QPointF(w - corner, h - corner), far, far);
        const QColor edge = over(Theme::border(), Theme::background());
        painter.fillRect(QRect(corner, 0, w - 2 * corner, 1), edge);
        painter.fillRect(QRect(corner, h - 1, w - 2 * corner, 1), edge);
        painter.fillRect(QRect(0, corner, 1, h - 2 * corner), edge);
        painter.fillRect(QRect(w - 1, corner, 1, h - 2 * corner), edge);
    }

private:
    // `top` laid over the opaque `below`.
    static QColor over(const QColor& top, const QColor& below) {
        const qreal a = top.alphaF();
        return QColor::fromRgbF(float(top.redF() * a + below.redF() * (1 - a)),
                                float(top.greenF() * a + below.greenF() * (1 - a)),
                                float(top.blueF() * a + below.blueF() * (1 - a)));
    }
    QPixmap corners_;
};

class FramedTable : public QWidget {
public:
    FramedTable(QWidget* parent)
        : QWidget(parent) {
        frame = new TableFrame(this);
        frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    TableFrame* frame;

protected:
    void resizeEvent(QResizeEvent*) override {
        frame->fitTo(rect());
        frame->raise();
    }
};

// Over the window the catalogue is in, and owned by it: the window manager centres it there, keeps
// it above, and gives that window its focus back when it closes.
bool defaultConfirm(QWidget* window, const QString& message, const QString& informative) {
    // The window may close while the question is open (the application quitting); the box goes with
    // it.
    QPointer<QMessageBox> box = new QMessageBox(window);
    box->setWindowModality(Qt::ApplicationModal);
    box->setText(message);
    box->setInformativeText(informative);
    QPushButton* remove = box->addButton(QStringLiteral("Excluir"), QMessageBox::AcceptRole);
    box->addButton(QStringLiteral("Cancelar"), QMessageBox::RejectRole);
    box->setDefaultButton(remove);
    box->exec();
    const bool yes = box && box->clickedButton() == remove;
    delete box.data();
    return yes;
}

QWidget* centredPanel(QWidget* content, int minimumHeight) {
    auto* area = new QWidget;
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
    layout->addWidget(content, 0, Qt::AlignCenter);
    layout->addStretch(1);
    area->setMinimumHeight(minimumHeight);
    return widgets::panel(area, 12, false);
}

} // namespace

EventCatalogView::EventCatalogView(Parts model, QWidget* parent)
    : EventCatalogView(model, connection::RemoteImageStore::shared(), parent) {}

EventCatalogView::EventCatalogView(Parts model, connection::RemoteImageStore& store, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , store_(store)
    , confirmDelete_([this](const QString& message, const QString& informative) {
        return defaultConfirm(window(), message, informative);
    }) {
    setObjectName("eventCatalog");
    build();
    tracker_ = new platform::ObservationTracker([this] { refresh(); }, this);
    tracker_->refreshNow();
}

EventCatalogView::~EventCatalogView() {
    // The view goes before the loader that paints into it.
    list_->setItemDelegate(nullptr);
}

void EventCatalogView::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(12);

    // Header row.
    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* title = new widgets::PaintedText(QStringLiteral("Eventos"),
                                           widgets::Typography::systemFont(17, QFont::DemiBold),
                                           Theme::textPrimary(), this);
    title->setObjectName("title");
    count_ =
        new widgets::PaintedText(QString(), widgets::Typography::callout(), Theme::textSecondary(), this);
    count_->setObjectName("countText");
    // Its numbers change with every live event: with digits of one width, each new text is drawn from
    // the glyphs of one laid out before, not shaped anew, and keeps its width while its digits do.
    count_->setTabularDigits(true);
    titles->addWidget(title);
    titles->addWidget(count_);
    // The titles take the room the buttons leave: the count line, which changes with every live
    // event, is never cut while a longer text waits for the next layout.
    header->addLayout(titles, 1);
    history_ = new QPushButton(QStringLiteral("Histórico contínuo"), this);
    history_->setObjectName("historyButton");
    connect(history_, &QPushButton::clicked, this, &EventCatalogView::openHistory);
    more_ = new QPushButton(QStringLiteral("Carregar mais"), this);
    more_->setObjectName("moreButton");
    reload_ =
        new widgets::PlainSymbolButton(widgets::SymbolName("arrow.clockwise"), QStringLiteral("Recarregar"),
                                       widgets::Typography::body(), Theme::textSecondary(), this);
    reload_->setObjectName("reloadButton");
    reload_->setToolTip(QStringLiteral("Recarregar"));
    connect(reload_, &QAbstractButton::clicked, this,
            [this] { platform::detach(model_.catalogOps.reloadEvents(300)); });
    header->addWidget(history_);
    header->addWidget(more_);
    header->addWidget(reload_);
    column->addLayout(header);

    // Filter bar.
    auto* pickers = new QWidget;
    auto* filters = new QHBoxLayout(pickers);
    filters->setContentsMargins(0, 0, 0, 0);
    filters->setSpacing(10);
    search_ = new QLineEdit;
    search_->setObjectName("search");
    search_->setAccessibleName(QStringLiteral("Buscar eventos"));
    search_->setPlaceholderText(QStringLiteral("Buscar evento, câmera ou classificação"));
    search_->setClearButtonEnabled(true);
    search_->setMinimumWidth(220);
    search_->setMaximumWidth(420);
    search_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        searchText_ = text;
        requestFilter(true);
        refreshSoon();
    });
    auto* reviewLabel = new QLabel(QStringLiteral("Revisão"), pickers);
    reviewPicker_ = new QComboBox(pickers);
    reviewPicker_->setObjectName("reviewPicker");
    reviewPicker_->setFixedWidth(150);
    reviewPicker_->addItem(QStringLiteral("Todos"), QStringLiteral("all"));
    reviewPicker_->addItem(QStringLiteral("Não revisados"), QStringLiteral("pending"));
    reviewPicker_->addItem(QStringLiteral("Revisados"), QStringLiteral("reviewed"));
    connect(reviewPicker_, &QComboBox::currentIndexChanged, this, [this] {
        reviewFilter_ = reviewPicker_->currentData().toString().toStdString();
        requestFilter(false);
    });
    reviewLabel->setBuddy(reviewPicker_);
    auto* cameraLabel = new QLabel(QStringLiteral("Câmera"), pickers);
    cameraPicker_ = new QComboBox(pickers);
    cameraPicker_->setObjectName("cameraPicker");
    cameraPicker_->setFixedWidth(220);
    cameraLabel->setBuddy(cameraPicker_);
    connect(cameraPicker_, &QComboBox::currentIndexChanged, this, [this] {
        if (!updating_) {
            chooseCamera(cameraPicker_->currentData().toString().toStdString());
        }
    });
    filters->addWidget(reviewLabel);
    filters->addWidget(reviewPicker_);
    filters->addWidget(cameraLabel);
    filters->addWidget(cameraPicker_);
    auto* bar = new CatalogFilterBar(search_, pickers);
    bar->setObjectName("filterBar");
    column->addWidget(widgets::panel(bar, 10, false));

    // The table, or the empty state.
    content_ = new QStackedWidget(this);
    content_->setObjectName("content");
    auto* framed = new FramedTable(content_);
    table_ = framed;
    table_->setObjectName("table");
    auto* tableColumn = new QVBoxLayout(table_);
    tableColumn->setContentsMargins(1, 1, 1, 1);
    tableColumn->setSpacing(0);
    auto* list = new EventCatalogList(table_);
    list_ = list;
    list_->setObjectName("eventList");
    list_->setAccessibleName(QStringLiteral("Eventos"));
    list_->setFrameShape(QFrame::NoFrame);
    list->setRowSize(EventCatalogColumns::minimumWidth(), EventCatalogDelegate::rowHeight);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // On a window narrower than the columns' minimums the table scrolls sideways.
    list_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list_->setMouseTracking(true);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    list_->setAutoFillBackground(false);
    auto* columnHeader = new ColumnHeader(list_, table_);
    columnHeader->setObjectName("columnHeader");
    tableColumn->addWidget(columnHeader);
    tableColumn->addWidget(list_);
    framed->frame->raise();

    listModel_ = new EventListModel({model_.catalog, model_.catalogOps, model_.station}, this);
    proxy_ = new CatalogFilterProxy(*listModel_, model_.station.sources.peek(), this);
    list_->setModel(proxy_);
    thumbnails_ = new EventThumbnailLoader({model_.link, model_.linkOps}, *list_, store_, this);
    delegate_ = new EventCatalogDelegate({model_.linkOps, model_.catalog, model_.catalogOps, model_.station},
                                         *thumbnails_, *proxy_, this);
    list_->setItemDelegate(delegate_);

    connect(list, &EventCatalogList::chosen, this, &EventCatalogView::chosenByOperator);
    connect(list, &EventCatalogList::cleared, this, &EventCatalogView::clearedByOperator);
    // A double click or Enter on a row opens its review.
    connect(list_, &QAbstractItemView::activated, this, [this](const QModelIndex& index) {
        if (const records::Event* event = EventListModel::event(index)) {
            model_.navigationOps.openReview(event->id);
        }
    });
    connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex index = list_->indexAt(at);
        const records::Event* event = EventListModel::event(index);
        if (!event) {
            return;
        }
        QMenu* menu = rowMenu(event->id, this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        widgets::KeyboardMenu::startOnFirstItem(menu);
        // The menu's row is the marked one while the menu is open; the chosen row (the inspector's)
        // is marked again once it closes.
        menuRow_ = QPersistentModelIndex(index);
        refreshSelection();
        connect(menu, &QMenu::aboutToHide, this, [this] {
            menuRow_ = QPersistentModelIndex();
            refreshSelection();
        });
        menu->popup(list_->viewport()->mapToGlobal(at));
    });
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved}) {
        connect(proxy_, signal, this, &EventCatalogView::refreshSoon);
    }
    connect(proxy_, &QAbstractItemModel::modelReset, this, &EventCatalogView::refreshSoon);
    connect(proxy_, &QAbstractItemModel::layoutChanged, this, &EventCatalogView::refreshSoon);
    connect(proxy_, &CatalogFilterProxy::filterApplied, this, &EventCatalogView::refreshSoon);

    const auto failureText = [](QWidget* parent) {
        auto* text =
            new widgets::PaintedText(QString(), widgets::Typography::body(), Theme::textPrimary(), parent);
        text->setMaxLines(0);
        return text;
    };
    const auto retryButton = [this](const char* name, QWidget* parent) {
        auto* retry = new QPushButton(QStringLiteral("Tentar novamente"), parent);
        retry->setObjectName(name);
        connect(retry, &QPushButton::clicked, this,
                [this] { platform::detach(model_.catalogOps.reloadEvents(300)); });
        return retry;
    };
    empty_ = new QStackedWidget(content_);
    empty_->setObjectName("emptyState");
    {
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new widgets::ActivitySpinner(row));
        layout->addWidget(new widgets::PaintedText(QStringLiteral("Carregando eventos…"),
                                                   widgets::Typography::body(), Theme::textSecondary(), row));
        loadingState_ = centredPanel(row, 180);
        loadingState_->setObjectName("loadingState");
    }
    {
        auto* hint = new widgets::EmptyHint(QStringLiteral("Nenhum evento"),
                                            QStringLiteral("Ajuste os filtros ou aguarde um novo registro."),
                                            widgets::SymbolName("photo.on.rectangle.angled"));
        emptyState_ = widgets::panel(hint, 12, false);
        emptyState_->setObjectName("noEventsState");
    }
    {
        auto* stack = new QWidget;
        auto* layout = new QVBoxLayout(stack);
        layout->setContentsMargins(0, 0, 0, 0);
        failedText_ = failureText(stack);
        failedText_->setObjectName("failedText");
        failedText_->setTextAlignment(Qt::AlignHCenter);
        layout->addWidget(failedText_);
        layout->addWidget(retryButton("retryButton", stack), 0, Qt::AlignHCenter);
        failedState_ = centredPanel(stack, 180);
        failedState_->setObjectName("failedState");
    }
    {
        // The same failure above the rows that came after it (live events): a page that was refused
        // stays said until one loads.
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        failedBannerText_ = failureText(row);
        failedBannerText_->setObjectName("failedBannerText");
        layout->addWidget(failedBannerText_, 1);
        layout->addWidget(retryButton("bannerRetryButton", row), 0, Qt::AlignVCenter);
        failedBanner_ = widgets::panel(row, 10, false);
        failedBanner_->setObjectName("failedBanner");
        failedBanner_->hide();
        column->addWidget(failedBanner_);
    }
    empty_->addWidget(loadingState_);
    empty_->addWidget(emptyState_);
    empty_->addWidget(failedState_);
    auto* emptyArea = new QWidget(content_);
    auto* emptyColumn = new QVBoxLayout(emptyArea);
    emptyColumn->setContentsMargins(0, 0, 0, 0);
    emptyColumn->addWidget(empty_);
    emptyColumn->addStretch(1);
    content_->addWidget(table_);
    content_->addWidget(emptyArea);
    column->addWidget(content_, 1);

    connect(more_, &QPushButton::clicked, this,
            [this] { platform::detach(model_.catalogOps.loadMoreEvents()); });
}

CatalogFilterState EventCatalogView::filterState() const {
    CatalogFilterState state;
    state.searchText = searchText_.toStdString();
    state.reviewFilter = reviewFilter_;
    state.sourceFilter = model_.navigation.eventsSourceFilter.peek();
    return state;
}

void EventCatalogView::requestFilter(bool typing) {
    const CatalogFilterState state = filterState();
    requested_ = state;
    proxy_->setFilter(state, typing);
}

std::vector<std::string> EventCatalogView::shownIDs() const {
    std::vector<std::string> ids;
    for (int row = 0; row < proxy_->rowCount(); ++row) {
        if (const records::Event* event = EventListModel::event(proxy_->index(row, 0))) {
            ids.push_back(event->id);
        }
    }
    return ids;
}

QString EventCatalogView::countText() const {
    return count_->text();
}

void EventCatalogView::refreshSoon() {
    if (refreshPending_) {
        return;
    }
    refreshPending_ = true;
    QTimer::singleShot(0, this, [this] {
        refreshPending_ = false;
        tracker_->refreshNow();
    });
}

void EventCatalogView::refresh() {
    const auto loaded = static_cast<std::int64_t>(model_.catalog.events.get().size());
    const std::int64_t total = model_.catalog.eventsTotal.get();
    const std::int64_t next = model_.catalog.eventsNextOffset.get();
    const bool loadingMore = model_.catalog.eventsLoadingMore.get();
    const bool connected = model_.link.connection.get().isConnected();
    (void)model_.navigation.eventsSourceFilter.get();
    (void)model_.linkOps.isReadOnly();

    // A camera filter changed by the model (or a source list that renames cameras) re-filters.
    const CatalogFilterState state = filterState();
    const std::vector<records::Source>& sources = model_.station.sources.get();
    if (!requested_ || !(state == *requested_) || sources != pickerSources_) {
        requested_ = state;
        proxy_->setFilter(state, false);
    }
    refreshPickers();

    count_->setText(q(CatalogFilter::countText(proxy_->rowCount(), loaded, total)));
    history_->setEnabled(connected);
    // Nothing more to ask for once every event of the catalog is here, also when the stream
    // brought some of them (the offset counts pages only).
    more_->setVisible(next < total && loaded < total);
    more_->setText(loadingMore ? QStringLiteral("Carregando…") : QStringLiteral("Carregar mais"));
    more_->setEnabled(!loadingMore);
    refreshEmptyState();
    refreshSelection();
}

void EventCatalogView::refreshPickers() {
    const std::vector<records::Source>& sources = model_.station.sources.get();
    const std::optional<std::string> chosen = model_.navigation.eventsSourceFilter.get();
    // A filter for a camera that is no longer listed still hides events: the picker says so with an
    // entry of its own (named by the id) rather than reading "Todas as câmeras".
    const bool listed = !chosen || std::ranges::any_of(sources, [&](const records::Source& source) {
        return source.id == *chosen;
    });
    const std::optional<std::string> unlisted = listed ? std::nullopt : chosen;
    updating_ = true;
    const bool rebuilt =
        sources != pickerSources_ || unlisted != pickerUnlisted_ || cameraPicker_->count() == 0;
    if (rebuilt) {
        pickerSources_ = sources;
        pickerUnlisted_ = unlisted;
        cameraPicker_->clear();
        cameraPicker_->addItem(QStringLiteral("Todas as câmeras"), QString());
        for (const records::Source& source : sources) {
            const std::string name = source.label && !source.label->empty() ? *source.label : source.id;
            cameraPicker_->addItem(q(name), q(source.id));
        }
        if (unlisted) {
            cameraPicker_->addItem(q(*unlisted), q(*unlisted));
        }
    }
    // The picker shows the model's choice; it is looked up only when it shows another.
    const QString wanted = q(chosen.value_or(std::string()));
    if (rebuilt || cameraPicker_->currentData().toString() != wanted) {
        const int index = cameraPicker_->findData(wanted);
        cameraPicker_->setCurrentIndex(index >= 0 ? index : 0);
    }
    updating_ = false;
}

void EventCatalogView::refreshEmptyState() {
    const bool any = proxy_->rowCount() > 0;
    content_->setCurrentIndex(any ? 0 : 1);
    const app::CatalogLoad load = model_.catalog.eventsLoad.get();
    const bool failed = load.kind() == app::CatalogLoad::Kind::failed;
    if (failed) {
        failedBannerText_->setText(q(load.error().value_or(std::string())));
    }
    failedBanner_->setVisible(any && failed);
    if (any) {
        return;
    }
    switch (load.kind()) {
    case app::CatalogLoad::Kind::idle:
    case app::CatalogLoad::Kind::loading:
        empty_->setCurrentWidget(loadingState_);
        break;
    case app::CatalogLoad::Kind::loaded:
        empty_->setCurrentWidget(emptyState_);
        break;
    case app::CatalogLoad::Kind::failed:
        failedText_->setText(failedBannerText_->text());
        empty_->setCurrentWidget(failedState_);
        break;
    }
    empty_->setFixedHeight(empty_->currentWidget()->sizeHint().height());
}

void EventCatalogView::refreshSelection() {
    const app::Selection selection = model_.navigation.selection.get();
    const std::optional<std::string> id = selection.eventID();
    int row = -1;
    if (menuRow_.isValid()) {
        row = menuRow_.row();
    } else if (id) {
        const int listRow = listModel_->rowOf(*id);
        if (listRow >= 0) {
            row = proxy_->mapFromSource(listModel_->index(listRow)).row();
        }
    }
    QItemSelectionModel* chosen = list_->selectionModel();
    const QModelIndexList current = chosen->selectedIndexes();
    const int currentRow = current.isEmpty() ? -1 : current.front().row();
    if (currentRow == row) {
        return;
    }
    updating_ = true;
    if (row >= 0) {
        // Also the current row, so the arrow keys go on from the event shown.
        chosen->setCurrentIndex(proxy_->index(row, 0), QItemSelectionModel::ClearAndSelect);
    } else {
        chosen->clearSelection();
    }
    updating_ = false;
}

void EventCatalogView::chosenByOperator(const QModelIndex& index) {
    if (updating_) {
        return;
    }
    const records::Event* event = EventListModel::event(index);
    if (event && model_.navigation.selection.peek() != app::Selection::event(event->id)) {
        model_.navigationOps.select(app::Selection::event(event->id));
    }
}

void EventCatalogView::clearedByOperator() {
    // No row chosen: the inspector follows the newest event again.
    model_.navigationOps.setSelection(app::Selection::none());
    model_.navigationOps.setInspectorPinnedToRecent(true);
}

QMenu* EventCatalogView::rowMenu(const std::string& id, QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName("rowMenu");
    const bool readOnly = model_.linkOps.isReadOnly();
    QAction* view = menu->addAction(QStringLiteral("Ver evento"));
    connect(view, &QAction::triggered, this, [this, id] { model_.navigationOps.openReview(id); });
    QAction* context = menu->addAction(QStringLiteral("Consultar contexto"));
    context->setEnabled(!readOnly);
    connect(context, &QAction::triggered, this, [this, id] { model_.reviewOps.queryContext(id); });
    menu->addSeparator();
    QAction* remove = menu->addAction(QStringLiteral("Excluir evento…"));
    remove->setEnabled(!readOnly);
    remove->setProperty("destructive", true);
    QPointer<EventCatalogView> self(this);
    connect(remove, &QAction::triggered, this, [self, id] {
        // After the menu has closed, so the confirmation does not run inside the menu's loop.
        QTimer::singleShot(0, self, [self, id] {
            if (self) {
                self->confirmDelete(id);
            }
        });
    });
    return menu;
}

void EventCatalogView::confirmDelete(const std::string& id) {
    const std::optional<records::Event> event = model_.catalogOps.event(id);
    const std::string name = event ? CatalogRowTexts::title(*event) : id;
    const Parts model = model_;
    const ConfirmDelete confirm = confirmDelete_;
    const bool yes =
        confirm(QStringLiteral("Excluir ") + q(name) + u'?',
                QStringLiteral("O registro, o vídeo e os quadros-chave serão removidos do catálogo."));
    // The screen may be gone once the operator answers; the model is not.
    if (yes) {
        model.catalogOps.deleteEvent(id);
    }
}

void EventCatalogView::chooseCamera(const std::string& value) {
    model_.navigationOps.setEventsSourceFilter(value.empty() ? std::nullopt
                                                             : std::optional<std::string>(value));
}

void EventCatalogView::openHistory() {
    if (showHistory_) {
        return;
    }
    showHistory_ = true;
    QPointer<EventCatalogView> self(this);
    auto* sheet = new QDialog(window());
    sheet->setObjectName("historySheet");
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowTitle(QStringLiteral("Histórico contínuo"));
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    if (historySheet_) {
        layout->addWidget(historySheet_(sheet));
    } else {
        // Made anew for every sheet; closing the sheet deletes it, which ends its playback.
        auto* history = new ContinuousHistoryView(
            {model_.link, model_.linkOps, model_.navigation, model_.station, model_.stationOps}, sheet);
        connect(history, &ContinuousHistoryView::closeRequested, sheet, &QDialog::reject);
        layout->addWidget(history);
    }
    connect(sheet, &QDialog::finished, this, [self] {
        if (self) {
            self->showHistory_ = false;
        }
    });
    sheet->open();
}

} // namespace orvane::events
