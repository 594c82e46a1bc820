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

qsizetype SSEOutbox::payload(const Entry& entry) {
    return entry.data.size() + entry.event.size() * qsizetype(sizeof(QChar)) + entry.recordBytes +
           (entry.record ? recordCost : 0);
}

SSEOutbox::Pushed SSEOutbox::push(Entry entry) {
    const bool isMessage = entry.kind == Entry::Kind::message;
    const bool isState = isMessage && entry.event == QLatin1String("state");
    const bool isTracks = isMessage && entry.event == QLatin1String("tracks");
    const bool withStars = isTracks && tracksCarryStars(entry);
    const std::string* eventID = upsertedEventID(entry);
    std::optional<std::string> upserted = eventID ? std::optional<std::string>(*eventID) : std::nullopt;

    std::vector<Entry> dropped;
    std::lock_guard lock(lock_);
    const Serial serial = frontSerial_ + slots_.size();
    if (upserted && replaceEvent(*upserted, entry, dropped)) {
        // Something waits already, so the owner has been woken.
        Pushed pushed;
        if (bytes_ > byteCap) {
            readerHeld_ = true;
            pushed.holdReader = true;
        }
        return pushed;
    }
    if (upserted) {
        events_.insert_or_assign(std::move(*upserted), serial);
    } else if (isState) {
        supersede(state_, entry.seq, dropped);
        state_ = serial;
    } else if (isTracks) {
        supersede(tracks_, entry.seq, dropped);
        tracks_.reset();
        if (withStars) {
            supersede(tracksWithStars_, entry.seq, dropped);
            tracksWithStars_ = serial;
        } else {
            tracks_ = serial;
        }
    }
    bytes_ += payload(entry) + entryCost;
    slots_.push_back(Slot{std::move(entry), false});

    Pushed pushed;
    pushed.wakeOwner = !std::exchange(ownerWoken_, true);
    if (bytes_ > byteCap) {
        readerHeld_ = true;
        pushed.holdReader = true;
    }
    return pushed;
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
    slot.superseded = true;
    bytes_ -= payload(slot.entry);
    // Let go of once the lock is given up: a large record takes a while to free.
    dropped.push_back(std::move(slot.entry));
    slot.entry = Entry{};
}

SSEOutbox::Taken SSEOutbox::take() {
    Taken taken;
    std::lock_guard lock(lock_);
    while (!slots_.empty()) {
        Slot slot = std::move(slots_.front());
        slots_.pop_front();
        ++frontSerial_;
        bytes_ -= entryCost + (slot.superseded ? 0 : payload(slot.entry));
        if (const std::string* id = upsertedEventID(slot.entry)) {
            const auto found = events_.find(*id);
            if (found != events_.end() && found->second == frontSerial_ - 1) {
                events_.erase(found);
            }
        }
        if (!slot.superseded) {
            taken.entry = std::move(slot.entry);
            break;
        }
    }
    if (!taken.entry) {
        ownerWoken_ = false;
    }
    if (readerHeld_ && bytes_ <= resumeMark) {
        readerHeld_ = false;
        taken.releaseReader = true;
    }
    return taken;
}

qsizetype SSEOutbox::bytes() const {
    std::lock_guard lock(lock_);
    return bytes_;
}

} // namespace orvane::connection
