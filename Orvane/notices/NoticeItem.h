#pragma once
// One grouped notice of the history: a notice and the repeats of it that followed closely.

#include "notices/NoticeLevel.h"
#include "platform/Clock.h"

#include <QUuid>
#include <cstdint>
#include <optional>
#include <string>

namespace orvane::notices {

struct NoticeItem {
    // Identity of the group, kept through every repeat.
    QUuid id;
    // The grouping key (`NoticeStore::key`); unique within a store.
    std::string key;
    NoticeLevel level = NoticeLevel::info;
    // The code of the group's first notice, exactly as given; application notices have none.
    std::optional<std::string> code;
    // The message of the latest repeat.
    std::string text;
    // Repeats in the current group; 1 for a new group.
    std::int64_t count = 1;
    // When the current group began, and when its latest repeat arrived.
    platform::WallTime firstAt{};
    platform::WallTime lastAt{};
    // Repeated three or more times with gaps of at most the grouping window.
    bool routine = false;
    // The operator opened the notice center since the latest repeat.
    bool read = false;

    friend bool operator==(const NoticeItem&, const NoticeItem&) = default;
};

} // namespace orvane::notices
