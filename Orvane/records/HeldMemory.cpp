#include "records/HeldMemory.h"

#include <new>

namespace orvane::records::detail {

void* HeldMemory::do_allocate(std::size_t bytes, std::size_t alignment) {
    if (!ctx_.hold(bytes)) {
        throw LimitPassed{};
    }
    return ::operator new(bytes, std::align_val_t(alignment));
}

void HeldMemory::do_deallocate(void* block, std::size_t bytes, std::size_t alignment) {
    // Not the sized delete: the parser's monotonic resource gives its blocks back with a smaller size
    // than it asked for (its own block header left out). What is given back to the context is that
    // smaller size, so the count errs towards holding more.
    ::operator delete(block, std::align_val_t(alignment));
    ctx_.release(bytes);
}

} // namespace orvane::records::detail
