#include "widgets/SliderReading.h"

#include "widgets/Announcement.h"

#include <QAbstractSlider>
#include <QAccessibleWidget>
#include <QEvent>
#include <QObject>
#include <QtGlobal>
#include <cstdio>

namespace orvane::widgets {

namespace {

// Kept as a child of the slider it reads: the slider owns it and the interface finds it there.
class SliderReader final : public QObject {
public:
    SliderReader(QAbstractSlider* slider, std::function<QString(int)> shown)
        : QObject(slider)
        , slider_(slider)
        , shown_(std::move(shown)) {
        told_ = valueText();
        slider->installEventFilter(this);
        connect(slider, &QAbstractSlider::valueChanged, this, [this] { changed(); });
    }

    // What the slider tells assistive technology: the text of where its knob stands, which a quiet
    // move (a playing clip's advance, with tracking off) takes ahead of its value.
    QString valueText() const { return shown_(slider_->sliderPosition()); }

    // The bridge is told a text that changed since it was last told.
    void tell() {
        if (const QString value = valueText(); value != told_) {
            told_ = value;
            QAccessibleEvent event(slider_, QAccessible::DescriptionChanged);
            QAccessible::updateAccessibility(&event);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // What the focus comes to is read then, with the description (the value's text).
        // The bridge hears a text that went stale first, before the focus is told.
        if (watched == slider_ && event->type() == QEvent::FocusIn) {
            tell();
            said_ = valueText();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void changed() {
        tell();
        const QString text = valueText();
        // A screen reader reads no change of a description; what the operator moved is said.
        if (slider_->hasFocus() && text != said_) {
            said_ = text;
            Announcement::say(slider_, text);
        }
    }

    QAbstractSlider* slider_;
    std::function<QString(int)> shown_;
    // What the bridge was last told the description is, and what the operator last heard.
    QString told_;
    QString said_;
};

SliderReader* readerOf(const QObject* slider) {
    return slider->findChild<SliderReader*>(QString(), Qt::FindDirectChildrenOnly);
}

// A slider without a value interface: the number a screen reader would read bare is not there.
class ReadSliderInterface final : public QAccessibleWidget {
public:
    explicit ReadSliderInterface(QAbstractSlider* slider)
        : QAccessibleWidget(slider, QAccessible::Slider) {}

    QString text(QAccessible::Text t) const override {
        const SliderReader* reader = readerOf(object());
        // Said when the focus comes, after the name: the value as its row shows it, with its unit
        // ("1,5 s"), unless the slider has a description of its own.
        if (t == QAccessible::Description) {
            const QString given = QAccessibleWidget::text(t);
            return given.isEmpty() && reader != nullptr ? reader->valueText() : given;
        }
        if (t == QAccessible::Value && reader != nullptr) {
            return reader->valueText();
        }
        return QAccessibleWidget::text(t);
    }
};

// Qt's bridge warns of every value change of a slider that offers no number; here that is meant.
QtMessageHandler& passedOn() {
    static QtMessageHandler handler = nullptr;
    return handler;
}

void dropNumberlessSliderWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && context.category != nullptr &&
        qstrcmp(context.category, "qt.accessibility.atspi") == 0 &&
        message.startsWith(QLatin1String("ValueChanged event and no ValueInterface")) &&
        message.contains(QLatin1String("role=Slider"))) {
        return;
    }
    if (QtMessageHandler next = passedOn()) {
        next(type, context, message);
    } else {
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    }
}

QAccessibleInterface* sliderReadingFactory(const QString&, QObject* object) {
    auto* slider = qobject_cast<QAbstractSlider*>(object);
    if (slider == nullptr || readerOf(slider) == nullptr) {
        return nullptr;
    }
    return new ReadSliderInterface(slider);
}

} // namespace

void readSliderAs(QAbstractSlider* slider, std::function<QString(int position)> shown) {
    static const bool installed = [] {
        QAccessible::installFactory(sliderReadingFactory);
        passedOn() = qInstallMessageHandler(dropNumberlessSliderWarnings);
        return true;
    }();
    (void)installed;
    delete readerOf(slider);
    new SliderReader(slider, std::move(shown));
    // An interface made before (Qt's own, which reads the bare position) is dropped: the next one
    // asked for is made anew here.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(slider);
        made != nullptr && dynamic_cast<ReadSliderInterface*>(made) == nullptr) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
}

void tellSliderPosition(QAbstractSlider* slider) {
    if (SliderReader* reader = readerOf(slider)) {
        reader->tell();
    }
}

} // namespace orvane::widgets
