#pragma once
// The notice history of the running application, newest first.
//
// A notice that repeats an earlier one (same level, and the same code or, without a code, the same
// text) joins its group: the group counts the repeat, shows the newest text and moves to the front.
// A group that keeps repeating becomes routine and stops asking for toasts, errors excepted; a gap of
// more than two minutes starts it afresh. At most 40 groups are kept.
//
// A plain value without timers or synchronisation; the application model holds it and runs the
// toasts. Main thread only.

#include "notices/NoticeItem.h"
#include "notices/NoticeLevel.h"
#include "platform/Clock.h"

#include <QUuid>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::notices {

struct NoticeStore {
    // What `ingest` decided about one incoming notice.
    struct Ingest {
        // The group that now holds the notice.
        QUuid id;
        bool raisesToast = false;
        // How long the toast stays, in seconds; none for an error.
        std::optional<double> toastTTL;
        // Joined an existing group (true) or began a new one.
        bool grouped = false;

        friend bool operator==(const Ingest&, const Ingest&) = default;
    };

    static constexpr std::size_t maxItems = 40;
    // The longest gap after which a repeat still joins its group.
    static constexpr std::chrono::seconds groupWindow{120};
    // From this count on a group is routine.
    static constexpr std::int64_t routineCount = 3;

    // Newest first; at most `maxItems` after every `ingest`.
    std::vector<NoticeItem> items;

    // Files one notice at `now` and answers whether and for how long it should be shown as a toast.
    Ingest ingest(NoticeLevel level, const std::optional<std::string>& code, const std::string& text,
                  platform::WallTime now);

    // The level's number and "|", then the code trimmed of blanks (spaces and tabs, not line breaks)
    // when that leaves something, else the text unchanged.
    static std::string key(NoticeLevel level, const std::optional<std::string>& code,
                           const std::string& text);

    void markAllRead();
    // Marks read the unread items whose code is `code`, their cause being gone; true when one was.
    bool markReadWithCode(std::string_view code);

    // Marks the item with that id read, its cause being gone; true when it was unread.
    bool markRead(const QUuid& id);

    // The highest level among the unread items; none when every item is read.
    std::optional<NoticeLevel> unreadWorstLevel() const;

    // The item with that id, if any.
    std::optional<NoticeItem> item(const QUuid& id) const;

    friend bool operator==(const NoticeStore&, const NoticeStore&) = default;
};

} // namespace orvane::notices
