// What the listen address and port fields accept, case by case.

#include "settings/ServerFieldRules.h"

#include <gtest/gtest.h>

namespace orvane::settings {
namespace {

// Runs tables of inputs through the two static rules, each of which returns an optional message:
// empty means the value is accepted, a text means it is refused. Nothing else is set up, so a
// failure points at the rule itself.
TEST(ServerFieldRules, AListenAddressIsAnIPOrAHostName) {
    const struct {
        const char* host;
        bool accepted;
    } cases[] = {
        {"127.0.0.1", true},
        {"0.0.0.0", true},
        {" 192.168.0.9 ", true},
        {"::", true},
        {"::1", true},
        {"fe80::1", true},
        {"localhost", true},
        {"estacao-1.local", true},
        {"99999999999", false},
        {"256.1.1.1", false},
        {"1.2.3", false},
        {"1.2.3.4.5", false},
        {"", false},
        {"   ", false},
        {"host name", false},
        {"-host", false},
        {"host..local", false},
        {"10.0.0.1:8765", false},
        {"fe80::1%eth0", false},
        {"192.168.0.1/24", false},
    };
    for (const auto& c : cases) {
        const std::optional<std::string> problem = ServerFieldRules::bindHostProblem(c.host);
        EXPECT_EQ(!problem.has_value(), c.accepted) << '"' << c.host << '"';
        // One sentence serves for all refusals, so the table needs only a flag for each host.
        if (problem) {
            EXPECT_EQ(*problem, "Use um endereço IP (como 127.0.0.1 ou 0.0.0.0) ou um nome de máquina.");
        }
    }
}

TEST(ServerFieldRules, APortRunsFromOneTo65535) {
    for (const std::int64_t port :
         {std::int64_t{1}, std::int64_t{80}, std::int64_t{8765}, std::int64_t{65535}}) {
        EXPECT_FALSE(ServerFieldRules::portProblem(port)) << port;
    }
    // 0 and 65536 lie one step outside the accepted ends. 99999999999 does not fit in 32 bits, so
    // the 64-bit type brings it to the rule whole.
    for (const std::int64_t port :
         {std::int64_t{-5}, std::int64_t{0}, std::int64_t{65536}, std::int64_t{99999999999}}) {
        EXPECT_EQ(ServerFieldRules::portProblem(port), "A porta deve ser um número de 1 a 65535.") << port;
    }
}

} // namespace
} // namespace orvane::settings
