/*
 * Judges a port and a listen address by syntax alone, with no lookup or bind. The address is
 * trimmed, then a colon sends it to Qt's IPv6 parser, and other text is split at its dots and
 * tried as IPv4, then as a host name.
 */
#include "settings/ServerFieldRules.h"

#include <QHostAddress>
#include <QString>
#include <algorithm>
#include <cctype>
#include <vector>

namespace orvane::settings::ServerFieldRules {

namespace {

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Keeps empty pieces, so "a..b" gives "a", "", "b", which isHostName refuses. The result has at
// least one element, which makes parts.back() valid there.
std::vector<std::string> labels(const std::string& name) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    while (true) {
        const auto dot = name.find('.', start);
        parts.push_back(name.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) {
            return parts;
        }
        start = dot + 1;
    }
}

bool allDigits(const std::string& text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

bool isDottedIPv4(const std::vector<std::string>& parts) {
    if (parts.size() != 4) {
        return false;
    }
    return std::all_of(parts.begin(), parts.end(), [](const std::string& part) {
        // The length test comes before std::stoi, which would throw on a number too long for an
        // int.
        return allDigits(part) && part.size() <= 3 && std::stoi(part) <= 255;
    });
}

bool isHostName(const std::string& name, const std::vector<std::string>& parts) {
    if (name.size() > 253) {
        return false;
    }
    const bool labelsHold = std::all_of(parts.begin(), parts.end(), [](const std::string& part) {
        return !part.empty() && part.size() <= 63 && part.front() != '-' && part.back() != '-' &&
               std::all_of(part.begin(), part.end(),
                           [](unsigned char c) { return std::isalnum(c) || c == '-'; });
    });
    // A name whose last label is a number would be read as an address.
    return labelsHold && !allDigits(parts.back());
}

} // namespace

std::optional<std::string> portProblem(std::int64_t port) {
    if (port >= 1 && port <= 65535) {
        return std::nullopt;
    }
    return "A porta deve ser um número de 1 a 65535.";
}

std::optional<std::string> bindHostProblem(const std::string& host) {
    const std::string name = trimmed(host);
    if (name.find(':') != std::string::npos) {
        const QHostAddress address(QString::fromStdString(name));
        if (address.protocol() == QAbstractSocket::IPv6Protocol && address.scopeId().isEmpty()) {
            return std::nullopt;
        }
    } else if (!name.empty()) {
        const std::vector<std::string> parts = labels(name);
        if (isDottedIPv4(parts) || isHostName(name, parts)) {
            return std::nullopt;
        }
    }
    return "Use um endereço IP (como 127.0.0.1 ou 0.0.0.0) ou um nome de máquina.";
}

} // namespace orvane::settings::ServerFieldRules
