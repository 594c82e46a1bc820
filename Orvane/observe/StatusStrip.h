#pragma once
// The one-line status bar under the live picture: a row of dots with short texts that scrolls
// sideways when it is wider than the strip and never wraps. It shows what its owner hands it
// (`StatusStripTexts::Strip`, recomputed at every refresh) and reports its two buttons.

#include "observe/StatusStripTexts.h"
#include "widgets/AccessibleView.h"

#include <QScrollArea>
#include <functional>
#include <vector>

class QHBoxLayout;
class QPushButton;

namespace orvane::widgets {
class Chip;
class PaintedText;
class StatusDot;
} // namespace orvane::widgets

namespace orvane::observe {

class RoundedBar;

// Read by assistive technology as a status bar, its items as its texts.
class StatusStrip : public QWidget, public widgets::AccessibleView {
    Q_OBJECT
public:
    explicit StatusStrip(QWidget* parent = nullptr);

    QAccessible::Role accessibleRole() const override { return QAccessible::StatusBar; }
    QString accessibleText() const override { return {}; }

    void setStrip(const StatusStripTexts::Strip& strip);

    // "Reconhecer" and "Gerenciar espaço".
    std::function<void()> onAcknowledgeWake;
    std::function<void()> onManageSpace;

    QScrollArea* scrollArea() const { return scroll_; }

private:
    // A dot and a one-line text, optionally after a separator.
    struct ItemView {
        QWidget* box = nullptr;
        widgets::StatusDot* dot = nullptr;
        widgets::PaintedText* text = nullptr;
    };
    ItemView addItem(QHBoxLayout* row, const char* name, bool separated);
    static void show(ItemView& view, const std::optional<StatusStripTexts::Item>& item);

    RoundedBar* background_;
    QScrollArea* scroll_;
    ItemView link_;
    ItemView recording_;
    ItemView continuous_;
    QPushButton* manageSpace_;
    widgets::PaintedText* recordingMessage_;
    ItemView memory_;
    ItemView frameAge_;
    ItemView storage_;
    ItemView timeCalibration_;
    ItemView autoQueue_;
    ItemView awake_;
    ItemView reconnects_;
    QWidget* wake_;
    widgets::PaintedText* wakeText_;
    QPushButton* acknowledge_;
    QWidget* limitations_;
    QHBoxLayout* limitationRow_;
    std::vector<std::string> shownLimitations_;
};

} // namespace orvane::observe
