#pragma once
// The fixed top row of the main window: the brand, one tab per section with live badges, the state
// of the processor in use (a dot and its name, with the build as tooltip), the read-only chip, the
// notice-center bell, the inspector toggle and the settings button. It keeps no state of its own.

#include "app-model/AppModelTypes.h"

#include <QColor>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>

namespace orvane::app {
struct CatalogState;
class LinkOperations;
struct LinkState;
class NavigationOperations;
struct NavigationState;
class NoticesOperations;
struct NoticesState;
} // namespace orvane::app
namespace orvane::platform {
class ObservationTracker;
}

namespace orvane::widgets {
class Chip;
class PaintedText;
class PlainSymbolButton;
class StatusDot;
} // namespace orvane::widgets

namespace orvane::shell {

class HeaderSectionTab;
class NoticeCenterButton;

class AppHeaderBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int barHeight = 54;
    static constexpr int brandWidth = 138;

    // The link and the processor in use, the sections with the tab shown, the events total of the
    // catalogue, and the notices of the bell.
    struct Parts {
        const app::LinkState& link;
        app::LinkOperations& linkOps;
        const app::NavigationState& navigation;
        app::NavigationOperations& navigationOps;
        const app::CatalogState& catalog;
        const app::NoticesState& noticeBoard;
        app::NoticesOperations& noticesOps;
    };

    explicit AppHeaderBar(Parts model, QWidget* parent = nullptr);
    ~AppHeaderBar() override;

    // Runs when the inspector toggle is clicked; by default it flips `showInspector`. The main
    // window sets its animated toggle here.
    std::function<void()> onToggleInspector;

    // The highlighted tab: events while a review is open, else the chosen section.
    static app::Section selectedSection(const Parts& model);
    // The badge of a section's tab: the events total, or the memory patterns (active and to
    // review), each only above 0.
    static std::optional<QString> badge(const Parts& model, app::Section section);
    // The application's build, then the engine's version, or why the processor cannot be used:
    // refused, another processor at its address, silent or not connected.
    static QString buildTooltip(const Parts& model);
    // The processor dot: green only while the engine of the profile in use answers and accepts the
    // profile; red while it refuses the token or another processor answers at its address; orange
    // otherwise (not connected, connecting, silent).
    static QColor processorDotColor(const Parts& model);

    HeaderSectionTab* tab(app::Section section) const;

private:
    void refresh();

    const Parts model_;
    std::array<HeaderSectionTab*, 4> tabs_{};
    QWidget* processorState_;
    widgets::StatusDot* processorDot_;
    widgets::PaintedText* processorName_;
    widgets::Chip* readOnly_;
    NoticeCenterButton* notices_;
    widgets::PlainSymbolButton* inspectorToggle_;
    widgets::PlainSymbolButton* settings_;
    platform::ObservationTracker* tracker_;
};

} // namespace orvane::shell
