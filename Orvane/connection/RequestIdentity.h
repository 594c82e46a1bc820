#pragma once
// What every request to an engine says of its sender: the application by name and version, and
// Brazilian Portuguese as the language wanted for the texts the engine writes. Without it the
// network library would ask for English and name a browser.

#include <QByteArray>
#include <QNetworkRequest>

namespace orvane::connection {

struct RequestIdentity {
    static constexpr const char* acceptLanguage = "pt-BR, pt;q=0.9";

    // "Orvane/<version>", or "Orvane" while the application has no version set.
    static QByteArray userAgent();

    // Gives `request` both headers, leaving a value its caller set.
    static void apply(QNetworkRequest& request);
};

} // namespace orvane::connection
