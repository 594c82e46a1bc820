/*
 * Ties each kind of control to its binding's value and tells a tab whether its form still belongs
 * to the engine in use. An operator's change travels from the control's signal through operatorSet
 * into the value. load, set and reset travel the other way and end in show(), which writes the
 * control with its signals blocked, so a number the control clamps or rounds does not come back as
 * an edit. FormGate touches no control: it compares endpoint generations.
 */
#include "settings/FormBindings.h"

#include "settings/SettingsForm.h"
#include "widgets/SliderReading.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace orvane::settings {

CheckBinding::CheckBinding(QAbstractButton* control, bool initial)
    : FieldBinding<bool>(initial)
    , control_(control) {
    control_->setCheckable(true);
    QObject::connect(control_, &QAbstractButton::clicked, control_, [this](bool on) { operatorSet(on); });
    show();
}

void CheckBinding::show() {
    QSignalBlocker block(control_);
    control_->setChecked(value());
}

DoubleSpinBinding::DoubleSpinBinding(QDoubleSpinBox* control, double initial)
    : FieldBinding<double>(initial)
    , control_(control) {
    QObject::connect(control_, &QDoubleSpinBox::valueChanged, control_,
                     [this](double number) { operatorSet(number); });
    show();
}

void DoubleSpinBinding::show() {
    QSignalBlocker block(control_);
    // NaN or an infinity leaves the box on its previous number, while value() still holds what was
    // loaded.
    if (std::isfinite(value())) {
        control_->setValue(value());
    }
    if (auto* number = qobject_cast<NumberField*>(control_)) {
        number->clearProblem();
    }
}

IntegerSpinBinding::IntegerSpinBinding(QSpinBox* control, std::int64_t initial)
    : FieldBinding<std::int64_t>(initial)
    , control_(control) {
    QObject::connect(control_, &QSpinBox::valueChanged, control_,
                     [this](int number) { operatorSet(number); });
    show();
}

void IntegerSpinBinding::show() {
    QSignalBlocker block(control_);
    // Clamping comes before the narrowing cast: 3000000000 shows as 2147483647, where a bare cast
    // would give a negative number.
    const std::int64_t shown =
        std::clamp<std::int64_t>(value(), std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    control_->setValue(static_cast<int>(shown));
}

LineEditBinding::LineEditBinding(QLineEdit* control, std::string initial)
    : FieldBinding<std::string>(std::move(initial))
    , control_(control) {
    QObject::connect(control_, &QLineEdit::textEdited, control_,
                     [this](const QString& text) { operatorSet(text.toStdString()); });
    show();
}

void LineEditBinding::show() {
    const QString text = QString::fromStdString(value());
    // setText moves the cursor to the end and drops the undo history, so an equal text is left
    // alone.
    if (control_->text() != text) {
        QSignalBlocker block(control_);
        control_->setText(text);
    }
}

SliderBinding::SliderBinding(QSlider* control, double lower, double upper, double step, double initial,
                             std::function<QString(double)> shown)
    : FieldBinding<double>(initial)
    , control_(control)
    , lower_(lower)
    , upper_(upper)
    , step_(step)
    , shown_(std::move(shown)) {
    control_->setOrientation(Qt::Horizontal);
    // From 0.1 to 0.9 in steps of 0.05 gives ticks 0 to 16; lround absorbs a quotient just under
    // 16.
    control_->setRange(0, static_cast<int>(std::lround((upper_ - lower_) / step_)));
    control_->setSingleStep(1);
    control_->setPageStep(1);
    QObject::connect(control_, &QSlider::valueChanged, control_,
                     [this](int tick) { operatorSet(valueAt(tick)); });
    widgets::readSliderAs(control_, [this](int tick) { return shown_(valueAt(tick)); });
    show();
}

double SliderBinding::valueAt(int tick) const {
    // Rounding to the step removes floating-point residue: tick 3 of that slider gives 0.1 + 0.15,
    // times 20 is 5, back to 0.25. Multiples count from zero, so `lower` must be one.
    const double inverse = 1.0 / step_;
    const double raw = lower_ + tick * step_;
    return std::clamp(std::round(raw * inverse) / inverse, lower_, upper_);
}

int SliderBinding::tickFor(double value) const {
    if (!std::isfinite(value)) {
        return 0;
    }
    const double inRange = std::clamp(value, lower_, upper_);
    return static_cast<int>(std::lround((inRange - lower_) / step_));
}

void SliderBinding::show() {
    QSignalBlocker block(control_);
    control_->setValue(tickFor(value()));
}

FormGate::Renewal FormGate::renew(const connection::EndpointGeneration& current) {
    if (seen_ == current) {
        return Renewal::none;
    }
    // A new generation always clears loaded_, so loadedFor() stays false until markLoaded().
    const std::optional<connection::EndpointGeneration> before = std::exchange(seen_, current);
    loaded_.reset();
    if (!before) {
        return Renewal::none;
    }
    return before->profileID == current.profileID && before->origin == current.origin
               ? Renewal::sameProcessor
               : Renewal::otherProcessor;
}

} // namespace orvane::settings
