#pragma once
// The banners over the main window's content that say the selected engine cannot be used: the
// disconnected card while the link is down, and the processor card while the processor answered
// with another identity or refused the stored token. Each names the profile in use and offers the
// ways out: start the engine on this computer, choose the project folder, try again, or open the
// settings on the right tab.
//
// The overlay covers its parent (the content area) and follows its size; its cards sit at the top,
// centred, at most 720 wide. It has no background and takes pointer input only on its cards, and
// none at all while no card shows. The disconnected card fades in and out as the link changes.
// The height its cards take at the top is told (`reservedHeightChanged`), so that the content
// below leaves them that room and none of its controls lies under a card.

#include "app-model/AppModelTypes.h"
#include "shell/ParentCoverLayer.h"
#include "widgets/SoftShadow.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

class QPushButton;
class QVariantAnimation;

namespace orvane::app {
class LaunchOperations;
struct LaunchState;
class LinkOperations;
struct LinkState;
class NavigationOperations;
} // namespace orvane::app
namespace orvane::connection {
struct ProcessorProfile;
}
namespace orvane::platform {
class ObservationTracker;
}

namespace orvane::widgets {
class PaintedText;
} // namespace orvane::widgets

namespace orvane::shell {

class LaunchPhaseLine;

class BlockingBannerOverlay : public ParentCoverLayer {
    Q_OBJECT

public:
    static constexpr int inset = 14;
    static constexpr int spacing = 10;
    static constexpr int maxCardWidth = 720;
    static constexpr int fadeMs = 200;

    // The link with the profile in use, the local engine's launch, and the navigation that chooses the
    // settings tab and the profile to edit.
    struct Parts {
        const app::LinkState& link;
        app::LinkOperations& linkOps;
        const app::LaunchState& launch;
        app::LaunchOperations& launchOps;
        app::NavigationOperations& navigationOps;
    };

    // Brings the settings window forward, opening it when needed.
    using OpenSettings = std::function<void()>;

    // Opens the settings through the model's request.
    explicit BlockingBannerOverlay(Parts model, QWidget* parent = nullptr);
    BlockingBannerOverlay(Parts model, OpenSettings openSettings, QWidget* parent = nullptr);
    ~BlockingBannerOverlay() override;

    // The processor card's title and message for the model's processor status, if it has a card.
    std::optional<std::pair<QString, QString>> processorAlert() const;

    // The disconnected card, shown for `reason`.
    QWidget* disconnectedCard(const QString& reason);
    // The processor card, shown with `title` and `message`.
    QWidget* processorCard(const QString& title, const QString& message);

    // Whether a card is still fading.
    bool animating() const;
    // The height from the top that the cards on screen take, with the margin under them; 0 when no
    // card shows.
    int reservedHeight() const { return reservedHeight_; }

signals:
    void reservedHeightChanged(int height);

public:
    static const widgets::SoftShadow& shadow();
    static constexpr qreal cornerRadius = 12;

protected:
    void relayout() override;
    void paintEvent(QPaintEvent* event) override;

private:
    void build();
    void refresh();
    void updateShape();
    void fadeDisconnected(bool in);
    void settleDisconnected(bool in);
    qreal opacityOf(const QWidget* card) const;
    // The profile the cards name: the selected one, else the local one.
    connection::ProcessorProfile bannerProfile() const;
    void openSettings(app::SettingsTab tab);

    const Parts model_;
    OpenSettings openSettings_;

    QWidget* disconnected_;
    widgets::PaintedText* disconnectedTitle_;
    widgets::PaintedText* detail_;
    // Holds the launch line; shown only while the profile in use is the engine on this computer.
    QWidget* launchBox_;
    LaunchPhaseLine* launchLine_;
    QPushButton* chooseRepoRoot_;
    QPushButton* launch_;
    QPushButton* retry_;
    QPushButton* settings_;

    QWidget* processor_;
    widgets::PaintedText* processorTitle_;
    widgets::PaintedText* processorMessage_;
    QPushButton* processors_;

    // Whether the link was down at the last refresh, and the fade of the disconnected card.
    bool showsDisconnected_ = false;
    // The disconnected card shows and is yet to be said: it waits while a launch is coming.
    bool disconnectedUnsaid_ = false;
    bool showsProcessor_ = false;
    // The title of the processor card last announced (empty while none shows).
    QString announcedProcessor_;
    QPointer<QVariantAnimation> fade_;
    qreal disconnectedOpacity_ = 1;
    int reservedHeight_ = 0;

    platform::ObservationTracker* tracker_;
};

} // namespace orvane::shell
