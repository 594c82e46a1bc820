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
    ::operator delete(block, bytes, std::align_val_t(alignment));
    ctx_.release(bytes);
}

} // namespace orvane::records::detail
