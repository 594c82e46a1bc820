#include "shell/NoticeToastLayer.h"

#include "app-model/NoticesState.h"
#include "platform/ObservationTracker.h"
#include "shell/NoticeLevelStyle.h"
#include "shell/NoticeToast.h"
#include "shell/ToastPlacement.h"
#include "widgets/Announcement.h"
#include "widgets/FocusHandoff.h"
#include "widgets/ReadingOrder.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLayout>
#include <QPainter>
#include <QRegion>
#include <QTimer>
#include <QVariantAnimation>
#include <algorithm>
#include <map>

namespace orvane::shell {

namespace {

// Close to the settle of a lightly damped spring of the same response.
QEasingCurve motionCurve() {
    return QEasingCurve(QEasingCurve::OutCubic);
}

constexpr qreal kGhostScale = 0.96;

// Every layer alive, and which one shows each toast on screen.
std::vector<NoticeToastLayer*>& layers() {
    static std::vector<NoticeToastLayer*> all;
    return all;
}

std::map<QUuid, QPointer<NoticeToastLayer>>& owners() {
    static std::map<QUuid, QPointer<NoticeToastLayer>> all;
    return all;
}

bool windowIsActive(const QWidget* layer) {
    const QWidget* window = layer->window();
    return window != nullptr && window->isVisible() && window == QApplication::activeWindow();
}

} // namespace

const widgets::SoftShadow& NoticeToastLayer::shadow() {
    static const widgets::SoftShadow value{QColor(0, 0, 0, qRound(0.35 * 255)), 12, QPointF(0, 4)};
    return value;
}

NoticeToastLayer::NoticeToastLayer(Parts model, QWidget* parent, Role role)
    : ParentCoverLayer(parent, Stacking::frontWhenShown)
    , model_(model)
    , role_(role) {
    setObjectName("noticeToastLayer");
    layers().push_back(this);
    if (role_ == Role::auxiliary && window() != nullptr) {
        watchedWindow_ = window();
        watchedWindow_->installEventFilter(this);
    }
    // While toasts show, the content below may move its controls (a page scrolls, a panel opens):
    // the stack looks again now and then and moves out of their way.
    placement_ = new QTimer(this);
    placement_->setInterval(placementCheckMs);
    connect(placement_, &QTimer::timeout, this, [this] { relayout(); });
    tracker_ = new platform::ObservationTracker([this] { refresh(); }, this);
    tracker_->refreshNow();
}

NoticeToastLayer::~NoticeToastLayer() {
    std::erase(layers(), this);
}

NoticeToastLayer* NoticeToastLayer::inStrip(Parts model, QWidget* window, QBoxLayout* column,
                                            const QString& name) {
    auto* room = new QWidget(window);
    room->setObjectName(name + QStringLiteral("ToastRoom"));
    column->addWidget(room);
    auto* layer = new NoticeToastLayer(model, window, Role::auxiliary);
    layer->setObjectName(name + QStringLiteral("Toasts"));
    layer->setRoom(room);
    return layer;
}

void NoticeToastLayer::setRoom(QWidget* room) {
    room_ = room;
    room_->setFixedHeight(0);
    relayout();
}

bool NoticeToastLayer::takes(const QUuid& id) {
    auto& all = owners();
    if (const auto owner = all.find(id); owner != all.end() && owner->second) {
        return owner->second == this;
    }
    bool mine = false;
    if (windowIsActive(this)) {
        mine = true;
    } else if (role_ == Role::main) {
        mine = std::none_of(layers().begin(), layers().end(), [this](const NoticeToastLayer* other) {
            return other != this && other->role_ == Role::auxiliary && windowIsActive(other);
        });
    }
    if (mine) {
        all[id] = this;
    }
    return mine;
}

void NoticeToastLayer::release() {
    std::vector<QUuid> mine;
    for (auto owner = owners().begin(); owner != owners().end();) {
        if (owner->second == this) {
            mine.push_back(owner->first);
            owner = owners().erase(owner);
        } else {
            owner = std::next(owner);
        }
    }
    while (!shown_.empty()) {
        remove(shown_.size() - 1);
    }
    updateShape();
    // What the window's toasts said stays in the notice history; none of them moves over another
    // window, where it would cover what the operator reads there about something else.
    for (const QUuid& id : mine) {
        model_.noticesOps.hideToast(id);
    }
}

bool NoticeToastLayer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == watchedWindow_ && event->type() == QEvent::Hide) {
        release();
    }
    return ParentCoverLayer::eventFilter(watched, event);
}

std::vector<NoticeToast*> NoticeToastLayer::toasts() const {
    std::vector<NoticeToast*> result;
    for (const Shown& shown : shown_) {
        result.push_back(shown.toast);
    }
    return result;
}

bool NoticeToastLayer::animating() const {
    const bool moving =
        std::any_of(shown_.begin(), shown_.end(), [](const Shown& s) { return !s.motion.isNull(); });
    return moving || !ghosts_.empty();
}

// Mirrors the model's toast list: drops the toasts that left it, updates the ones that stay and adds
// the new ones, in the list's order.
void NoticeToastLayer::refresh() {
    const std::vector<QUuid>& ids = model_.noticeBoard.toastIDs.get();
    const notices::NoticeStore& store = model_.noticeBoard.notices.get();
    // Toasts that left the list belong to no layer any more.
    for (auto owner = owners().begin(); owner != owners().end();) {
        const bool listed = std::find(ids.begin(), ids.end(), owner->first) != ids.end();
        owner = listed && owner->second ? std::next(owner) : owners().erase(owner);
    }
    std::vector<std::pair<QUuid, notices::NoticeItem>> wanted;
    for (const QUuid& id : ids) {
        if (std::optional<notices::NoticeItem> item = store.item(id); item && takes(id)) {
            wanted.emplace_back(id, *item);
        }
    }

    for (std::size_t i = shown_.size(); i-- > 0;) {
        const QUuid id = shown_[i].id;
        const bool stays =
            std::any_of(wanted.begin(), wanted.end(), [&](const auto& w) { return w.first == id; });
        if (!stays) {
            remove(i);
        }
    }

    std::vector<Shown> ordered;
    std::vector<notices::NoticeItem> news;
    for (const auto& [id, item] : wanted) {
        auto existing =
            std::find_if(shown_.begin(), shown_.end(), [&](const Shown& s) { return s.id == id; });
        if (existing != shown_.end()) {
            // A repeat is news again; a text that only changed place is not.
            const bool repeated = item.count > existing->toast->item().count;
            existing->toast->setItem(item);
            if (repeated) {
                news.push_back(item);
            }
            ordered.push_back(std::move(*existing));
        } else {
            Shown fresh;
            fresh.id = id;
            fresh.toast = new NoticeToast(model_.noticesOps, item, this);
            fresh.opacity = 0;
            fresh.fromOpacity = 0;
            fresh.toast->show();
            news.push_back(item);
            ordered.push_back(std::move(fresh));
        }
    }
    shown_ = std::move(ordered);
    relayout();
    // The list holds the newest first; what came together is said in the order it came.
    for (auto item = news.rbegin(); item != news.rend(); ++item) {
        announce(*item);
    }
}

QString NoticeToastLayer::spoken(const notices::NoticeItem& item) {
    const QString text = QString::fromStdString(item.text);
    // Information is most of what comes; the level is said where it asks for attention.
    if (item.level == notices::NoticeLevel::info) {
        return text;
    }
    return NoticeLevelStyle::of(item.level).word + QStringLiteral(": ") + text;
}

void NoticeToastLayer::announce(const notices::NoticeItem& item) {
    widgets::Announcement::say(this, spoken(item));
}

// The newest toast sits lowest; older ones stack above it. The stack sits in the trailing column,
// in the bottom corner unless that would cover a control of the content below.
void NoticeToastLayer::relayout() {
    const int x = width() - inset - NoticeToast::fixedWidth;
    std::vector<int> heights;
    int stackHeight = 0;
    for (const Shown& shown : shown_) {
        heights.push_back(shown.toast->heightForWidth(NoticeToast::fixedWidth));
        stackHeight += heights.back() + (heights.size() > 1 ? spacing : 0);
    }
    if (room_) {
        const int wanted = shown_.empty() ? 0 : stackHeight + inset;
        if (room_->height() != wanted || room_->minimumHeight() != wanted) {
            room_->setFixedHeight(wanted);
            // The content gives way at once, so that the stack is placed among its new places; a
            // window that cannot give way enough grows, as far as it may.
            QWidget* shell = window();
            if (QLayout* layout = shell->layout()) {
                layout->activate();
                const int needed = layout->totalMinimumSize().height();
                if (shell->height() < needed && shell->height() < shell->maximumHeight()) {
                    shell->resize(shell->width(), std::min(needed, shell->maximumHeight()));
                }
            }
        }
    }
    std::vector<QRect> controls;
    if (!shown_.empty() && parentWidget() != nullptr) {
        controls = ToastPlacement::controlsIn(parentWidget(), this);
        for (QRect& control : controls) {
            control.translate(-pos());
        }
    }
    int bottom =
        ToastPlacement::top(size(), NoticeToast::fixedWidth, stackHeight, inset, controls) + stackHeight;
    std::size_t index = 0;
    for (Shown& shown : shown_) {
        const int toastHeight = heights[index++];
        const QRect target(x, bottom - toastHeight, NoticeToast::fixedWidth, toastHeight);
        const bool appearing = shown.opacity < 1 && shown.motion.isNull();
        if (appearing || shown.to != QPointF(target.topLeft()) || shown.toast->size() != target.size()) {
            moveTo(shown, target, appearing);
        }
        bottom = target.top() - spacing;
    }
    updateShape();
}

void NoticeToastLayer::moveTo(Shown& shown, const QRect& target, bool appearing) {
    NoticeToast* toast = shown.toast;
    toast->resize(target.size());
    if (appearing) {
        // From just below the layer's bottom edge.
        toast->move(target.x(), height());
        auto* effect = new QGraphicsOpacityEffect(toast);
        effect->setOpacity(0);
        toast->setGraphicsEffect(effect);
    }
    if (shown.motion) {
        shown.motion->stop();
        shown.motion->deleteLater();
    }
    shown.from = toast->pos();
    shown.to = target.topLeft();
    shown.fromOpacity = shown.opacity;
    if (shown.from == shown.to && shown.opacity >= 1) {
        return;
    }
    auto* motion = new QVariantAnimation(this);
    motion->setDuration(animationMs);
    motion->setEasingCurve(motionCurve());
    motion->setStartValue(0.0);
    motion->setEndValue(1.0);
    const QUuid id = shown.id;
    auto step = [this, id](qreal progress) {
        auto it = std::find_if(shown_.begin(), shown_.end(), [&](const Shown& s) { return s.id == id; });
        if (it == shown_.end()) {
            return;
        }
        const QPointF at = it->from + (it->to - it->from) * progress;
        it->toast->move(at.toPoint());
        it->opacity = it->fromOpacity + (1 - it->fromOpacity) * progress;
        if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(it->toast->graphicsEffect())) {
            effect->setOpacity(it->opacity);
        }
        updateShape();
        update();
    };
    connect(motion, &QVariantAnimation::valueChanged, this,
            [step](const QVariant& value) { step(value.toReal()); });
    connect(motion, &QVariantAnimation::finished, this, [this, id, motion] {
        auto it = std::find_if(shown_.begin(), shown_.end(), [&](const Shown& s) { return s.id == id; });
        if (it != shown_.end() && it->motion == motion) {
            it->toast->move(it->to.toPoint());
            it->opacity = 1;
            it->toast->setGraphicsEffect(nullptr);
            it->motion = nullptr;
        }
        motion->deleteLater();
        updateShape();
        update();
    });
    shown.motion = motion;
    motion->start();
}

void NoticeToastLayer::handFocusOn(NoticeToast* leaving, std::size_t index) {
    QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr || (focus != leaving && !leaving->isAncestorOf(focus))) {
        return;
    }
    // The same control of the toast now in its place (or of the one before it, the last gone).
    if (!shown_.empty()) {
        NoticeToast* heir = shown_[std::min(index, shown_.size() - 1)].toast;
        auto* same = heir->findChild<QWidget*>(focus->objectName());
        if (widgets::FocusHandoff::canTake(same)) {
            same->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    // None: the control before the toasts in the window's reading order, or else the one after.
    const QList<QWidget*> stops = widgets::ReadingOrder::of(window());
    const qsizetype at = stops.indexOf(focus);
    const auto takes = [&](QWidget* stop) {
        return stop != focus && !isAncestorOf(stop) && widgets::FocusHandoff::canTake(stop);
    };
    for (qsizetype i = at - 1; at >= 0 && i >= 0; --i) {
        if (takes(stops[i])) {
            stops[i]->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    for (qsizetype i = at + 1; at >= 0 && i < stops.size(); ++i) {
        if (takes(stops[i])) {
            stops[i]->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

void NoticeToastLayer::remove(std::size_t index) {
    Shown shown = std::move(shown_[index]);
    shown_.erase(shown_.begin() + static_cast<std::ptrdiff_t>(index));
    if (shown.motion) {
        shown.motion->stop();
        shown.motion->deleteLater();
    }
    auto ghost = std::make_shared<Ghost>();
    ghost->startOpacity = shown.opacity;
    shown.toast->setGraphicsEffect(nullptr);
    if (isVisible()) {
        ghost->picture = shown.toast->grab();
    }
    ghost->rect = QRectF(shown.toast->geometry());
    handFocusOn(shown.toast, index);
    delete shown.toast;
    if (ghost->picture.isNull()) {
        return;
    }
    auto* fade = new QVariantAnimation(this);
    fade->setDuration(animationMs);
    fade->setEasingCurve(motionCurve());
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    std::weak_ptr<Ghost> weak = ghost;
    connect(fade, &QVariantAnimation::valueChanged, this, [this, weak](const QVariant& value) {
        if (auto g = weak.lock()) {
            g->progress = value.toReal();
            updateShape();
            update();
        }
    });
    connect(fade, &QVariantAnimation::finished, this, [this, weak, fade] {
        if (auto g = weak.lock()) {
            std::erase(ghosts_, g);
        }
        fade->deleteLater();
        updateShape();
        update();
    });
    ghost->fade = fade;
    ghosts_.push_back(ghost);
    fade->start();
}

// Where the layer draws and takes input: its toasts and their shadows. Without a toast it takes no
// input at all, and without anything left to draw it steps aside.
void NoticeToastLayer::updateShape() {
    const QMargins reach = shadow().reach();
    QRegion region;
    for (const Shown& shown : shown_) {
        region += shown.toast->geometry().marginsAdded(reach);
    }
    for (const auto& ghost : ghosts_) {
        region += ghost->rect.toAlignedRect().marginsAdded(reach);
    }
    cover(region, !shown_.empty());
    if (shown_.empty()) {
        placement_->stop();
    } else if (!placement_->isActive()) {
        placement_->start();
    }
}

void NoticeToastLayer::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const Shown& shown : shown_) {
        shadow().paint(painter, QRectF(shown.toast->geometry()), NoticeToast::cornerRadius, shown.opacity);
    }
    for (const auto& ghost : ghosts_) {
        const qreal opacity = ghost->startOpacity * (1 - ghost->progress);
        const qreal scale = 1 - (1 - kGhostScale) * ghost->progress;
        painter.save();
        // Shrinks about its top centre.
        painter.translate(ghost->rect.center().x(), ghost->rect.top());
        painter.scale(scale, scale);
        painter.translate(-ghost->rect.center().x(), -ghost->rect.top());
        shadow().paint(painter, ghost->rect, NoticeToast::cornerRadius, opacity);
        painter.setOpacity(opacity);
        painter.drawPixmap(ghost->rect, ghost->picture, QRectF(ghost->picture.rect()));
        painter.restore();
    }
}

} // namespace orvane::shell
