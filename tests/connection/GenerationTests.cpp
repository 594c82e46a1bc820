/*
 * Checks by value the two types that tell one connection from another: every field takes part in
 * the comparison, and equal generations hash alike, so they can key an unordered set.
 */
#include "connection/EndpointGeneration.h"
#include "connection/GenerationGuard.h"

#include <gtest/gtest.h>
#include <unordered_set>

using namespace orvane::connection;

TEST(EndpointGeneration, IsTheSameConnectionOnlyWhenAllThreeFieldsAgree) {
    const EndpointGeneration current{"prof_a", "https://a.example", 3};
    EXPECT_EQ(current, (EndpointGeneration{"prof_a", "https://a.example", 3}));
    const std::vector<EndpointGeneration> others = {
        {"prof_b", "https://a.example", 3},  // another profile
        {"prof_a", "https://b.example", 3},  // the same profile after its address changed
        {"prof_a", "https://a.example", 4},  // a later client
        {"prof_a", "https://a.example", -1}, // a connection test of the profile
        {"", "", 0},                         // a probe of the local engine
    };
    std::unordered_set<EndpointGeneration> seen{current};
    for (const auto& other : others) {
        EXPECT_NE(current, other);
        seen.insert(other);
    }
    // Starting from current, the five others must bring the set to six. Two of them comparing
    // equal to each other would leave it smaller, which the comparisons with current alone can't
    // show.
    EXPECT_EQ(seen.size(), others.size() + 1);
    EXPECT_EQ(std::hash<EndpointGeneration>{}(current),
              std::hash<EndpointGeneration>{}(EndpointGeneration{"prof_a", "https://a.example", 3}));
}

TEST(GenerationGuard, ComparesBothFields) {
    const GenerationGuard guard{{"prof_local", "http://127.0.0.1:8765", 1}, 1};
    EXPECT_EQ(guard, (GenerationGuard{{"prof_local", "http://127.0.0.1:8765", 1}, 1}));
    // One field differs at a time, here 1 against 2, so a comparison that skipped it would fail.
    EXPECT_NE(guard, (GenerationGuard{{"prof_local", "http://127.0.0.1:8765", 1}, 2}));
    EXPECT_NE(guard, (GenerationGuard{{"prof_local", "http://127.0.0.1:8766", 1}, 1}));
}
