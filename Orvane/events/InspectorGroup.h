#pragma once
// A collapsible, titled section of the event inspector's technical area.
//
// Whether it is open is not kept here but in the model's set of expanded inspector groups, under the
// group's key: a group opened for one event stays open for the next, and every group with the same
// key opens and closes together. The header (chevron, title and an optional summary in the accent
// colour: beside the title at the trailing edge, or under it, wrapped, when it does not fit there) is
// always shown; the content only while the group is open.

#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <QWidget>
#include <optional>
#include <string>

class QBoxLayout;

namespace orvane::app {
class NavigationOperations;
struct NavigationState;
} // namespace orvane::app
namespace orvane::platform {
class ObservationTracker;
}
namespace orvane::widgets {
class PaintedText;
} // namespace orvane::widgets

namespace orvane::events {

class InspectorGroup : public QWidget {
    Q_OBJECT
public:
    // The navigation, which keeps which groups are open.
    struct Parts {
        const app::NavigationState& navigation;
        app::NavigationOperations& navigationOps;
    };

    // Takes `content` (it becomes the group's child).
    InspectorGroup(Parts model, std::string key, const QString& title, const std::optional<QString>& summary,
                   const QColor& accent, QWidget* content, QWidget* parent = nullptr);

    const std::string& key() const { return key_; }
    bool isOpen() const { return open_; }
    QAbstractButton* header() const { return header_; }
    QWidget* content() const { return content_; }
    widgets::PaintedText* summaryView() const { return summary_; }
    widgets::PaintedText* titleView() const { return title_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    // Puts the summary beside the title, on one line, or under it, wrapped.
    void placeSummary(bool under);
    // Places the summary for the group's state and the room its header has.
    void placeSummaryForRoom();

    const Parts model_;
    std::string key_;
    bool open_ = false;
    bool refreshed_ = false;
    QAbstractButton* header_;
    QWidget* chevron_;
    widgets::PaintedText* title_;
    widgets::PaintedText* summary_;
    QBoxLayout* row_;
    QBoxLayout* under_;
    // Where the summary is: none yet, beside the title or under it.
    std::optional<bool> summaryUnder_;
    QWidget* body_;
    QWidget* content_;
    platform::ObservationTracker* tracker_;
};

} // namespace orvane::events
