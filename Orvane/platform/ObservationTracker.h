#pragma once
// A screen's refresh scope: see platform/Observed.h.

#include "platform/Observed.h"

#include <QObject>
#include <cstddef>
#include <functional>
#include <vector>

namespace orvane::platform {

// Records what a refresh reads and runs the refresh again, once per event-loop turn, after any of
// those members changed. Destroying the tracker (or its parent) ends every subscription.
class ObservationTracker : public QObject {
    Q_OBJECT
public:
    explicit ObservationTracker(std::function<void()> refresh, QObject* parent = nullptr);
    ~ObservationTracker() override;

    // Runs the refresh now, recording its reads; any refresh already scheduled is dropped.
    void refreshNow();

    // Whether a refresh is scheduled for the next turn.
    bool refreshPending() const { return pending_; }

    // How many trackers of this thread have a refresh scheduled (so that a test can let every
    // screen catch up with the model before it looks).
    static std::size_t pendingCount();

    // How many members the last refresh read.
    std::size_t observedCount() const { return observed_.size(); }

private:
    friend class ObservableBase;
    void noteRead(const ObservableBase* observable);
    void forget(const ObservableBase* observable);
    void changed();
    void dropSubscriptions();

    std::function<void()> refresh_;
    std::vector<const ObservableBase*> observed_;
    bool pending_ = false;
};

} // namespace orvane::platform
