#pragma once
// The content of the single "updates" window ("Atualização"): which build is installed and, by
// edition, either the manual-download notice of the public editions or the private update channel
// with its check and install buttons, the release found and the install's log.
//
// All behaviour lives in the `UpdateService` the view holds; the view shows its fields (redrawn by
// observation) and calls `check()` and `install()`. Its first appearance checks once by itself.
// The window is destroyed when closed, so the next opening starts with a new service; a check or an
// install still running keeps the old service alive and ends in it.

#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QLabel;
class QPushButton;

namespace orvane::local_engine {
class UpdateService;
}
namespace orvane::platform {
class ObservationTracker;
}
namespace orvane::widgets {
class ActivitySpinner;
class PaintedText;
} // namespace orvane::widgets

namespace orvane::updates {

class LinkButton;

class UpdateView : public QWidget {
    Q_OBJECT
public:
    // Opens an address: a web page in the default browser, the log in its default application.
    using Opener = std::function<void(const QUrl&)>;

    static constexpr int contentWidth = 540;

    // Opens addresses through the desktop (xdg-open); an address that could not be opened is said
    // in the window. An empty `opener` does the same.
    explicit UpdateView(std::shared_ptr<local_engine::UpdateService> updater, QWidget* parent = nullptr);
    UpdateView(std::shared_ptr<local_engine::UpdateService> updater, Opener opener,
               QWidget* parent = nullptr);
    ~UpdateView() override;

    const std::shared_ptr<local_engine::UpdateService>& updater() const { return updater_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void refresh();
    void fitHeight();
    // The line under the window's parts that says why an address was not opened; none hides it.
    void showOpenProblem(const std::optional<std::string>& problem);

    std::shared_ptr<local_engine::UpdateService> updater_;
    Opener opener_;
    platform::ObservationTracker* tracker_ = nullptr;
    bool checkedOnAppearance_ = false;

    widgets::PaintedText* installedBuild_ = nullptr;
    QWidget* publicPart_ = nullptr;
    LinkButton* publicLink_ = nullptr;
    QUrl publicURL_;
    QWidget* privatePart_ = nullptr;
    widgets::PaintedText* releaseTitle_ = nullptr;
    widgets::PaintedText* message_ = nullptr;
    widgets::ActivitySpinner* progress_ = nullptr;
    QPushButton* checkButton_ = nullptr;
    QPushButton* installButton_ = nullptr;
    LinkButton* releasesLink_ = nullptr;
    QPushButton* logButton_ = nullptr;
    widgets::PaintedText* openProblem_ = nullptr;
};

} // namespace orvane::updates
