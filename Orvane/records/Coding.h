#pragma once
// The one coder through which every engine record is read from and written to JSON.
//
// Declaring a record (in its own header, namespace orvane::records):
//
//     #include "records/Described.h"
//
//     struct SourceDevice {
//         std::string id;                      // required: a plain member
//         std::optional<std::string> name;     // optional: std::optional
//     };
//     BOOST_DESCRIBE_STRUCT(SourceDevice, (), (id, name))
//
//     struct Example {
//         std::optional<std::int64_t> uptimeS;                            // key "uptime_s"
//         std::optional<bool> protected_;                                 // key "protected"
//         std::optional<std::vector<SourceDevice>> devices;               // nested records
//         std::optional<std::map<std::string, double>> nObservationsByBand; // map keys as sent
//         std::optional<JSONValue> details;                               // free-form
//     };
//     BOOST_DESCRIBE_STRUCT(Example, (), (uptimeS, protected_, devices, nObservationsByBand, details))
//
//     struct ExamplePage {                 // an answer wrapper: read and written, never compared
//         std::vector<Example> items;
//         std::int64_t total = 0;
//         using Wrapper = void;
//     };
//     BOOST_DESCRIBE_STRUCT(ExamplePage, (), (items, total))
//
// Records live directly in namespace orvane::records (that is where `==` is found by ADL) and
// are plain aggregates. Every member must be listed in BOOST_DESCRIBE_STRUCT, in declaration order
// (a test walks all described records of this folder and checks it). Field types are
// std::string, bool, std::int64_t, double, JSONValue, nested records, std::vector<X>,
// std::map<std::string, X> and std::optional<X> of these. A member named after a C++ keyword takes a
// trailing underscore, which the key rule drops. No record writes a key, reader, writer,
// operator== or hash of its own: the key of a field is `convertToSnakeCase` of its name
// ("records/SnakeCase.h"), and equality and hashing are declared in "records/Equality.h" (`a == b`
// by ADL, `std::hash<Example>`), which the files that compare or hash records include, and defined
// for each record in records/Comparisons.cpp, where a new comparable record is listed. A record
// without `using Wrapper = void;` must be comparable, so all its members must be too.
//
// Reading and writing (include this header where it happens):
//
//     DecodeResult<Example> r = decode<Example>(bodyText);      // or decodeValue<Example>(jsonValue)
//     if (!r) { r.error().kind; r.error().field; r.error().path; }   // see DecodeError
//     Example e = std::move(r).value();                         // throws the DecodeError if !r
//     EncodeResult<std::string> body = encode(patch);           // or encodeValue(patch)
//
// Any field type can be decoded at the top as well: decode<std::vector<Source>>(text),
// decode<JSONValue>(text). A record's field name whose snake_case key would not read back as the
// name does not compile.
//
// Reading: every object key is matched to the field whose name equals `convertFromSnakeCase(key)`;
// keys that match no field are ignored, and when two keys name the same field the later one in the
// object wins. A required member must be present and not null; an optional member that is absent
// or null stays absent. Texts read only from strings, booleans only from true and false, numbers
// (double) from any finite JSON number (not 1e400), integers from numbers whose text is a whole
// value within the signed 64-bit range (5 and 5.0, not 5.5, 2^63 nor -2^63 - 1); lists and maps
// read every element by the same rules (null elements only for JSONValue), map keys stay exactly
// as sent. One failure anywhere fails
// the whole document: there is never a partial record.
//
// A failure names its place by field names (not JSON keys) joined by ".", with a list index in
// brackets and a map key as one more name: "items[3].id", "nObservationsByBand.g". A missing key
// names the field in `DecodeError::field` and the object that lacks it in `path` ("items[3]");
// a wrong type or a null names the failing value itself in `path` ("items[3].id").
//
// Writing: required members always, optional members only when present (never as null), map keys
// as they are, compact JSON. A number that is not finite anywhere in the tree fails the whole
// writing and nothing is produced.
//
// A type that is not a described struct (an object with a reader of its own) specialises
// `Coder<T>` with the two static functions `read` and `write` below, and brings its own `==` and
// `std::hash`.

#include "records/CodingError.h"
#include "records/Described.h"
#include "records/JSONValue.h"
#include "records/SnakeCase.h"

#include <algorithm>
#include <boost/json/value.hpp>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace orvane::records {

// The place of a failure, gathered while the reader or writer unwinds from it.
class FailurePath {
public:
    void inField(std::string_view name);
    void atIndex(std::size_t index);
    void atKey(std::string_view key);
    std::string text() const;

private:
    struct Step {
        std::string name;
        std::size_t index = 0;
        bool isIndex = false;
    };
    std::vector<Step> steps_; // innermost first
};

// State of one reading: the failure, once there is one, and what the reading has taken so far of
// what one answer may hold.
//
// Every list element, map entry and free-form member costs its size before it is read, a text its
// own allocation, a parsed copy of a value the memory it takes while it lives, and a long list
// the copy it briefly needs when it moves into its final place. A reading that would hold more
// than its limit fails as a corrupted value. A list therefore grows as its elements arrive, never
// to the length the document announces, and a short text cannot make the reader build far more
// than it carries (a page of empty objects read into records of a kilobyte each). What a reading
// drops again (the earlier value of a key given twice, a parsed copy once read) is given back, so
// that a repeated key counts once.
class ReadContext {
public:
    // What one reading may hold, however long its text. The longest lists an engine sends take
    // well under it: a page of 9,000 events of an id alone (about 2.6 KB each in memory, 11 bytes
    // of text) holds some 45 MiB at its peak, while its list moves into a larger buffer; a
    // "tracks" message of 10,000 tracks with their trails 30 MiB; a page of 500 whole events a few
    // MiB. A text near the answer's cap of valid records stops here instead of holding several
    // times its own size.
    static constexpr std::size_t maxHeldBytes = std::size_t{64} << 20;

    explicit ReadContext(std::size_t heldLimit = maxHeldBytes)
        : heldLimit_(heldLimit) {}

    // Takes `bytes` from what the reading may still hold; false (recording the failure) when
    // that would pass the limit.
    bool hold(std::size_t bytes) {
        if (bytes > heldLimit_ - held_) {
            return tooMuch();
        }
        held_ += bytes;
        return true;
    }
    // Gives back what `hold` took for something the reading no longer keeps.
    void release(std::size_t bytes) { held_ -= std::min(bytes, held_); }
    std::size_t remaining() const { return heldLimit_ - held_; }
    std::size_t held() const { return held_; }
    // A context that shares what is left of this one's limit but none of its failure, and taking
    // back what such a context held.
    ReadContext detached() const { return ReadContext(heldLimit_ - held_); }
    void absorb(const ReadContext& detached) { held_ += detached.held_; }

    // Records a failure and returns false, so readers can `return ctx.fail(...)`.
    bool fail(DecodeError::Kind kind, std::string_view field = {}, std::string_view detail = {});
    // The failure for a value of the wrong JSON type: null gives nullValue, anything else wrongType.
    bool mismatch(const boost::json::value& json);
    FailurePath& path() { return path_; }
    DecodeError takeError() const;

    // A recorded failure set aside, so that the reading can go on and bring it back later.
    struct Failure {
        DecodeError::Kind kind;
        std::string field;
        std::string detail;
        FailurePath path;
    };
    Failure setAside();
    void bringBack(Failure failure);

private:
    bool tooMuch();

    DecodeError::Kind kind_ = DecodeError::Kind::corrupted;
    std::string field_;
    std::string detail_;
    FailurePath path_;
    std::size_t heldLimit_;
    std::size_t held_ = 0;
};

// State of one writing: the failure, once there is one.
class WriteContext {
public:
    bool fail() { return false; }
    FailurePath& path() { return path_; }
    EncodeError takeError() const { return EncodeError(path_.text()); }

private:
    FailurePath path_;
};

// How one type is read and written:
//     static bool read(const boost::json::value& json, T& out, ReadContext& ctx);
//     static bool write(const T& value, boost::json::value& out, WriteContext& ctx);
// Both return false after recording the failure in `ctx`; on failure `out` is left unspecified.
template <class T>
struct Coder;

namespace detail {

// The JSON keys of one record type, computed once.
class FieldTable {
public:
    struct Field {
        std::string_view name; // field name (member name without a keyword underscore)
        std::string key;       // convertToSnakeCase(name)
    };
    explicit FieldTable(std::vector<Field> fields);

    // The index of the field that `jsonKey` names, or -1. `hint` is where the search starts:
    // engines send keys in declaration order, so the field after the last match is tried first.
    int find(std::string_view jsonKey, std::size_t hint) const;
    const Field& operator[](std::size_t i) const { return fields_[i]; }

private:
    std::vector<Field> fields_;
};

template <class D>
constexpr bool checkFieldName() {
    static_assert(survivesKeyRoundTrip(fieldNameOf(D::name)),
                  "record field name does not survive convertToSnakeCase then convertFromSnakeCase");
    return true;
}

template <Record T>
const FieldTable& fieldTable() {
    static const FieldTable table = [] {
        std::vector<FieldTable::Field> fields;
        fields.reserve(memberCount<T>);
        forEachMember<T>([&](auto d) {
            using D = decltype(d);
            static_assert(checkFieldName<D>());
            const std::string_view name = fieldNameOf(D::name);
            fields.push_back({name, convertToSnakeCase(name)});
        });
        return FieldTable(std::move(fields));
    }();
    return table;
}

// The size a list element, or a map entry holding a `U`, takes from a reading.
template <class U>
constexpr std::size_t elementCost = sizeof(U);
template <class U>
constexpr std::size_t entryCost = sizeof(std::pair<const std::string, U>) + 4 * sizeof(void*);
// The allocation a text of `length` bytes takes beyond its own object (none while it fits inside).
constexpr std::size_t textCost(std::size_t length) {
    constexpr std::size_t inPlace = 15;
    return length <= inPlace ? 0 : length + 1 + 2 * sizeof(void*);
}
std::string serialize(const boost::json::value& json);

bool readJSONValue(const boost::json::value& json, JSONValue& out, ReadContext& ctx);
bool writeJSONValue(const JSONValue& value, boost::json::value& out, WriteContext& ctx);

} // namespace detail

template <>
struct Coder<std::string> {
    static bool read(const boost::json::value& json, std::string& out, ReadContext& ctx) {
        const boost::json::string* text = json.if_string();
        if (text == nullptr) {
            return ctx.mismatch(json);
        }
        if (!ctx.hold(detail::textCost(text->size()))) {
            return false;
        }
        out.assign(text->data(), text->size());
        return true;
    }
    static bool write(const std::string& value, boost::json::value& out, WriteContext&) {
        out.emplace_string().assign(value.data(), value.size());
        return true;
    }
};

template <>
struct Coder<bool> {
    static bool read(const boost::json::value& json, bool& out, ReadContext& ctx) {
        const bool* flag = json.if_bool();
        if (flag == nullptr) {
            return ctx.mismatch(json);
        }
        out = *flag;
        return true;
    }
    static bool write(bool value, boost::json::value& out, WriteContext&) {
        out = value;
        return true;
    }
};

template <>
struct Coder<std::int64_t> {
    static bool read(const boost::json::value& json, std::int64_t& out, ReadContext& ctx) {
        if (const std::int64_t* whole = json.if_int64()) {
            out = *whole;
            return true;
        }
        // The parser holds every number whose text is a whole value in the signed range (5, 5.0,
        // 5e0) as an integer, exactly; a double is a fraction or out of range (5.5, 2^63, -2^63 - 1),
        // and a uint64 is always above the range.
        return ctx.mismatch(json);
    }
    static bool write(std::int64_t value, boost::json::value& out, WriteContext&) {
        out = value;
        return true;
    }
};

template <>
struct Coder<double> {
    static bool read(const boost::json::value& json, double& out, ReadContext& ctx) {
        switch (json.kind()) {
        case boost::json::kind::double_:
            // A number too large for a double (1e400) parses as an infinity, which is no value here.
            if (!std::isfinite(json.get_double())) {
                return ctx.fail(DecodeError::Kind::wrongType);
            }
            out = json.get_double();
            return true;
        case boost::json::kind::int64:
            out = static_cast<double>(json.get_int64());
            return true;
        case boost::json::kind::uint64:
            out = static_cast<double>(json.get_uint64());
            return true;
        default:
            return ctx.mismatch(json);
        }
    }
    static bool write(double value, boost::json::value& out, WriteContext& ctx) {
        if (!std::isfinite(value)) {
            return ctx.fail();
        }
        out = value;
        return true;
    }
};

template <>
struct Coder<JSONValue> {
    static bool read(const boost::json::value& json, JSONValue& out, ReadContext& ctx) {
        return detail::readJSONValue(json, out, ctx);
    }
    static bool write(const JSONValue& value, boost::json::value& out, WriteContext& ctx) {
        return detail::writeJSONValue(value, out, ctx);
    }
};

template <class U>
struct Coder<std::optional<U>> {
    static bool read(const boost::json::value& json, std::optional<U>& out, ReadContext& ctx) {
        if (json.is_null()) {
            out.reset();
            return true;
        }
        return Coder<U>::read(json, out.emplace(), ctx);
    }
    // Reached only inside lists and maps: an absent member of a record is left out instead.
    static bool write(const std::optional<U>& value, boost::json::value& out, WriteContext& ctx) {
        if (!value) {
            out = nullptr;
            return true;
        }
        return Coder<U>::write(*value, out, ctx);
    }
};

template <class U, class A>
struct Coder<std::vector<U, A>> {
    static bool read(const boost::json::value& json, std::vector<U, A>& out, ReadContext& ctx) {
        const boost::json::array* array = json.if_array();
        if (array == nullptr) {
            return ctx.mismatch(json);
        }
        out.clear();
        // Room for the whole list at once only when all of it fits in what the reading may still
        // hold; otherwise the list grows as its elements arrive and the limit ends it.
        if (array->size() <= ctx.remaining() / detail::elementCost<U>) {
            out.reserve(array->size());
        }
        for (std::size_t i = 0; i < array->size(); ++i) {
            if (!ctx.hold(detail::elementCost<U>) || !Coder<U>::read((*array)[i], out.emplace_back(), ctx)) {
                ctx.path().atIndex(i);
                return false;
            }
        }
        return true;
    }
    static bool write(const std::vector<U, A>& value, boost::json::value& out, WriteContext& ctx) {
        boost::json::array& array = out.emplace_array();
        array.resize(value.size());
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (!Coder<U>::write(value[i], array[i], ctx)) {
                ctx.path().atIndex(i);
                return false;
            }
        }
        return true;
    }
};

template <class U, class C, class A>
struct Coder<std::map<std::string, U, C, A>> {
    static bool read(const boost::json::value& json, std::map<std::string, U, C, A>& out, ReadContext& ctx) {
        const boost::json::object* object = json.if_object();
        if (object == nullptr) {
            return ctx.mismatch(json);
        }
        out.clear();
        for (const auto& member : *object) {
            const std::string_view key = member.key();
            if (!ctx.hold(detail::entryCost<U> + detail::textCost(key.size()))) {
                ctx.path().atKey(key);
                return false;
            }
            U& slot = out.try_emplace(std::string(key)).first->second;
            if (!Coder<U>::read(member.value(), slot, ctx)) {
                ctx.path().atKey(key);
                return false;
            }
        }
        return true;
    }
    static bool write(const std::map<std::string, U, C, A>& value, boost::json::value& out,
                      WriteContext& ctx) {
        boost::json::object& object = out.emplace_object();
        object.reserve(value.size());
        for (const auto& [key, element] : value) {
            if (!Coder<U>::write(element, object[key], ctx)) {
                ctx.path().atKey(key);
                return false;
            }
        }
        return true;
    }
};

template <Record T>
struct Coder<T> {
    // Its fields are read one by one as a document's text arrives ("records/StreamReading.h").
    using ReadsFields = void;

    static bool read(const boost::json::value& json, T& out, ReadContext& ctx) {
        const boost::json::object* object = json.if_object();
        if (object == nullptr) {
            return ctx.mismatch(json);
        }
        const detail::FieldTable& table = detail::fieldTable<T>();
        const boost::json::value* found[memberCount<T> == 0 ? 1 : memberCount<T>] = {};
        std::size_t hint = 0;
        for (const auto& member : *object) {
            const int index = table.find(member.key(), hint);
            if (index >= 0) {
                found[index] = &member.value();
                hint = static_cast<std::size_t>(index) + 1;
            }
        }
        std::size_t index = 0;
        return allMembers<T>([&](auto d) { return readMember(d, found[index++], out, ctx); });
    }

    static bool write(const T& value, boost::json::value& out, WriteContext& ctx) {
        boost::json::object& object = out.emplace_object();
        object.reserve(memberCount<T>);
        const detail::FieldTable& table = detail::fieldTable<T>();
        std::size_t index = 0;
        return allMembers<T>([&](auto d) { return writeMember(d, table[index++], value, object, ctx); });
    }

private:
    template <class D>
    static bool readMember(D, const boost::json::value* json, T& out, ReadContext& ctx) {
        using M = std::remove_cvref_t<decltype(out.*D::pointer)>;
        constexpr std::string_view name = fieldNameOf(D::name);
        if (json == nullptr) {
            if constexpr (detail::IsOptional<M>::value) {
                return true;
            } else {
                return ctx.fail(DecodeError::Kind::missingKey, name);
            }
        }
        if (!Coder<M>::read(*json, out.*D::pointer, ctx)) {
            ctx.path().inField(name);
            return false;
        }
        return true;
    }

    template <class D>
    static bool writeMember(D, const detail::FieldTable::Field& field, const T& in,
                            boost::json::object& object, WriteContext& ctx) {
        using M = std::remove_cvref_t<decltype(in.*D::pointer)>;
        const M& member = in.*D::pointer;
        if constexpr (detail::IsOptional<M>::value) {
            if (!member) {
                return true;
            }
            if (!Coder<typename M::value_type>::write(*member, object[field.key], ctx)) {
                ctx.path().inField(field.name);
                return false;
            }
        } else {
            if (!Coder<M>::write(member, object[field.key], ctx)) {
                ctx.path().inField(field.name);
                return false;
            }
        }
        return true;
    }
};

// Parses the text of one JSON document into `storage` (the document lives as long as its memory
// resource). It keeps the standard grammar, at most 512 levels deep, with one rule of its own for
// numbers: a number whose text is a whole value within the signed 64-bit range (5, 5.0, 5e0,
// 9007199254740993) is held as that integer exactly, every other number as a double (5.5, 2^63,
// 1e400 as an infinity). The integer rule of the coder relies on it, so read only documents parsed
// here: one parsed elsewhere holds 5.0 as a double, which no integer field takes. The parser's own
// work space while it builds the document comes from `scratch`.
DecodeResult<boost::json::value> parseDocument(std::string_view text, boost::json::storage_ptr storage = {},
                                               boost::json::storage_ptr scratch = {});

// Reads a value of type T (a record, a list of records, a JSONValue, ...) from a parsed document,
// holding at most `heldLimit` bytes (see `ReadContext`).
template <class T>
DecodeResult<T> decodeValue(const boost::json::value& json,
                            std::size_t heldLimit = ReadContext::maxHeldBytes) {
    T value{};
    ReadContext ctx(heldLimit);
    if (!Coder<T>::read(json, value, ctx)) {
        return ctx.takeError();
    }
    return value;
}

// Writes a value as a JSON value.
template <class T>
EncodeResult<boost::json::value> encodeValue(const T& value) {
    boost::json::value json;
    WriteContext ctx;
    if (!Coder<T>::write(value, json, ctx)) {
        return ctx.takeError();
    }
    return json;
}

// Writes a value as compact JSON text.
template <class T>
EncodeResult<std::string> encode(const T& value) {
    EncodeResult<boost::json::value> json = encodeValue(value);
    if (!json) {
        return json.error();
    }
    return detail::serialize(*json);
}

} // namespace orvane::records

// The streaming reader, which `decode<T>(text)` reads through.
#include "records/StreamReading.h"
