// What waits between the event stream's reader and its owner: the newest copy of what only the
// newest copy matters for, every other message in order, and a byte bound that holds the reader
// back until the owner has caught up.

#include "connection/SSEOutbox.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using orvane::connection::SSEOutbox;
using orvane::connection::tracksCarryStars;
using Kind = SSEOutbox::Entry::Kind;

namespace {

// Makes a message that waits as text, without a record. seq tells connections apart: entries that
// differ in it are not merged.
SSEOutbox::Entry message(const char* event, const char* data, std::int64_t seq = 1) {
    return {Kind::message, seq, QString::fromLatin1(event), QByteArray(data)};
}

// Makes a connected or ended mark, which carries neither a name nor data.
SSEOutbox::Entry flag(Kind kind, std::int64_t seq) {
    return {kind, seq, {}, {}};
}

// An "event" read into its record: event `id` labelled `label`.
SSEOutbox::Entry eventRecord(const char* id, const char* label, std::int64_t seq = 1) {
    orvane::records::EventEnvelope envelope;
    envelope.event = orvane::records::Event{};
    envelope.event->id = id;
    envelope.event->label = label;
    // The data stays empty because the content is in the record. The last value is the size the
    // outbox counts for it, here the label's length: "short" counts 5 bytes on top of the fixed
    // costs.
    return {Kind::message,
            seq,
            QStringLiteral("event"),
            {},
            std::make_unique<orvane::records::StreamRecord>(std::move(envelope)),
            qsizetype(std::strlen(label))};
}

// An entry as "event:data" (or "connected"/"ended").
std::string describe(const SSEOutbox::Entry& entry) {
    switch (entry.kind) {
    case Kind::connected:
        return "connected";
    case Kind::ended:
        return "ended";
    case Kind::message:
        break;
    }
    // This reads only event records; std::get throws for a record of another type, so tests with
    // tracks records read them through frameOf instead.
    if (entry.record) {
        const auto& envelope = std::get<orvane::records::EventEnvelope>(*entry.record);
        return "event " + envelope.event->id + ":" + envelope.event->label.value_or("");
    }
    return entry.event.toStdString() + ":" + entry.data.toStdString();
}

// What the owner takes, one at a time, until nothing waits.
std::vector<std::string> drain(SSEOutbox& outbox) {
    std::vector<std::string> taken;
    // The take that ends this loop finds the outbox empty, which also arms the next push to wake
    // the owner.
    while (std::optional<SSEOutbox::Entry> entry = outbox.take().entry) {
        taken.push_back(describe(*entry));
    }
    return taken;
}

// The same, taken `batch` entries at a time.
std::vector<std::string> drainInBatches(SSEOutbox& outbox, std::size_t batch) {
    std::vector<std::string> described;
    std::vector<SSEOutbox::Entry> taken;
    for (;;) {
        // An empty vector after the take is the sign that nothing waits, so the entries of the
        // previous batch must be gone first.
        taken.clear();
        // With the full cap as the byte limit, the count decides where these small batches end.
        outbox.take(taken, batch, SSEOutbox::byteCap);
        if (taken.empty()) {
            return described;
        }
        EXPECT_LE(taken.size(), batch);
        for (const SSEOutbox::Entry& entry : taken) {
            described.push_back(describe(entry));
        }
    }
}

TEST(SSEOutbox, KeepsTheNewestSnapshotAndEveryOtherMessageInOrder) {
    struct Case {
        const char* what;
        std::function<std::vector<SSEOutbox::Entry>()> pushed;
        std::vector<std::string> taken;
    };
    using Entries = std::vector<SSEOutbox::Entry>;
    // Entries hold their records alone, so each case makes its own.
    const auto entries = [](auto... made) {
        // The makers are kept and run only when pushed() is called, so the two passes over a case
        // get fresh entries. Each one is moved into the list, since an entry that owns its record
        // through a unique_ptr cannot be copied.
        return [=] {
            Entries list;
            (list.push_back(made()), ...);
            return list;
        };
    };
    // The lambda keeps the bare pointers, which is enough because the cases pass string literals.
    const auto m = [](const char* event, const char* data, std::int64_t seq = 1) {
        return [=] { return message(event, data, seq); };
    };
    const auto f = [](Kind kind, std::int64_t seq) { return [=] { return flag(kind, seq); }; };
    const auto e = [](const char* id, const char* label, std::int64_t seq = 1) {
        return [=] { return eventRecord(id, label, seq); };
    };
    // Two orders of replacement show here. A newer state or tracks message removes the older copy
    // and waits at the back: s1, e1, t1, s2 leaves e1, t1, s2. A newer event record goes into the
    // place of the first copy, so E1 stays ahead of E2 and the clip. Tracks without stars may not
    // remove tracks that have them, as the stars would be lost, while tracks with stars replace
    // both sorts. Nothing is replaced across a change of seq.
    const Case cases[] = {
        {"consecutive tracks",
         entries(m("tracks", "{\"frame_seq\":1}"), m("tracks", "{\"frame_seq\":2}"),
                 m("tracks", "{\"frame_seq\":3}")),
         {"tracks:{\"frame_seq\":3}"}},
        {"snapshots among record messages",
         entries(m("state", "s1"), m("event", "e1"), m("tracks", "t1"), m("state", "s2"), m("event", "e2"),
                 m("tracks", "t2"), m("alert", "a1")),
         {"event:e1", "state:s2", "event:e2", "tracks:t2", "alert:a1"}},
        {"messages waiting as text are never merged",
         entries(m("event", "e1"), m("event", "e1"), m("clip", "c1"), m("narrator", "n1"),
                 m("analysis", "j1"), m("clip", "c2")),
         {"event:e1", "event:e1", "clip:c1", "narrator:n1", "analysis:j1", "clip:c2"}},
        {"tracks with stars give way only to tracks with stars",
         entries(m("tracks", R"({"stars":{"status":"ok"}})"), m("tracks", R"({"tracks":[]})"),
                 m("tracks", R"({"tracks":[1]})")),
         {R"(tracks:{"stars":{"status":"ok"}})", "tracks:{\"tracks\":[1]}"}},
        {"newer stars replace all earlier tracks",
         entries(m("tracks", R"({"stars":{"status":"a"}})"), m("tracks", R"({"tracks":[]})"),
                 m("tracks", R"({"stars" : {"status":"b"}})")),
         {R"(tracks:{"stars" : {"status":"b"}})"}},
        {"copies of different connections stay apart",
         entries(m("state", "old", 1), f(Kind::ended, 1), f(Kind::connected, 2), m("state", "new", 2)),
         {"state:old", "ended", "connected", "state:new"}},
        {"the newest copy of an event takes the place of the first",
         entries(e("E1", "a"), e("E2", "b"), m("clip", "c1"), e("E1", "c"), e("E2", "d"), e("E1", "e")),
         {"event E1:e", "event E2:d", "clip:c1"}},
        {"copies of an event from different connections stay apart",
         entries(e("E1", "old", 1), f(Kind::ended, 1), f(Kind::connected, 2), e("E1", "new", 2),
                 e("E1", "newer", 2)),
         {"event E1:old", "ended", "connected", "event E1:newer"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One at a time, and handed over and taken in batches: the same outcome.
        for (const bool batched : {false, true}) {
            SCOPED_TRACE(batched ? "in batches" : "one at a time");
            SSEOutbox outbox;
            Entries pushed = c.pushed();
            if (batched) {
                // Pushing a whole vector takes its entries and leaves it empty, so the caller can
                // fill it again.
                outbox.push(pushed);
                EXPECT_TRUE(pushed.empty());
            } else {
                for (SSEOutbox::Entry& entry : pushed) {
                    outbox.push(std::move(entry));
                }
            }
            // Batches of 2 end in the middle of most cases, so a replaced entry may lie at a
            // batch's edge without ending the drain early.
            EXPECT_EQ(batched ? drainInBatches(outbox, 2) : drain(outbox), c.taken);
            // Replaced copies must have left the count too, or the bytes would creep up until the
            // reader is held for good.
            EXPECT_EQ(outbox.bytes(), 0);
        }
    }
}

TEST(SSEOutbox, ABatchTakenStopsAtItsCountOrItsBytes) {
    SSEOutbox outbox;
    std::vector<SSEOutbox::Entry> pushed;
    for (int i = 0; i < 10; ++i) {
        // One digit each, so all ten entries have the same payload and the limits below can be
        // given as multiples of it.
        pushed.push_back(message("alert", std::to_string(i).c_str()));
    }
    // Measured before the push, which empties the vector.
    const qsizetype one = SSEOutbox::payload(pushed.front());
    EXPECT_TRUE(outbox.push(pushed).wakeOwner);
    struct Case {
        std::size_t maxEntries;
        qsizetype maxBytes;
        std::vector<std::string> taken;
    };
    // The cases run in this order on one outbox, each going on where the last stopped: 3, 1, 2, 3
    // and 1 entries make up the ten. The byte limit is checked before a further entry is taken, so
    // at 2 * one the batch ends after two, while at 2 * one + 1 two are still below the limit and
    // a third comes along.
    const Case cases[] = {
        {3, SSEOutbox::byteCap, {"0", "1", "2"}},
        // At least one, however small the bytes allowed.
        {5, 1, {"3"}},
        // None more once those taken reach the bytes allowed.
        {5, 2 * one, {"4", "5"}},
        {5, 2 * one + 1, {"6", "7", "8"}},
        {5, SSEOutbox::byteCap, {"9"}},
        {5, SSEOutbox::byteCap, {}},
    };
    for (const Case& c : cases) {
        std::vector<SSEOutbox::Entry> taken;
        EXPECT_FALSE(outbox.take(taken, c.maxEntries, c.maxBytes));
        std::vector<std::string> data;
        for (const SSEOutbox::Entry& entry : taken) {
            data.push_back(entry.data.toStdString());
        }
        EXPECT_EQ(data, c.taken);
    }
    EXPECT_EQ(outbox.bytes(), 0);
    // Found empty: the next push wakes the owner again.
    EXPECT_TRUE(outbox.push(message("alert", "10")).wakeOwner);
}

TEST(SSEOutbox, ATakenCopyIsNotReplacedAfterwards) {
    SSEOutbox outbox;
    // Both kinds of replacement are set up here: the tracks message and the event record each
    // leave a copy behind to be taken before newer ones arrive.
    outbox.push(message("tracks", "t1"));
    outbox.push(eventRecord("E1", "a"));
    ASSERT_EQ(outbox.take().entry->data, "t1");
    ASSERT_TRUE(outbox.take().entry->record);
    // With the earlier copies gone, these must wait as new entries. Then t3 removes t2 and waits
    // at the back, while label c goes into the place of label b, so the event comes out before the
    // tracks.
    outbox.push(message("tracks", "t2"));
    outbox.push(eventRecord("E1", "b"));
    outbox.push(message("tracks", "t3"));
    outbox.push(eventRecord("E1", "c"));
    EXPECT_EQ(drain(outbox), (std::vector<std::string>{"event E1:c", "tracks:t3"}));
    EXPECT_EQ(outbox.bytes(), 0);
}

TEST(SSEOutbox, AReplacedEventCountsOnlyItsNewestCopy) {
    SSEOutbox outbox;
    outbox.push(eventRecord("E1", "short"));
    // The fixed costs plus the 5 bytes of "short", which is the base for the sum checked below.
    const qsizetype one = outbox.bytes();
    // A flood of one event's copies holds only the newest.
    std::string label;
    bool held = false;
    for (int i = 0; i < 200 && !held; ++i) {
        // The letter changes with each round, so neighbouring copies differ. If every copy were
        // counted, about nine of them would pass the 8 MiB bound and hold the reader.
        label.assign(1'000'000, char('a' + i % 26));
        held = outbox.push(eventRecord("E1", label.c_str())).holdReader;
    }
    EXPECT_FALSE(held) << "200 MB of copies of one event, of which 1 MB waits";
    // Only the label's size has changed: the fixed costs are counted once, because the newer copy
    // reuses the slot of the older one.
    EXPECT_EQ(outbox.bytes(), one - qsizetype(std::strlen("short")) + qsizetype(label.size()));
    EXPECT_EQ(drain(outbox).size(), 1u);
    EXPECT_EQ(outbox.bytes(), 0);
}

TEST(SSEOutbox, WakesTheOwnerOnceAndHoldsTheReaderPastItsBound) {
    SSEOutbox outbox;
    const QByteArray big(1 << 20, 'x');
    EXPECT_TRUE(outbox.push(message("event", "first")).wakeOwner);
    // Until the owner has found the outbox empty, it is not woken again.
    int held = 0;
    // These wait as text and are never merged. Seven of them fit along with the first message; the
    // eighth brings the data alone to 8 MiB, and the names and entry costs take it past the bound.
    // Pushes 8 to 12 therefore report holdReader, which makes 5.
    for (int i = 0; i < 12; ++i) {
        const SSEOutbox::Pushed pushed = outbox.push({Kind::message, 1, QStringLiteral("event"), big});
        EXPECT_FALSE(pushed.wakeOwner);
        held += pushed.holdReader ? 1 : 0;
    }
    // 8 MiB fit; every message beyond holds the reader back.
    EXPECT_EQ(held, 12 - 7);
    // holdReader is a request and not a refusal: entries pushed past the bound are kept, and all
    // 13 are taken below.
    EXPECT_GT(outbox.bytes(), SSEOutbox::byteCap);

    // The reader may go on once the owner has brought the bytes down to half the bound, and is told
    // so once.
    int released = 0;
    int taken = 0;
    for (;;) {
        const SSEOutbox::Taken next = outbox.take();
        released += next.releaseReader ? 1 : 0;
        if (next.releaseReader) {
            EXPECT_LE(outbox.bytes(), SSEOutbox::resumeMark);
            // Adding back the data just taken must exceed the mark, which shows that the release
            // came at the first take to reach it. Four big entries are 4 MiB plus costs and still
            // above the mark, so it comes with three left.
            EXPECT_GT(outbox.bytes() + big.size(), SSEOutbox::resumeMark);
        }
        if (!next.entry) {
            break;
        }
        ++taken;
    }
    EXPECT_EQ(taken, 13);
    EXPECT_EQ(released, 1);
    // The loop ended with a take that found nothing, so this push has to wake the owner again.
    EXPECT_TRUE(outbox.push(message("event", "again")).wakeOwner);
}

TEST(SSEOutbox, TinyMessagesCountTowardsTheBoundToo) {
    SSEOutbox outbox;
    int pushes = 0;
    // The loop ends only because text events pile up; a message that replaces its older copy, such
    // as "state", would never reach the bound. Each entry counts at least entryCost besides its
    // few bytes, which limits the number of pushes.
    while (!outbox.push(message("event", "x")).holdReader) {
        ++pushes;
    }
    EXPECT_LE(pushes, SSEOutbox::byteCap / SSEOutbox::entryCost);
}

TEST(SSEOutbox, StarsAreAKeyWithAValue) {
    struct Case {
        const char* data;
        bool stars;
    };
    // The word must be a key, so a string value "stars" does not count, nor does an escaped quote
    // inside a label. Such a hit must not end the search, as a real key may follow it. Space or a
    // tab may stand before the colon. null counts as no stars, but an empty object counts as
    // stars.
    const Case cases[] = {
        {R"({"stars":{"status":"ok"}})", true},
        {R"({"frame_seq":3, "stars" :	{"items":[]}})", true},
        {R"({"stars":null,"tracks":[]})", false},
        {R"({"tracks":[{"label":"stars"}]})", false},
        {R"({"tracks":[{"label":"\"stars\": 1"}]})", false},
        {R"({"label":"stars","stars":{}})", true},
        {R"({"tracks":[]})", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tracksCarryStars(c.data), c.stars) << c.data;
    }
}

} // namespace

namespace {

// held is only a number given to the outbox, so records of several million bytes can be tried
// without allocating them. All entries share seq 1 and can therefore replace one another.
SSEOutbox::Entry tracksRecord(bool stars, qsizetype held, std::int64_t frame) {
    orvane::records::TracksMessage message;
    message.frameSeq = frame;
    if (stars) {
        message.stars = orvane::records::OverlayStars{};
        message.stars->status = "ok";
    }
    return {Kind::message,
            1,
            QStringLiteral("tracks"),
            {},
            std::make_unique<orvane::records::StreamRecord>(std::move(message)),
            held};
}

// Needs an entry that holds a tracks record. A missing frame number gives -1, which none of the
// pushed frames use.
std::int64_t frameOf(const SSEOutbox::Entry& entry) {
    return std::get<orvane::records::TracksMessage>(*entry.record).frameSeq.value_or(-1);
}

} // namespace

TEST(SSEOutbox, ARecordCountsWhatItHoldsAndGivesWayByItsStars) {
    SSEOutbox outbox;
    // The name is counted in UTF-16 units of two bytes each, so "tracks" adds 12 bytes per entry.
    const qsizetype name = QStringLiteral("tracks").size() * qsizetype(sizeof(QChar));
    outbox.push(tracksRecord(true, 3'000'000, 1));
    outbox.push(tracksRecord(false, 1'000, 2));
    // Both copies wait, as the second has no stars: 3,000,000 + 1,000 bytes held, plus the name
    // and both fixed costs for each.
    EXPECT_EQ(outbox.bytes(), 3'001'000 + 2 * (name + SSEOutbox::entryCost + SSEOutbox::recordCost));
    // A newer copy without stars takes the place of the one without; the one with stars stays.
    const SSEOutbox::Pushed pushed = outbox.push(tracksRecord(false, 9'000'000, 3));
    EXPECT_TRUE(pushed.holdReader) << "past the bound, counted by what the records hold";
    // Frames 1 and 3 hold 3,000,000 + 9,000,000 bytes. Frame 2 has given back its 1,000 bytes,
    // name and record cost, but its emptied slot still counts one entryCost, hence three of those.
    EXPECT_EQ(outbox.bytes(), 12'000'000 + 2 * (name + SSEOutbox::recordCost) + 3 * SSEOutbox::entryCost)
        << "a replaced copy's slot waits";
    std::vector<std::int64_t> frames;
    // Taking has to pass over the emptied slot between the two frames without returning it or
    // stopping there, and its cost must be gone at the end.
    while (std::optional<SSEOutbox::Entry> entry = outbox.take().entry) {
        frames.push_back(frameOf(*entry));
    }
    EXPECT_EQ(frames, (std::vector<std::int64_t>{1, 3}));
    EXPECT_EQ(outbox.bytes(), 0);
}
