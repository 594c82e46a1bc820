#include "playback/PlaybackTransport.h"

#include "presentation/Theme.h"
#include "records/Formatters.h"
#include "widgets/AccessibleText.h"
#include "widgets/PaintedText.h"
#include "widgets/PointerSlider.h"
#include "widgets/SegmentedPicker.h"
#include "widgets/SliderReading.h"
#include "widgets/Symbols.h"
#include "widgets/Typography.h"
#include "widgets/WidgetParts.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace orvane::playback {

using presentation::Theme;
using widgets::PaintedText;
using widgets::Symbols;
using widgets::Typography;
using namespace widgets::symbol_literals;
namespace Formatters = records::Formatters;

namespace {

// Slider steps per clip second.
constexpr double sliderScale = 1000;

QPushButton* symbolButton(const widgets::SymbolName& symbol, const QString& help, QWidget* parent,
                          const char* name) {
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setIcon(Symbols::icon(symbol, Theme::textPrimary(), 14));
    button->setToolTip(help);
    button->setAccessibleName(help);
    return button;
}

} // namespace

// The clip's position slider: a click on the groove goes to the point clicked, the arrow keys step
// one frame, Page Up and Page Down move one second, Home and End go to the ends.
class ClipSlider final : public widgets::PointerSlider {
public:
    explicit ClipSlider(QWidget* parent)
        : PointerSlider(Qt::Horizontal, parent) {
        setPageStep(static_cast<int>(sliderScale));
    }

    std::function<void(int)> onStep;

    // Shows `position`. The playing clip's own advance moves the knob alone (`quietly`): a new
    // value is told to assistive technology, which a screen reader reads out at every frame. The
    // value catches up at the next position shown otherwise.
    void show(int position, bool quietly) {
        if (quietly) {
            const bool tracking = hasTracking();
            setTracking(false);
            setSliderPosition(position);
            setTracking(tracking);
            quietSince_ = true;
            // What a screen reader reads of it stays that of the knob; the operator who holds the
            // slider hears what their keys do, and the bridge is told as the focus comes.
            if (!hasFocus()) {
                widgets::tellSliderPosition(this);
            }
            return;
        }
        if (quietSince_ && position == sliderPosition()) {
            return;
        }
        // Where a frame step from the keys lands is said by the review, to the tenth of a second:
        // the knob's whole second would say it again, or say nothing new.
        if (stepped_ && position != sliderPosition()) {
            stepped_ = false;
            show(position, true);
            return;
        }
        quietSince_ = false;
        setValue(position);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        stepped_ = false;
        int frames = 0;
        switch (event->key()) {
        case Qt::Key_Right:
        case Qt::Key_Up:
            frames = 1;
            break;
        case Qt::Key_Left:
        case Qt::Key_Down:
            frames = -1;
            break;
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End: {
            // From where the knob shows, which a playing clip moved ahead of the value.
            const int from = sliderPosition();
            const int to =
                event->key() == Qt::Key_Home ? minimum()
                : event->key() == Qt::Key_End
                    ? maximum()
                    : std::clamp(from + (event->key() == Qt::Key_PageUp ? pageStep() : -pageStep()),
                                 minimum(), maximum());
            event->accept();
            quietSince_ = false;
            setValue(to);
            return;
        }
        default:
            PointerSlider::keyPressEvent(event);
            return;
        }
        if (layoutDirection() == Qt::RightToLeft &&
            (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) {
            frames = -frames;
        }
        event->accept();
        if (onStep) {
            stepped_ = true;
            onStep(frames);
        }
    }

    void mousePressEvent(QMouseEvent* event) override {
        stepped_ = false;
        PointerSlider::mousePressEvent(event);
    }

private:
    // The knob was moved alone and has stayed there since: its value lags behind it.
    bool quietSince_ = false;
    // An arrow key asked for a frame step whose position is still to show.
    bool stepped_ = false;
};

namespace {

QString mediaShort(double seconds) {
    return QString::fromStdString(Formatters::mediaTimeShort(seconds));
}

} // namespace

const std::vector<std::pair<double, const char*>>& PlaybackTransport::rates() {
    static const std::vector<std::pair<double, const char*>> values{
        {0.25, "0,25×"}, {0.5, "0,5×"}, {1.0, "1×"}};
    return values;
}

PlaybackTransport::PlaybackTransport(QWidget* parent)
    : QWidget(parent) {
    setObjectName("playbackTransport");
    auto* column = widgets::stack(this, 6);

    QFont head = Typography::caption();
    head.setWeight(QFont::DemiBold);
    playhead_ = new PaintedText(QString(), head, Theme::cyan(), this);
    playhead_->setObjectName("playhead");
    playhead_->setTabularDigits(true);
    column->addWidget(playhead_, 0, Qt::AlignHCenter);

    bar_ = new ReplayIntervalBar(this);
    bar_->setObjectName("intervalBar");
    column->addWidget(bar_);

    auto* row = new QHBoxLayout();
    row->setSpacing(10);
    play_ = symbolButton("play.fill"_sym, QStringLiteral("Reproduzir"), this, "playButton");
    connect(play_, &QPushButton::clicked, this, [this] {
        if (onTogglePlay) {
            onTogglePlay();
        }
    });
    row->addWidget(play_);
    back_ = symbolButton("backward.frame"_sym, QStringLiteral("Quadro anterior"), this, "stepBack");
    connect(back_, &QPushButton::clicked, this, [this] {
        if (onStep) {
            onStep(-1);
        }
    });
    row->addWidget(back_);
    forward_ = symbolButton("forward.frame"_sym, QStringLiteral("Próximo quadro"), this, "stepForward");
    connect(forward_, &QPushButton::clicked, this, [this] {
        if (onStep) {
            onStep(1);
        }
    });
    row->addWidget(forward_);
    auto* slider = new ClipSlider(this);
    clipSlider_ = slider;
    slider->onStep = [this](int frames) {
        if (onStep) {
            onStep(frames);
        }
    };
    slider_ = slider;
    slider_->setObjectName("positionSlider");
    slider_->setAccessibleName(QStringLiteral("Posição no clipe"));
    // Read as the time its knob stands for, in whole seconds of the clip as the position text shows
    // it, not as a count of milliseconds.
    widgets::readSliderAs(slider_, [](int position) { return mediaShort(position / sliderScale); });
    slider_->setRange(0, 100);
    connect(slider_, &QSlider::valueChanged, this, [this](int value) {
        if (!updating_ && onSeek) {
            onSeek(value / sliderScale);
        }
    });
    row->addWidget(slider_, 1);
    position_ = new PaintedText(QString(), Typography::caption(), Theme::textSecondary(), this);
    position_->setObjectName("positionText");
    position_->setTabularDigits(true);
    row->addWidget(position_);

    rateGroup_ = new widgets::SegmentedPicker(widgets::ChoiceKind::options,
                                              QStringLiteral("Velocidade de reprodução"), this);
    rateGroup_->setObjectName("ratePicker");
    rateGroup_->setFixedWidth(150);
    rateGroup_->setToolTip(QStringLiteral("Velocidade de reprodução"));
    int id = 0;
    for (const auto& [value, label] : rates()) {
        rateGroup_->addSegment(QString::fromUtf8(label), id, QStringLiteral("rate%1").arg(id), false);
        ++id;
    }
    connect(rateGroup_, &widgets::SegmentedPicker::chosenByOperator, this, [this](int which) {
        if (!updating_ && onRate && which >= 0 && which < static_cast<int>(rates().size())) {
            onRate(rates()[static_cast<std::size_t>(which)].first);
        }
    });
    row->addWidget(rateGroup_);
    column->addLayout(row);

    auto* nav = new QHBoxLayout();
    nav->setSpacing(8);
    goToEvent_ = new QPushButton(QStringLiteral("Ir ao evento"), this);
    goToEvent_->setObjectName("goToEvent");
    connect(goToEvent_, &QPushButton::clicked, this, [this] {
        if (onGoToEvent) {
            onGoToEvent();
        }
    });
    nav->addWidget(goToEvent_);
    findObject_ = new QPushButton(QStringLiteral("Encontrar objeto"), this);
    findObject_->setObjectName("findObject");
    connect(findObject_, &QPushButton::clicked, this, [this] {
        if (onFindObject) {
            onFindObject();
        }
    });
    nav->addWidget(findObject_);
    pickerBox_ = new QWidget(this);
    auto* pickerRow = new QHBoxLayout(pickerBox_);
    pickerRow->setContentsMargins(0, 0, 0, 0);
    pickerRow->setSpacing(6);
    auto* pickerTitle = new QLabel(QStringLiteral("Alvo"), pickerBox_);
    pickerTitle->setTextFormat(Qt::PlainText);
    pickerRow->addWidget(pickerTitle);
    picker_ = new QComboBox(pickerBox_);
    picker_->setObjectName("trackPicker");
    picker_->setMaximumWidth(220);
    connect(picker_, &QComboBox::activated, this, [this](int index) {
        if (!updating_ && onChooseTrack && index >= 0) {
            onChooseTrack(picker_->itemData(index).toString().toStdString());
        }
    });
    pickerRow->addWidget(picker_);
    nav->addWidget(pickerBox_);
    nav->addStretch(1);
    note_ = new PaintedText(QString(), Typography::caption(), Theme::cyan(), this);
    note_->setObjectName("jumpNote");
    nav->addWidget(note_);
    column->addLayout(nav);
}

void PlaybackTransport::setValues(const TransportValues& v) {
    updating_ = true;
    playhead_->setText(mediaShort(v.currentTime));
    bar_->setValues({v.layoutDuration, v.eventStart, v.eventEnd, v.currentTime});
    if (playLook_ != v.playing) {
        playLook_ = v.playing;
        play_->setIcon(
            Symbols::icon(v.playing ? "pause.fill"_sym : "play.fill"_sym, Theme::textPrimary(), 14));
        const QString playHelp = v.playing ? QStringLiteral("Pausar") : QStringLiteral("Reproduzir");
        play_->setToolTip(playHelp);
        widgets::setAccessibleName(play_, playHelp);
    }

    // The knob is the operator's while held: the player's position, which follows the drag a little
    // behind, would pull it back.
    if (!slider_->isSliderDown()) {
        const int end = static_cast<int>(std::lround(v.layoutDuration * sliderScale));
        slider_->setRange(0, end);
        const double shown = std::min(v.seekTarget.value_or(v.currentTime), v.layoutDuration);
        // The clip's own advance is not read out, nor where it stopped (the pause says it); a
        // position the operator chose is (the slider's keys and pointer set it outside these
        // updates, a step lands in a clip at rest).
        clipSlider_->show(
            std::isfinite(shown) ? static_cast<int>(std::lround(std::max(shown, 0.0) * sliderScale)) : 0,
            v.playing || wasPlaying_);
        wasPlaying_ = v.playing;
    }
    position_->setText(mediaShort(v.currentTime) + QStringLiteral(" / ") + mediaShort(v.duration));

    for (std::size_t i = 0; i < rates().size(); ++i) {
        if (std::abs(rates()[i].first - v.rate) < 1e-9) {
            rateGroup_->setChosen(static_cast<int>(i));
        }
    }
    goToEvent_->setEnabled(v.canGoToEvent);
    findObject_->setEnabled(v.canFindObject);

    pickerBox_->setVisible(v.tracks.size() >= 2);
    bool same = picker_->count() == static_cast<int>(v.tracks.size());
    for (int i = 0; same && i < picker_->count(); ++i) {
        const auto& [id, label] = v.tracks[static_cast<std::size_t>(i)];
        same = picker_->itemData(i).toString().toStdString() == id &&
               picker_->itemText(i).toStdString() == label;
    }
    if (!same) {
        picker_->clear();
        for (const auto& [id, label] : v.tracks) {
            picker_->addItem(QString::fromStdString(label), QString::fromStdString(id));
        }
    }
    picker_->setCurrentIndex(picker_->findData(QString::fromStdString(v.chosenTrack)));

    note_->setVisible(v.jumpNote.has_value());
    note_->setText(v.jumpNote ? QString::fromStdString(*v.jumpNote) : QString());
    updating_ = false;
}

} // namespace orvane::playback
