// What waits between the event stream's reader and its owner: the newest copy of what only the
// newest copy matters for, every other message in order, and a byte bound that holds the reader
// back until the owner has caught up.

#include "connection/SSEOutbox.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using orvane::connection::SSEOutbox;
using orvane::connection::tracksCarryStars;
using Kind = SSEOutbox::Entry::Kind;

namespace {

SSEOutbox::Entry message(const char* event, const char* data, std::int64_t seq = 1) {
    return {Kind::message, seq, QString::fromLatin1(event), QByteArray(data)};
}

// What the owner takes, as "event:data" (or "connected"/"ended"), until nothing waits.
std::vector<std::string> drain(SSEOutbox& outbox) {
    std::vector<std::string> taken;
    while (std::optional<SSEOutbox::Entry> entry = outbox.take().entry) {
        switch (entry->kind) {
        case Kind::connected:
            taken.push_back("connected");
            break;
        case Kind::ended:
            taken.push_back("ended");
            break;
        case Kind::message:
            taken.push_back(entry->event.toStdString() + ":" + entry->data.toStdString());
            break;
        }
    }
    return taken;
}

TEST(SSEOutbox, KeepsTheNewestSnapshotAndEveryOtherMessageInOrder) {
    struct Case {
        const char* what;
        std::vector<SSEOutbox::Entry> pushed;
        std::vector<std::string> taken;
    };
    const Case cases[] = {
        {"consecutive tracks",
         {message("tracks", "{\"frame_seq\":1}"), message("tracks", "{\"frame_seq\":2}"),
          message("tracks", "{\"frame_seq\":3}")},
         {"tracks:{\"frame_seq\":3}"}},
        {"snapshots among record messages",
         {message("state", "s1"), message("event", "e1"), message("tracks", "t1"), message("state", "s2"),
          message("event", "e2"), message("tracks", "t2"), message("alert", "a1")},
         {"event:e1", "state:s2", "event:e2", "tracks:t2", "alert:a1"}},
        {"record messages are never merged",
         {message("event", "e1"), message("event", "e1"), message("clip", "c1"), message("narrator", "n1"),
          message("analysis", "j1"), message("clip", "c2")},
         {"event:e1", "event:e1", "clip:c1", "narrator:n1", "analysis:j1", "clip:c2"}},
        {"tracks with stars give way only to tracks with stars",
         {message("tracks", R"({"stars":{"status":"ok"}})"), message("tracks", R"({"tracks":[]})"),
          message("tracks", R"({"tracks":[1]})")},
         {R"(tracks:{"stars":{"status":"ok"}})", "tracks:{\"tracks\":[1]}"}},
        {"newer stars replace all earlier tracks",
         {message("tracks", R"({"stars":{"status":"a"}})"), message("tracks", R"({"tracks":[]})"),
          message("tracks", R"({"stars" : {"status":"b"}})")},
         {R"(tracks:{"stars" : {"status":"b"}})"}},
        {"copies of different connections stay apart",
         {message("state", "old", 1),
          {Kind::ended, 1, {}, {}},
          {Kind::connected, 2, {}, {}},
          message("state", "new", 2)},
         {"state:old", "ended", "connected", "state:new"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SSEOutbox outbox;
        for (const SSEOutbox::Entry& entry : c.pushed) {
            outbox.push(entry);
        }
        EXPECT_EQ(drain(outbox), c.taken);
        EXPECT_EQ(outbox.bytes(), 0);
    }
}

TEST(SSEOutbox, ATakenSnapshotIsNotReplacedAfterwards) {
    SSEOutbox outbox;
    outbox.push(message("tracks", "t1"));
    ASSERT_EQ(outbox.take().entry->data, "t1");
    outbox.push(message("tracks", "t2"));
    outbox.push(message("tracks", "t3"));
    EXPECT_EQ(drain(outbox), (std::vector<std::string>{"tracks:t3"}));
}

TEST(SSEOutbox, WakesTheOwnerOnceAndHoldsTheReaderPastItsBound) {
    SSEOutbox outbox;
    const QByteArray big(1 << 20, 'x');
    EXPECT_TRUE(outbox.push(message("event", "first")).wakeOwner);
    // Until the owner has found the outbox empty, it is not woken again.
    int held = 0;
    for (int i = 0; i < 12; ++i) {
        const SSEOutbox::Pushed pushed = outbox.push({Kind::message, 1, QStringLiteral("event"), big});
        EXPECT_FALSE(pushed.wakeOwner);
        held += pushed.holdReader ? 1 : 0;
    }
    // 8 MiB fit; every message beyond holds the reader back.
    EXPECT_EQ(held, 12 - 7);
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
            EXPECT_GT(outbox.bytes() + big.size(), SSEOutbox::resumeMark);
        }
        if (!next.entry) {
            break;
        }
        ++taken;
    }
    EXPECT_EQ(taken, 13);
    EXPECT_EQ(released, 1);
    EXPECT_TRUE(outbox.push(message("event", "again")).wakeOwner);
}

TEST(SSEOutbox, TinyMessagesCountTowardsTheBoundToo) {
    SSEOutbox outbox;
    int pushes = 0;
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

SSEOutbox::Entry tracksRecord(bool stars, qsizetype held, std::int64_t frame) {
    orvane::records::TracksMessage message;
    message.frameSeq = frame;
    if (stars) {
        message.stars = orvane::records::OverlayStars{};
        message.stars->status = "ok";
    }
    return {Kind::message, 1, QStringLiteral("tracks"), {}, orvane::records::StreamRecord(std::move(message)),
            held};
}

std::int64_t frameOf(const SSEOutbox::Entry& entry) {
    return std::get<orvane::records::TracksMessage>(*entry.record).frameSeq.value_or(-1);
}

} // namespace

TEST(SSEOutbox, ARecordCountsWhatItHoldsAndGivesWayByItsStars) {
    SSEOutbox outbox;
    const qsizetype name = QStringLiteral("tracks").size() * qsizetype(sizeof(QChar));
    outbox.push(tracksRecord(true, 3'000'000, 1));
    outbox.push(tracksRecord(false, 1'000, 2));
    EXPECT_EQ(outbox.bytes(), 3'001'000 + 2 * (name + SSEOutbox::entryCost));
    // A newer copy without stars takes the place of the one without; the one with stars stays.
    const SSEOutbox::Pushed pushed = outbox.push(tracksRecord(false, 9'000'000, 3));
    EXPECT_TRUE(pushed.holdReader) << "past the bound, counted by what the records hold";
    EXPECT_EQ(outbox.bytes(), 12'000'000 + 2 * name + 3 * SSEOutbox::entryCost)
        << "a replaced copy's slot waits";
    std::vector<std::int64_t> frames;
    while (std::optional<SSEOutbox::Entry> entry = outbox.take().entry) {
        frames.push_back(frameOf(*entry));
    }
    EXPECT_EQ(frames, (std::vector<std::int64_t>{1, 3}));
    EXPECT_EQ(outbox.bytes(), 0);
}
