#include "connection/EphemeralSessionManagers.h"

#include "platform/ApplicationTeardown.h"

#include <QCoreApplication>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QThread>
#include <utility>
#include <vector>

namespace orvane::connection {

namespace {

// A cookie jar that neither hands out nor keeps a cookie.
class NullCookieJar final : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

struct KeptManagers {
    std::vector<std::unique_ptr<QNetworkAccessManager>> idle;
    platform::ApplicationTeardown::Enrolment teardown;
};

// Made on first use and never destroyed: what it keeps ends at the teardown, while the application
// object still exists, not among the static destructors after it.
KeptManagers& keptManagers() {
    static KeptManagers* const kept = [] {
        auto* made = new KeptManagers;
        made->teardown = platform::ApplicationTeardown::enrol([made] { made->idle.clear(); });
        return made;
    }();
    return *kept;
}

// The managers kept for a worker thread's sessions, while its `ThreadKeeping` lives.
thread_local KeptManagers* workerKept = nullptr;

// The managers kept for the current thread's sessions; none for a thread that keeps none.
KeptManagers* keptHere() {
    return EphemeralSessionManagers::onMainThread() ? &keptManagers() : workerKept;
}

} // namespace

bool EphemeralSessionManagers::onMainThread() {
    const QCoreApplication* application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

EphemeralSessionManagers::ThreadKeeping::ThreadKeeping() {
    if (!onMainThread() && !workerKept) {
        workerKept = new KeptManagers;
        keeps_ = true;
    }
}

EphemeralSessionManagers::ThreadKeeping::~ThreadKeeping() {
    if (keeps_) {
        delete std::exchange(workerKept, nullptr);
    }
}

std::unique_ptr<QNetworkAccessManager> EphemeralSessionManagers::make() {
    auto manager = std::make_unique<QNetworkAccessManager>();
    manager->setCookieJar(new NullCookieJar(manager.get()));
    manager->setCache(nullptr);
    manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    manager->setStrictTransportSecurityEnabled(false);
    manager->setTransferTimeout(0);
    manager->setAutoDeleteReplies(false);
    // Nobody answers a server's or a proxy's request for credentials, so none is ever sent or kept:
    // such an answer arrives as it is (401, 407).
    return manager;
}

std::unique_ptr<QNetworkAccessManager> EphemeralSessionManagers::borrow() {
    if (platform::ApplicationTeardown::hasRun()) {
        return nullptr;
    }
    KeptManagers* kept = keptHere();
    if (!kept || kept->idle.empty()) {
        return make();
    }
    std::unique_ptr<QNetworkAccessManager> manager = std::move(kept->idle.back());
    kept->idle.pop_back();
    return manager;
}

void EphemeralSessionManagers::giveBack(std::unique_ptr<QNetworkAccessManager> manager) {
    if (!manager || platform::ApplicationTeardown::hasRun() ||
        manager->thread() != QThread::currentThread()) {
        return;
    }
    KeptManagers* kept = keptHere();
    if (kept && static_cast<int>(kept->idle.size()) < idleLimit) {
        kept->idle.push_back(std::move(manager));
    }
}

int EphemeralSessionManagers::idleCount() {
    const KeptManagers* kept = keptHere();
    return kept ? static_cast<int>(kept->idle.size()) : 0;
}

} // namespace orvane::connection
