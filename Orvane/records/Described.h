#pragma once
// What makes a struct a record: the concepts and the walk over its described members, which the
// coder, the model's field-by-field comparison and the record tests read. Equality and hashing,
// which only the files that compare or hash records need, are declared in "records/Equality.h"; a
// record's own header needs neither, only BOOST_DESCRIBE_STRUCT.

#include <boost/describe/class.hpp>
#include <boost/describe/members.hpp>
#include <cstddef>
#include <map>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace orvane::records {

// A struct described with BOOST_DESCRIBE_STRUCT.
template <class T>
concept Record = std::is_class_v<T> && boost::describe::has_describe_members<T>::value;

// A record that marks itself as an answer or message wrapper.
template <class T>
concept WrapperRecord = Record<T> && requires {
    typename T::Wrapper;
};

// A record that compares and hashes.
template <class T>
concept ComparableRecord = Record<T> && !WrapperRecord<T>;

template <class T>
using MembersOf = boost::describe::describe_members<T, boost::describe::mod_public>;

namespace detail {

template <template <class...> class L, class... D, class F>
constexpr void forEachDescriptor(L<D...>*, F&& f) {
    (f(D{}), ...);
}

template <template <class...> class L, class... D, class F>
constexpr bool allDescriptors(L<D...>*, F&& f) {
    return (f(D{}) && ...);
}

template <class T>
struct DescriptorCount;
template <template <class...> class L, class... D>
struct DescriptorCount<L<D...>> : std::integral_constant<std::size_t, sizeof...(D)> {};

} // namespace detail

// Calls `f` with each member descriptor of `T` in declaration order.
template <Record T, class F>
constexpr void forEachMember(F&& f) {
    detail::forEachDescriptor(static_cast<MembersOf<T>*>(nullptr), std::forward<F>(f));
}

// Calls `f` with each member descriptor of `T` in declaration order while it returns true; returns
// whether every call did.
template <Record T, class F>
constexpr bool allMembers(F&& f) {
    return detail::allDescriptors(static_cast<MembersOf<T>*>(nullptr), std::forward<F>(f));
}

template <Record T>
inline constexpr std::size_t memberCount = detail::DescriptorCount<MembersOf<T>>::value;

namespace detail {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <class T>
struct IsMap : std::false_type {};
template <class K, class V, class C, class A>
struct IsMap<std::map<K, V, C, A>> : std::true_type {};

} // namespace detail

} // namespace orvane::records
