/*
 * Checks the identity that gives a notification its identifiers and user info, and the rolling
 * limit on how many may go out. An identity pairs an event id with the connection it came from;
 * the tests follow it out to strings and a QVariantMap and back, where a map with one bad field
 * must give no identity. The policy tests pass their own times to allow, so no clock is involved
 * and the boundaries are exact.
 */
#include "notices/EventNotificationIdentity.h"
#include "notices/NotificationPolicy.h"

#include <chrono>
#include <gtest/gtest.h>
#include <unordered_set>

using namespace orvane::notices;
using orvane::connection::EndpointGeneration;
using namespace std::chrono_literals;

namespace {

const EndpointGeneration localFirst{"prof_local", "http://127.0.0.1:8765", 1};

} // namespace

TEST(EventNotificationIdentity, UrlSafeBase64DropsPaddingAndSwapsTheTwoSigns) {
    // The lengths choose the padding: 10 bytes lose two signs, 11 bytes lose one, and the 6 UTF-8
    // bytes of the last row fill their groups and have none to lose.
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"", ""},
        {"prof_local", "cHJvZl9sb2NhbA"},   // standard form ends in "=="
        {"ev?>~a?>>?x", "ZXY_Pn5hPz4-P3g"}, // standard form "ZXY/Pn5hPz4+P3g="
        {"ação", "YcOnw6Nv"},               // UTF-8 bytes
    };
    for (const auto& c : cases) {
        EXPECT_EQ(urlSafeBase64(c.text), c.expected) << c.text;
    }
}

TEST(EventNotificationIdentity, DerivesItsIdentifiersFromProfileCounterAndEvent) {
    const EventNotificationIdentity identity{"ev?>~a?>>?x", localFirst};
    // The origin has no part in the identifier; the counter tells connections of one profile
    // apart.
    EXPECT_EQ(identity.requestIdentifier(), "event-cHJvZl9sb2NhbA-g1-ZXY_Pn5hPz4-P3g");
    EXPECT_EQ(identity.attachmentIdentifier(), "keyframe-event-cHJvZl9sb2NhbA-g1-ZXY_Pn5hPz4-P3g");
    // One thread per profile, whatever the event or the connection.
    EXPECT_EQ(identity.threadIdentifier(), "orvane.events-cHJvZl9sb2NhbA");
    // Event, origin and counter all differ here; the shared profile id is enough for the same
    // thread.
    EXPECT_EQ((EventNotificationIdentity{"other", {"prof_local", "http://x", 9}}.threadIdentifier()),
              "orvane.events-cHJvZl9sb2NhbA");
}

TEST(EventNotificationIdentity, UserInfoComesBackAsTheSameIdentity) {
    const EventNotificationIdentity identity{"ev-7", {"prof_remote", "https://ceu.example:8443", 12}};
    // The map also carries the origin, which the request identifier leaves out, so the whole
    // identity can be rebuilt from it.
    const QVariantMap info = identity.userInfo();
    EXPECT_EQ(info.size(), 4);
    EXPECT_EQ(info.value("event_id").toString(), "ev-7");
    EXPECT_EQ(info.value("processor_profile_id").toString(), "prof_remote");
    EXPECT_EQ(info.value("processor_origin").toString(), "https://ceu.example:8443");
    EXPECT_EQ(info.value("processor_generation").toLongLong(), 12);
    EXPECT_EQ(EventNotificationIdentity::fromUserInfo(info), identity);
}

TEST(EventNotificationIdentity, MalformedUserInfoGivesNoIdentity) {
    const QVariantMap good = EventNotificationIdentity{"ev-7", {"p", "http://o", 3}}.userInfo();
    // Both helpers change a copy, so each row departs from the valid map in one field only.
    const auto with = [&](const char* key, const QVariant& value) {
        QVariantMap changed = good;
        changed.insert(key, value);
        return changed;
    };
    const auto without = [&](const char* key) {
        QVariantMap changed = good;
        changed.remove(key);
        return changed;
    };
    // A counter must be a whole number of at least 1, whatever its numeric type. Text and flags
    // are refused although QVariant could convert them to a number, so a bare toLongLong would not
    // be enough of a check.
    const struct {
        const char* what;
        QVariantMap info;
        bool valid;
    } cases[] = {
        {"as posted", good, true},
        {"counter as int", with("processor_generation", 3), true},
        {"counter as unsigned", with("processor_generation", 3u), true},
        {"counter as a whole double", with("processor_generation", 3.0), true},
        {"counter 0", with("processor_generation", 0), false},
        {"negative counter", with("processor_generation", -2), false},
        {"counter as text", with("processor_generation", QString("3")), false},
        {"counter as flag", with("processor_generation", true), false},
        {"fractional counter", with("processor_generation", 2.5), false},
        {"empty event id", with("event_id", QString("")), false},
        {"event id as number", with("event_id", 7), false},
        {"no event id", without("event_id"), false},
        {"empty profile id", with("processor_profile_id", QString()), false},
        {"no origin", without("processor_origin"), false},
        {"no counter", without("processor_generation"), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EventNotificationIdentity::fromUserInfo(c.info).has_value(), c.valid) << c.what;
    }
}

TEST(EventNotificationIdentity, AnotherCounterIsAnotherIdentity) {
    const EventNotificationIdentity first{"ev-1", localFirst};
    EventNotificationIdentity later = first;
    later.generation.counter = 2;
    // An equal identity built separately is found, while one that differs only in its counter is
    // not, so hash and equality must agree on what makes an identity.
    std::unordered_set<EventNotificationIdentity> set{first};
    EXPECT_TRUE(set.contains(EventNotificationIdentity{"ev-1", localFirst}));
    EXPECT_FALSE(set.contains(later));
    EXPECT_NE(first.requestIdentifier(), later.requestIdentifier());
}

TEST(NotificationPolicy, AllowsSixInAnyRollingHour) {
    NotificationPolicy policy;
    const orvane::platform::WallTime start{std::chrono::seconds(1'800'000'000)};
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(policy.allow(start + std::chrono::minutes(i))) << i;
    }
    EXPECT_FALSE(policy.allow(start + 30min));
    // A refused call is not recorded; otherwise repeated attempts would keep the hour full.
    EXPECT_EQ(policy.recent.size(), 6u);
    // The first time is exactly an hour old: it still counts.
    EXPECT_FALSE(policy.allow(start + 3600s));
    // Half a second later it has left the hour.
    EXPECT_TRUE(policy.allow(start + 3600500ms));
    // Still six: the time at minute 0 was dropped and the new one took its place.
    EXPECT_EQ(policy.recent.size(), 6u);
}

TEST(NotificationPolicy, ARefundGivesTheNewestSlotBack) {
    NotificationPolicy policy;
    const orvane::platform::WallTime start{std::chrono::seconds(1'800'000'000)};
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(policy.allow(start + std::chrono::seconds(i)));
    }
    // Drops the time at second 5, so second 4 is the newest; second 10 then takes the free slot
    // and second 11 finds none.
    policy.refund();
    EXPECT_EQ(policy.recent.back(), start + 4s);
    EXPECT_TRUE(policy.allow(start + 10s));
    EXPECT_FALSE(policy.allow(start + 11s));

    NotificationPolicy empty;
    empty.refund();
    EXPECT_TRUE(empty.recent.empty());
}
