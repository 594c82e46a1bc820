#pragma once
// The memory of parsed documents, counted against what a reading may hold: a memory resource for
// Boost.JSON whose every allocation first takes its size from the reading's context and whose
// every release gives it back. An allocation that would pass the reading's limit records the
// failure in the context and throws `LimitPassed` instead, which ends the parse.

#include "records/Coding.h"

#include <boost/json/memory_resource.hpp>

namespace orvane::records::detail {

class HeldMemory final : public boost::json::memory_resource {
public:
    // Thrown through the parser by an allocation past the limit; the context holds the failure.
    struct LimitPassed {};

    explicit HeldMemory(ReadContext& ctx)
        : ctx_(ctx) {}

private:
    void* do_allocate(std::size_t bytes, std::size_t alignment) override;
    void do_deallocate(void* block, std::size_t bytes, std::size_t alignment) override;
    bool do_is_equal(const boost::json::memory_resource& other) const noexcept override {
        return this == &other;
    }

    ReadContext& ctx_;
};

} // namespace orvane::records::detail
