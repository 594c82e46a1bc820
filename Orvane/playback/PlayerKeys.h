#pragma once
// The player's keys of a review, wherever its focus is: Left and Right step one frame, Page Up and
// Page Down move one second, Space plays or pauses. A control that uses the key itself keeps it: a
// text field, a list, a combo box, another slider, a picker's arrows, a button's Space.
//
// It watches the key presses of the application while its owner lives, and acts on those whose
// focus lies in the scope it is given.

#include <QObject>
#include <functional>

class QKeyEvent;
class QWidget;

namespace orvane::playback {

class PlayerKeys final : public QObject {
public:
    struct Actions {
        std::function<void(int frames)> step;
        std::function<void(double seconds)> move;
        std::function<void()> togglePlay;
    };

    // Acts while `owner` is shown, for a focus that `inScope` accepts. `slider` is the clip's own
    // position slider, whose arrows and pages already step and move the clip.
    PlayerKeys(QWidget* owner, const QWidget* slider, std::function<bool(const QWidget*)> inScope,
               Actions actions);

    // Whether `focus` keeps `key` for itself.
    static bool usesKey(const QWidget* focus, int key, const QWidget* slider);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool act(const QKeyEvent& key);

    QWidget* const owner_;
    const QWidget* const slider_;
    const std::function<bool(const QWidget*)> inScope_;
    const Actions actions_;
};

} // namespace orvane::playback
