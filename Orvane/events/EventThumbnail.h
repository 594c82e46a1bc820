#pragma once
// The small picture that stands for an event in lists: one of its keyframes ("edge", else "before",
// else "after") with a tag saying when it was taken, or a placeholder when the event has none of
// them. The choice and the texts are here, together with the painting shared by the catalog's rows
// and the thumbnail view used elsewhere (the inspector, the overview's event rows).

#include "platform/Observed.h"
#include "records/Event.h"
#include "widgets/AccessibleView.h"

#include <QImage>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <optional>
#include <string>

class QPainter;

namespace orvane::app {
class LinkOperations;
struct LinkState;
} // namespace orvane::app
namespace orvane::connection {
class RemoteImageStore;
}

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

    // Paints a thumbnail into `rect`: the backdrop, then the picture (fitted, inside the rounded
    // shape) with its tag, or the loading or failure look with the tag, or the "Sem quadro"
    // placeholder when `tag` is empty; then the outline. A small thumbnail (a list row of the
    // overview) keeps what fits: the tag only when it fits whole, the placeholder's and the failure's
    // symbol without their caption.
    static void paint(QPainter& painter, const QRectF& rect, const QString& tag, Look look,
                      const QImage* image);
    static void paintPlaceholder(QPainter& painter, const QRectF& rect);
    static void paintTag(QPainter& painter, const QRectF& rect, const QString& tag);
    // The tag fits whole inside `rect`, with its insets.
    static bool tagFits(const QRectF& rect, const QString& tag);
};

// The thumbnail as a view of its own: as tall as 16:9 of its width (unless its size is fixed), its
// picture asked of the shared image store at about the size shown (decoded off the main thread),
// held while the view lives and drawn by the painter above.
class EventThumbnailView : public QWidget, public widgets::AccessibleView {
    Q_OBJECT
public:
    // The link with the engine: the client its picture is loaded with and the generation it belongs
    // to.
    struct Parts {
        const app::LinkState& link;
        app::LinkOperations& linkOps;
    };

    explicit EventThumbnailView(Parts model, QWidget* parent = nullptr);
    EventThumbnailView(Parts model, connection::RemoteImageStore& store, QWidget* parent = nullptr);

    // An image, named by whether it shows a keyframe.
    QAccessible::Role accessibleRole() const override { return QAccessible::Graphic; }
    QString accessibleText() const override { return {}; }
    // The tag drawn over the picture ("Durante"), or the placeholder's "Sem quadro".
    QString accessibleDescription() const override;
    ~EventThumbnailView() override;

    void setEvent(const records::Event& event);
    const std::optional<std::string>& keyframe() const { return keyframe_; }
    // The picture's path and reload key (empty without a keyframe).
    const QString& path() const { return path_; }
    const QString& reloadKey() const { return reloadKey_; }
    EventThumbnail::Look look() const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    // The size in pixels the picture is asked for at a view of `pixels`: the width rounded up to a
    // step of 64, at 16:9, so that small changes of the view's size keep the picture it holds.
    static QSize requestSize(QSize pixels);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void ask();
    QString imageKey() const;

    const Parts model_;
    connection::RemoteImageStore& store_;
    std::optional<std::string> keyframe_;
    QString path_;
    QString reloadKey_;
    // The picture held and the sized key it came under; the sized key asked for and whether it failed.
    std::optional<QImage> image_;
    QString heldKey_;
    QString askedKey_;
    bool failed_ = false;
    // Why the picture that failed could not be had, when more than its absence is known; shown as the
    // tooltip and read with the description.
    QString failure_;
    void tellFailure(QString failure);
    // The engine came back: a picture that failed while it was away is asked for again.
    platform::Subscription returnsWatch_;
};

} // namespace orvane::events
