#pragma once
// A picker whose choice acts on the engine (the camera in use, the processor in use, a rule's
// state): keys choose, they do not act.
//
// On the closed picker the arrow, page, Home and End keys and typed letters only move through the
// entries, and each entry is said as it comes (Qt would take each one as chosen at once). The
// choice is made by Return, Space or the picker's list; then the screen is told. Escape goes back
// to the entry in force and says it; leaving the picker (Tab, a click elsewhere) goes back to it in
// silence. A picker that only filters or shows keeps Qt's own way.

#include <QObject>
#include <QVariant>
#include <functional>

class QComboBox;

namespace orvane::widgets {

class ConfirmedChoice final : public QObject {
public:
    // `chosen` is called with the index of each entry the operator chooses (also the one in force,
    // chosen again from the list). Lives as long as `combo`.
    ConfirmedChoice(QComboBox* combo, std::function<void(int index)> chosen);

    // Shows the entry at `index` as the one in force (a screen's refresh), unless the operator is
    // moving through the entries: the one he is on stays shown until he chooses or leaves (or it
    // is no longer offered).
    void showChosen(int index);

    // The operator has moved to an entry other than the one in force and not chosen it yet.
    bool browsing() const { return browsing_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void activated(int index);
    void goBack();

    QComboBox* combo_;
    std::function<void(int)> chosen_;
    int inForce_;
    bool browsing_ = false;
    QVariant browsed_;
    // A key on the closed picker is being handled: what Qt takes as chosen meanwhile is only a move.
    bool keyed_ = false;
};

} // namespace orvane::widgets
