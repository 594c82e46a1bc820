#pragma once
// The two key conversions between record field names and the engine's JSON keys.
//
// Writing: the key of a field is `convertToSnakeCase(fieldName)` (`fovHDeg` -> "fov_h_deg").
// Reading: a key names the field whose name equals `convertFromSnakeCase(key)` ("uptime_s",
// "uptimeS" and "UPTIME_S" all name `uptimeS`; "ID" does not name `id`).
//
// Both are pure and constexpr, so the coder can check at compile time that every described field
// name survives the round trip. Only ASCII letters count as capitals or lower-case letters; every
// other byte (digits, '_', UTF-8 sequences) is neither and is copied unchanged.
//
// `fieldNameOf` turns a C++ member name into its field name: a trailing underscore, which marks a
// member named after a C++ keyword (`auto_`, `protected_`), is dropped.

#include <cstddef>
#include <string>
#include <string_view>

namespace orvane::records {

namespace snake_detail {
constexpr bool isUpper(char c) {
    return c >= 'A' && c <= 'Z';
}
constexpr bool isLower(char c) {
    return c >= 'a' && c <= 'z';
}
constexpr char toLower(char c) {
    return isUpper(c) ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr char toUpper(char c) {
    return isLower(c) ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr std::size_t findUpper(std::string_view s, std::size_t from) {
    for (std::size_t i = from; i < s.size(); ++i) {
        if (isUpper(s[i])) {
            return i;
        }
    }
    return std::string_view::npos;
}

constexpr std::size_t findLower(std::string_view s, std::size_t from) {
    for (std::size_t i = from; i < s.size(); ++i) {
        if (isLower(s[i])) {
            return i;
        }
    }
    return std::string_view::npos;
}
} // namespace snake_detail

// From a field name to its JSON key.
constexpr std::string convertToSnakeCase(std::string_view name) {
    using namespace snake_detail;
    std::string out;
    if (name.empty()) {
        return out;
    }
    out.reserve(name.size() + 4);
    auto appendWord = [&out, name](std::size_t begin, std::size_t end) {
        if (!out.empty()) {
            out.push_back('_');
        }
        for (std::size_t i = begin; i < end; ++i) {
            out.push_back(toLower(name[i]));
        }
    };
    std::size_t wordStart = 0;
    std::size_t searchFrom = 1;
    for (;;) {
        const std::size_t upper = findUpper(name, searchFrom);
        if (upper == std::string_view::npos) {
            break;
        }
        appendWord(wordStart, upper);
        const std::size_t lower = findLower(name, upper);
        if (lower == std::string_view::npos) {
            // No lower-case letter left: the capital and everything after it is the last word.
            wordStart = upper;
            break;
        }
        if (lower == upper + 1) {
            wordStart = upper;
        } else {
            // A run of capitals: all but the last form a word of their own; the last one starts
            // the next word together with the lower-case letter after it.
            appendWord(upper, lower - 1);
            wordStart = lower - 1;
        }
        searchFrom = lower + 1;
    }
    appendWord(wordStart, name.size());
    return out;
}

// From a JSON key to the field name it names.
constexpr std::string convertFromSnakeCase(std::string_view key) {
    using namespace snake_detail;
    std::size_t first = 0;
    while (first < key.size() && key[first] == '_') {
        ++first;
    }
    if (first == key.size()) {
        return std::string(key); // only underscores (or empty)
    }
    std::size_t last = key.size();
    while (key[last - 1] == '_') {
        --last;
    }
    const std::string_view body = key.substr(first, last - first);
    if (body.find('_') == std::string_view::npos) {
        return std::string(key); // no inner underscore: taken exactly as sent
    }
    std::string out;
    out.reserve(key.size());
    out.append(key.substr(0, first));
    bool firstPiece = true;
    std::size_t i = 0;
    while (i < body.size()) {
        if (body[i] == '_') {
            ++i;
            continue;
        }
        std::size_t end = body.find('_', i);
        if (end == std::string_view::npos) {
            end = body.size();
        }
        for (std::size_t j = i; j < end; ++j) {
            const bool capital = !firstPiece && j == i;
            out.push_back(capital ? toUpper(body[j]) : toLower(body[j]));
        }
        firstPiece = false;
        i = end;
    }
    out.append(key.substr(last));
    return out;
}

// The field name of a C++ member: `protected_` is the field `protected`.
constexpr std::string_view fieldNameOf(std::string_view memberName) {
    if (memberName.size() > 1 && memberName.back() == '_') {
        memberName.remove_suffix(1);
    }
    return memberName;
}

// True when writing a field name then reading its key gives the name back.
constexpr bool survivesKeyRoundTrip(std::string_view fieldName) {
    return convertFromSnakeCase(convertToSnakeCase(fieldName)) == fieldName;
}

} // namespace orvane::records
