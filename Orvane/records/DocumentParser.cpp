// The JSON parser of every reading: Boost.JSON's own grammar and document, built through a handler
// of ours so that a number keeps what its text says. Boost.JSON turns every number written with a
// fraction or an exponent into a double, so 5.0 would no longer be a whole value for an integer
// field and 9007199254740993.0 would already be rounded to ...992 before any field sees it; here
// each such number is looked at once more in its text.

#include "records/Coding.h"
#include "records/DocumentGrammar.h"

#include <boost/json/basic_parser_impl.hpp>
#include <boost/json/value_stack.hpp>
#include <limits>

namespace orvane::records {

std::optional<std::int64_t> exactInteger(std::string_view text) {
    const bool negative = text.front() == '-';
    if (negative) {
        text.remove_prefix(1);
    }
    const std::size_t exponentAt = text.find_first_of("eE");
    std::string_view mantissa = text.substr(0, exponentAt);
    std::int64_t exponent = 0;
    if (exponentAt != std::string_view::npos) {
        std::string_view digits = text.substr(exponentAt + 1);
        const bool negativeExponent = digits.front() == '-';
        if (digits.front() == '-' || digits.front() == '+') {
            digits.remove_prefix(1);
        }
        for (const char c : digits) { // saturated far beyond any value that could fit
            exponent = std::min<std::int64_t>(exponent * 10 + (c - '0'), 1'000'000'000);
        }
        if (negativeExponent) {
            exponent = -exponent;
        }
    }
    const std::size_t pointAt = mantissa.find('.');
    const std::string_view whole = mantissa.substr(0, pointAt);
    const std::string_view fraction =
        pointAt == std::string_view::npos ? std::string_view() : mantissa.substr(pointAt + 1);

    // The digits of both parts as one sequence, the last one weighing 10^(exponent - fraction size).
    const std::size_t count = whole.size() + fraction.size();
    const auto digitAt = [&](std::size_t i) {
        return i < whole.size() ? whole[i] : fraction[i - whole.size()];
    };
    std::size_t first = 0;
    while (first < count && digitAt(first) == '0') {
        ++first;
    }
    if (first == count) {
        return 0; // 0, 0.0, -0e5
    }
    std::size_t last = count - 1;
    while (digitAt(last) == '0') {
        --last;
    }
    // The power of ten of the last non-zero digit; below zero a fraction remains.
    const std::int64_t scale =
        exponent - static_cast<std::int64_t>(fraction.size()) + static_cast<std::int64_t>(count - 1 - last);
    if (scale < 0 || scale > 19 || last - first + 1 > 19) {
        return std::nullopt;
    }
    const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
    std::uint64_t magnitude = 0;
    for (std::size_t i = first; i <= last; ++i) {
        const auto digit = static_cast<std::uint64_t>(digitAt(i) - '0');
        if (magnitude > (limit - digit) / 10) {
            return std::nullopt;
        }
        magnitude = magnitude * 10 + digit;
    }
    for (std::int64_t i = 0; i < scale; ++i) {
        if (magnitude > limit / 10) {
            return std::nullopt;
        }
        magnitude *= 10;
    }
    if (!negative) {
        return static_cast<std::int64_t>(magnitude);
    }
    return magnitude == (std::uint64_t{1} << 63) ? std::numeric_limits<std::int64_t>::min()
                                                 : -static_cast<std::int64_t>(magnitude);
}

namespace {

// Builds the document on a value stack, as Boost.JSON's own parser does, except for the numbers.
class DocumentHandler {
public:
    static constexpr std::size_t max_object_size = boost::json::object::max_size();
    static constexpr std::size_t max_array_size = boost::json::array::max_size();
    static constexpr std::size_t max_key_size = boost::json::string::max_size();
    static constexpr std::size_t max_string_size = boost::json::string::max_size();

    DocumentHandler(boost::json::storage_ptr storage, boost::json::storage_ptr scratch)
        : stack(std::move(scratch)) {
        stack.reset(std::move(storage));
    }

    using ec = boost::system::error_code;
    using sv = boost::json::string_view;

    bool on_document_begin(ec&) { return true; }
    bool on_document_end(ec&) { return true; }
    bool on_object_begin(ec&) { return true; }
    bool on_object_end(std::size_t n, ec&) {
        stack.push_object(n);
        return true;
    }
    bool on_array_begin(ec&) { return true; }
    bool on_array_end(std::size_t n, ec&) {
        stack.push_array(n);
        return true;
    }
    bool on_key_part(sv s, std::size_t, ec&) {
        stack.push_chars(s);
        return true;
    }
    bool on_key(sv s, std::size_t, ec&) {
        stack.push_key(s);
        return true;
    }
    bool on_string_part(sv s, std::size_t, ec&) {
        stack.push_chars(s);
        return true;
    }
    bool on_string(sv s, std::size_t, ec&) {
        stack.push_string(s);
        return true;
    }
    // A number cut by the end of a chunk arrives in parts; a whole text is parsed at once, so
    // this is rare, but kept for completeness.
    bool on_number_part(sv s, ec&) {
        numberText_.append(s.data(), s.size());
        return true;
    }
    bool on_int64(std::int64_t i, sv, ec&) {
        numberText_.clear();
        stack.push_int64(i);
        return true;
    }
    bool on_uint64(std::uint64_t u, sv, ec&) {
        numberText_.clear();
        stack.push_uint64(u);
        return true;
    }
    bool on_double(double d, sv s, ec&) {
        std::string_view text(s.data(), s.size());
        if (!numberText_.empty()) {
            numberText_.append(s.data(), s.size());
            text = numberText_;
        }
        if (const std::optional<std::int64_t> whole = mayBeWhole(d) ? exactInteger(text) : std::nullopt) {
            stack.push_int64(*whole);
        } else {
            stack.push_double(d);
        }
        numberText_.clear();
        return true;
    }
    bool on_bool(bool b, ec&) {
        stack.push_bool(b);
        return true;
    }
    bool on_null(ec&) {
        stack.push_null();
        return true;
    }
    bool on_comment_part(sv, ec&) { return true; }
    bool on_comment(sv, ec&) { return true; }

    boost::json::value_stack stack;

private:
    std::string numberText_;
};

} // namespace

DecodeResult<boost::json::value> parseDocument(std::string_view text, boost::json::storage_ptr storage,
                                               boost::json::storage_ptr scratch) {
    boost::json::parse_options options;
    options.max_depth = maxDocumentDepth;
    boost::json::basic_parser<DocumentHandler> parser(options, std::move(storage), std::move(scratch));
    boost::system::error_code ec;
    const std::size_t used = parser.write_some(false, text.data(), text.size(), ec);
    if (!ec && used < text.size()) {
        ec = boost::json::error::extra_data;
    }
    if (ec) {
        return DecodeError(DecodeError::Kind::invalidJSON, {}, {}, ec.message());
    }
    return parser.handler().stack.release();
}

} // namespace orvane::records
