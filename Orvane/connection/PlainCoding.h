#pragma once
// Reading and writing of the application's own stored records, whose JSON keys are their field
// names exactly as written ("allowsInsecureHTTP", "confirmedProcessorID"), with no snake_case
// conversion. Everything else follows the record coder ("records/Coding.h"): the same value rules,
// required and optional members, unknown keys ignored, the later of two equal keys winning, only
// present fields written, and one failure failing the whole record.
//
// Only the keys of the top record are taken as written; a stored record here holds no nested
// record, which the reader refuses at compile time.

#include "records/Coding.h"

#include <string_view>

namespace orvane::connection {

namespace plain_detail {

template <class M>
struct HoldsRecord : std::bool_constant<records::Record<M>> {};
template <class M>
struct HoldsRecord<std::optional<M>> : HoldsRecord<M> {};
template <class M, class A>
struct HoldsRecord<std::vector<M, A>> : HoldsRecord<M> {};
template <class M, class C, class A>
struct HoldsRecord<std::map<std::string, M, C, A>> : HoldsRecord<M> {};

template <records::Record T>
bool read(const boost::json::value& json, T& out, records::ReadContext& ctx) {
    const boost::json::object* object = json.if_object();
    if (object == nullptr) {
        return ctx.mismatch(json);
    }
    return records::allMembers<T>([&](auto d) {
        using D = decltype(d);
        using M = std::remove_cvref_t<decltype(out.*D::pointer)>;
        static_assert(!HoldsRecord<M>::value, "stored records hold no nested record");
        constexpr std::string_view name = records::fieldNameOf(D::name);
        const boost::json::value* slot = nullptr;
        for (const auto& member : *object) {
            if (member.key() == name) {
                slot = &member.value();
            }
        }
        if (slot == nullptr) {
            if constexpr (records::detail::IsOptional<M>::value) {
                out.*D::pointer = std::nullopt;
                return true;
            } else {
                return ctx.fail(records::DecodeError::Kind::missingKey, name);
            }
        }
        if (!records::Coder<M>::read(*slot, out.*D::pointer, ctx)) {
            ctx.path().inField(name);
            return false;
        }
        return true;
    });
}

template <records::Record T>
bool write(const T& value, boost::json::value& out, records::WriteContext& ctx) {
    boost::json::object& object = out.emplace_object();
    return records::allMembers<T>([&](auto d) {
        using D = decltype(d);
        using M = std::remove_cvref_t<decltype(value.*D::pointer)>;
        constexpr std::string_view name = records::fieldNameOf(D::name);
        const M& member = value.*D::pointer;
        bool written = true;
        if constexpr (records::detail::IsOptional<M>::value) {
            if (member) {
                written = records::Coder<typename M::value_type>::write(*member, object[name], ctx);
            }
        } else {
            written = records::Coder<M>::write(member, object[name], ctx);
        }
        if (!written) {
            ctx.path().inField(name);
        }
        return written;
    });
}

} // namespace plain_detail

// Reads one stored record from a parsed JSON value.
template <records::Record T>
records::DecodeResult<T> decodePlainValue(const boost::json::value& json) {
    T value{};
    records::ReadContext ctx;
    if (!plain_detail::read(json, value, ctx)) {
        return ctx.takeError();
    }
    return value;
}

// Writes one stored record as a JSON value.
template <records::Record T>
records::EncodeResult<boost::json::value> encodePlainValue(const T& value) {
    boost::json::value json;
    records::WriteContext ctx;
    if (!plain_detail::write(value, json, ctx)) {
        return ctx.takeError();
    }
    return json;
}

} // namespace orvane::connection
