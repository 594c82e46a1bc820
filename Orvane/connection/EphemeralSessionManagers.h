#pragma once
// The network managers under the engine sessions, kept for reuse. A manager is costly to make and to
// end: its construction, the transport thread it starts on its first request and joins when it goes,
// and a fresh connection for each request. Sessions come and go with each download, so a session
// borrows a manager here and gives it back when it ends; up to `idleLimit` idle managers are kept.
// Each is set up once as every session needs it (a cookie jar that stores nothing, no disk cache, no
// automatic redirect, no transfer time-out of its own, replies kept until let go), and nothing of a
// request stays in it but its open connections, which a later request to the same server may use.
//
// The kept managers end with the application (`platform::ApplicationTeardown`); from then on none is
// lent. Managers are kept for the main thread's sessions, and for a worker thread's while a
// `ThreadKeeping` lives on it; any other thread's session makes a manager of its own.

#include <QNetworkAccessManager>
#include <memory>

namespace orvane::connection {

class EphemeralSessionManagers {
public:
    static constexpr int idleLimit = 8;

    // Keeps the managers of the sessions made on the thread that makes it, a worker thread, for
    // their reuse there while it lives; it ends those it kept when it goes. Made and ended on that
    // thread, before its sessions and after them.
    class ThreadKeeping {
    public:
        ThreadKeeping();
        ~ThreadKeeping();
        ThreadKeeping(const ThreadKeeping&) = delete;
        ThreadKeeping& operator=(const ThreadKeeping&) = delete;

    private:
        bool keeps_ = false;
    };

    // A manager set up for a session: a kept one, or a new one; nothing once the application has
    // ended.
    static std::unique_ptr<QNetworkAccessManager> borrow();
    // Takes back a manager whose replies have all been let go: kept for the next session, or ended
    // when enough are kept already or the application has ended.
    static void giveBack(std::unique_ptr<QNetworkAccessManager> manager);
    // A manager set up for a session, never kept.
    static std::unique_ptr<QNetworkAccessManager> make();
    // The idle managers kept for the current thread's sessions.
    static int idleCount();
    static bool onMainThread();
};

} // namespace orvane::connection
