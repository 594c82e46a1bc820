#pragma once
// The failure of an exchange that got no usable answer: no connection, a time-out, a cancellation, a
// TLS failure or a connection that broke off. It carries the network layer's own kind and text (Qt's
// texts, which the application shows in Portuguese through its installed translation), unchanged.

#include <QNetworkReply>
#include <exception>
#include <string>

namespace orvane::connection {

class TransportError final : public std::exception {
public:
    TransportError(QNetworkReply::NetworkError kind, std::string message);

    // The failure that `reply` finished with.
    static TransportError fromReply(const QNetworkReply& reply);
    // No data arrived for the idle time-out, or the whole transfer took longer than allowed.
    static TransportError timedOut();
    // The caller gave up on the transfer.
    static TransportError cancelled();

    QNetworkReply::NetworkError kind() const { return kind_; }
    const std::string& message() const { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    QNetworkReply::NetworkError kind_;
    std::string message_;
};

} // namespace orvane::connection
