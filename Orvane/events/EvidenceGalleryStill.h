#pragma once
// What the evidence gallery and the still focus view share: the address of an event's keyframe
// still, its reload key, the time text of a keyframe relative to the event's start, and the image
// block (the still at 16:9 with a badge at its bottom-left corner, clipped to rounded corners and
// outlined).

#include "records/Event.h"
#include "records/Keyframe.h"
#include "widgets/AccessibleView.h"

#include <QString>
#include <QWidget>
#include <optional>
#include <string>

namespace orvane::app {
class LinkOperations;
struct LinkState;
} // namespace orvane::app
namespace orvane::widgets {
class PaintedText;
class RemoteImage;
} // namespace orvane::widgets

namespace orvane::events {

class EvidenceStill {
public:
    EvidenceStill() = delete;

    // "/events/<id>/keyframes/<name>.jpg", the id and the file name each one percent-encoded path
    // segment; nothing when the id cannot stand as a segment (empty, "." or "..").
    static std::optional<QString> keyframePath(const std::string& eventID, const std::string& name);
    // The state of the event's clip, or the empty text: a change of it fetches the stills again.
    static QString reloadKey(const records::Event& event);
    // A position in the clip's video as it stands beside a capture time: marked as an offset into
    // the video ("+04:45:12"), so that it never reads as a time of day; "—" without a time.
    static std::string clipPosition(std::optional<double> seconds);
    // The keyframe's position in the video (`clipPosition`), after "<startText>" when it lies within
    // 0.05 s of the event's start, or after "1,5 s antes • " / "2 s depois • " otherwise; the
    // position alone when either time is missing.
    static std::string relativeTime(const records::Event& event, const records::Keyframe& keyframe,
                                    const std::string& startText);
};

// The still of one keyframe with a badge.
class KeyframeImageBlock : public QWidget, public widgets::AccessibleView {
    Q_OBJECT
public:
    // The link with the engine: the client the still is loaded with, the generation it belongs to,
    // and the engine's returns that load it again.
    struct Parts {
        const app::LinkState& link;
        app::LinkOperations& linkOps;
    };

    // An image named "Quadro-chave do evento"; its badge is a text of its own inside it.
    QAccessible::Role accessibleRole() const override { return QAccessible::Graphic; }
    QString accessibleText() const override { return QStringLiteral("Quadro-chave do evento"); }
    // `badgeInset` from the bottom-left corner; `badgePadding` left/right and top/bottom.
    KeyframeImageBlock(Parts model, const records::Event& event, const std::string& keyframeName,
                       const QString& badge, int badgeInset, QMargins badgePadding,
                       QWidget* parent = nullptr);

    widgets::RemoteImage* image() const { return image_; }
    QWidget* badge() const { return badge_; }
    widgets::PaintedText* badgeText() const { return badgeText_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    widgets::RemoteImage* image_ = nullptr;
    QWidget* missing_ = nullptr;
    QWidget* badge_;
    widgets::PaintedText* badgeText_;
    QWidget* outline_;
    int badgeInset_;
};

} // namespace orvane::events
