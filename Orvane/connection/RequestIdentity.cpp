/*
 * Builds the headers that name the application and its wanted language, and adds each only where
 * the request has none.
 */
#include "connection/RequestIdentity.h"

#include <QCoreApplication>

namespace orvane::connection {

QByteArray RequestIdentity::userAgent() {
    // Read on each call, so a version set later still counts.
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QByteArray("Orvane") : "Orvane/" + version.toUtf8();
}

void RequestIdentity::apply(QNetworkRequest& request) {
    if (!request.hasRawHeader("Accept-Language")) {
        request.setRawHeader("Accept-Language", acceptLanguage);
    }
    if (!request.hasRawHeader("User-Agent")) {
        request.setRawHeader("User-Agent", userAgent());
    }
}

} // namespace orvane::connection
