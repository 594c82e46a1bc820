#include "connection/ProcessorEndpoint.h"

#include <gtest/gtest.h>

using orvane::connection::ProcessorEndpoint;
using Kind = ProcessorEndpoint::Problem::Kind;

namespace {

struct Accepted {
    std::string typed;
    bool allowHTTP;
    std::string scheme;
    std::string host;
    std::optional<std::int64_t> port;
    std::string origin;
};

struct Refused {
    std::string typed;
    bool allowHTTP;
    Kind kind;
    std::string scheme = {}; // only for unsupportedScheme
};

} // namespace

TEST(ProcessorEndpoint, AcceptsAddressesWithTheirCanonicalOrigin) {
    const std::vector<Accepted> cases = {
        {"localhost:8765", false, "http", "localhost", 8765, "http://localhost:8765"},
        {"  \n localhost:8765 \t\r\n", false, "http", "localhost", 8765, "http://localhost:8765"},
        {"\u00a0localhost:8765\u3000", false, "http", "localhost", 8765, "http://localhost:8765"},
        {"192.168.1.50:8765", true, "http", "192.168.1.50", 8765, "http://192.168.1.50:8765"},
        {"203.0.113.7", false, "https", "203.0.113.7", std::nullopt, "https://203.0.113.7"},
        {"example.org", false, "https", "example.org", std::nullopt, "https://example.org"},
        {"example.org:8765/", false, "https", "example.org", 8765, "https://example.org:8765"},
        {"HTTPS://Example.ORG:443/", false, "https", "example.org", 443, "https://example.org"},
        {"https://example.org:", false, "https", "example.org", std::nullopt, "https://example.org"},
        {"https://example.org:/", false, "https", "example.org", std::nullopt, "https://example.org"},
        {"https://example.org:00443", false, "https", "example.org", 443, "https://example.org"},
        {"http://localhost:80", false, "http", "localhost", 80, "http://localhost"},
        {"http://localhost:443", false, "http", "localhost", 443, "http://localhost:443"},
        {"https://example.org:80", false, "https", "example.org", 80, "https://example.org:80"},
        {"http://127.0.0.1:8765", false, "http", "127.0.0.1", 8765, "http://127.0.0.1:8765"},
        {"http://127.200.3.4", false, "http", "127.200.3.4", std::nullopt, "http://127.200.3.4"},
        {"http://[::1]:8765", false, "http", "::1", 8765, "http://[::1]:8765"},
        {"http://[0:0:0:0:0:0:0:1]", false, "http", "0:0:0:0:0:0:0:1", std::nullopt,
         "http://[0:0:0:0:0:0:0:1]"},
        {"[::1]:8765", false, "https", "::1", 8765, "https://[::1]:8765"},
        {"http://[FD00::5]", true, "http", "fd00::5", std::nullopt, "http://[fd00::5]"},
        {"http://[fe80::1]", true, "http", "fe80::1", std::nullopt, "http://[fe80::1]"},
        {"http://100.64.0.1", true, "http", "100.64.0.1", std::nullopt, "http://100.64.0.1"},
        {"http://100.127.255.255", true, "http", "100.127.255.255", std::nullopt, "http://100.127.255.255"},
        {"http://172.31.0.1", true, "http", "172.31.0.1", std::nullopt, "http://172.31.0.1"},
        {"http://169.254.3.4", true, "http", "169.254.3.4", std::nullopt, "http://169.254.3.4"},
        {"http://10.1.2.3:65535", true, "http", "10.1.2.3", 65535, "http://10.1.2.3:65535"},
        {"https://1e100.example", false, "https", "1e100.example", std::nullopt, "https://1e100.example"},
        {"https://123.example.org", false, "https", "123.example.org", std::nullopt,
         "https://123.example.org"},
        {"https://my_host-1.lan", false, "https", "my_host-1.lan", std::nullopt, "https://my_host-1.lan"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const auto result = ProcessorEndpoint::parse(c.typed, c.allowHTTP);
        ASSERT_TRUE(result.ok()) << result.problem().message();
        EXPECT_EQ(result->scheme, c.scheme);
        EXPECT_EQ(result->host, c.host);
        EXPECT_EQ(result->port, c.port);
        EXPECT_EQ(result->origin(), c.origin);
    }
}

TEST(ProcessorEndpoint, RefusesEachProblemAtItsOwnStep) {
    const std::vector<Refused> cases = {
        // 1: nothing typed
        {"", false, Kind::empty},
        {"   ", false, Kind::empty},
        {"\n\t \u2028", true, Kind::empty},
        // 2: spaces and controls inside
        {"https://exa mple.org", false, Kind::malformed},
        {"https://exa\tmple.org", false, Kind::malformed},
        {"https://example\x01.org", false, Kind::malformed},
        {"https://example.org\x7f", false, Kind::malformed},
        {"https://exa\u00a0mple.org", false, Kind::malformed},
        {std::string("https://exa\0mple.org", 20), false, Kind::malformed},
        {"https://example.org\xff", false, Kind::malformed},
        // 3: a scheme-relative text
        {"//example.org", false, Kind::malformed},
        // 4: unreadable
        {"https://exa_mple!.org/%zz", false, Kind::malformed},
        {"https://[::1", false, Kind::malformed},
        {"https://[::1]x", false, Kind::malformed},
        {"https://[fe80::1%25eth0]", true, Kind::malformed},
        {"https://example.org:8a", false, Kind::malformed},
        {"https://a@b@example.org", false, Kind::malformed},
        {"https://exämple.org", false, Kind::malformed},
        {"://example.org", false, Kind::malformed},
        // 5: scheme
        {"ftp://example.org", false, Kind::unsupportedScheme, "ftp"},
        {"FTP://example.org", false, Kind::unsupportedScheme, "ftp"},
        {"ws://localhost:8765", true, Kind::unsupportedScheme, "ws"},
        // 6 to 9: anything besides scheme, host and port
        {"https://user@example.org", false, Kind::userInfoNotAllowed},
        {"https://user:secret@example.org", false, Kind::userInfoNotAllowed},
        {"https://@example.org", false, Kind::userInfoNotAllowed},
        {"https://example.org/api/v1", false, Kind::pathNotAllowed},
        {"https://example.org//", false, Kind::pathNotAllowed},
        {"example.org/api", false, Kind::pathNotAllowed},
        {"https://example.org?", false, Kind::queryNotAllowed},
        {"https://example.org/?a=1", false, Kind::queryNotAllowed},
        {"https://example.org#", false, Kind::fragmentNotAllowed},
        {"https://example.org/#top", false, Kind::fragmentNotAllowed},
        // 10: host
        {"https://", false, Kind::missingHost},
        {"https://:8765", false, Kind::missingHost},
        {":8765", false, Kind::missingHost},
        // 11: numeric forms that are not a dotted quad
        {"https://134744072", false, Kind::ambiguousNumericHost},
        {"https://8.8.8", false, Kind::ambiguousNumericHost},
        {"https://0x8080808", false, Kind::ambiguousNumericHost},
        {"https://0x10.example.org", false, Kind::ambiguousNumericHost},
        {"http://10.0.0", true, Kind::ambiguousNumericHost},
        {"https://192.168.1.256", false, Kind::ambiguousNumericHost},
        {"https://1.2.3.4.5", false, Kind::ambiguousNumericHost},
        {"https://010.0.0.1", false, Kind::ambiguousNumericHost},
        // 12: implausible hosts
        {"https://1.2.3.4.", false, Kind::malformed},
        {"https://a..b", false, Kind::malformed},
        {"https://.example.org", false, Kind::malformed},
        {"https://example.org.", false, Kind::malformed},
        {"https://exa_mple!.org", false, Kind::malformed},
        {"https://exa%41mple.org", false, Kind::malformed},
        // 13: port
        {"https://example.org:0", false, Kind::badPort},
        {"https://example.org:65536", false, Kind::badPort},
        {"https://example.org:99999999999999999999", false, Kind::badPort},
        // 15: plain HTTP
        {"192.168.1.50:8765", false, Kind::insecureNotConfirmed},
        {"http://[fd00::5]", false, Kind::insecureNotConfirmed},
        {"http://[fe80::1]", false, Kind::insecureNotConfirmed},
        {"http://100.64.0.1", false, Kind::insecureNotConfirmed},
        {"http://203.0.113.7", true, Kind::insecurePublicHost},
        {"http://example.org", true, Kind::insecurePublicHost},
        {"http://printer.local", true, Kind::insecurePublicHost},
        {"http://a.localhost", true, Kind::insecurePublicHost},
        {"http://100.128.0.1", true, Kind::insecurePublicHost},
        {"http://100.63.255.255", true, Kind::insecurePublicHost},
        {"http://172.32.0.1", true, Kind::insecurePublicHost},
        {"http://172.15.0.1", true, Kind::insecurePublicHost},
        {"http://169.253.3.4", true, Kind::insecurePublicHost},
        {"http://[::ffff:192.168.1.1]", true, Kind::insecurePublicHost},
        {"http://[fec0::1]", true, Kind::insecurePublicHost},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const auto result = ProcessorEndpoint::parse(c.typed, c.allowHTTP);
        ASSERT_FALSE(result.ok()) << result->origin();
        EXPECT_EQ(result.problem().kind(), c.kind);
        EXPECT_EQ(result.problem().scheme(), c.scheme);
    }
}

TEST(ProcessorEndpoint, ProblemMessagesAreTheOperatorTexts) {
    using Problem = ProcessorEndpoint::Problem;
    const std::vector<std::pair<Problem, std::string>> cases = {
        {Problem::unsupportedScheme("ftp"), "Esquema “ftp” não é aceito. Use http:// ou https://."},
        {Problem(Kind::empty), "Informe o endereço do processador (ex.: https://processador.local:8765)."},
        {Problem(Kind::malformed),
         "Endereço inválido. Use apenas esquema, host e porta: https://servidor:8765."},
        {Problem(Kind::missingHost), "Endereço sem host. Informe o nome ou o IP do processador."},
        {Problem(Kind::userInfoNotAllowed),
         "Não coloque usuário ou senha no endereço. A autenticação usa o token do perfil."},
        {Problem(Kind::pathNotAllowed),
         "Informe apenas o endereço raiz, sem caminho. O cliente acrescenta /api/v1."},
        {Problem(Kind::queryNotAllowed), "Não use parâmetros de consulta no endereço do perfil."},
        {Problem(Kind::fragmentNotAllowed), "Não use fragmento (#) no endereço do perfil."},
        {Problem(Kind::badPort), "Porta inválida. Use um número entre 1 e 65535."},
        {Problem(Kind::ambiguousNumericHost),
         "Endereço numérico ambíguo. Escreva o IP completo em quatro partes (ex.: 192.168.1.50); formas como "
         "134744072, 0x8080808 ou 8.8.8 não são aceitas."},
        {Problem(Kind::insecurePublicHost),
         "http:// só é aceito em IP privado literal (rede local, loopback ou túnel, ex.: 192.168.1.50 ou "
         "100.x.y.z). Um nome como “processador.local” pode apontar para qualquer endereço, então exige "
         "https:// ou um túnel privado."},
        {Problem(Kind::insecureNotConfirmed), "Endereço em http:// sem criptografia. Marque “Aceitar HTTP "
                                              "nesta rede privada” para continuar, ou use "
                                              "https://."},
    };
    for (const auto& [problem, text] : cases) {
        EXPECT_EQ(problem.message(), text);
    }
    // The quotation marks are the typographic pair.
    EXPECT_NE(cases[0].second.find("\u201c"), std::string::npos);
    EXPECT_NE(cases[0].second.find("\u201d"), std::string::npos);
}

TEST(ProcessorEndpoint, ProblemEqualityComparesTheSchemeOnlyForUnsupportedSchemes) {
    using Problem = ProcessorEndpoint::Problem;
    EXPECT_EQ(Problem::unsupportedScheme("ftp"), Problem::unsupportedScheme("ftp"));
    EXPECT_NE(Problem::unsupportedScheme("ftp"), Problem::unsupportedScheme("ws"));
    EXPECT_EQ(Problem(Kind::badPort), Problem(Kind::badPort));
    EXPECT_NE(Problem(Kind::badPort), Problem(Kind::empty));
}

TEST(ProcessorEndpoint, SpellingsOfOneAddressShareTheirOrigin) {
    const std::vector<std::string> spellings = {
        "https://h", "HTTPS://H/", "https://h:", "https://h:443", "h", " h:443/ "};
    for (const auto& typed : spellings) {
        SCOPED_TRACE(typed);
        const auto result = ProcessorEndpoint::parse(typed, false);
        ASSERT_TRUE(result.ok());
        EXPECT_EQ(result->origin(), "https://h");
    }
}

TEST(ProcessorEndpoint, ClassifiesHostsFromTheirLiteralText) {
    struct Case {
        std::string host;
        bool loopback;
        bool privateNetwork;
    };
    const std::vector<Case> cases = {
        {"localhost", true, true},
        {"LocalHost", true, true},
        {"127.0.0.1", true, true},
        {"127.255.255.254", true, true},
        {"::1", true, true},
        {"0:0:0:0:0:0:0:1", true, true},
        {"10.0.0.1", false, true},
        {"100.64.0.0", false, true},
        {"100.127.255.255", false, true},
        {"100.128.0.0", false, false},
        {"169.254.0.1", false, true},
        {"172.16.0.1", false, true},
        {"172.31.255.255", false, true},
        {"172.32.0.1", false, false},
        {"192.168.0.1", false, true},
        {"192.169.0.1", false, false},
        {"fc00::1", false, true},
        {"FD12:3456::1", false, true},
        {"fe80::1", false, true},
        {"febf::1", false, true},
        {"fec0::1", false, false},
        {"::ffff:127.0.0.1", false, false},
        {"[::1]", false, false},
        {"8.8.8.8", false, false},
        {"printer.local", false, false},
        {"sub.localhost", false, false},
        {"localhost.", false, false},
        {"0x7f.0.0.1", false, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(ProcessorEndpoint::isLoopbackHost(c.host), c.loopback);
        EXPECT_EQ(ProcessorEndpoint::isPrivateHost(c.host), c.privateNetwork);
    }
}
