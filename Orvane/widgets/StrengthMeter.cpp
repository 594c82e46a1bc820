/*
 * Turns a strength key into lit segments, a caption and an accessible name. setStrength() is the
 * single path for changes: level() maps the key to 0 to 3, and that number decides both how many
 * segments are lit and which colour they and the caption take. An absent key and an unknown one
 * look the same on screen, though strength() still returns the key as given.
 */
#include "widgets/StrengthMeter.h"

#include "presentation/Theme.h"
#include "widgets/PaintedText.h"
#include "widgets/Typography.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace orvane::widgets {

using presentation::Theme;

namespace {

class Segments : public QWidget {
public:
    explicit Segments(QWidget* parent)
        : QWidget(parent) {
        setAttribute(Qt::WA_TranslucentBackground);
        // Three segments of 16 with two gaps of 3 make 54 pixels in width, and the height is 4.
        setFixedSize(StrengthMeter::segmentCount * StrengthMeter::segmentWidth +
                         (StrengthMeter::segmentCount - 1) * StrengthMeter::segmentSpacing,
                     StrengthMeter::segmentHeight);
    }

    void setLevel(int level) {
        level_ = level;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // All lit segments share the colour of the whole level, so level 2 shows two cyan segments
        // and one in the border colour. At level 0 this colour goes unused, since no index is
        // below 0.
        const QColor& lit = StrengthMeter::levelColor(level_);
        for (int i = 0; i < StrengthMeter::segmentCount; ++i) {
            const QRectF segment(i * (StrengthMeter::segmentWidth + StrengthMeter::segmentSpacing), 0,
                                 StrengthMeter::segmentWidth, StrengthMeter::segmentHeight);
            QPainterPath path;
            path.addRoundedRect(segment, 1.5, 1.5);
            painter.fillPath(path, i < level_ ? lit : Theme::border());
        }
    }

private:
    int level_ = 0;
};

} // namespace

StrengthMeter::StrengthMeter(const std::optional<std::string>& strength, QWidget* parent)
    : QWidget(parent) {
    segments_ = new Segments(this);
    segments_->setObjectName("segments");
    caption_ = new PaintedText(QString(), Typography::caption(), Theme::textTertiary(), this);
    caption_->setObjectName("caption");

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(7);
    row->addWidget(segments_, 0, Qt::AlignVCenter);
    row->addWidget(caption_, 0, Qt::AlignVCenter);
    setToolTip(helpText());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    strength_ = strength;
    setStrength(strength);
    adopt(this);
}

// The key is stored first because accessibleText() builds its answer from strength_; by the time
// nameChanged() runs, the new caption must already be what a reader would get.
void StrengthMeter::setStrength(const std::optional<std::string>& strength) {
    strength_ = strength;
    const int lit = level(strength);
    // The header knows segments_ only as a QWidget, since Segments is local to this source. The
    // cast holds because the constructor assigns nothing else to it.
    static_cast<Segments*>(segments_)->setLevel(lit);
    caption_->setText(caption(strength));
    // At level 0 the caption uses the tertiary text colour rather than the gray that levelColor()
    // would return.
    caption_->setColor(lit > 0 ? levelColor(lit) : Theme::textTertiary());
    nameChanged(this);
}

// The comparison is exact and case-sensitive: "forte" gives 3, while "Forte" gives 0 and so the
// caption for no hypothesis.
int StrengthMeter::level(const std::optional<std::string>& strength) {
    if (!strength) {
        return 0;
    }
    if (*strength == "fraca") {
        return 1;
    }
    if (*strength == "moderada") {
        return 2;
    }
    if (*strength == "forte") {
        return 3;
    }
    return 0;
}

const QColor& StrengthMeter::levelColor(int level) {
    switch (level) {
    case 3:
        return Theme::green();
    case 2:
        return Theme::cyan();
    case 1:
        return Theme::yellow();
    default:
        return Theme::gray();
    }
}

// The key itself is shown as the last word, so "moderada" reads "confiança moderada".
// Dereferencing is allowed here because a level above 0 implies that the key is present.
QString StrengthMeter::caption(const std::optional<std::string>& strength) {
    if (level(strength) > 0) {
        return QStringLiteral("confiança ") + QString::fromStdString(*strength);
    }
    return QStringLiteral("sem hipótese calculada");
}

const QString& StrengthMeter::helpText() {
    static const QString text =
        QStringLiteral("Escala qualitativa do motor: fraca ou moderada. Não é probabilidade.");
    return text;
}

} // namespace orvane::widgets
