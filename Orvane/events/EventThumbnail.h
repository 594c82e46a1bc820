#pragma once
// The small picture that stands for an event in lists: one of its keyframes ("edge", else "before",
// else "after") with a tag saying when it was taken, or a placeholder when the event has none of
// them. The choice and the texts are here, together with the painting shared by the catalog's rows
// and the thumbnail view used elsewhere.

#include "records/Event.h"

#include <QImage>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <optional>
#include <string>

class QPainter;

namespace orvane::app {
class AppModel;
}
namespace orvane::widgets {
class RemoteImage;
} // namespace orvane::widgets

namespace orvane::events {

struct EventThumbnail {
    EventThumbnail() = delete;

    // The name of the keyframe to show, or nothing: the first of "edge", "before", "after" that one of
    // the event's keyframes carries (exact names).
    static std::optional<std::string> keyframeName(const records::Event& event);
    // "/events/<id>/keyframes/<name>.jpg", relative to the API base, with the id and the name each
    // percent-encoded as one path segment; nothing when either cannot stand as a segment.
    static std::optional<std::string> imagePath(const records::Event& event, const std::string& name);
    // The clip's state, or empty: the picture is fetched again when it changes.
    static std::string reloadKey(const records::Event& event);
    // "Durante", "Antes" or "Depois".
    static std::string tagText(const std::string& name);
    static std::string accessibilityLabel(bool hasKeyframe);

    // What the painter shows in the picture area.
    enum class Look { image, loading, failed };

    // Paints a thumbnail into `rect`: the backdrop, then the picture (fitted) with its tag, or the
    // loading or failure look with the tag, or the "Sem quadro" placeholder when `tag` is empty.
    static void paint(QPainter& painter, const QRectF& rect, const QString& tag, Look look,
                      const QImage* image);
    static void paintPlaceholder(QPainter& painter, const QRectF& rect);
    static void paintTag(QPainter& painter, const QRectF& rect, const QString& tag);
};

// The thumbnail as a view of its own, over the shared engine-image view.
class EventThumbnailView : public QWidget {
    Q_OBJECT
public:
    EventThumbnailView(app::AppModel& model, QWidget* parent = nullptr);

    void setEvent(const records::Event& event);
    const std::optional<std::string>& keyframe() const { return keyframe_; }
    widgets::RemoteImage* image() const { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    class Tag;
    app::AppModel& model_;
    std::optional<std::string> keyframe_;
    widgets::RemoteImage* image_ = nullptr;
    Tag* tag_ = nullptr;
};

} // namespace orvane::events
