#pragma once
// The failure of an exchange that got no usable answer: no connection, a time-out, a cancellation, a
// TLS failure or a connection that broke off. It carries the network layer's kind, a short Portuguese
// sentence for the operator chosen by that kind, and the network layer's own text (which names hosts,
// ports and library details, in whatever language the library speaks) for the log.

#include <QNetworkReply>
#include <exception>
#include <string>

namespace orvane::connection {

class TransportError final : public std::exception {
public:
    // `detail` is the network layer's own description; the shown message is made from `kind`.
    TransportError(QNetworkReply::NetworkError kind, std::string detail, bool answerBegun = false);

    // The failure that `reply` finished with. `answerBegun`: the status line had arrived, so the
    // answer broke off on its way rather than never coming.
    static TransportError fromReply(const QNetworkReply& reply, bool answerBegun = false);
    // No data arrived for the idle time-out, or the whole transfer took longer than allowed.
    static TransportError timedOut();
    // The caller gave up on the transfer.
    static TransportError cancelled();
    // The answer kept coming too slowly to count as moving (a time-out too, of the same sentence).
    static TransportError tooSlow();

    // The operator's sentence for a failure of this kind ("O motor recusou a conexão.").
    static std::string sentence(QNetworkReply::NetworkError kind, bool answerBegun = false);

    QNetworkReply::NetworkError kind() const { return kind_; }
    // What the operator reads: one Portuguese sentence.
    const std::string& message() const { return message_; }
    // The network layer's own text, for the log only.
    const std::string& detail() const { return detail_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    QNetworkReply::NetworkError kind_;
    std::string message_;
    std::string detail_;
};

} // namespace orvane::connection
