#pragma once
// Reading a record straight from the text of its document, as the parser walks it, without first
// building the whole document in memory. Part of the coder: include "records/Coding.h", whose
// `decode<T>(text)` reads through here.
//
// Texts, booleans, numbers, optionals, lists, maps, free-form values (JSONValue) and described
// records are filled in as their values arrive, by the same rules as the readers of
// "records/Coding.h". A type with a reader of its own (a `Coder<T>` specialisation) is read from a
// parsed copy of its own value alone, which is released as soon as it has been read.
//
// The failure a reading reports is the one the reader of a parsed document reports: inside an
// object the fields fail in declaration order whatever order the keys came in, and a field given
// twice is read from its later value only (a wrong earlier value does not fail the reading).

#include "records/Coding.h"

#include <array>
#include <boost/json/value.hpp>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace orvane::records::detail {

// One value as the reader meets it: a whole scalar, or the start of a list or an object.
struct Token {
    enum class Kind : unsigned char {
        null,
        boolean,
        integer,
        unsignedInteger,
        number,
        text,
        listStart,
        objectStart
    };
    Kind kind = Kind::null;
    bool flag = false;
    std::int64_t integer = 0;
    std::uint64_t unsignedInteger = 0;
    double number = 0;
    std::string_view text;

    bool startsContainer() const { return kind == Kind::listStart || kind == Kind::objectStart; }
};

class DocumentReader;

// What a slot did with the value it was handed.
enum class Taken : unsigned char {
    done,   // read whole (a scalar)
    failed, // the failure is recorded; a list or object it started is skipped
    opened  // a list or object: the reader goes on filling it and reports its end
};

// Puts one value into the object of one type at `target`.
using SlotFn = Taken (*)(DocumentReader& reader, void* target, const Token& token);

struct ListOps {
    // A new element at the end of the list. Long lists collect in `spill` first, so that the list
    // itself is allocated once at its final size instead of doubling through the document.
    void* (*append)(void* list, void*& spill);
    // Room for `count` elements at once, when the reader can tell how long the list will be.
    void (*reserve)(void* list, std::size_t count);
    // Moves what `spill` collected onto the list and frees it; with `trim`, gives back room that a
    // reservation left unused by far.
    void (*finish)(void* list, void*& spill, bool trim);
    // Frees what `spill` collected (a failed list).
    void (*drop)(void*& spill);
    SlotFn element;
    std::size_t elementCost;
};

struct MapOps {
    struct Entry {
        const std::string* key;
        void* value;
        bool added; // false: the key was there already
    };
    // The entry of `key`, emptied when the key was already there (the later one wins).
    Entry (*entry)(void* map, std::string_view key);
    SlotFn value;
    std::size_t entryCost;
};

inline constexpr std::size_t maxStreamedFields = 128;

// One mark per field of a record.
struct FieldMask {
    std::uint64_t words[maxStreamedFields / 64] = {};

    constexpr bool test(std::size_t i) const { return (words[i / 64] >> (i % 64)) & 1u; }
    constexpr void set(std::size_t i) { words[i / 64] |= std::uint64_t{1} << (i % 64); }
    // Whether some field is marked here and not in `other`.
    constexpr bool anyNotIn(const FieldMask& other) const {
        for (std::size_t w = 0; w < maxStreamedFields / 64; ++w) {
            if ((words[w] & ~other.words[w]) != 0) {
                return true;
            }
        }
        return false;
    }
};

struct FieldOps {
    SlotFn slot;
    void (*reset)(void* record);
    std::string_view name;
};

struct RecordOps {
    const FieldTable& (*table)();
    const FieldOps* fields;
    std::size_t count;
    FieldMask required;
};

// Reads a type with a reader of its own from its parsed value.
using ParsedReadFn = bool (*)(const boost::json::value& json, void* target, ReadContext& ctx);

ReadContext& contextOf(DocumentReader& reader);
Taken openList(DocumentReader& reader, const ListOps& ops, void* list);
Taken openMap(DocumentReader& reader, const MapOps& ops, void* map);
Taken openRecord(DocumentReader& reader, const RecordOps& ops, void* record);
// Collects the list or object that `token` starts as a parsed value, then hands it to `read`.
Taken openParsed(DocumentReader& reader, ParsedReadFn read, void* target);
// A scalar token as a parsed value.
boost::json::value parsedScalar(const Token& token);

// Reads the whole document `text` into `target` through `root`; the error when it is not JSON or
// does not read.
std::optional<DecodeError> readDocument(std::string_view text, SlotFn root, void* target, ReadContext& ctx);

inline Taken mismatch(ReadContext& ctx, const Token& token) {
    ctx.fail(token.kind == Token::Kind::null ? DecodeError::Kind::nullValue : DecodeError::Kind::wrongType);
    return Taken::failed;
}

// A described record whose fields the coder reads itself (not one with a reader of its own).
template <class T>
concept StreamedRecord = Record<T> && requires {
    typename Coder<T>::ReadsFields;
};

template <class U>
Taken take(DocumentReader& reader, void* target, const Token& token);

template <class U>
struct IsTextMap : std::false_type {};
template <class U, class C, class A>
struct IsTextMap<std::map<std::string, U, C, A>> : std::true_type {};

// Lists of more than this many bytes of elements collect in a spill before their final allocation.
inline constexpr std::size_t directListBytes = 64 * 1024;

template <class L>
struct ListOpsOf {
    using U = typename L::value_type;
    using Spill = std::deque<U>;

    static void* append(void* list, void*& spill) {
        L& out = *static_cast<L*>(list);
        if (spill == nullptr) {
            if (out.size() < out.capacity()) {
                return &out.emplace_back();
            }
            if (out.empty()) {
                out.reserve(4 * sizeof(U) <= 256 ? 4 : 1);
                return &out.emplace_back();
            }
            if (2 * out.capacity() * sizeof(U) <= directListBytes) {
                return &out.emplace_back();
            }
            spill = new Spill();
        }
        return &static_cast<Spill*>(spill)->emplace_back();
    }
    static void reserve(void* list, std::size_t count) { static_cast<L*>(list)->reserve(count); }
    static void finish(void* list, void*& spill, bool trim) {
        L& out = *static_cast<L*>(list);
        if (spill == nullptr) {
            if (trim && out.capacity() - out.size() > out.size() / 4 + 16) {
                out.shrink_to_fit();
            }
            return;
        }
        Spill& rest = *static_cast<Spill*>(spill);
        L whole;
        whole.reserve(out.size() + rest.size());
        for (U& element : out) {
            whole.push_back(std::move(element));
        }
        out = L();
        while (!rest.empty()) {
            whole.push_back(std::move(rest.front()));
            rest.pop_front();
        }
        out = std::move(whole);
        drop(spill);
    }
    static void drop(void*& spill) {
        delete static_cast<Spill*>(spill);
        spill = nullptr;
    }
};
template <class L>
inline constexpr ListOps listOps{&ListOpsOf<L>::append,         &ListOpsOf<L>::reserve,
                                 &ListOpsOf<L>::finish,         &ListOpsOf<L>::drop,
                                 &take<typename L::value_type>, elementCost<typename L::value_type>};

template <class M>
struct MapOpsOf {
    using U = typename M::mapped_type;

    static MapOps::Entry entry(void* map, std::string_view key) {
        auto [at, inserted] = static_cast<M*>(map)->try_emplace(std::string(key));
        if (!inserted) {
            at->second = U{};
        }
        return {&at->first, &at->second, inserted};
    }
};
template <class M>
inline constexpr MapOps mapOps{&MapOpsOf<M>::entry, &take<typename M::mapped_type>,
                               entryCost<typename M::mapped_type>};

template <class T>
struct RecordOpsOf {
    template <class D>
    using Member = std::remove_cvref_t<decltype(std::declval<T&>().*D::pointer)>;

    template <class D>
    static Taken field(DocumentReader& reader, void* record, const Token& token) {
        return take<Member<D>>(reader, &(static_cast<T*>(record)->*D::pointer), token);
    }
    template <class D>
    static void reset(void* record) {
        static_cast<T*>(record)->*D::pointer = Member<D>{};
    }
    template <template <class...> class L, class... D>
    static constexpr std::array<FieldOps, sizeof...(D)> make(L<D...>*) {
        return {FieldOps{&field<D>, &reset<D>, fieldNameOf(D::name)}...};
    }
    template <template <class...> class L, class... D>
    static constexpr FieldMask requiredOf(L<D...>*) {
        FieldMask required;
        std::size_t i = 0;
        ((IsOptional<Member<D>>::value ? void(++i) : required.set(i++)), ...);
        return required;
    }

    static_assert(memberCount<T> <= maxStreamedFields, "a record has too many fields to be read");
};
template <class T>
inline constexpr std::array<FieldOps, memberCount<T>>
    recordFields = RecordOpsOf<T>::make(static_cast<MembersOf<T>*>(nullptr));
template <class T>
inline constexpr RecordOps recordOps{&fieldTable<T>, recordFields<T>.data(), memberCount<T>,
                                     RecordOpsOf<T>::requiredOf(static_cast<MembersOf<T>*>(nullptr))};

template <class U>
bool readParsed(const boost::json::value& json, void* target, ReadContext& ctx) {
    return Coder<U>::read(json, *static_cast<U*>(target), ctx);
}

// A number token as a double: whole values widen, a value past the double range is refused.
// Nothing when the token is no number.
inline std::optional<Taken> takeNumber(DocumentReader& reader, const Token& token, double& out) {
    switch (token.kind) {
    case Token::Kind::number:
        if (!std::isfinite(token.number)) {
            contextOf(reader).fail(DecodeError::Kind::wrongType);
            return Taken::failed;
        }
        out = token.number;
        return Taken::done;
    case Token::Kind::integer:
        out = static_cast<double>(token.integer);
        return Taken::done;
    case Token::Kind::unsignedInteger:
        out = static_cast<double>(token.unsignedInteger);
        return Taken::done;
    default:
        return std::nullopt;
    }
}

template <class U>
Taken take(DocumentReader& reader, void* target, const Token& token) {
    using Kind = Token::Kind;
    U& out = *static_cast<U*>(target);
    if constexpr (std::is_same_v<U, std::string>) {
        if (token.kind != Kind::text) {
            return mismatch(contextOf(reader), token);
        }
        if (!contextOf(reader).hold(textCost(token.text.size()))) {
            return Taken::failed;
        }
        out.assign(token.text.data(), token.text.size());
        return Taken::done;
    } else if constexpr (std::is_same_v<U, JSONValue>) {
        switch (token.kind) {
        case Kind::null:
            out = nullptr;
            return Taken::done;
        case Kind::boolean:
            out = token.flag;
            return Taken::done;
        case Kind::integer:
        case Kind::unsignedInteger:
        case Kind::number: {
            double number = 0;
            const Taken taken = *takeNumber(reader, token, number);
            if (taken == Taken::done) {
                out = number;
            }
            return taken;
        }
        case Kind::text:
            if (!contextOf(reader).hold(textCost(token.text.size()))) {
                return Taken::failed;
            }
            out = token.text;
            return Taken::done;
        case Kind::listStart:
            out = JSONValue::Array{};
            return openList(reader, listOps<JSONValue::Array>, out.arrayValue());
        case Kind::objectStart:
            out = JSONValue::Object{};
            return openMap(reader, mapOps<JSONValue::Object>, out.objectValue());
        }
        return Taken::failed;
    } else if constexpr (std::is_same_v<U, bool>) {
        if (token.kind != Kind::boolean) {
            return mismatch(contextOf(reader), token);
        }
        out = token.flag;
        return Taken::done;
    } else if constexpr (std::is_same_v<U, std::int64_t>) {
        // Every whole value within the signed range arrives as an integer (see parseDocument).
        if (token.kind != Kind::integer) {
            return mismatch(contextOf(reader), token);
        }
        out = token.integer;
        return Taken::done;
    } else if constexpr (std::is_same_v<U, double>) {
        if (const std::optional<Taken> taken = takeNumber(reader, token, out)) {
            return *taken;
        }
        return mismatch(contextOf(reader), token);
    } else if constexpr (IsOptional<U>::value) {
        if (token.kind == Kind::null) {
            out.reset();
            return Taken::done;
        }
        return take<typename U::value_type>(reader, &out.emplace(), token);
    } else if constexpr (IsVector<U>::value) {
        if (token.kind != Kind::listStart) {
            return mismatch(contextOf(reader), token);
        }
        out.clear();
        return openList(reader, listOps<U>, &out);
    } else if constexpr (IsTextMap<U>::value) {
        if (token.kind != Kind::objectStart) {
            return mismatch(contextOf(reader), token);
        }
        out.clear();
        return openMap(reader, mapOps<U>, &out);
    } else if constexpr (StreamedRecord<U>) {
        if (token.kind != Kind::objectStart) {
            return mismatch(contextOf(reader), token);
        }
        return openRecord(reader, recordOps<U>, &out);
    } else {
        // Types with a reader of their own.
        if (token.startsContainer()) {
            return openParsed(reader, &readParsed<U>, &out);
        }
        return Coder<U>::read(parsedScalar(token), out, contextOf(reader)) ? Taken::done : Taken::failed;
    }
}

} // namespace orvane::records::detail

namespace orvane::records {

// Reads a value of type T from the text of one JSON document, by the grammar and number rule of
// `parseDocument` and the rules of `decodeValue`, without building the document first: the
// records are filled in as the text is parsed.
// With `held`, what the reading counted the value to hold is put there.
template <class T>
DecodeResult<T> decode(std::string_view text, std::size_t* held = nullptr) {
    T value{};
    ReadContext ctx;
    if (std::optional<DecodeError> error = detail::readDocument(text, &detail::take<T>, &value, ctx)) {
        return std::move(*error);
    }
    if (held != nullptr) {
        *held = ctx.held();
    }
    return value;
}

} // namespace orvane::records
