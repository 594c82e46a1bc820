#pragma once
// A list in a fixed order with an index by each item's id: finding an item, or its position, takes
// one lookup, and putting an item at either end moves none of the others (the items live in a
// deque, whose items keep their addresses as it grows at its ends). Taking items out of the
// middle moves the later ones and builds the index again, once per call. Where ids repeat, the
// index names the first item of the id, as a search from the front would.
//
// Items are changed only through the list, so that the index follows every change of an id, and
// so does the number of items `Counted` picks out (read in constant time with `counted()`).
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace orvane::app {

// Picks out no item: a list that counts nothing.
struct CountsNone {
    template <class T>
    bool operator()(const T&) const {
        return false;
    }
};

// `IdOf` is a type whose call operator gives an item's id as a `const std::string&`; `Counted`, one
// whose call operator tells whether an item is one of those the list counts.
template <class T, class IdOf, class Counted = CountsNone>
class KeyedList {
public:
    using value_type = T;
    using const_iterator = typename std::deque<T>::const_iterator;

    KeyedList() = default;
    // The items in this order.
    KeyedList(std::vector<T> items) // NOLINT(google-explicit-constructor): a list is given as a vector
        : items_(std::make_move_iterator(items.begin()), std::make_move_iterator(items.end())) {
        reindex();
    }
    KeyedList(std::initializer_list<T> items)
        : items_(items) {
        reindex();
    }

    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }
    const T& operator[](std::size_t position) const { return items_[position]; }
    const T& front() const { return items_.front(); }
    const T& back() const { return items_.back(); }

    // The position of the first item of `id`, or none.
    std::optional<std::size_t> position(const std::string& id) const {
        const auto found = index_.find(id);
        if (found == index_.end()) {
            return std::nullopt;
        }
        return static_cast<std::size_t>(found->second - first_);
    }
    const T* find(const std::string& id) const {
        const std::optional<std::size_t> at = position(id);
        return at ? &items_[*at] : nullptr;
    }
    bool contains(const std::string& id) const { return index_.contains(id); }
    // How many items `Counted` picks out.
    std::size_t counted() const { return counted_; }

    void pushFront(T item) {
        items_.push_front(std::move(item));
        counted_ += Counted{}(items_.front()) ? 1 : 0;
        --first_;
        index_.insert_or_assign(IdOf{}(items_.front()), first_);
    }
    void pushBack(T item) {
        items_.push_back(std::move(item));
        counted_ += Counted{}(items_.back()) ? 1 : 0;
        index_.try_emplace(IdOf{}(items_.back()), first_ + static_cast<std::int64_t>(items_.size()) - 1);
    }

    // Puts `item` at `position` in place of the one there.
    void replace(std::size_t position, T item) {
        change(position, [&](T& held) { held = std::move(item); });
    }
    // Changes the item at `position` in place with `edit(T&)`.
    template <class F>
    void change(std::size_t position, F&& edit) {
        T& held = items_[position];
        const std::string before = IdOf{}(held);
        counted_ -= Counted{}(held) ? 1 : 0;
        std::forward<F>(edit)(held);
        counted_ += Counted{}(held) ? 1 : 0;
        if (IdOf{}(held) != before) {
            reindex();
        }
    }

    // Changes the items in any way at all (their order, ids or number) through `edit(std::deque<T>&)`,
    // then builds the index again: for a rare change of many items.
    template <class F>
    void rewrite(F&& edit) {
        std::forward<F>(edit)(items_);
        reindex();
    }
    // Takes out the items at positions [first, last).
    void erase(std::size_t first, std::size_t last) {
        if (first < last) {
            items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(first),
                         items_.begin() + static_cast<std::ptrdiff_t>(last));
            reindex();
        }
    }
    // Takes out every item for which `matches(item)` holds; the number taken out.
    template <class F>
    std::size_t eraseIf(F&& matches) {
        const std::size_t erased = std::erase_if(items_, std::forward<F>(matches));
        if (erased > 0) {
            reindex();
        }
        return erased;
    }

    friend bool operator==(const KeyedList& a, const KeyedList& b) { return a.items_ == b.items_; }

private:
    void reindex() {
        index_.clear();
        index_.reserve(items_.size());
        first_ = 0;
        counted_ = 0;
        for (std::size_t i = 0; i < items_.size(); ++i) {
            index_.try_emplace(IdOf{}(items_[i]), static_cast<std::int64_t>(i));
            counted_ += Counted{}(items_[i]) ? 1 : 0;
        }
    }

    std::deque<T> items_;
    // Each id's key: its first item's position plus `first_`, which falls by one with each item
    // put in front, so that no key changes when the list grows at either end.
    std::unordered_map<std::string, std::int64_t> index_;
    std::int64_t first_ = 0;
    std::size_t counted_ = 0;
};

} // namespace orvane::app
