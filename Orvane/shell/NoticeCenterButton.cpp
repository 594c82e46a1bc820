/*
 * Paints a bell with a count badge and owns the popup that opens under it. The model's
 * showNoticeCenter flag decides whether the popup is open: a click, or the popup closing by
 * itself, only writes the flag, and refresh() then calls openCenter() or closeCenter() to match
 * it. The same refresh() derives the count, colours and texts from the notice store, then has
 * place() lay out the bell and badge by hand.
 */
#include "shell/NoticeCenterButton.h"

#include "app-model/NoticesState.h"
#include "notices/NoticeStore.h"
#include "platform/ObservationTracker.h"
#include "presentation/Theme.h"
#include "shell/NoticeCenterPopover.h"
#include "widgets/AccessibleText.h"
#include "widgets/Announcement.h"
#include "widgets/PaintedText.h"
#include "widgets/Typography.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <algorithm>

namespace orvane::shell {

using namespace widgets::symbol_literals;

using notices::NoticeLevel;
using presentation::Theme;

namespace {

constexpr int kSymbolSize = 14;
// The badge sits over the symbol's top trailing corner, shifted right and up.
constexpr QPoint kBadgeShift(8, -7);

// `none` is the colour for no level at all, and the two callers differ in it: the bell falls back
// to the secondary text colour, the badge to cyan. Info leaves the switch and shares the final
// return.
QColor levelColor(const std::optional<NoticeLevel>& level, const QColor& none) {
    if (!level) {
        return none;
    }
    switch (level->value()) {
    case NoticeLevel::Case::error:
        return Theme::red();
    case NoticeLevel::Case::warning:
        return Theme::orange();
    case NoticeLevel::Case::info:
        break;
    }
    return Theme::cyan();
}

} // namespace

NoticeCenterButton::Badge::Badge(QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    // Lets a click on the badge reach the button beneath; the bell is set up the same way.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    label_ =
        new widgets::PaintedText(QString(), widgets::Typography::systemFont(8, QFont::Bold), Qt::black, this);
    label_->setObjectName("badgeText");
    label_->setTabularDigits(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(3, 1, 3, 1);
    row->addWidget(label_);
}

// No layout of the button manages the badge, so it must resize itself when, say, "9" becomes "9+".
void NoticeCenterButton::Badge::setText(const QString& text) {
    label_->setText(text);
    adjustSize();
}

QString NoticeCenterButton::Badge::text() const {
    return label_->text();
}

void NoticeCenterButton::Badge::setFill(const QColor& fill) {
    if (fill != fill_) {
        fill_ = fill;
        update();
    }
}

void NoticeCenterButton::Badge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule(rect());
    QPainterPath path;
    // A radius of half the height makes the ends full half circles: a badge 12 high gets a radius
    // of 6.
    path.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    painter.fillPath(path, fill_);
}

// The bell and badge are made before the tracker because refresh() writes to both. symbol_ starts
// as the plain bell, so the first glyph has a valid name.
NoticeCenterButton::NoticeCenterButton(Parts model, QWidget* parent)
    : QPushButton(parent)
    , model_(model)
    , symbol_("bell"_sym) {
    setObjectName("noticeCenterButton");
    bell_ = new widgets::PaintedText(widgets::Symbols::glyph(symbol_), widgets::Symbols::font(kSymbolSize),
                                     Theme::textSecondary(), this);
    bell_->setObjectName("symbol");
    bell_->setAttribute(Qt::WA_TransparentForMouseEvents);
    badge_ = new Badge(this);
    badge_->setObjectName("badge");

    connect(this, &QPushButton::clicked, this, [this] {
        // The next state is taken from the flag and not from popover_, and the popup itself is not
        // touched here; refresh() does that.
        const bool open = !model_.noticeBoard.showNoticeCenter.peek();
        model_.noticesOps.setShowNoticeCenter(open);
        if (open) {
            model_.noticesOps.markNoticesRead();
        }
    });

    tracker_ = new platform::ObservationTracker([this] { refresh(); }, this);
    tracker_->refreshNow();
}

// The popup is a child and is destroyed only later, by the base class. With the filter gone, its
// closing no longer comes back to this object.
NoticeCenterButton::~NoticeCenterButton() {
    if (popover_) {
        popover_->removeEventFilter(this);
    }
}

// 9 gives "9", while 10 and 250 both give "9+", so the badge never holds more than two characters.
QString NoticeCenterButton::badgeText(std::size_t unread) {
    return unread >= 10 ? QStringLiteral("9+") : QString::number(unread);
}

QString NoticeCenterButton::helpText(std::size_t unread) {
    if (unread == 0) {
        return QStringLiteral("Histórico de mensagens");
    }
    return QStringLiteral("%1 %2").arg(unread).arg(unread == 1 ? QStringLiteral("mensagem nova")
                                                               : QStringLiteral("mensagens novas"));
}

QColor NoticeCenterButton::symbolColor() const {
    return bell_->color();
}

// isHidden() tells whether the badge itself was hidden, so the answer also holds before the
// button's window is shown; isVisible() would be false then.
std::optional<QString> NoticeCenterButton::badgeText() const {
    return badge_->isHidden() ? std::nullopt : std::optional<QString>(badge_->text());
}

QColor NoticeCenterButton::badgeColor() const {
    return badge_->fill();
}

void NoticeCenterButton::refresh() {
    const notices::NoticeStore& store = model_.noticeBoard.notices.get();
    const auto unread = static_cast<std::size_t>(
        std::count_if(store.items.begin(), store.items.end(), [](const auto& item) { return !item.read; }));
    const std::optional<NoticeLevel> worst = store.unreadWorstLevel();

    symbol_ = unread == 0 ? "bell"_sym : "bell.badge"_sym;
    bell_->setText(widgets::Symbols::glyph(symbol_));
    bell_->setColor(levelColor(worst, Theme::textSecondary()));
    badge_->setVisible(unread > 0);
    badge_->setText(badgeText(unread));
    badge_->setFill(levelColor(worst, Theme::cyan()));
    setToolTip(helpText(unread));
    widgets::setAccessibleName(this, helpText(unread));
    // Comes after the new text, since the badge is aligned by its right edge and its width depends
    // on that text.
    place();

    // Reached at every refresh, also when only the notices changed, so both calls return at once
    // if the popup already matches the flag.
    if (model_.noticeBoard.showNoticeCenter.get()) {
        openCenter();
    } else {
        closeCenter();
    }
}

void NoticeCenterButton::openCenter() {
    if (popover_) {
        return;
    }
    // The button is the parent and so the owner; the popup flag set next still makes it a window
    // of its own.
    popover_ = new NoticeCenterPopover({model_.noticeBoard, model_.noticesOps}, this);
    popover_->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    // The click that closes the center is not handed on, so a click on the bell only closes it.
    popover_->setAttribute(Qt::WA_NoMouseReplay);
    popover_->installEventFilter(this);
    // While it was being constructed the popover was not yet a window, so its own refresh()
    // skipped this step. The width is needed just below.
    popover_->fitWindow();
    // Below the bell, centred on it, kept on its screen.
    QPoint at = mapToGlobal(QPoint(width() / 2, height())) - QPoint(popover_->width() / 2, 0);
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        // Only x is limited. On a screen from 0 to 1919, a popup 400 wide wanted at 1700 is moved
        // to 1519. The inner max keeps the upper bound from falling below the lower one, which
        // std::clamp requires, when the popup is wider than the screen.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - popover_->width())));
    }
    popover_->move(at);
    // Chosen before it shows: a popup gives the focus to its focus widget as it opens.
    popover_->focusNewest();
    popover_->show();
    // With nothing kept, nothing there is read as the focus comes: its line is said. Else what
    // opened is said (a popup is not told as a window that comes), once it has settled.
    const std::size_t kept = model_.noticeBoard.notices.peek().items.size();
    if (kept == 0) {
        widgets::Announcement::say(popover_, NoticeCenterPopover::emptyText());
    } else {
        widgets::Announcement::say(this, NoticeCenterPopover::openedText(kept));
    }
}

void NoticeCenterButton::closeCenter() {
    if (!popover_) {
        return;
    }
    NoticeCenterPopover* popover = popover_;
    // Cleared, and the filter removed, before hide(): otherwise the Hide event would arrive in
    // eventFilter() as if the platform had closed the popup.
    popover_ = nullptr;
    popover->removeEventFilter(this);
    popover->hide();
    // Not deleted at once, because this can be reached from the popup's own event, such as its
    // Hide, which is still being handled.
    popover->deleteLater();
}

// The platform closes the center on its own (a click outside it, Escape): the model learns it.
bool NoticeCenterButton::eventFilter(QObject* watched, QEvent* event) {
    if (watched == popover_ && event->type() == QEvent::Hide) {
        // Written only while the flag still says open, so a popup already closed in the model
        // causes no second change. The event itself is passed on and not consumed.
        if (model_.noticeBoard.showNoticeCenter.peek()) {
            model_.noticesOps.setShowNoticeCenter(false);
        }
    }
    return QPushButton::eventFilter(watched, event);
}

// Fixed, so the header does not shift when the badge appears or its count grows.
QSize NoticeCenterButton::sizeHint() const {
    return QSize(40, 30);
}

void NoticeCenterButton::resizeEvent(QResizeEvent* event) {
    QPushButton::resizeEvent(event);
    place();
}

// Example: in a button of 40 by 30 with a bell of 14 by 14, the bell goes to (11, 10). Its right
// edge is 25 and the shift gives (33, 3), so a badge 12 wide starts at x 21, y 3.
void NoticeCenterButton::place() {
    const QSize bell = bell_->sizeHint();
    const QPoint origin((width() - bell.width()) / 2 - 2, (height() - bell.height()) / 2 + 2);
    bell_->setGeometry(QRect(origin, bell));
    badge_->adjustSize();
    // QRect's topRight() is the last pixel inside, one short of the true edge, hence the extra 1.
    const QPoint topTrailing = bell_->geometry().topRight() + QPoint(1, 0) + kBadgeShift;
    // The badge grows to the left from a fixed right edge, and the max keeps a tall bell from
    // pushing it above the button, where it would be cut off.
    badge_->move(topTrailing.x() - badge_->width(), std::max(0, topTrailing.y()));
    badge_->raise();
}

} // namespace orvane::shell
