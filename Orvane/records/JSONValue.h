#pragma once
// A free-form JSON value of any shape.
//
// Records keep their free-form parts in it (validation runs, rule parameters, error details), so
// that such data can be read, compared, hashed, sent back unchanged and shown as one line of text.
// It is a plain value: copying copies the whole tree.
//
// Equality is structural: the same case with equal payloads. Every JSON number is a double, so 1
// and 1.0 are equal (and +0 and -0; a NaN equals nothing); lists compare in order and objects by
// key set and value per key, whatever the order the keys came in. Hashing agrees with equality.
// Object keys are kept exactly as sent: the snake_case key rule of records never touches them.
//
// Reading and writing go through the record coder ("records/Coding.h"): `decode<JSONValue>(text)`,
// `encode(value)`, or as a field of any record.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace orvane::records {

// The hash of a double that agrees with IEEE equality: +0 and -0 hash alike.
inline std::size_t hashNumber(double value) noexcept {
    return std::hash<double>{}(value == 0.0 ? 0.0 : value);
}

class JSONValue {
public:
    using Array = std::vector<JSONValue>;
    using Object = std::map<std::string, JSONValue, std::less<>>;

    // The six cases, in the order the coder tries them after null.
    enum class Kind { string, number, boolean, array, object, null };

    // The payload of the null case.
    struct Null {
        friend bool operator==(Null, Null) noexcept { return true; }
    };

    JSONValue() noexcept
        : value_(std::in_place_index<5>) {}
    JSONValue(std::nullptr_t) noexcept
        : JSONValue() {}
    JSONValue(std::string text)
        : value_(std::in_place_index<0>, std::move(text)) {}
    JSONValue(std::string_view text)
        : value_(std::in_place_index<0>, std::string(text)) {}
    JSONValue(const char* text)
        : value_(std::in_place_index<0>, std::string(text)) {}
    JSONValue(double number) noexcept
        : value_(std::in_place_index<1>, number) {}
    template <class I>
    requires(std::is_integral_v<I> && !std::is_same_v<I, bool>) JSONValue(I number)
    noexcept
        : value_(std::in_place_index<1>, static_cast<double>(number)) {}
    JSONValue(bool flag) noexcept
        : value_(std::in_place_index<2>, flag) {}
    JSONValue(Array elements)
        : value_(std::in_place_index<3>, std::move(elements)) {}
    JSONValue(Object members)
        : value_(std::in_place_index<4>, std::move(members)) {}

    // Out of line: keeps the tree copies in one place and out of every caller's inlining.
    JSONValue(const JSONValue& other);
    JSONValue(JSONValue&& other) noexcept;
    JSONValue& operator=(const JSONValue& other);
    JSONValue& operator=(JSONValue&& other) noexcept;
    ~JSONValue();

    Kind kind() const noexcept { return static_cast<Kind>(value_.index()); }
    bool isNull() const noexcept { return kind() == Kind::null; }

    // The payload of one case, or nothing when the value is another case.
    const std::string* stringValue() const noexcept { return std::get_if<0>(&value_); }
    std::optional<double> numberValue() const noexcept;
    std::optional<bool> boolValue() const noexcept;
    const Array* arrayValue() const noexcept { return std::get_if<3>(&value_); }
    const Object* objectValue() const noexcept { return std::get_if<4>(&value_); }
    Array* arrayValue() noexcept { return std::get_if<3>(&value_); }
    Object* objectValue() noexcept { return std::get_if<4>(&value_); }

    // A member of an object, or nothing (also when the value is not an object).
    const JSONValue* find(std::string_view key) const;

    // How a Boolean reads: "sim"/"não" inside running text, "Sim"/"Não" where it stands alone as a
    // row's value.
    enum class Booleans { lowercase, capitalised };

    // The one-line text shown to the operator: texts unchanged, numbers as `Formatters::number`
    // with one digit, Booleans as `booleans` says, "—" for null, list elements joined with ", " and
    // object members as "key: value" in ascending key order joined with "; ", nested values flat.
    std::string display(Booleans booleans = Booleans::lowercase) const;

    friend bool operator==(const JSONValue& a, const JSONValue& b) { return a.value_ == b.value_; }

    std::size_t hash() const noexcept;

private:
    std::variant<std::string, double, bool, Array, Object, Null> value_;
};

} // namespace orvane::records

namespace std {
template <>
struct hash<orvane::records::JSONValue> {
    std::size_t operator()(const orvane::records::JSONValue& value) const noexcept { return value.hash(); }
};
} // namespace std
