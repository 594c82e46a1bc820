/*
 * Passes entries from a reading thread to an owning thread through one locked queue that merges
 * outdated copies and counts bytes. A push works out each entry's traits before locking, then
 * swaps it into a waiting slot or appends it, superseding older copies. A serial's distance from
 * `frontSerial_` is its index in `slots_`, so slots may leave only from the front. Pushing past
 * `byteCap` asks the reader to hold, and a take that reaches `resumeMark` releases it. The owner
 * is woken once and must keep taking until a take yields nothing, which arms the next wake.
 */
#include "connection/SSEOutbox.h"

namespace orvane::connection {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The id of the event an "event" record puts in its current form, or none.
const std::string* upsertedEventID(const SSEOutbox::Entry& entry) {
    if (entry.kind != SSEOutbox::Entry::Kind::message || !entry.record) {
        return nullptr;
    }
    const auto* envelope = std::get_if<records::EventEnvelope>(entry.record.get());
    return envelope != nullptr && envelope->event ? &envelope->event->id : nullptr;
}

} // namespace

// Tries each occurrence of the quoted key, at whatever depth, until one has a value that is not
// null: `"stars" : [1]` gives true, while `"stars":null` sends the search on.
bool tracksCarryStars(const QByteArray& data) {
    static const QByteArray key = QByteArrayLiteral("\"stars\"");
    qsizetype at = data.indexOf(key);
    while (at >= 0) {
        qsizetype next = at + key.size();
        while (next < data.size() && isBlank(data[next])) {
            ++next;
        }
        // A key is followed by its colon; the same text inside a string value is not.
        if (next < data.size() && data[next] == ':') {
            ++next;
            while (next < data.size() && isBlank(data[next])) {
                ++next;
            }
            if (!QByteArrayView(data).sliced(next).startsWith("null")) {
                return true;
            }
        }
        at = data.indexOf(key, at + key.size());
    }
    return false;
}

bool tracksCarryStars(const SSEOutbox::Entry& entry) {
    if (entry.record) {
        const auto* tracks = std::get_if<records::TracksMessage>(&*entry.record);
        return tracks != nullptr && tracks->stars.has_value();
    }
    return tracksCarryStars(entry.data);
}

// A text entry named "state" with 100 data bytes counts 5 * 2 + 100 = 110. A record held in
// `small` adds its `recordBytes` but no `recordCost`, having no block of its own.
qsizetype SSEOutbox::payload(const Entry& entry) {
    return entry.data.size() + entry.event.size() * qsizetype(sizeof(QChar)) + entry.recordBytes +
           (entry.record ? recordCost : 0);
}

SSEOutbox::Entry SSEOutbox::Entry::read(std::int64_t seq, QString event, records::ReadStreamMessage&& read) {
    Entry entry{Kind::message, seq, std::move(event), {}, nullptr, qsizetype(read.heldBytes)};
    if (auto* alert = std::get_if<records::AlertMessage>(&read.record)) {
        entry.small = std::move(*alert);
    } else if (auto* line = std::get_if<records::NarratorMessage>(&read.record)) {
        entry.small = std::move(*line);
    } else {
        entry.record = std::make_unique<records::StreamRecord>(std::move(read.record));
    }
    return entry;
}

// What the outbox makes of an entry, found before its lock is taken.
struct SSEOutbox::Traits {
    bool isState = false;
    bool isTracks = false;
    bool withStars = false;
    // Held by the entry's record, which stays where it is while the entry moves.
    const std::string* eventID = nullptr;

    explicit Traits(const SSEOutbox::Entry& entry)
        : isState(entry.kind == SSEOutbox::Entry::Kind::message && entry.event == QLatin1String("state"))
        , isTracks(entry.kind == SSEOutbox::Entry::Kind::message && entry.event == QLatin1String("tracks"))
        , withStars(isTracks && tracksCarryStars(entry))
        , eventID(upsertedEventID(entry)) {}
};

SSEOutbox::Pushed SSEOutbox::push(Entry entry) {
    const Traits traits(entry);
    Pushed pushed;
    // Declared before the lock guard, so it is destroyed after the lock is released.
    std::vector<Entry> dropped;
    std::lock_guard lock(lock_);
    add(entry, traits, pushed, dropped);
    return pushed;
}

SSEOutbox::Pushed SSEOutbox::push(std::vector<Entry>& entries) {
    // The text scan for stars can be long, so the whole batch is examined before the lock is
    // taken.
    std::vector<Traits> traits;
    traits.reserve(entries.size());
    for (const Entry& entry : entries) {
        traits.emplace_back(entry);
    }
    Pushed pushed;
    std::vector<Entry> dropped;
    {
        std::lock_guard lock(lock_);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            add(entries[i], traits[i], pushed, dropped);
        }
    }
    // What the outbox did not take (what replaced copies held) goes with the lock given back.
    entries.clear();
    return pushed;
}

void SSEOutbox::add(Entry& entry, const Traits& traits, Pushed& pushed, std::vector<Entry>& dropped) {
    // The serial this entry gets if it is appended: with front serial 10 and three slots, 13.
    const Serial serial = frontSerial_ + slots_.size();
    if (traits.eventID && replaceEvent(*traits.eventID, entry, dropped)) {
        // Something waits already, so the owner has been woken.
        if (bytes_ > byteCap) {
            // A replacement can be larger than the copy it displaced, so the cap is checked here
            // too.
            readerHeld_ = true;
            pushed.holdReader = true;
        }
        return;
    }
    if (traits.eventID) {
        // Overwrites the serial of a copy read on another connection; that copy keeps its slot and
        // is still delivered.
        events_.insert_or_assign(*traits.eventID, serial);
    } else if (traits.isState) {
        supersede(state_, entry.seq, dropped);
        state_ = serial;
    } else if (traits.isTracks) {
        // With stars A waiting, plain B joins it, plain C then replaces only B, and stars D
        // replaces both A and C.
        supersede(tracks_, entry.seq, dropped);
        tracks_.reset();
        if (traits.withStars) {
            supersede(tracksWithStars_, entry.seq, dropped);
            tracksWithStars_ = serial;
        } else {
            tracks_ = serial;
        }
    }
    // Counted before the move below empties the entry.
    bytes_ += payload(entry) + entryCost;
    slots_.push_back(Slot{std::move(entry), false});

    if (!std::exchange(ownerWoken_, true)) {
        pushed.wakeOwner = true;
    }
    if (bytes_ > byteCap) {
        readerHeld_ = true;
        pushed.holdReader = true;
    }
}

bool SSEOutbox::replaceEvent(const std::string& id, Entry& entry, std::vector<Entry>& dropped) {
    const auto found = events_.find(id);
    if (found == events_.end() || found->second < frontSerial_) {
        return false;
    }
    Slot& slot = slots_[std::size_t(found->second - frontSerial_)];
    if (slot.entry.seq != entry.seq) {
        return false;
    }
    // The slot stays, so only the difference counts: a payload of 500 over one of 300 adds 200.
    bytes_ += payload(entry) - payload(slot.entry);
    // Let go of once the lock is given up, as a superseded copy is.
    dropped.push_back(std::exchange(slot.entry, std::move(entry)));
    return true;
}

void SSEOutbox::supersede(std::optional<Serial>& serial, std::int64_t seq, std::vector<Entry>& dropped) {
    if (!serial || *serial < frontSerial_) {
        return; // taken already
    }
    Slot& slot = slots_[std::size_t(*serial - frontSerial_)];
    if (slot.superseded || slot.entry.seq != seq) {
        return;
    }
    // The slot is marked, not erased, because erasing it would shift the index of every later
    // serial. Its `entryCost` stays counted until `take` pops it.
    slot.superseded = true;
    bytes_ -= payload(slot.entry);
    // Let go of once the lock is given up: a large record takes a while to free.
    dropped.push_back(std::move(slot.entry));
    slot.entry = Entry{};
}

SSEOutbox::Taken SSEOutbox::take() {
    std::vector<Entry> one;
    Taken taken;
    taken.releaseReader = take(one, 1, 1);
    if (!one.empty()) {
        taken.entry = std::move(one.front());
    }
    return taken;
}

bool SSEOutbox::take(std::vector<Entry>& into, std::size_t maxEntries, qsizetype maxBytes) {
    std::size_t count = 0;
    qsizetype counted = 0;
    std::lock_guard lock(lock_);
    // The first live entry passes whatever its size. With a limit of 256 KiB and payloads of 200,
    // 100 and 50 KiB, two are taken, since 300 already reaches the limit.
    while (!slots_.empty() && count < maxEntries && (count == 0 || counted < maxBytes)) {
        Slot& slot = slots_.front();
        const qsizetype cost = entryCost + (slot.superseded ? 0 : payload(slot.entry));
        bytes_ -= cost;
        if (const std::string* id = upsertedEventID(slot.entry)) {
            const auto found = events_.find(*id);
            // The id may already point to a newer slot from another connection, which must stay
            // findable.
            if (found != events_.end() && found->second == frontSerial_) {
                events_.erase(found);
            }
        }
        if (!slot.superseded) {
            counted += cost - entryCost;
            into.push_back(std::move(slot.entry));
            ++count;
        }
        slots_.pop_front();
        ++frontSerial_;
    }
    // Cleared only by an empty take, so an owner that stops after a partial one gets no new wake.
    if (count == 0) {
        ownerWoken_ = false;
    }
    // Reported once per hold, so the caller must pass it on. The gap between the two marks keeps
    // the reader from stopping and starting at every entry.
    if (readerHeld_ && bytes_ <= resumeMark) {
        readerHeld_ = false;
        return true;
    }
    return false;
}

// `slots_` is declared after the pool and so destroyed first, handing its blocks back before they
// are freed here.
SSEOutbox::SlotBlocks::~SlotBlocks() {
    for (void* block : spare_) {
        ::operator delete(block);
    }
}

void* SSEOutbox::SlotBlocks::take(std::size_t bytes) {
    if (bytes == blockBytes_ && !spare_.empty()) {
        void* block = spare_.back();
        spare_.pop_back();
        return block;
    }
    return ::operator new(bytes);
}

void SSEOutbox::SlotBlocks::give(void* block, std::size_t bytes) {
    // The queue's blocks are all of one size; any other goes back to the heap.
    if (blockBytes_ == 0) {
        // The first block returned fixes the size that is kept; until then `take` allocates from
        // the heap.
        blockBytes_ = bytes;
    }
    // The constructor reserved `spareCap` places, so this push never allocates.
    if (bytes == blockBytes_ && spare_.size() < spareCap) {
        spare_.push_back(block);
        return;
    }
    ::operator delete(block);
}

qsizetype SSEOutbox::bytes() const {
    std::lock_guard lock(lock_);
    return bytes_;
}

} // namespace orvane::connection
