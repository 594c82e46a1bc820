#include "widgets/SliderReading.h"

#include <QAbstractSlider>
#include <QAccessibleWidget>
#include <QObject>
#include <cmath>

namespace orvane::widgets {

namespace {

// Kept as a child of the slider it reads: the slider owns it and the interface finds it there.
class SliderReader final : public QObject {
public:
    SliderReader(QAbstractSlider* slider, std::function<SliderReading(int)> read)
        : QObject(slider)
        , read_(std::move(read)) {}

    SliderReading at(int position) const { return read_(position); }

private:
    std::function<SliderReading(int)> read_;
};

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
        if (t == QAccessible::Value) {
            const SliderReader* reader = readerOf(slider());
            return reader ? reader->at(slider()->value()).text : QString::number(slider()->value());
        }
        return QAccessibleWidget::text(t);
    }

    QVariant currentValue() const override { return numberAt(slider()->value()); }
    QVariant maximumValue() const override { return numberAt(slider()->maximum()); }
    QVariant minimumValue() const override { return numberAt(slider()->minimum()); }
    QVariant minimumStepSize() const override {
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

void readSliderAs(QAbstractSlider* slider, std::function<SliderReading(int position)> reader) {
    static const bool installed = [] {
        QAccessible::installFactory(sliderReadingFactory);
        return true;
    }();
    (void)installed;
    delete readerOf(slider);
    new SliderReader(slider, std::move(reader));
    // An interface made before (Qt's own, which reads the bare position) is dropped: the next one
    // asked for is made anew here.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(slider);
        made != nullptr && dynamic_cast<ReadSliderInterface*>(made) == nullptr) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
}

} // namespace orvane::widgets
