/*
 * Turns repeated hold requests into single acquire and release calls, with setHeld acting only
 * when the request differs from isHeld_ and the id from a granted acquire kept for its release.
 */
#include "local-engine/SleepGuard.h"

#include <string>

namespace orvane::local_engine {

SleepGuard::SleepGuard(std::shared_ptr<platform::IdleInhibitor> inhibitor, platform::Clock& clock)
    : inhibitor_(std::move(inhibitor))
    , clock_(clock) {}

SleepGuard::~SleepGuard() {
    if (isHeld_ && inhibitor_) {
        inhibitor_->release(assertionID_);
    }
}

void SleepGuard::setHeld(bool held) {
    if (held && !isHeld_) {
        acquire();
    } else if (!held && isHeld_) {
        release();
    }
}

void SleepGuard::acquire() {
    // A missing inhibitor yields -1 and so takes the refusal path; isHeld_ stays false, and the
    // next setHeld(true) tries again.
    const platform::IdleInhibitor::Acquired acquired =
        inhibitor_ ? inhibitor_->acquire(reason) : platform::IdleInhibitor::Acquired{-1, 0};
    if (acquired.result != 0) {
        log_.error("pedido de impedir a suspensão recusado: código " + std::to_string(acquired.result));
        refused_ = true;
        return;
    }
    refused_ = false;
    assertionID_ = acquired.id;
    isHeld_ = true;
    heldSince_ = clock_.now();
    log_.info("suspensão por inatividade impedida");
}

void SleepGuard::release() {
    if (!isHeld_) {
        return;
    }
    const int result = inhibitor_ ? inhibitor_->release(assertionID_) : 0;
    // A failed release is only logged. The state is cleared regardless, so a later hold starts
    // with a fresh acquire.
    if (result != 0) {
        log_.error("liberação do impedimento de suspensão falhou: código " + std::to_string(result));
    }
    assertionID_ = 0;
    isHeld_ = false;
    heldSince_.reset();
    log_.info("suspensão por inatividade liberada");
}

} // namespace orvane::local_engine
