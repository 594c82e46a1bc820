#pragma once
// The bindings between a settings tab's controls and the values of its form.
//
// A binding holds the form's value itself; the control only shows it. Loading takes the engine's
// value exactly as sent (a slider or spin box whose range does not reach it shows its nearest end,
// while the form keeps and sends the engine's number), the operator's change of the control becomes
// the value, and `value()` is what the tab's patch carries. A value the operator changed is edited
// while it differs from the engine's; a load that keeps edits leaves such a value in place and only
// learns the engine's, so typed work is not replaced behind the operator's back. Nothing a control
// does on its own (clamping, rounding to its decimals or ticks) reaches the value unless the
// operator touched that control.
//
// One helper per kind of control: check box (any checkable button), spin box, line edit, combo box
// and slider. A tab's fields are one `FormTable`: each binding is made once with the member of the
// engine's record it loads from and the member of the patch it is written to, and loading,
// resetting and writing the patch are loops over the table. A `FormGate` remembers for which endpoint
// generation the form was loaded, so that a tab resets its form when the connection is renewed and saves only
// what it read from the engine in use.

#include "connection/EndpointGeneration.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace orvane::settings {

// What a table does with any binding, whatever its value.
class Binding {
public:
    virtual ~Binding() = default;
    // Back to the value the form was built with.
    virtual void reset() = 0;
    // The operator's value differs from the engine's (the one last loaded or given).
    virtual bool edited() const = 0;
    // Runs after every change of the value by the operator (the table's own hook).
    std::function<void()> touched;
};

template <typename T>
class FieldBinding : public Binding {
public:
    using Value = T;
    explicit FieldBinding(T initial)
        : initial_(initial)
        , value_(initial)
        , engine_(std::move(initial)) {}
    virtual ~FieldBinding() = default;
    FieldBinding(const FieldBinding&) = delete;
    FieldBinding& operator=(const FieldBinding&) = delete;

    // What the patch carries.
    const T& value() const { return value_; }
    const T& initial() const { return initial_; }
    // The operator changed the control to a value other than the engine's (the one last loaded or
    // given).
    bool edited() const override { return !(value_ == engine_); }

    // The engine's value, when it sent one; an absent value leaves the form's value in place. With
    // `keepEdit`, a value the operator edited stays, the engine's value only becoming the one it is
    // compared with.
    void load(const std::optional<T>& engineValue, bool keepEdit = false) {
        if (!engineValue) {
            return;
        }
        if (keepEdit && edited()) {
            engine_ = *engineValue;
        } else {
            set(*engineValue);
        }
    }
    // A value the program gives (not the operator's).
    void set(T value) {
        engine_ = value;
        value_ = std::move(value);
        show();
    }
    // Back to the value the form was built with.
    void reset() override { set(initial_); }

    // Runs after every change of the value by the operator.
    std::function<void()> changed;

protected:
    // Shows `value()` in the control without the control reporting it back.
    virtual void show() = 0;
    void operatorSet(T value) {
        value_ = std::move(value);
        if (changed) {
            changed();
        }
        if (touched) {
            touched();
        }
    }

private:
    T initial_;
    T value_;
    // The engine's value (or the one the program gave last): what an edit is told from.
    T engine_;
};

// A check box, switch or any checkable button.
class CheckBinding final : public FieldBinding<bool> {
public:
    CheckBinding(QAbstractButton* control, bool initial);
    QAbstractButton* control() const { return control_; }

private:
    void show() override;
    QAbstractButton* control_;
};

// A spin box over a double; the control's range and decimals only limit what it shows and what the
// operator can type.
class DoubleSpinBinding final : public FieldBinding<double> {
public:
    DoubleSpinBinding(QDoubleSpinBox* control, double initial);
    QDoubleSpinBox* control() const { return control_; }

private:
    void show() override;
    QDoubleSpinBox* control_;
};

// A spin box over an integer the engine holds in 64 bits.
class IntegerSpinBinding final : public FieldBinding<std::int64_t> {
public:
    IntegerSpinBinding(QSpinBox* control, std::int64_t initial);
    QSpinBox* control() const { return control_; }

private:
    void show() override;
    QSpinBox* control_;
};

// A free text, exactly as typed (never trimmed).
class LineEditBinding final : public FieldBinding<std::string> {
public:
    LineEditBinding(QLineEdit* control, std::string initial);
    QLineEdit* control() const { return control_; }

private:
    void show() override;
    QLineEdit* control_;
};

// A slider over [lower, upper] in steps of `step`. The operator's position becomes lower + ticks ×
// step, rounded to the step; a loaded value is kept as sent, the handle at its nearest tick.
class SliderBinding final : public FieldBinding<double> {
public:
    // `shown` writes a value as the row shows it beside the slider; assistive technology reads the
    // slider's value in those words.
    SliderBinding(QSlider* control, double lower, double upper, double step, double initial,
                  std::function<QString(double)> shown);
    QSlider* control() const { return control_; }
    // The value as the row shows it.
    QString shownValue() const { return shown_(value()); }
    // The value of tick `tick`.
    double valueAt(int tick) const;
    // The tick that shows `value` (its nearest, within the range).
    int tickFor(double value) const;

private:
    void show() override;
    QSlider* control_;
    double lower_;
    double upper_;
    double step_;
    std::function<QString(double)> shown_;
};

// A combo box over fixed choices. A value outside them either selects nothing (and is kept) or,
// when `extraLabel` is given, is shown as one more choice after them while it is the value.
template <typename T>
class ComboBinding final : public FieldBinding<T> {
public:
    using Choice = std::pair<QString, T>;
    ComboBinding(QComboBox* control, std::vector<Choice> choices, T initial,
                 std::function<QString(const T&)> extraLabel = {})
        : FieldBinding<T>(std::move(initial))
        , control_(control)
        , choices_(std::move(choices))
        , extraLabel_(std::move(extraLabel)) {
        for (const Choice& choice : choices_) {
            control_->addItem(choice.first);
        }
        QObject::connect(control_, &QComboBox::activated, control_, [this](int index) {
            if (index >= 0 && index < static_cast<int>(choices_.size())) {
                this->operatorSet(choices_[static_cast<std::size_t>(index)].second);
            }
            // Choosing the extra entry keeps the value it stands for.
            show();
        });
        show();
    }
    QComboBox* control() const { return control_; }
    // Whether the extra choice is shown.
    bool showsExtra() const { return control_->count() > static_cast<int>(choices_.size()); }

private:
    void show() override {
        QSignalBlocker block(control_);
        const int base = static_cast<int>(choices_.size());
        int index = -1;
        for (int i = 0; i < base; ++i) {
            if (choices_[static_cast<std::size_t>(i)].second == this->value()) {
                index = i;
            }
        }
        while (control_->count() > base) {
            control_->removeItem(base);
        }
        if (index < 0 && extraLabel_) {
            control_->addItem(extraLabel_(this->value()));
            index = base;
        }
        control_->setCurrentIndex(index);
    }

    QComboBox* control_;
    std::vector<Choice> choices_;
    std::function<QString(const T&)> extraLabel_;
};

// A section of the engine's settings: where it is in the record read from the engine and in the
// patch sent back (the two hold the same section types).
template <typename Record, typename Patch, typename Section>
struct FormSection {
    std::optional<Section> Record::*record;
    std::optional<Section> Patch::*patch;
};

namespace detail {

template <typename V>
const V* present(const V& value) {
    return &value;
}
template <typename V>
const V* present(const std::optional<V>& value) {
    return value ? &*value : nullptr;
}
template <typename V>
V& made(V& value) {
    return value;
}
template <typename V>
V& made(std::optional<V>& value) {
    return value ? *value : value.emplace();
}

} // namespace detail

// The value at the end of `member, rest...` in `from`, each step through an optional part: nothing
// when a part is absent.
template <typename From, typename Member, typename... Rest>
auto valueAt(const From& from, Member member, Rest... rest) {
    const auto* next = detail::present(from.*member);
    if constexpr (sizeof...(Rest) == 0) {
        using Value = std::remove_cvref_t<decltype(*next)>;
        return next ? std::optional<Value>(*next) : std::optional<Value>();
    } else {
        using Out = decltype(valueAt(*next, rest...));
        return next ? valueAt(*next, rest...) : Out();
    }
}

// Puts `value` at the end of `member, rest...` in `into`, making each optional part on the way.
template <typename Into, typename T, typename Member, typename... Rest>
void putAt(Into& into, const T& value, Member member, Rest... rest) {
    if constexpr (sizeof...(Rest) == 0) {
        into.*member = value;
    } else {
        putAt(detail::made(into.*member), value, rest...);
    }
}

// A tab's fields: each binding with where its value is loaded from in `Record` and where it goes in
// `Patch`. The table owns its bindings; `add` hands back the binding for the tab's own use (its
// dependents, its enabled state).
template <typename Record, typename Patch>
class FormTable {
public:
    // A field loaded from and written to the same members (`Record` and `Patch` one type).
    template <typename B, typename... Members>
    requires(std::is_member_object_pointer_v<Members>&&...) B* add(std::unique_ptr<B> binding,
                                                                   Members... members) {
        B* field = binding.get();
        rows_.push_back(Row{std::move(binding),
                            [field, members...](const Record& record, bool keepEdits) {
                                field->load(valueAt(record, members...), keepEdits);
                            },
                            [field, members...](Patch& patch) { putAt(patch, field->value(), members...); }});
        hook(*field);
        return field;
    }
    // A field of one section of the engine's settings, at `members...` inside it.
    template <typename B, typename Section, typename... Members>
    requires(std::is_member_object_pointer_v<Members>&&...) B* add(
        std::unique_ptr<B> binding, FormSection<Record, Patch, Section> section, Members... members) {
        B* field = binding.get();
        rows_.push_back(Row{std::move(binding),
                            [field, section, members...](const Record& record, bool keepEdits) {
                                field->load(valueAt(record, section.record, members...), keepEdits);
                            },
                            [field, section, members...](Patch& patch) {
                                putAt(patch, field->value(), section.patch, members...);
                            }});
        hook(*field);
        return field;
    }
    // A field whose loading and writing are its own: `load` (when given) takes the record and
    // whether edits are kept, `write` puts the value into the patch.
    template <typename B>
    B* addWith(std::unique_ptr<B> binding, std::function<void(B&, const Record&, bool keepEdits)> load,
               std::function<void(const B&, Patch&)> write) {
        B* field = binding.get();
        rows_.push_back(Row{std::move(binding),
                            [field, load](const Record& record, bool keepEdits) {
                                if (load) {
                                    load(*field, record, keepEdits);
                                }
                            },
                            [field, write](Patch& patch) { write(*field, patch); }});
        hook(*field);
        return field;
    }

    // Each field the record holds; the others keep their values. With `keepEdits` the fields the
    // operator edited keep theirs too.
    void load(const Record& record, bool keepEdits = false) const {
        for (const Row& row : rows_) {
            row.load(record, keepEdits);
        }
    }
    // Some field holds a value the operator edited.
    bool edited() const {
        return std::any_of(rows_.begin(), rows_.end(), [](const Row& row) { return row.binding->edited(); });
    }
    // Runs after every change of a field by the operator.
    std::function<void()> onEdit;
    // Every field back to the value it was built with.
    void reset() const {
        for (const Row& row : rows_) {
            row.binding->reset();
        }
    }
    // The patch of every field's value.
    Patch patch() const {
        Patch patch;
        for (const Row& row : rows_) {
            row.write(patch);
        }
        return patch;
    }

private:
    void hook(Binding& field) {
        field.touched = [this] {
            if (onEdit) {
                onEdit();
            }
        };
    }

    struct Row {
        std::unique_ptr<Binding> binding;
        std::function<void(const Record&, bool)> load;
        std::function<void(Patch&)> write;
    };
    std::vector<Row> rows_;
};

// For which endpoint generation a tab's form holds the engine's values.
class FormGate {
public:
    enum class Renewal {
        // The generation last seen (or the first one).
        none,
        // A new connection to the same processor (a reconnect, its profile saved again): the form is
        // no longer loaded, and keeps what the operator typed for that processor.
        sameProcessor,
        // Another processor (or another address): the form goes back to its initial values.
        otherProcessor,
    };
    // Notes `current`; any renewal leaves the form no longer loaded.
    Renewal renew(const connection::EndpointGeneration& current);
    void markLoaded(const connection::EndpointGeneration& current) { loaded_ = current; }
    bool loadedFor(const connection::EndpointGeneration& current) const { return loaded_ == current; }

private:
    std::optional<connection::EndpointGeneration> seen_;
    std::optional<connection::EndpointGeneration> loaded_;
};

} // namespace orvane::settings
