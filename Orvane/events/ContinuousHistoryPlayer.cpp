/*
 * Shows one player's picture and mirrors its state in a play button, a position bar and a time
 * label. State comes in through refresh(), which the tracker runs and which copies the player's
 * values into the controls. Commands go out through the button and the bar, which call the player
 * and leave it to a later refresh() to show the outcome. The player is held by a QPointer, so both
 * directions first check that it still exists.
 */
#include "events/ContinuousHistoryPlayer.h"

#include "platform/ObservationTracker.h"
#include "playback/PlayerLayerView.h"
#include "player/ReviewPlayback.h"
#include "presentation/Theme.h"
#include "records/Formatters.h"
#include "widgets/SliderReading.h"
#include "widgets/Symbols.h"
#include "widgets/Typography.h"
#include "widgets/WidgetParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace orvane::events {

using presentation::Theme;
using namespace widgets::symbol_literals;

namespace {
// The position bar counts tenths of a second.
constexpr double barSteps = 10.0;
} // namespace

ContinuousHistoryPlayer::ContinuousHistoryPlayer(QWidget* parent)
    : QWidget(parent) {
    setObjectName("segmentPlayer");
    auto* column = widgets::stack(this, 6);
    picture_ = new playback::PlayerLayerView(this);
    picture_->setObjectName("segmentPicture");
    picture_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    column->addWidget(picture_, 1);

    auto* bar = new QHBoxLayout();
    bar->setSpacing(8);
    play_ = new QToolButton(this);
    play_->setObjectName("segmentPlay");
    play_->setAutoRaise(true);
    play_->setIconSize(QSize(18, 18));
    connect(play_, &QToolButton::clicked, this, [this] {
        // The pointer is empty without a player and also once its owner has destroyed it; the
        // click then does nothing.
        if (player::ReviewPlayback* player = player_.data()) {
            player->togglePlay();
        }
    });
    bar->addWidget(play_);
    position_ = new QSlider(Qt::Horizontal, this);
    position_->setObjectName("segmentPosition");
    position_->setRange(0, 0);
    position_->setAccessibleName(QStringLiteral("Posição no trecho"));
    // Read as the time it stands for, in whole seconds as its text shows it, not as a count of
    // tenths of a second.
    widgets::readSliderAs(position_, [](int position) {
        // barSteps is a double, so position 75 becomes 7.5 seconds rather than being cut to 7.
        return QString::fromStdString(records::Formatters::mediaTimeShort(position / barSteps));
    });
    // The picture follows the bar once it is let go: one seek per drag.
    connect(position_, &QSlider::sliderReleased, this, [this] {
        if (player::ReviewPlayback* player = player_.data()) {
            player->seek(static_cast<double>(position_->value()) / barSteps);
        }
    });
    connect(position_, &QSlider::actionTriggered, this, [this](int action) {
        // A click or a key press on the bar moves it without a drag; seek to where it lands.
        if (action != QAbstractSlider::SliderMove && !position_->isSliderDown()) {
            if (player::ReviewPlayback* player = player_.data()) {
                player->seek(static_cast<double>(position_->sliderPosition()) / barSteps);
            }
        }
    });
    bar->addWidget(position_, 1);
    time_ = new QLabel(this);
    time_->setObjectName("segmentTime");
    time_->setTextFormat(Qt::PlainText);
    time_->setFont(widgets::Typography::monospacedFont(11));
    QPalette palette = time_->palette();
    palette.setColor(QPalette::WindowText, Theme::textSecondary());
    time_->setPalette(palette);
    bar->addWidget(time_);
    column->addLayout(bar);

    // Comes last, because refresh() writes to all the controls made above. The first run puts them
    // in their state without a player.
    tracker_ = new platform::ObservationTracker([this] { refresh(); }, this);
    tracker_->refreshNow();
}

void ContinuousHistoryPlayer::setPlayer(player::ReviewPlayback* player) {
    // Makes repeated calls with the same player cheap; the owning sheet calls this at each of its
    // redraws.
    if (player_.data() == player) {
        return;
    }
    // Must be set before the refresh below, which reads player_.
    player_ = player;
    picture_->setPlayer(player, player ? player->eventID : std::string(), {});
    tracker_->refreshNow();
}

QString ContinuousHistoryPlayer::timeText() const {
    return time_->text();
}

void ContinuousHistoryPlayer::refresh() {
    player::ReviewPlayback* player = player_.data();
    // A player that has failed counts as not ready, even if it was ready before, so both controls
    // are disabled.
    const bool ready = player && player->isReady.get() && !player->failed.get();
    const bool playing = player && player->isPlaying.get();
    const double duration = player ? player->duration.get() : 0;
    const double current = player ? player->currentTime.get() : 0;
    play_->setEnabled(ready);
    play_->setIcon(
        widgets::Symbols::icon(playing ? "pause.fill"_sym : "play.fill"_sym, Theme::textPrimary(), 18));
    const QString playHelp = playing ? QStringLiteral("Pausar") : QStringLiteral("Reproduzir");
    if (play_->accessibleName() != playHelp) {
        play_->setToolTip(playHelp);
        play_->setAccessibleName(playHelp);
    }
    position_->setEnabled(ready && duration > 0);
    // A duration of 12.34 s gives 123 steps. Zero, NaN and infinity give 0, since converting a
    // non-finite double to int is undefined.
    const int steps =
        duration > 0 && std::isfinite(duration) ? static_cast<int>(std::round(duration * barSteps)) : 0;
    // The range goes before the value, because the slider clamps a value to the range it has at
    // that moment.
    position_->setRange(0, steps);
    // While the user holds the handle, playback must not pull it away. Setting the value from code
    // triggers neither of the two connected signals, so it causes no seek.
    if (!position_->isSliderDown()) {
        // The inner max keeps the upper bound from falling below 0, as std::clamp needs its bounds
        // in order.
        const double shown = std::isfinite(current) ? std::clamp(current, 0.0, std::max(duration, 0.0)) : 0.0;
        position_->setValue(static_cast<int>(std::round(shown * barSteps)));
    }
    time_->setText(QString::fromStdString(
        records::Formatters::mediaTimeShort(player ? std::optional<double>(current) : std::nullopt) + " / " +
        records::Formatters::mediaTimeShort(duration > 0 ? std::optional<double>(duration) : std::nullopt)));
}

} // namespace orvane::events
