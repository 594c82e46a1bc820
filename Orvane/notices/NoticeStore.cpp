/*
 * Keeps the notice history as one vector in which position is recency. `ingest` builds a key,
 * looks for the group holding it, and either creates a group or updates the old one; both paths
 * end with the group at the front. The read marks set by the other methods last until the next
 * repeat clears them.
 */
#include "notices/NoticeStore.h"

#include <QString>
#include <algorithm>

namespace orvane::notices {

namespace {

// Covers every Unicode space separator, the no-break space included; line breaks belong to other
// categories and stay.
bool isBlank(QChar c) {
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

std::string trimmedBlanks(const std::string& text) {
    const QString wide = QString::fromStdString(text);
    qsizetype begin = 0;
    qsizetype end = wide.size();
    while (begin < end && isBlank(wide[begin])) {
        ++begin;
    }
    while (end > begin && isBlank(wide[end - 1])) {
        --end;
    }
    return wide.sliced(begin, end - begin).toStdString();
}

} // namespace

// A warning with code " disk " gives "1|disk"; with a code of blanks only, the text takes its
// place. The level comes first, so the same code at two levels forms two groups.
std::string NoticeStore::key(NoticeLevel level, const std::optional<std::string>& code,
                             const std::string& text) {
    std::string result = std::to_string(level.rawValue()) + "|";
    if (code) {
        const std::string trimmed = trimmedBlanks(*code);
        if (!trimmed.empty()) {
            return result + trimmed;
        }
    }
    return result + text;
}

NoticeStore::Ingest NoticeStore::ingest(NoticeLevel level, const std::optional<std::string>& code,
                                        const std::string& text, platform::WallTime now) {
    const std::string itemKey = key(level, code, text);
    const auto found =
        std::find_if(items.begin(), items.end(), [&](const NoticeItem& item) { return item.key == itemKey; });

    if (found == items.end()) {
        NoticeItem item;
        item.id = QUuid::createUuid();
        item.key = itemKey;
        item.level = level;
        item.code = code;
        item.text = text;
        item.count = 1;
        item.firstAt = now;
        item.lastAt = now;
        items.insert(items.begin(), std::move(item));
        // The new group is already at the front, so dropping from the back removes the oldest and
        // `items.front()` below stays valid.
        while (items.size() > maxItems) {
            items.pop_back();
        }
        return Ingest{items.front().id, true, level.toastTTL(), false};
    }

    // Moved out before the erase, which invalidates `found`.
    NoticeItem item = std::move(*found);
    items.erase(found);

    bool showToast = false;
    // A gap of exactly 120 seconds still joins. Information notices at 0, 60 and 120 seconds reach
    // counts 1, 2 and 3: the first two raise a toast, the third turns routine and does not. One at
    // 241 seconds restarts at 1 and raises a toast, under the same id.
    if (now - item.lastAt > groupWindow) {
        item.count = 1;
        item.firstAt = now;
        item.routine = false;
        showToast = true;
    } else {
        item.count += 1;
        if (item.count >= routineCount) {
            item.routine = true;
        }
        showToast = item.count < routineCount;
    }
    item.text = text;
    item.lastAt = now;
    item.read = false;

    // Copied first, since `item` is moved from on the next line.
    const QUuid id = item.id;
    items.insert(items.begin(), std::move(item));
    return Ingest{id, showToast || level == NoticeLevel::error, level.toastTTL(), true};
}

void NoticeStore::markAllRead() {
    for (NoticeItem& item : items) {
        item.read = true;
    }
}

bool NoticeStore::markReadWithCode(std::string_view code) {
    bool marked = false;
    for (NoticeItem& item : items) {
        if (!item.read && item.code == code) {
            item.read = true;
            marked = true;
        }
    }
    return marked;
}

bool NoticeStore::markRead(const QUuid& id) {
    for (NoticeItem& item : items) {
        if (item.id == id && !item.read) {
            item.read = true;
            return true;
        }
    }
    return false;
}

std::optional<NoticeLevel> NoticeStore::unreadWorstLevel() const {
    std::optional<NoticeLevel> worst;
    for (const NoticeItem& item : items) {
        // `!worst` is tested first so that an empty optional is never dereferenced.
        if (!item.read && (!worst || item.level > *worst)) {
            worst = item.level;
        }
    }
    return worst;
}

std::optional<NoticeItem> NoticeStore::item(const QUuid& id) const {
    for (const NoticeItem& item : items) {
        if (item.id == id) {
            return item;
        }
    }
    return std::nullopt;
}

} // namespace orvane::notices
