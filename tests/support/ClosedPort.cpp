/*
 * Binds a temporary listener to port 0 so the system picks a free port, then releases it on
 * return.
 */
#include "ClosedPort.h"

#include <QHostAddress>
#include <QTcpServer>

namespace orvane::testing {

int freePort(const char* address) {
    QTcpServer probe;
    if (!probe.listen(QHostAddress(QString::fromLatin1(address)), 0)) {
        return 0;
    }
    return probe.serverPort();
}

std::string closedRemoteOrigin() {
    return "http://127.0.0.2:" + std::to_string(freePort("127.0.0.2"));
}

} // namespace orvane::testing
