#pragma once
// What the event-stream client has read and its owner has not handled yet, on its way from the
// client's thread to the owner's: the messages and the connection flags, in the order they were
// read. Both threads use it; every call takes one short lock.
//
// Its bytes stay under a bound. Past `byteCap` the reader is told to hold the connection back (the
// engine then waits on the transport), and once the owner has brought them down to `resumeMark` the
// reader is told to go on. Of the messages whose newest copy alone matters, a newer copy read on the
// same connection takes the place of one still waiting, so a flood of them costs the owner one
// decode per turn instead of one per message: "state" (a whole snapshot) and "tracks" (the tracks
// alive at one frame). A "tracks" message without stars leaves the star overlay as it was, so one
// that carries stars gives way only to a newer one that carries them too. An "event" read into its
// record (the event in its current form) takes the place of an older copy of the same event still
// waiting, where that copy stood, so the list the owner builds keeps its order. Every other message
// is kept, in order.
//
// A message waits as its text, or as the record the reader already read from it: an alert or a
// narrator line in the entry itself (a few words each, and never merged, so that a flood of them
// costs no block per message, made on one thread and freed on the other), any other record behind
// a pointer. An entry counts what it really holds: its slot, the blocks of its texts, its record
// and what the reading counted the record's parts to hold.
//
// The reader hands its messages over a batch at a time, and the owner takes them a batch at a
// time, so that a flood of small messages costs each side one lock per batch.

#include "records/StreamMessages.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <variant>
#include <vector>

namespace orvane::connection {

class SSEOutbox {
public:
    // Bytes waiting past which the reader holds back, and down to which the owner drains before it
    // lets the reader go on.
    static constexpr qsizetype byteCap = 8 << 20;
    static constexpr qsizetype resumeMark = byteCap / 2;

    struct Entry {
        enum class Kind { connected, message, ended };
        Kind kind = Kind::message;
        // The connection that read it.
        std::int64_t seq = 0;
        QString event;
        QByteArray data;
        // The message read on the reader's thread, in place of its text.
        std::unique_ptr<records::StreamRecord> record = nullptr;
        // What the reading counted the record's parts to hold.
        qsizetype recordBytes = 0;
        // A small record, read on the reader's thread and held in place of `record`.
        std::variant<std::monostate, records::AlertMessage, records::NarratorMessage> small = {};

        // The message `event` read into `read`, as connection `seq` read it.
        static Entry read(std::int64_t seq, QString event, records::ReadStreamMessage&& read);
        // Whether the message waits as a record (in place or behind the pointer).
        bool holdsRecord() const { return record != nullptr || small.index() != 0; }
    };

private:
    struct Slot {
        Entry entry;
        // Replaced by a newer copy: skipped, its bytes already given back.
        bool superseded = false;
    };

public:
    // The heap block of a text, beyond its characters: the array's header and the allocator's own.
    static constexpr qsizetype textBlockCost = 48;
    // What every waiting entry holds beyond its characters and its record: its slot in the queue
    // and the blocks of its two texts, so that a flood of tiny messages is bounded by what it
    // really takes.
    static constexpr qsizetype entryCost = qsizetype(sizeof(Slot)) + 2 * textBlockCost;
    // The block of a record an entry holds, beyond what its parts hold.
    static constexpr qsizetype recordCost = qsizetype(sizeof(records::StreamRecord)) + 16;

    struct Pushed {
        // Nothing was waiting for the owner: it must be asked to drain.
        bool wakeOwner = false;
        // Too much waits: the reader holds back until `Taken::releaseReader`.
        bool holdReader = false;
    };
    // On the reader's thread.
    Pushed push(Entry entry);
    // Pushes every entry of `entries`, in order, and leaves it empty (its room kept).
    Pushed push(std::vector<Entry>& entries);

    struct Taken {
        // The oldest entry; nothing when none waits (the owner is woken again by the next push).
        std::optional<Entry> entry;
        // The reader, held back, may go on.
        bool releaseReader = false;
    };
    // On the owner's thread.
    Taken take();
    // Moves the oldest entries onto the end of `into`, in order: at most `maxEntries`, and none
    // more once what those taken hold beyond their slots (`payload`) reaches `maxBytes` (at least
    // one). Nothing when none waits (the owner is then woken again by the next push). True: the
    // reader, held back, may go on.
    bool take(std::vector<Entry>& into, std::size_t maxEntries, qsizetype maxBytes);

    // The bytes counted as waiting.
    qsizetype bytes() const;
    // What one entry counts while it waits.
    static qsizetype cost(const Entry& entry) { return payload(entry) + entryCost; }
    // What it holds beyond its slot: its texts' characters and its record.
    static qsizetype payload(const Entry& entry);

private:
    using Serial = std::uint64_t;

    // Adds `entry` behind what waits, or in place of the copy it replaces; under the lock.
    struct Traits;
    void add(Entry& entry, const Traits& traits, Pushed& pushed, std::vector<Entry>& dropped);
    // Marks the entry of `serial` superseded when it still waits and was read on connection `seq`,
    // moving what it held to `dropped`.
    void supersede(std::optional<Serial>& serial, std::int64_t seq, std::vector<Entry>& dropped);
    // Puts `entry` in place of the waiting copy of the same event, if one waits from the same
    // connection; false when none does. What the copy held moves to `dropped`.
    bool replaceEvent(const std::string& id, Entry& entry, std::vector<Entry>& dropped);

    // The blocks of the queue's slots, kept for reuse: the reader's thread makes them and the
    // owner's lets them go, both under the lock, so that a flood of small messages costs neither
    // thread an allocation per block, nor one thread the allocator's lock while the other frees.
    class SlotBlocks {
    public:
        SlotBlocks() { spare_.reserve(spareCap); }
        ~SlotBlocks();
        SlotBlocks(const SlotBlocks&) = delete;
        SlotBlocks& operator=(const SlotBlocks&) = delete;
        void* take(std::size_t bytes);
        void give(void* block, std::size_t bytes);

    private:
        static constexpr std::size_t spareCap = 64;
        std::size_t blockBytes_ = 0;
        std::vector<void*> spare_;
    };
    // Takes the queue's blocks of slots from `SlotBlocks`; its other blocks (the map of a deque)
    // come from the heap as usual.
    template <class T>
    struct SlotAllocator {
        using value_type = T;
        SlotBlocks* blocks;
        explicit SlotAllocator(SlotBlocks* pool)
            : blocks(pool) {}
        template <class U>
        SlotAllocator(const SlotAllocator<U>& other)
            : blocks(other.blocks) {}
        T* allocate(std::size_t n) {
            if constexpr (std::is_same_v<T, Slot>) {
                return static_cast<T*>(blocks->take(n * sizeof(T)));
            } else {
                return std::allocator<T>().allocate(n);
            }
        }
        void deallocate(T* block, std::size_t n) {
            if constexpr (std::is_same_v<T, Slot>) {
                blocks->give(block, n * sizeof(T));
            } else {
                std::allocator<T>().deallocate(block, n);
            }
        }
        template <class U>
        bool operator==(const SlotAllocator<U>& other) const {
            return blocks == other.blocks;
        }
    };

    mutable std::mutex lock_;
    SlotBlocks blocks_;
    std::deque<Slot, SlotAllocator<Slot>> slots_{SlotAllocator<Slot>(&blocks_)};
    // The serial of `slots_.front()`; serials count every entry ever pushed.
    Serial frontSerial_ = 0;
    qsizetype bytes_ = 0;
    bool ownerWoken_ = false;
    bool readerHeld_ = false;
    // The newest waiting copy of each kind that a newer copy replaces.
    std::optional<Serial> state_;
    std::optional<Serial> tracks_;
    std::optional<Serial> tracksWithStars_;
    // The waiting "event" records, by event id.
    std::unordered_map<std::string, Serial> events_;
};

// Whether the data of a "tracks" message holds a "stars" member whose value is not null. Read as
// text, without decoding the message.
bool tracksCarryStars(const QByteArray& data);
// Whether a "tracks" message, as its text or its record, carries stars.
bool tracksCarryStars(const SSEOutbox::Entry& entry);

} // namespace orvane::connection
