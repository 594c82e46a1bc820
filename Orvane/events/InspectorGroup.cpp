#include "events/InspectorGroup.h"

#include "app-model/NavigationState.h"
#include "platform/ObservationTracker.h"
#include "presentation/Theme.h"
#include "widgets/ExpanderReading.h"
#include "widgets/PaintedText.h"
#include "widgets/Symbols.h"
#include "widgets/Typography.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace orvane::events {

using presentation::Theme;
using widgets::PaintedText;
using widgets::Typography;
using namespace widgets::symbol_literals;

namespace {

// The chevron, turned down while the group is open; the turn takes 0.16 s, easing in and out.
class Chevron : public QWidget {
public:
    explicit Chevron(QWidget* parent)
        : QWidget(parent) {
        setFixedSize(12, 12);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        turn_.setDuration(160);
        turn_.setEasingCurve(QEasingCurve::InOutQuad);
        QObject::connect(&turn_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            angle_ = value.toReal();
            update();
        });
    }
    void setTurned(bool turned, bool animated) {
        const qreal target = turned ? 90 : 0;
        turn_.stop();
        if (animated && isVisible()) {
            turn_.setStartValue(angle_);
            turn_.setEndValue(target);
            turn_.start();
        } else {
            angle_ = target;
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.translate(width() / 2.0, height() / 2.0);
        painter.rotate(angle_);
        QFont font = widgets::Symbols::font(9);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Theme::textTertiary());
        painter.drawText(QRectF(-width() / 2.0, -height() / 2.0, width(), height()), Qt::AlignCenter,
                         widgets::Symbols::glyph("chevron.right"_sym));
    }

private:
    qreal angle_ = 0;
    QVariantAnimation turn_;
};

// The header: a flat button whose whole rectangle takes clicks.
class Header : public QAbstractButton {
public:
    explicit Header(QWidget* parent)
        : QAbstractButton(parent) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }
    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }

protected:
    void paintEvent(QPaintEvent*) override {
        if (hasFocus()) {
            QPainter painter(this);
            painter.setPen(Theme::withOpacity(Theme::cyan(), 0.6));
            painter.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 6, 6);
        }
    }
};

} // namespace

InspectorGroup::InspectorGroup(Parts model, std::string key, const QString& title,
                               const std::optional<QString>& summary, const QColor& accent, QWidget* content,
                               QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , key_(std::move(key))
    , content_(content) {
    setObjectName(QStringLiteral("group_") + QString::fromStdString(key_));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    header_ = new Header(this);
    header_->setObjectName("groupHeader");
    header_->setAccessibleName(title);
    widgets::readAsExpander(header_);
    auto* lines = new QVBoxLayout(header_);
    lines->setContentsMargins(10, 9, 10, 9);
    lines->setSpacing(3);
    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    lines->addLayout(row);
    row_ = row;
    chevron_ = new Chevron(header_);
    row->addWidget(chevron_, 0, Qt::AlignVCenter);
    QFont titleFont = Typography::callout();
    titleFont.setWeight(QFont::DemiBold);
    title_ = new PaintedText(title, titleFont, Theme::textPrimary(), header_);
    title_->setObjectName("groupTitle");
    title_->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(title_, 0, Qt::AlignVCenter);
    // The summary, beside the title, takes the rest of the line (a stretch would take half of it).
    row->addSpacing(6);
    summary_ = new PaintedText(summary.value_or(QString()), Typography::caption(), accent, header_);
    summary_->setObjectName("groupSummary");
    summary_->setAttribute(Qt::WA_TransparentForMouseEvents);
    summary_->setVisible(summary && !summary->isEmpty());
    // Under the title, in line with it, when it does not fit beside it.
    under_ = new QHBoxLayout();
    under_->setContentsMargins(chevron_->sizeHint().width() + row->spacing(), 0, 0, 0);
    lines->addLayout(under_);
    placeSummary(false);
    header_->installEventFilter(this);
    column->addWidget(header_);

    body_ = new QWidget(this);
    body_->setObjectName("groupBody");
    auto* bodyColumn = new QVBoxLayout(body_);
    bodyColumn->setContentsMargins(10, 0, 10, 10);
    bodyColumn->setSpacing(8);
    if (content_) {
        content_->setParent(body_);
        bodyColumn->addWidget(content_);
    }
    column->addWidget(body_);

    connect(header_, &QAbstractButton::clicked, this,
            [this] { model_.navigationOps.setInspectorExpanded(key_, !open_); });

    tracker_ = new platform::ObservationTracker([this] { refresh(); }, this);
    tracker_->refreshNow();
}

bool InspectorGroup::eventFilter(QObject* watched, QEvent* event) {
    if (watched == header_ && event->type() == QEvent::Resize) {
        placeSummaryForRoom();
    }
    return QWidget::eventFilter(watched, event);
}

void InspectorGroup::placeSummaryForRoom() {
    // An open group shows what it holds below its header, and its content is what the operator
    // presses: the header stays one line high whatever its summary becomes (an answer that arrives
    // between the two clicks of a double click must not push the content under the pointer), and
    // the summary is cut to that line, whole in its tooltip.
    if (open_) {
        placeSummary(false);
        return;
    }
    const QMargins margins = header_->layout()->contentsMargins();
    // Beside the title there is what the chevron, the title and the gaps between them leave.
    const int room = header_->width() - margins.left() - margins.right() - chevron_->minimumWidth() -
                     title_->sizeHint().width() - 2 * row_->spacing() - 6;
    placeSummary(summary_->sizeHint().width() > room);
}

void InspectorGroup::placeSummary(bool under) {
    if (summaryUnder_ == under) {
        return;
    }
    summaryUnder_ = under;
    row_->removeWidget(summary_);
    under_->removeWidget(summary_);
    if (under) {
        // Wrapped, whole: the summary says what the closed group holds.
        summary_->setMaxLines(3);
        summary_->setTextAlignment(Qt::AlignLeft);
        summary_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        under_->addWidget(summary_, 1);
    } else {
        // Beside the title, at the trailing edge, in the room the title leaves.
        summary_->setMaxLines(1);
        summary_->setTextAlignment(Qt::AlignRight);
        summary_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row_->addWidget(summary_, 1, Qt::AlignVCenter);
    }
}

void InspectorGroup::refresh() {
    const bool wasOpen = open_;
    open_ = model_.navigation.inspectorExpanded.get().count(key_) > 0;
    static_cast<Chevron*>(chevron_)->setTurned(open_, refreshed_ && open_ != wasOpen);
    refreshed_ = true;
    body_->setVisible(open_);
    placeSummaryForRoom();
    widgets::setExpanderOpen(header_, open_);
}

void InspectorGroup::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.fillPath(shape, Theme::panel());
    painter.setPen(QPen(Theme::border(), 1));
    painter.drawPath(shape);
}

} // namespace orvane::events
