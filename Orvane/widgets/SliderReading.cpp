#include "widgets/SliderReading.h"

#include <QAbstractSlider>
#include <QAccessibleWidget>
#include <QHash>
#include <QObject>
#include <QRegularExpression>
#include <cmath>

namespace orvane::widgets {

namespace {

// Kept as a child of the slider it reads: the slider owns it and the interface finds it there.
class SliderReader final : public QObject {
public:
    SliderReader(QAbstractSlider* slider, std::function<SliderReading(int)> read, double resolution)
        : QObject(slider)
        , read_(std::move(read))
        , resolution_(resolution) {}

    SliderReading at(int position) const { return read_(position); }
    double resolution() const { return resolution_; }

private:
    std::function<SliderReading(int)> read_;
    double resolution_;
};

// The unit a shown reading ends in ("1,5 s", "25 px"), in words: a screen reader reads the number
// alone. Nothing for a reading that is no number and unit (a clock, a word).
QString unitInWords(const QString& shown) {
    static const QRegularExpression numberAndUnit(QStringLiteral("^\\s*[-+−]?[0-9][0-9.,]*\\s*(\\S.*)$"));
    const QRegularExpressionMatch match = numberAndUnit.match(shown);
    if (!match.hasMatch()) {
        return {};
    }
    const QString unit = match.captured(1).trimmed();
    if (unit.contains(u':') || unit.front().isDigit()) {
        return {};
    }
    static const QHash<QString, QString> words{
        {QStringLiteral("s"), QStringLiteral("segundos")},
        {QStringLiteral("ms"), QStringLiteral("milissegundos")},
        {QStringLiteral("min"), QStringLiteral("minutos")},
        {QStringLiteral("h"), QStringLiteral("horas")},
        {QStringLiteral("px"), QStringLiteral("pixels")},
        {QStringLiteral("%"), QStringLiteral("por cento")},
        {QStringLiteral("MB"), QStringLiteral("megabytes")},
        {QStringLiteral("GB"), QStringLiteral("gigabytes")},
        {QStringLiteral("°"), QStringLiteral("graus")},
        {QStringLiteral("×"), QStringLiteral("vezes")},
    };
    return words.value(unit, unit);
}

SliderReader* readerOf(const QObject* slider) {
    return slider->findChild<SliderReader*>(QString(), Qt::FindDirectChildrenOnly);
}

class ReadSliderInterface final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit ReadSliderInterface(QAbstractSlider* slider)
        : QAccessibleWidget(slider, QAccessible::Slider) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface) {
            return static_cast<QAccessibleValueInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override {
        // The name says the unit of the number read ("Pré-evento, em segundos").
        if (t == QAccessible::Name) {
            const QString name = QAccessibleWidget::text(t);
            const SliderReader* reader = readerOf(slider());
            const QString unit =
                reader ? unitInWords(reader->at(slider()->sliderPosition()).text) : QString();
            return unit.isEmpty() || name.isEmpty() || name.contains(QStringLiteral(", em "))
                       ? name
                       : name + QStringLiteral(", em ") + unit;
        }
        // Said when the focus comes: the value as its row shows it, with its unit ("1,5 s"),
        // unless the slider has a description of its own.
        if (t == QAccessible::Description) {
            const QString given = QAccessibleWidget::text(t);
            const SliderReader* reader = readerOf(slider());
            return given.isEmpty() && reader ? reader->at(slider()->sliderPosition()).text : given;
        }
        if (t == QAccessible::Value) {
            const SliderReader* reader = readerOf(slider());
            return reader ? reader->at(slider()->sliderPosition()).text
                          : QString::number(slider()->sliderPosition());
        }
        return QAccessibleWidget::text(t);
    }

    // Where the knob is: a slider that follows a playing clip moves its knob alone (see the clip
    // slider), so that its frames are not read out.
    QVariant currentValue() const override { return numberAt(slider()->sliderPosition()); }
    QVariant maximumValue() const override { return numberAt(slider()->maximum()); }
    QVariant minimumValue() const override { return numberAt(slider()->minimum()); }
    QVariant minimumStepSize() const override {
        if (const SliderReader* reader = readerOf(slider()); reader != nullptr && reader->resolution() > 0) {
            return reader->resolution();
        }
        const QAbstractSlider* s = slider();
        if (s->maximum() <= s->minimum()) {
            return 0.0;
        }
        const int next = std::min(s->maximum(), s->minimum() + std::max(1, s->singleStep()));
        return std::abs(numberAt(next) - numberAt(s->minimum()));
    }

    // Goes to the position whose shown number is nearest `value`.
    void setCurrentValue(const QVariant& value) override {
        QAbstractSlider* s = slider();
        const double wanted = value.toDouble();
        const double low = numberAt(s->minimum());
        const double high = numberAt(s->maximum());
        if (!std::isfinite(wanted) || s->maximum() <= s->minimum() || high == low) {
            return;
        }
        // The shown number grows with the position along the slider, evenly.
        const double share = std::clamp((wanted - low) / (high - low), 0.0, 1.0);
        s->setValue(s->minimum() + static_cast<int>(std::lround(share * (s->maximum() - s->minimum()))));
    }

private:
    QAbstractSlider* slider() const { return static_cast<QAbstractSlider*>(object()); }

    double numberAt(int position) const {
        const SliderReader* reader = readerOf(slider());
        return reader ? reader->at(position).number : position;
    }
};

QAccessibleInterface* sliderReadingFactory(const QString&, QObject* object) {
    auto* slider = qobject_cast<QAbstractSlider*>(object);
    if (slider == nullptr || readerOf(slider) == nullptr) {
        return nullptr;
    }
    return new ReadSliderInterface(slider);
}

} // namespace

void readSliderAs(QAbstractSlider* slider, std::function<SliderReading(int position)> reader,
                  double resolution) {
    static const bool installed = [] {
        QAccessible::installFactory(sliderReadingFactory);
        return true;
    }();
    (void)installed;
    delete readerOf(slider);
    new SliderReader(slider, std::move(reader), resolution);
    // An interface made before (Qt's own, which reads the bare position) is dropped: the next one
    // asked for is made anew here.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(slider);
        made != nullptr && dynamic_cast<ReadSliderInterface*>(made) == nullptr) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
}

} // namespace orvane::widgets
