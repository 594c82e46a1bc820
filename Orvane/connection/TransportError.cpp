#include "connection/TransportError.h"

#include <QCoreApplication>

namespace orvane::connection {

TransportError::TransportError(QNetworkReply::NetworkError kind, std::string message)
    : kind_(kind)
    , message_(std::move(message)) {}

TransportError TransportError::fromReply(const QNetworkReply& reply) {
    return TransportError(reply.error(), reply.errorString().toStdString());
}

// The two texts below are Qt's own, looked up in its translation catalogue, so they read exactly as
// the network layer's other failures do.
TransportError TransportError::timedOut() {
    return TransportError(
        QNetworkReply::TimeoutError,
        QCoreApplication::translate("QNativeSocketEngine", "Network operation timed out").toStdString());
}

TransportError TransportError::cancelled() {
    return TransportError(
        QNetworkReply::OperationCanceledError,
        QCoreApplication::translate("QNetworkReplyImpl", "Operation canceled").toStdString());
}

} // namespace orvane::connection
