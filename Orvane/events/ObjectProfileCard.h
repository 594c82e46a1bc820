#pragma once
// The one view of a tracked object's profile: a zoomable crop of the full picture around the object,
// its appearance, shape, size and trajectory, the hypothesis sentence, the limitation chips, the
// secondary measurements and where the picture comes from. It loads nothing and holds no model: its
// builder hands it every input ready to show. Its own state is the zoom (starting at x4) and whether
// the secondary measurements are open, both kept while the card stays in place.

#include "events/ObjectProfile.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QWidget>
#include <optional>
#include <utility>
#include <vector>

class QToolButton;

namespace orvane::widgets {
class Chip;
class PaintedText;
class SelectableText;
class StatusDot;
} // namespace orvane::widgets

namespace orvane::events {

struct ObjectProfileCardInputs {
    QString identifier;
    QString statusText;
    QColor statusColor;
    bool isStale = false;
    std::optional<QImage> fullImage;
    std::optional<QPointF> centerInImage;
    std::optional<QSizeF> imageSize;
    // Where `fullImage` lies in the picture `imageSize` and `centerInImage` describe: a part of it
    // around the centre, at least as large as the widest crop window; (0, 0): the whole picture.
    QPoint imageOrigin;
    QString originNote;
    QString appearance;
    QString shape;
    std::optional<QString> sizeText;
    std::optional<QString> trajectoryText;
    QString hypothesisSentence;
    std::vector<std::pair<QString, QString>> secondary;
    // Engine limitation keys.
    std::vector<std::string> limitations;
    std::optional<QString> emptyMessage;
};

class ObjectProfileCard : public QWidget {
    Q_OBJECT
public:
    explicit ObjectProfileCard(QWidget* parent = nullptr);

    void setInputs(ObjectProfileCardInputs inputs);
    const ObjectProfileCardInputs& inputs() const { return inputs_; }

    ObjectZoom zoom() const { return zoom_; }
    void setZoom(ObjectZoom zoom);
    // The crop shown now, when the picture is shown and the window fits in it.
    std::optional<QRect> crop() const;
    // Whether the picture (rather than the empty box) is shown.
    bool showsPicture() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    class Portrait;
    class ZoomButton;
    class ChipFlow;
    void refresh();
    void rebuildSecondary();

    ObjectProfileCardInputs inputs_;
    ObjectZoom zoom_ = ObjectZoom::x4;

    widgets::SelectableText* identifier_;
    widgets::StatusDot* statusDot_;
    widgets::PaintedText* status_;
    widgets::Chip* staleChip_;
    QWidget* picture_;
    Portrait* portrait_;
    widgets::PaintedText* cropCaption_;
    std::vector<ZoomButton*> zoomButtons_;
    QWidget* emptyBox_;
    widgets::PaintedText* emptyMessage_;
    widgets::SelectableText* appearance_;
    widgets::SelectableText* shape_;
    QWidget* sizeRow_;
    widgets::SelectableText* size_;
    QWidget* trajectoryRow_;
    widgets::SelectableText* trajectory_;
    widgets::SelectableText* hypothesis_;
    ChipFlow* limitations_;
    QToolButton* secondaryToggle_;
    QWidget* secondaryContent_;
    // The secondary measurements the rows were made for: made again only when they change, since
    // the replay card is given new inputs on every frame.
    std::optional<std::vector<std::pair<QString, QString>>> secondaryShown_;
    widgets::PaintedText* originNote_;
};

} // namespace orvane::events
