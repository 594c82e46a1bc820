#pragma once
// Keeps one call's object in its owner's set of those under way for as long as the call runs, so
// that the owner reaches every one of them (to cancel them) and no way out of the call leaves one
// behind.

#include <set>

namespace orvane::connection {

template <class T>
class UnderWayListing {
public:
    UnderWayListing(std::set<T*>& underWay, T* item)
        : underWay_(underWay)
        , item_(item) {
        underWay_.insert(item_);
    }
    ~UnderWayListing() { underWay_.erase(item_); }
    UnderWayListing(const UnderWayListing&) = delete;
    UnderWayListing& operator=(const UnderWayListing&) = delete;

private:
    std::set<T*>& underWay_;
    T* item_;
};

} // namespace orvane::connection
