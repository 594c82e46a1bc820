/*
 * Checks a box that behaves like an optional but can be a member while its value's type is still
 * incomplete. The tests compare it with `std::optional`, copy, assign and move it, and then keep
 * it in an `Observed`, where its equality decides whether a change is reported.
 */
#include "platform/Observed.h"
#include "platform/OptionalBox.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

using orvane::platform::Observed;
using orvane::platform::OptionalBox;

namespace {

// A holder declared while its value's type is only declared, as a model part holds a record it names.
struct LaterValue;
struct BoxHolder {
    // Constructor and destructor are only declared here, because defining them creates and
    // destroys the box, which needs the complete `LaterValue`. Their definitions therefore follow
    // that type.
    BoxHolder();
    ~BoxHolder();
    Observed<OptionalBox<LaterValue>> held;
};

struct LaterValue {
    std::string id;
    bool operator==(const LaterValue&) const = default;
};

BoxHolder::BoxHolder() = default;
BoxHolder::~BoxHolder() = default;

} // namespace

TEST(OptionalBox, ReadsAndComparesAsAnOptionalOfItsValue) {
    const OptionalBox<LaterValue> none;
    const OptionalBox<LaterValue> alsoNone(std::nullopt);
    const OptionalBox<LaterValue> first(LaterValue{"a"});
    const OptionalBox<LaterValue> sameAsFirst(std::optional<LaterValue>(LaterValue{"a"}));
    const OptionalBox<LaterValue> second(LaterValue{"b"});

    EXPECT_FALSE(none);
    EXPECT_FALSE(alsoNone.has_value());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->id, "a");
    EXPECT_EQ((*sameAsFirst).id, "a");
    EXPECT_EQ(first.optional(), std::optional<LaterValue>(LaterValue{"a"}));
    EXPECT_EQ(none.optional(), std::nullopt);

    // Equality is of the held values, never of where they are kept.
    EXPECT_TRUE(none == alsoNone);
    EXPECT_TRUE(first == sameAsFirst);
    EXPECT_FALSE(first == second);
    EXPECT_FALSE(first == none);
    EXPECT_FALSE(none == first);
}

TEST(OptionalBox, CopiesOwnTheirValueAndMovesLeaveNothingShared) {
    OptionalBox<LaterValue> original(LaterValue{"a"});
    OptionalBox<LaterValue> copy(original);
    ASSERT_TRUE(copy);
    // The arrow operator gives the address of the held value, so different addresses with equal
    // contents prove a copy of its own.
    EXPECT_NE(copy.operator->(), original.operator->());
    EXPECT_EQ(copy, original);

    OptionalBox<LaterValue> assigned;
    assigned = original;
    EXPECT_EQ(assigned, original);
    // Self-assignment must keep the value: an assignment that released the old one before copying
    // would end up empty.
    const auto& itself = assigned;
    assigned = itself;
    EXPECT_EQ(assigned->id, "a");
    assigned = OptionalBox<LaterValue>();
    EXPECT_FALSE(assigned);
    EXPECT_TRUE(original) << "assigning a copy away leaves the original";

    OptionalBox<LaterValue> moved(std::move(copy));
    EXPECT_EQ(moved->id, "a");
}

TEST(OptionalBox, AnObservedBoxNotifiesOnlyWhenTheHeldValueChanges) {
    BoxHolder holder;
    int calls = 0;
    auto subscription = holder.held.onChange([&] { ++calls; });

    EXPECT_FALSE(holder.held.set(std::nullopt));
    EXPECT_TRUE(holder.held.set(LaterValue{"a"}));
    EXPECT_FALSE(holder.held.set(std::optional<LaterValue>(LaterValue{"a"})))
        << "an equal value, stored anew";
    EXPECT_TRUE(holder.held.set(LaterValue{"b"}));
    EXPECT_TRUE(holder.held.set(std::nullopt));
    // Of the five calls to `set`, empty onto empty and "a" onto "a" are silent; "a", "b" and empty
    // again are the three changes.
    EXPECT_EQ(calls, 3);
    EXPECT_FALSE(holder.held.peek());
}
