// Endpoints of the read keys an engine issues and the servers linked into it.

#include "connection/APIClient.h"
#include "connection/PathSegment.h"
#include "records/ServerShare.h"

namespace orvane::connection {

QCoro::Task<records::ServerShares> APIClient::shares() {
    const QByteArray bytes = co_await data("GET", "/shares");
    co_return decode<records::ServerShares>(bytes);
}

QCoro::Task<void> APIClient::revokeShare(std::string shareID) {
    const std::string path = "/shares/" + pathSegment(shareID);
    co_await data("DELETE", path);
}

QCoro::Task<void> APIClient::removePeer(std::string peerID) {
    const std::string path = "/peers/" + pathSegment(peerID);
    co_await data("DELETE", path);
}

} // namespace orvane::connection
