#include "shell/NoticeCenterPopover.h"

#include "app-model/NoticesState.h"
#include "notices/NoticeStore.h"
#include "platform/ObservationTracker.h"
#include "presentation/Theme.h"
#include "shell/NoticeCenterRow.h"
#include "widgets/AccessibleText.h"
#include "widgets/FocusHandoff.h"
#include "widgets/PaintedText.h"
#include "widgets/Typography.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

namespace orvane::shell {

using presentation::Theme;

namespace {

constexpr int kRowDividerIndent = 38;

// A 1-point line in the border colour, optionally starting `indent` from the leading edge.
class Divider : public QWidget {
public:
    explicit Divider(int indent, QWidget* parent)
        : QWidget(parent)
        , indent_(indent) {
        setObjectName("divider");
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(QRect(indent_, 0, width() - indent_, 1), Theme::border());
    }

private:
    int indent_;
};

} // namespace

QString NoticeCenterPopover::emptyText() {
    return QStringLiteral("Nada registrado nesta sessão.");
}

QString NoticeCenterPopover::groupingNote() {
    return QStringLiteral("Mensagens repetidas são agrupadas. Depois de %1 vezes seguidas com menos de %2 s "
                          "entre uma e a próxima, param de aparecer sobre o vídeo e continuam sendo "
                          "contadas aqui.")
        .arg(notices::NoticeStore::routineCount)
        .arg(notices::NoticeStore::groupWindow.count());
}

NoticeCenterPopover::NoticeCenterPopover(Parts model, QWidget* parent)
    : QWidget(parent)
    , model_(model) {
    setObjectName("noticeCenterPopover");
    // A window of its own to assistive technology, named by its title.
    setWindowTitle(QStringLiteral("Mensagens"));
    setAccessibleName(QStringLiteral("Mensagens"));
    setFixedWidth(fixedWidth);
    setPalette(Theme::darkPalette());

    auto* title = new widgets::PaintedText(QStringLiteral("Mensagens"), widgets::Typography::headline(),
                                           Theme::textPrimary(), this);
    title->setObjectName("title");
    clear_ = new QPushButton(QStringLiteral("Limpar"), this);
    clear_->setObjectName("clear");
    clear_->setFont(widgets::Typography::systemFont(11));
    connect(clear_, &QPushButton::clicked, this, [this] { model_.noticesOps.clearNotices(); });
    auto* header = new QHBoxLayout;
    header->setContentsMargins(14, 12, 14, 10);
    header->addWidget(title, 0, Qt::AlignVCenter);
    header->addStretch(1);
    header->addWidget(clear_, 0, Qt::AlignVCenter);

    empty_ = new QWidget(this);
    empty_->setObjectName("empty");
    auto* emptyLine =
        new widgets::PaintedText(emptyText(), widgets::Typography::callout(), Theme::textTertiary(), empty_);
    emptyLine->setObjectName("emptyText");
    emptyLine->setTextAlignment(Qt::AlignHCenter);
    auto* emptyBox = new QVBoxLayout(empty_);
    emptyBox->setContentsMargins(0, 28, 0, 28);
    emptyBox->addWidget(emptyLine);

    scroll_ = new QScrollArea(this);
    scroll_->setFocusPolicy(Qt::NoFocus); // it only scrolls: not a Tab stop
    scroll_->setObjectName("list");
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->viewport()->setAutoFillBackground(false);
    listContent_ = new QWidget;
    listContent_->setObjectName("listContent");
    list_ = new QVBoxLayout(listContent_);
    list_->setContentsMargins(0, 0, 0, 0);
    list_->setSpacing(0);
    list_->addStretch(1);
    scroll_->setWidget(listContent_);

    listEnd_ = new Divider(0, this);
    listEnd_->setObjectName("listEnd");
    note_ = new widgets::PaintedText(groupingNote(), widgets::Typography::caption2(), Theme::textTertiary(),
                                     this);
    note_->setObjectName("groupingNote");
    note_->setMaxLines(0);
    note_->setContentsMargins(0, 0, 0, 0);
    auto* noteBox = new QVBoxLayout;
    noteBox->setContentsMargins(14, 8, 14, 8);
    noteBox->addWidget(note_);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(header);
    column->addWidget(new Divider(0, this));
    column->addWidget(empty_);
    column->addWidget(scroll_);
    column->addWidget(listEnd_);
    column->addLayout(noteBox);

    tracker_ = new platform::ObservationTracker([this] { refresh(); }, this);
    tracker_->refreshNow();
    adopt(this);
}

QString NoticeCenterPopover::openedText(std::size_t count) {
    return title() + QStringLiteral(": %1 %2.")
                         .arg(count)
                         .arg(count == 1 ? QStringLiteral("mensagem") : QStringLiteral("mensagens"));
}

std::vector<NoticeCenterRow*> NoticeCenterPopover::rows() const {
    std::vector<NoticeCenterRow*> result;
    for (const Entry& entry : entries_) {
        result.push_back(entry.row);
    }
    return result;
}

void NoticeCenterPopover::placeFocusIn(QWidget* part) {
    if (widgets::FocusHandoff::canTake(part)) {
        part->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (QWidget* stop = widgets::FocusHandoff::firstIn(part)) {
        stop->setFocus(Qt::OtherFocusReason);
        return;
    }
    // An empty history has no control left: the notice center itself keeps the focus.
    setFocus(Qt::OtherFocusReason);
}

void NoticeCenterPopover::focusNewest() {
    // Also before the center shows: a popup gives the focus to its focus widget as it opens.
    QWidget* stop = entries_.empty() ? static_cast<QWidget*>(this) : entries_.front().row->firstStop();
    stop->setFocus(Qt::OtherFocusReason);
}

void NoticeCenterPopover::refresh() {
    const bool empty = model_.noticeBoard.notices.get().items.empty();
    // Read after the center's name when it holds the focus itself.
    widgets::setAccessibleDescription(this, empty ? emptyText() : QString());
    if (empty && clear_->hasFocus()) {
        setFocus(Qt::OtherFocusReason);
    }
    clear_->setEnabled(!empty);
    empty_->setVisible(empty);
    scroll_->setVisible(!empty);
    listEnd_->setVisible(!empty);
    note_->setVisible(!empty);
    rebuildList();
    fitListHeight();
    if (isWindow()) {
        fitWindow();
    }
}

// Keeps one row per notice, in the history's order; rows of notices that stay are reused.
void NoticeCenterPopover::rebuildList() {
    const std::vector<notices::NoticeItem>& items = model_.noticeBoard.notices.get().items;
    // The row holding the focus, by its place in the list as it was.
    const QWidget* focus = QApplication::focusWidget();
    std::optional<std::size_t> focusedAt;
    for (std::size_t i = 0; i < entries_.size() && focus != nullptr; ++i) {
        if (entries_[i].row->isAncestorOf(focus)) {
            focusedAt = i;
        }
    }
    const std::optional<QUuid> focusedID =
        focusedAt ? std::optional<QUuid>(entries_[*focusedAt].id) : std::nullopt;
    std::vector<Entry> next;
    for (const notices::NoticeItem& item : items) {
        auto existing =
            std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.id == item.id; });
        if (existing != entries_.end()) {
            existing->row->setItem(item);
            next.push_back(*existing);
            entries_.erase(existing);
        } else {
            next.push_back({item.id, new NoticeCenterRow(model_.noticesOps, item, listContent_),
                            new Divider(kRowDividerIndent, listContent_)});
        }
    }
    // A row removed with the focus hands it to the row now in its place (else the one above it),
    // or to "Limpar", before it goes.
    const bool focusGoes = focusedID && std::none_of(next.begin(), next.end(),
                                                     [&](const Entry& e) { return e.id == *focusedID; });
    if (focusGoes) {
        QWidget* to = clear_;
        if (!next.empty()) {
            to = next[std::min(*focusedAt, next.size() - 1)].row;
        }
        placeFocusIn(to);
    }
    for (const Entry& gone : entries_) {
        delete gone.row;
        delete gone.divider;
    }
    entries_ = std::move(next);
    for (const Entry& entry : entries_) {
        list_->removeWidget(entry.row);
        list_->removeWidget(entry.divider);
    }
    int index = 0;
    for (const Entry& entry : entries_) {
        list_->insertWidget(index++, entry.row);
        list_->insertWidget(index++, entry.divider);
    }
}

// The list is as tall as its rows, up to the cap; beyond it, it scrolls.
void NoticeCenterPopover::fitListHeight() {
    int content = 0;
    for (const Entry& entry : entries_) {
        content += entry.row->heightForWidth(fixedWidth) + entry.divider->minimumHeight();
    }
    if (!entries_.empty()) {
        scroll_->setFixedHeight(std::min(content, maxListHeight));
    }
}

// As tall as its parts at its fixed width (not clamped to a share of the screen as a plain
// adjustment would be).
void NoticeCenterPopover::fitWindow() {
    layout()->activate();
    const int height = heightForWidth(fixedWidth);
    resize(fixedWidth, height > 0 ? height : sizeHint().height());
}

void NoticeCenterPopover::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Theme::panel());
}

} // namespace orvane::shell
