#pragma once
// The engine's qualitative strength of a hypothesis as three segments and a caption.

#include "widgets/AccessibleView.h"

#include <QColor>
#include <QString>
#include <QWidget>
#include <optional>
#include <string>

namespace orvane::widgets {

class PaintedText;

class StrengthMeter : public QWidget, public AccessibleView {
    Q_OBJECT

public:
    explicit StrengthMeter(const std::optional<std::string>& strength = std::nullopt,
                           QWidget* parent = nullptr);

    void setStrength(const std::optional<std::string>& strength);
    const std::optional<std::string>& strength() const { return strength_; }

    // 0 to 3 lit segments for a strength key (exact keys; anything else lights none).
    static int level(const std::optional<std::string>& strength);
    static const QColor& levelColor(int level);
    static QString caption(const std::optional<std::string>& strength);
    static const QString& helpText();

    static constexpr int segmentCount = 3;
    static constexpr int segmentWidth = 16;
    static constexpr int segmentHeight = 4;
    static constexpr int segmentSpacing = 3;

    // A meter named by its caption.
    QAccessible::Role accessibleRole() const override { return QAccessible::ProgressBar; }
    QString accessibleText() const override { return caption(strength_); }

    QWidget* segmentsView() const { return segments_; }
    PaintedText* captionView() const { return caption_; }

private:
    std::optional<std::string> strength_;
    QWidget* segments_;
    PaintedText* caption_;
};

} // namespace orvane::widgets
