/*
 * Holds the non-template half of the JSON coder: the texts of its errors, the record of a failure
 * and its place, the lookup of a record's fields, and the reading and writing of free-form values.
 * A reader that fails records the kind in the context and returns false; the callers it unwinds
 * through add their own steps to the path, and takeError joins both into one DecodeError. The
 * steps must therefore be added innermost first, after the failure.
 */
#include "records/Coding.h"

#include <boost/json/serialize.hpp>

namespace orvane::records {

namespace {

const char* kindName(DecodeError::Kind kind) {
    switch (kind) {
    case DecodeError::Kind::missingKey:
        return "missing key";
    case DecodeError::Kind::wrongType:
        return "wrong type";
    case DecodeError::Kind::nullValue:
        return "null value";
    case DecodeError::Kind::invalidJSON:
        return "invalid JSON";
    case DecodeError::Kind::corrupted:
        break;
    }
    return "corrupted value";
}

} // namespace

// The body builds the summary from the members, because the parameters have been moved from by
// then. A missing key reads "missing key 'id' at 'items[3]'"; an empty field or detail drops its
// part, while an empty path, a failure at the root, still shows as ''.
DecodeError::DecodeError(Kind kind_, std::string field_, std::string path_, std::string detail_)
    : kind(kind_)
    , field(std::move(field_))
    , path(std::move(path_))
    , detail(std::move(detail_)) {
    summary_ = kindName(kind);
    if (!field.empty()) {
        summary_ += " '" + field + "'";
    }
    summary_ += " at '" + path + "'";
    if (!detail.empty()) {
        summary_ += ": " + detail;
    }
}

const char* DecodeError::what() const noexcept {
    return summary_.c_str();
}

EncodeError::EncodeError(std::string path_)
    : path(std::move(path_)) {
    summary_ = "non-finite number at '" + path + "'";
}

const char* EncodeError::what() const noexcept {
    return summary_.c_str();
}

void FailurePath::inField(std::string_view name) {
    steps_.push_back({std::string(name), 0, false});
}

void FailurePath::atIndex(std::size_t index) {
    steps_.push_back({{}, index, true});
}

void FailurePath::atKey(std::string_view key) {
    steps_.push_back({std::string(key), 0, false});
}

// The steps were pushed while unwinding, so they are joined backwards: "id", 3, "items" gives
// "items[3].id". The dot is left out before a name that starts the text, and an index takes none.
std::string FailurePath::text() const {
    std::string out;
    for (auto step = steps_.rbegin(); step != steps_.rend(); ++step) {
        if (step->isIndex) {
            out += '[';
            out += std::to_string(step->index);
            out += ']';
        } else {
            if (!out.empty()) {
                out += '.';
            }
            out += step->name;
        }
    }
    return out;
}

// Leaves the path alone: the callers add their steps to it after this returns false.
bool ReadContext::fail(DecodeError::Kind kind, std::string_view field, std::string_view detail) {
    kind_ = kind;
    field_ = field;
    detail_ = detail;
    return false;
}

bool ReadContext::mismatch(const boost::json::value& json) {
    return fail(json.is_null() ? DecodeError::Kind::nullValue : DecodeError::Kind::wrongType);
}

bool ReadContext::tooMuch() {
    return fail(DecodeError::Kind::corrupted, {}, "a resposta traz mais elementos do que pode ser lido");
}

DecodeError ReadContext::takeError() const {
    return DecodeError(kind_, field_, path_.text(), detail_);
}

// Clears the strings after the move, since a moved-from string has no guaranteed content, and
// starts an empty path so that the steps of a later failure don't mix with this one. What the
// reading holds stays counted.
ReadContext::Failure ReadContext::setAside() {
    Failure failure{kind_, std::move(field_), std::move(detail_), std::move(path_)};
    kind_ = DecodeError::Kind::corrupted;
    field_.clear();
    detail_.clear();
    path_ = FailurePath();
    return failure;
}

// Overwrites any failure recorded since setAside, its path included.
void ReadContext::bringBack(Failure failure) {
    kind_ = failure.kind;
    field_ = std::move(failure.field);
    detail_ = std::move(failure.detail);
    path_ = std::move(failure.path);
}

namespace detail {

FieldTable::FieldTable(std::vector<Field> fields)
    : fields_(std::move(fields)) {}

int FieldTable::find(std::string_view jsonKey, std::size_t hint) const {
    const std::size_t count = fields_.size();
    // Keys as the engine writes them: the snake_case key of a field that survives the round trip
    // (all of them do; the coder refuses to compile a record otherwise).
    for (std::size_t n = 0; n < count; ++n) {
        // The modulo wraps the search: with 3 fields and a hint of 3, left by a match on the last
        // one, it tries 0, 1, 2. With no fields the loop body never runs, so nothing is divided by
        // zero.
        const std::size_t i = (hint + n) % count;
        if (fields_[i].key == jsonKey) {
            return static_cast<int>(i);
        }
    }
    // Any other spelling: "uptimeS", "UPTIME_S", "uptime__s".
    const std::string name = convertFromSnakeCase(jsonKey);
    for (std::size_t i = 0; i < count; ++i) {
        if (fields_[i].name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::string serialize(const boost::json::value& json) {
    return boost::json::serialize(json);
}

bool readJSONValue(const boost::json::value& json, JSONValue& out, ReadContext& ctx) {
    // Null, then booleans, numbers, texts, lists and objects.
    switch (json.kind()) {
    case boost::json::kind::null:
        out = nullptr;
        return true;
    case boost::json::kind::bool_:
        out = json.get_bool();
        return true;
    case boost::json::kind::int64:
        // Numbers of a free-form value are held as doubles, so a whole number beyond 2^53 may be
        // rounded: 9007199254740993 becomes 9007199254740992.
        out = static_cast<double>(json.get_int64());
        return true;
    case boost::json::kind::uint64:
        out = static_cast<double>(json.get_uint64());
        return true;
    case boost::json::kind::double_:
        if (!std::isfinite(json.get_double())) {
            return ctx.fail(DecodeError::Kind::wrongType);
        }
        out = json.get_double();
        return true;
    case boost::json::kind::string:
        if (!ctx.hold(textCost(json.get_string().size()))) {
            return false;
        }
        out = std::string_view(json.get_string());
        return true;
    case boost::json::kind::array: {
        const boost::json::array& array = json.get_array();
        JSONValue::Array elements;
        // Reserves for the whole list only when its elements fit in what remains; otherwise the
        // list grows until hold refuses an element.
        if (array.size() <= ctx.remaining() / elementCost<JSONValue>) {
            elements.reserve(array.size());
        }
        for (std::size_t i = 0; i < array.size(); ++i) {
            // The cost is taken first, so an element that no longer fits is never created; long
            // texts and nested content add their own cost inside the recursive call.
            if (!ctx.hold(elementCost<JSONValue>) || !readJSONValue(array[i], elements.emplace_back(), ctx)) {
                ctx.path().atIndex(i);
                return false;
            }
        }
        out = std::move(elements);
        return true;
    }
    case boost::json::kind::object: {
        JSONValue::Object members;
        for (const auto& member : json.get_object()) {
            if (!ctx.hold(entryCost<JSONValue> + textCost(member.key().size()))) {
                ctx.path().atKey(member.key());
                return false;
            }
            JSONValue& slot = members[std::string(member.key())];
            if (!readJSONValue(member.value(), slot, ctx)) {
                ctx.path().atKey(member.key());
                return false;
            }
        }
        out = std::move(members);
        return true;
    }
    }
    // Each kind listed above returns, so only a kind value outside them gets here.
    return ctx.fail(DecodeError::Kind::corrupted, {}, "valor JSON não reconhecido");
}

bool writeJSONValue(const JSONValue& value, boost::json::value& out, WriteContext& ctx) {
    switch (value.kind()) {
    case JSONValue::Kind::string:
        out.emplace_string() = *value.stringValue();
        return true;
    case JSONValue::Kind::number: {
        const double number = *value.numberValue();
        // JSON has no form for NaN or infinity, so one such number fails the whole write; the
        // enclosing calls add its index or key to the path.
        if (!std::isfinite(number)) {
            return ctx.fail();
        }
        out = number;
        return true;
    }
    case JSONValue::Kind::boolean:
        out = *value.boolValue();
        return true;
    case JSONValue::Kind::array: {
        const JSONValue::Array& elements = *value.arrayValue();
        boost::json::array& array = out.emplace_array();
        // Resizing fills the list with nulls, which the recursive calls then overwrite in place.
        array.resize(elements.size());
        for (std::size_t i = 0; i < elements.size(); ++i) {
            if (!writeJSONValue(elements[i], array[i], ctx)) {
                ctx.path().atIndex(i);
                return false;
            }
        }
        return true;
    }
    case JSONValue::Kind::object: {
        boost::json::object& object = out.emplace_object();
        object.reserve(value.objectValue()->size());
        for (const auto& [key, member] : *value.objectValue()) {
            if (!writeJSONValue(member, object[key], ctx)) {
                ctx.path().atKey(key);
                return false;
            }
        }
        return true;
    }
    case JSONValue::Kind::null:
        break;
    }
    out = nullptr;
    return true;
}

} // namespace detail

} // namespace orvane::records
