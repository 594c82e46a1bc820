#pragma once
// The thin bar of the replay transport: the clip's length, the stretch of it that the event covers
// and the playhead. `ReplayIntervalBarValues` says where the span and the playhead lie on a bar of a
// given width.

#include <QRectF>
#include <QWidget>
#include <optional>

namespace orvane::playback {

struct ReplayIntervalBarValues {
    double duration = 0;
    std::optional<double> eventStart;
    std::optional<double> eventEnd;
    double position = 0;
    bool operator==(const ReplayIntervalBarValues&) const = default;

    // The event's span on a bar `width` wide: at least 3 points; none without a start or a duration.
    std::optional<QRectF> span(double width, double height) const;
    // The 2-point playhead centred on the position; none without a duration.
    std::optional<QRectF> playhead(double width, double height) const;
};

class ReplayIntervalBar final : public QWidget {
    Q_OBJECT
public:
    static constexpr int barHeight = 6;

    explicit ReplayIntervalBar(QWidget* parent = nullptr);
    void setValues(const ReplayIntervalBarValues& values);
    const ReplayIntervalBarValues& values() const { return values_; }

    QSize sizeHint() const override { return {200, barHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ReplayIntervalBarValues values_;
};

} // namespace orvane::playback
