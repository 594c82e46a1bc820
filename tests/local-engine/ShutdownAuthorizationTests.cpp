/*
 * Pins down when the local engine may be shut down, as a table of profiles and supervisors with
 * the expected answer. canShutdown says yes for a local profile on a loopback address whose
 * supervisor is "app" or "none", and no once one of these conditions fails or the profile carries
 * a gateway ID. A second part checks that another port alone breaks the match between a profile
 * and an endpoint generation.
 */
#include "connection/ProcessorProfile.h"
#include "local-engine/EngineShutdownAuthorization.h"

#include <gtest/gtest.h>

using orvane::connection::EndpointGeneration;
using orvane::connection::ProcessorKind;
using orvane::connection::ProcessorProfile;
using orvane::local_engine::EngineShutdownAuthorization;

TEST(EngineShutdownAuthorizationTest, OnlyTheTrustedLocalEngineThatNothingElseRestarts) {
    // The kind is set after the built-in profile is made, so the remote row differs from an
    // accepted one in that field alone.
    const auto profile = [](std::string origin, ProcessorKind kind = ProcessorKind::local) {
        ProcessorProfile p = ProcessorProfile::builtInLocal(std::move(origin));
        p.kind = kind;
        return p;
    };
    ProcessorProfile gateway = profile("http://127.0.0.1:8765");
    gateway.gatewayPeerID = "peer_1";
    ProcessorProfile viaProfile = profile("http://127.0.0.1:8765");
    viaProfile.gatewayProfileID = "prof_x";

    struct Case {
        ProcessorProfile profile;
        std::optional<std::string> supervisor;
        bool allowed;
    };
    const Case cases[] = {
        {profile("http://127.0.0.1:8765"), "app", true},
        {profile("http://127.0.0.1:8765"), "none", true},
        {profile("http://LOCALHOST:8765"), "app", true},
        {profile("http://127.8.9.10:8765"), "app", true},
        {profile("http://[::1]:8765"), "none", true},
        {profile("http://127.0.0.1:8765"), "launchd", false},
        {profile("http://127.0.0.1:8765"), "App", false},
        {profile("http://127.0.0.1:8765"), std::nullopt, false},
        {profile("http://192.168.1.20:8765"), "app", false},
        {profile("http://127.0.0.1:8765", ProcessorKind::remote), "app", false},
        {gateway, "app", false},
        {viaProfile, "app", false},
        {profile("not an address"), "app", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EngineShutdownAuthorization::canShutdown(c.profile, c.supervisor), c.allowed)
            << c.profile.origin << " " << c.supervisor.value_or("<none>");
    }

    const EndpointGeneration generation{"prof_local", "http://127.0.0.1:8765", 4};
    EXPECT_TRUE(EngineShutdownAuthorization::profileMatches(profile("http://127.0.0.1:8765"), generation));
    EXPECT_FALSE(EngineShutdownAuthorization::profileMatches(profile("http://127.0.0.1:9000"), generation));
}
