/*
 * Puts together the observe screen: a top bar with the source picker, readouts and overlay
 * switches, the live picture with its region editor layer, a transport bar and a status strip. The
 * refresh methods read the model, let ObserveRules, TransportRules and StatusStripTexts decide,
 * and write the widgets; clicks and keys go to the model's operations and show through a later
 * refresh. Five trackers each run one refresh method, so the widgets must be built before them.
 * The view's own state is small: the scrub under way, the source whose activation is awaited, and
 * the flag raised while the picker is filled.
 */
#include "observe/ObserveView.h"

#include "app-model/BusyState.h"
#include "app-model/CatalogState.h"
#include "app-model/LaunchState.h"
#include "app-model/LinkState.h"
#include "app-model/NavigationState.h"
#include "app-model/PictureState.h"
#include "app-model/RegionEditingState.h"
#include "app-model/SettingsState.h"
#include "app-model/StationState.h"
#include "connection/PreviewStream.h"
#include "observe/ObserveBars.h"
#include "observe/ObserveRules.h"
#include "observe/PreviewView.h"
#include "observe/RegionEditButton.h"
#include "observe/ReplayTimeline.h"
#include "observe/StatusStrip.h"
#include "observe/StatusStripTexts.h"
#include "platform/ObservationTracker.h"
#include "presentation/Labels.h"
#include "presentation/Theme.h"
#include "records/Source.h"
#include "regions/RegionEditorLayer.h"
#include "settings/SensitivityIconButton.h"
#include "widgets/AccessibleText.h"
#include "widgets/Announcement.h"
#include "widgets/ConfirmedChoice.h"
#include "widgets/FieldName.h"
#include "widgets/FocusHandoff.h"
#include "widgets/KeyboardMenu.h"
#include "widgets/PaintedText.h"
#include "widgets/PlainSymbolButton.h"
#include "widgets/SliderReading.h"
#include "widgets/StatusDot.h"
#include "widgets/Symbols.h"
#include "widgets/Typography.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace orvane::observe {

using app::ClientPrefs;
using presentation::Labels;
using presentation::Theme;
using widgets::PaintedText;
using widgets::Symbols;
using widgets::Typography;
using namespace widgets::symbol_literals;

namespace {

// The timeline counts milliseconds.
constexpr double timelineScale = 1000.0;

// The frame has no shape of its own, so the line is just its background: without the automatic
// fill the border colour would not be painted.
QFrame* divider(int height, QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFixedSize(1, height);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, Theme::border());
    line->setPalette(palette);
    return line;
}

// The name is the object name, not what a screen reader says. Tabular digits keep the width steady
// while the numbers run, so neighbouring readouts do not jitter.
PaintedText* readout(const QString& help, const char* name, QWidget* parent) {
    auto* text = new PaintedText(QString(), Typography::caption(), Theme::textSecondary(), parent);
    text->setObjectName(QString::fromLatin1(name));
    text->setTabularDigits(true);
    text->setMaxLines(1);
    text->setToolTip(help);
    return text;
}

// Comes without a text or an action: refreshTransport gives it both through its rules, and
// buildBottomBar connects the click.
QPushButton* transportButton(const char* name, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setIconSize(QSize(14, 14));
    return button;
}

// Writes only a changed text, because refreshes come far more often than changes: at 30 pictures a
// second the clock text stays equal for about 30 calls. The minimum width follows the text, so a
// layout cannot squeeze the view and cut it. A text that is meant to be cut, such as the transport
// hint, must not go through here.
void setText(PaintedText* view, const std::string& text) {
    const QString value = QString::fromStdString(text);
    if (view->text() != value) {
        view->setText(value);
        view->setMinimumWidth(view->sizeHint().width());
    }
}

// A readout shown only while it has a value (and its row has room for it).
void showReadout(FittingRow* row, PaintedText* view, const std::optional<std::string>& text) {
    // The text goes in before the row is told, so the row places the view with its new width.
    // Without a value the old text stays in the hidden view, which refreshScoreboard relies on
    // when it compares clocks.
    if (text) {
        setText(view, *text);
    }
    row->setWanted(view, text.has_value());
}

} // namespace

// Stores preferences through the settings operations. The lambda ignores the preferences it is
// handed, as savePrefs takes none, and it holds a pointer to the operations instead of this view,
// whose members do not exist yet while the constructor delegates.
ObserveView::ObserveView(Parts model, QWidget* parent)
    : ObserveView(
          model, [ops = &model.settingsOps](const ClientPrefs&) { ops->savePrefs(); }, parent) {}

// Takes the saver from the caller, so preferences can be stored in another way; setOverlayFlag
// calls it with the preferences as they are after the edit.
ObserveView::ObserveView(Parts model, SavePrefs savePrefs, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , savePrefs_(std::move(savePrefs)) {
    setObjectName("observeView");
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(8, 8, 8, 8);
    stack->setSpacing(6);

    auto* topBar = new RoundedBar(Theme::header(), 0.82, this);
    topBar->setObjectName("observeTopBar");
    topBar->setFixedHeight(40);
    buildTopBar(topBar);
    stack->addWidget(topBar);

    picture_ = new PreviewView(this);
    picture_->setObjectName("livePicture");
    picture_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The preview stream makes the pictures at the size the picture shows them, and at the
    // smallest while no picture shows them (until this view is first shown, and whenever it is
    // hidden). The picture says "no area" when it is hidden, which happens last while this view is
    // being destroyed: the call reaches the model's stream alone, never this view.
    model_.pictureOps.previewStream().setUnseen();
    picture_->onPictureArea = [&preview =
                                   model_.pictureOps.previewStream()](std::optional<QSize> devicePixels) {
        if (devicePixels) {
            preview.setShownArea(devicePixels);
        } else {
            preview.setUnseen();
        }
    };
    picture_->onSelectTrack = [this](const std::string& trackID) {
        model_.navigationOps.select(app::Selection::track(trackID));
    };
    stack->addWidget(picture_, 1);
    // The layer asks for the picture's rectangle through this function instead of keeping a copy,
    // so it follows the newest frame and whatever area it is laid out in. It gets no parent here;
    // the picture receives it below through setEditorLayer.
    regionEditor_ = new regions::RegionEditorLayer(
        {model_.station, model_.stationOps, model_.regionEditor, model_.regionEditorOps},
        [this](QSizeF area) { return PreviewView::imageRect(model_.picture.latestFrame.get(), area); });
    // The picture reports where its badges and its caption lie, and the editor keeps its own
    // controls off them. Both callbacks hold the editor pointer, so they are set only after the
    // layer exists.
    picture_->onBadgesArea = [editor = regionEditor_](const QRect& area) { editor->setKeepClear(area); };
    picture_->onCaptionArea = [editor = regionEditor_](const QRect& area) {
        editor->setKeepClearBelow(area);
    };
    picture_->setEditorLayer(regionEditor_);

    auto* bottomBar = new RoundedBar(Theme::header(), 0.7, this);
    bottomBar->setObjectName("observeBottomBar");
    bottomBar->setFixedHeight(36);
    buildBottomBar(bottomBar);
    stack->addWidget(bottomBar);

    strip_ = new StatusStrip(this);
    strip_->setFixedHeight(30);
    strip_->onAcknowledgeWake = [this] { model_.pictureOps.ackWake(); };
    // The tab is chosen before the window is asked for, so the window finds the storage tab
    // already set when it comes up.
    strip_->onManageSpace = [this] {
        model_.navigationOps.setSettingsTab(app::SettingsTab::storage);
        model_.navigationOps.requestSettingsWindow();
    };
    stack->addWidget(strip_);

    // Escape anywhere in the window ends the selection, so the overview inspector comes back. It
    // stands aside while nothing is selected and while the region editor takes the keys.
    endSelection_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    endSelection_->setObjectName("endSelection");
    // The window context lets the key work wherever the focus is, for instance in the inspector,
    // and not only inside this view. refreshPicture turns the shortcut on and off.
    endSelection_->setContext(Qt::WindowShortcut);
    connect(endSelection_, &QShortcut::activated, this,
            [this] { model_.navigationOps.select(app::Selection::none()); });

    // Each part of the screen reads the model under its own tracker, so a new picture refreshes
    // the picture and the scoreboard it changes, not the bars, the transport and the strip.
    pictureTracker_ = new platform::ObservationTracker([this] { refreshPicture(); }, this);
    topBarTracker_ = new platform::ObservationTracker([this] { refreshTopBar(); }, this);
    scoreboardTracker_ = new platform::ObservationTracker([this] { refreshScoreboard(); }, this);
    // The inputs are gathered inside the tracked call, so what transportInputs reads is what this
    // tracker follows.
    transportTracker_ =
        new platform::ObservationTracker([this] { refreshTransport(transportInputs()); }, this);
    stripTracker_ = new platform::ObservationTracker([this] { refreshStrip(); }, this);
    // Must stay last: the first run of each refresh both fills the widgets built above and tells
    // its tracker which values to follow.
    refreshAllNow();
}

// Brings the whole screen up to date at once instead of waiting for the trackers. The constructor
// uses it for the first fill, and chooseSource and seekTo use it so that the controls show the
// model's answer as soon as the operator has acted.
void ObserveView::refreshAllNow() {
    for (platform::ObservationTracker* tracker :
         {pictureTracker_, topBarTracker_, scoreboardTracker_, transportTracker_, stripTracker_}) {
        tracker->refreshNow();
    }
}

// Builds the top bar's three groups from left to right, with no values in them yet: refreshTopBar
// fills the station cluster and the switches, refreshScoreboard the readouts. The scoreboard alone
// gets a stretch factor, so it takes the spare width and is the group that gives way in a narrow
// window.
void ObserveView::buildTopBar(QWidget* bar) {
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(10);

    // Station cluster: capture dot, source picker over the capture label.
    auto* cluster = new QWidget(bar);
    cluster->setObjectName("stationCluster");
    auto* clusterRow = new QHBoxLayout(cluster);
    clusterRow->setContentsMargins(0, 0, 0, 0);
    clusterRow->setSpacing(7);
    captureDot_ = new widgets::StatusDot(QColor(), 8, cluster);
    clusterRow->addWidget(captureDot_, 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout();
    column->setSpacing(0);
    sourcePicker_ = new QComboBox(cluster);
    sourcePicker_->setObjectName("sourcePicker");
    widgets::nameField(sourcePicker_, QStringLiteral("Fonte"));
    sourcePicker_->setMinimumWidth(110);
    sourcePicker_->setMaximumWidth(160);
    sourcePicker_->setFont(Typography::systemFont(11));
    sourcePicker_->setToolTip(
        QStringLiteral("Troca a câmera ativa. Preview mostra o vídeo; Observar liga a vigilância."));
    // Each choice switches the engine's camera: the keys only move through the sources.
    sourceChoice_ = new widgets::ConfirmedChoice(sourcePicker_, [this](int index) {
        // Filling the picker must not count as a choice, since a choice can switch the engine's
        // camera. The item's data is the source id; its text is only the label.
        if (!updatingPicker_) {
            chooseSource(sourcePicker_->itemData(index).toString().toStdString());
        }
    });
    column->addWidget(sourcePicker_);
    captureLabel_ = new PaintedText(QString(), Typography::caption2(), Theme::textTertiary(), cluster);
    captureLabel_->setObjectName("captureLabel");
    captureLabel_->setTabularDigits(true);
    captureLabel_->setMaxLines(1);
    column->addWidget(captureLabel_);
    clusterRow->addLayout(column);
    addCamera_ = new widgets::PlainSymbolButton("plus.circle.fill"_sym, QStringLiteral("Adicionar câmera"),
                                                Typography::body(), Theme::cyan(), cluster);
    addCamera_->setObjectName("addCamera");
    connect(addCamera_, &QAbstractButton::clicked, this,
            [this] { model_.stationOps.openCameraWizard(std::nullopt); });
    clusterRow->addWidget(addCamera_, 0, Qt::AlignVCenter);
    row->addWidget(cluster);

    row->addWidget(divider(18, bar));

    // Scoreboard: at a narrow window the readouts that do not fit wait for room (the picture's badge
    // names the frame and its time as well), so the loadout's chips keep theirs.
    board_ = new FittingRow(12, bar);
    board_->setObjectName("scoreboard");
    trackBadge_ = new QWidget(board_);
    trackBadge_->setObjectName("trackBadge");
    trackBadge_->setToolTip(QStringLiteral(
        "Trilhas de alvos medidas neste quadro. Não inclui contexto, candidatos ou posições previstas."));
    auto* badgeRow = new QHBoxLayout(trackBadge_);
    badgeRow->setContentsMargins(0, 0, 0, 0);
    badgeRow->setSpacing(5);
    auto* sparkles =
        new PaintedText(Symbols::glyph("sparkles"_sym), Symbols::font(Typography::caption2().pixelSize()),
                        Theme::cyan(), trackBadge_);
    // The glyph never changes, so its width is fixed once here; the texts that do change get
    // theirs from setText.
    sparkles->setMinimumWidth(sparkles->sizeHint().width());
    badgeRow->addWidget(sparkles, 0, Qt::AlignVCenter);
    QFont badgeFont = Typography::caption();
    badgeFont.setWeight(QFont::DemiBold);
    trackBadgeText_ = new PaintedText(QString(), badgeFont, Theme::cyan(), trackBadge_);
    trackBadgeText_->setObjectName("trackBadgeText");
    trackBadgeText_->setTabularDigits(true);
    badgeRow->addWidget(trackBadgeText_, 0, Qt::AlignVCenter);
    board_->add(trackBadge_);
    fpsReadout_ = readout(QStringLiteral("Quadros processados por segundo, medidos."), "fpsReadout", board_);
    frameReadout_ = readout(QStringLiteral("Número do quadro em visualização."), "frameReadout", board_);
    // The number changes with each picture, and a screen reader told of each one would not stop
    // talking. refreshScoreboard releases the name with tellName instead.
    frameReadout_->setNameChangesHeldBack(true);
    clockReadout_ =
        readout(QStringLiteral("Tempo de mídia do quadro em visualização."), "clockReadout", board_);
    for (QWidget* shown : {fpsReadout_, frameReadout_, clockReadout_}) {
        board_->add(shown);
    }
    row->addWidget(board_, 1);

    row->addSpacing(4);
    row->addWidget(divider(18, bar));

    // Loadout: the overlay switches.
    auto* loadout = new QWidget(bar);
    loadout->setObjectName("loadout");
    auto* loadoutRow = new QHBoxLayout(loadout);
    loadoutRow->setContentsMargins(0, 0, 0, 0);
    loadoutRow->setSpacing(4);
    loadoutRow->addWidget(new settings::SensitivityIconButton(
        {model_.link, model_.linkOps, model_.settings, model_.settingsOps}, loadout));
    trailsChip_ = new HudChip(QStringLiteral("Trilhas"),
                              QStringLiteral("Desenha a trajetória medida sobre cada luz."), loadout);
    trailsChip_->setObjectName("trailsChip");
    contoursChip_ = new HudChip(QStringLiteral("Contornos"),
                                QStringLiteral("Desenha o contorno detectado de cada candidato."), loadout);
    contoursChip_->setObjectName("contoursChip");
    // The chips are connected by clicked and the menu entries below by triggered, never by
    // toggled. Qt sends those two for the operator's action and not for setChecked, so
    // refreshTopBar can set the marks without writing the preferences back.
    connect(trailsChip_, &QAbstractButton::clicked, this,
            [this](bool on) { setOverlayFlag(&ClientPrefs::showTrails, on); });
    connect(contoursChip_, &QAbstractButton::clicked, this,
            [this](bool on) { setOverlayFlag(&ClientPrefs::showContours, on); });
    regionButton_ = new RegionEditButton(
        {model_.navigationOps, model_.station, model_.regionEditor, model_.regionEditorOps}, loadout);
    loadoutRow->addWidget(regionButton_);
    loadoutRow->addWidget(trailsChip_);
    loadoutRow->addWidget(contoursChip_);

    layers_ = new QToolButton(loadout);
    layers_->setObjectName("layersMenu");
    layers_->setAutoRaise(true);
    // One press opens the menu, as the button has no action of its own. The style sheet below
    // removes the arrow Qt draws on a button with a menu, which leaves the small fixed box to the
    // icon.
    layers_->setPopupMode(QToolButton::InstantPopup);
    layers_->setFixedSize(30, 26);
    layers_->setIcon(Symbols::icon("square.3.layers.3d"_sym, Theme::textSecondary(), 16));
    layers_->setToolTip(QStringLiteral("Camadas secundárias da visualização."));
    layers_->setAccessibleName(QStringLiteral("Camadas"));
    layers_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    auto* menu = new QMenu(layers_);
    menu->setTitle(QStringLiteral("Camadas")); // the popup's name
    regionsLayer_ = menu->addAction(QStringLiteral("Áreas anotadas"));
    regionsLayer_->setCheckable(true);
    starsLayer_ = menu->addAction(QStringLiteral("Estrelas aproximadas"));
    starsLayer_->setCheckable(true);
    connect(regionsLayer_, &QAction::triggered, this,
            [this](bool on) { setOverlayFlag(&ClientPrefs::showRegions, on); });
    connect(starsLayer_, &QAction::triggered, this,
            [this](bool on) { setOverlayFlag(&ClientPrefs::showStars, on); });
    widgets::KeyboardMenu::startOnFirstItem(menu);
    // setMenu does not take ownership; the menu is deleted with the button because it was created
    // as its child.
    layers_->setMenu(menu);
    loadoutRow->addWidget(layers_);
    row->addWidget(loadout);
}

// Builds both transports side by side in one row, the live one and the replay one, and
// refreshTransport shows the one that fits the active source. Keeping two sets of buttons means
// that switching between them only changes visibility, and focus rules and connections are made
// once.
void ObserveView::buildBottomBar(QWidget* bar) {
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(12);

    liveTransport_ = new QWidget(bar);
    liveTransport_->setObjectName("liveTransport");
    auto* liveRow = new QHBoxLayout(liveTransport_);
    liveRow->setContentsMargins(0, 0, 0, 0);
    liveRow->setSpacing(12);
    previewButton_ = transportButton("previewButton", liveTransport_);
    observeButton_ = transportButton("observeButton", liveTransport_);
    pauseButton_ = transportButton("previewPauseButton", liveTransport_);
    liveMarkButton_ = transportButton("liveMarkButton", liveTransport_);
    for (QPushButton* button : {previewButton_, observeButton_, pauseButton_, liveMarkButton_}) {
        liveRow->addWidget(button);
    }
    row->addWidget(liveTransport_);

    replayTransport_ = new QWidget(bar);
    replayTransport_->setObjectName("replayTransport");
    auto* replayRow = new QHBoxLayout(replayTransport_);
    replayRow->setContentsMargins(0, 0, 0, 0);
    replayRow->setSpacing(10);
    replayPauseButton_ = transportButton("replayPauseButton", replayTransport_);
    replayRow->addWidget(replayPauseButton_);
    currentTime_ =
        new PaintedText(QString(), Typography::caption(), Theme::textSecondary(), replayTransport_);
    currentTime_->setObjectName("currentTime");
    currentTime_->setTabularDigits(true);
    currentTime_->setTextAlignment(Qt::AlignRight);
    currentTime_->setMinimumWidth(44);
    replayRow->addWidget(currentTime_, 0, Qt::AlignVCenter);
    timeline_ = new ReplayTimeline(replayTransport_);
    timeline_->setObjectName("timeline");
    timeline_->setAccessibleName(QStringLiteral("Linha do tempo do arquivo"));
    // Read as the time of the file it stands for, in whole seconds as the clock beside it shows it.
    widgets::readSliderAs(timeline_, [](int position) {
        // Slider positions are milliseconds: 61500 becomes 61.5 seconds and is read out as
        // "01:01".
        return QString::fromStdString(ObserveRules::mediaClock(position / timelineScale));
    });
    timeline_->setMinimumWidth(220);
    replayRow->addWidget(timeline_, 1);
    durationText_ =
        new PaintedText(QString(), Typography::caption(), Theme::textTertiary(), replayTransport_);
    durationText_->setObjectName("durationText");
    durationText_->setTabularDigits(true);
    replayRow->addWidget(durationText_, 0, Qt::AlignVCenter);
    positionOnly_ =
        new PaintedText(QString(), Typography::caption(), Theme::textSecondary(), replayTransport_);
    positionOnly_->setObjectName("positionOnly");
    positionOnly_->setTabularDigits(true);
    replayRow->addWidget(positionOnly_, 0, Qt::AlignVCenter);
    replayMarkButton_ = transportButton("replayMarkButton", replayTransport_);
    replayRow->addWidget(replayMarkButton_);
    // The stretch factor gives the replay transport the bar's free width, which its timeline then
    // takes. With the live transport shown this widget is hidden, and the plain stretch added
    // further down pushes the hint to the right edge.
    row->addWidget(replayTransport_, 1);

    // Dragging, keys, clicks on the track and the wheel move the knob alone; the engine is asked
    // once, when the scrub ends.
    connect(timeline_, &ReplayTimeline::scrubStarted, this, [this] {
        // The scrub state is changed before the refresh, because refreshTransport works out the
        // time group from scrub_. Done the other way round, the clock would lag one step behind
        // the knob.
        TransportRules::beginScrub(scrub_, transportInputs());
        transportTracker_->refreshNow();
    });
    connect(timeline_, &ReplayTimeline::scrubMoved, this, [this](int position) {
        // A position of 90500 is passed on as 90.5 seconds. Only the transport is refreshed, since
        // a scrub changes nothing in the model until it ends.
        TransportRules::moveScrub(scrub_, transportInputs(), position / timelineScale);
        transportTracker_->refreshNow();
    });
    connect(timeline_, &ReplayTimeline::scrubFinished, this,
            [this] { seekTo(TransportRules::endScrub(scrub_)); });

    // A mark button held back for another reason (no capture) hands the focus to the pause button
    // beside it and takes it back; the preview button gives way to the vigilance button once the
    // camera runs.
    widgets::FocusHandoff::keep(liveMarkButton_, pauseButton_);
    widgets::FocusHandoff::keep(replayMarkButton_, replayPauseButton_);
    widgets::FocusHandoff::handTo(previewButton_, observeButton_);
    widgets::FocusHandoff::handTo(pauseButton_, observeButton_);

    // One handler serves all six buttons and reads the action at the moment of the click.
    // refreshTransport stores that action as a property whenever it applies the rules, so a button
    // that turns from pausing to resuming needs no new connection.
    for (QPushButton* button : {previewButton_, observeButton_, pauseButton_, liveMarkButton_,
                                replayPauseButton_, replayMarkButton_}) {
        connect(button, &QPushButton::clicked, this, [this, button] {
            act(static_cast<TransportRules::Action>(button->property("action").toInt()));
        });
    }

    row->addStretch(0);
    hint_ = new PaintedText(QString(), Typography::caption(), Theme::textTertiary(), bar);
    hint_->setObjectName("transportHint");
    hint_->setMaxLines(1);
    row->addWidget(hint_, 0, Qt::AlignVCenter);
}

// Changes one overlay preference, named by a pointer to its member, so that the two chips and the
// two menu entries share the same path. The value is read with peek, not get, as this runs from a
// click and has nothing to follow.
void ObserveView::setOverlayFlag(bool ClientPrefs::*flag, bool on) {
    // Only a change is stored; the flag's first value is never written back.
    if (model_.settings.prefs.peek().*flag == on) {
        return;
    }
    model_.settingsOps.editPrefs([flag, on](ClientPrefs& current) { current.*flag = on; });
    // Comes after the edit, so the saver is handed the preferences with the new flag in them.
    savePrefs_(model_.settings.prefs.peek());
}

// Called with the seconds that endScrub returns, so the scrub is already over here. The refresh
// after the request then lets the timeline follow the model again instead of the operator's hand.
void ObserveView::seekTo(double seconds) {
    model_.pictureOps.seekReplay(seconds);
    refreshAllNow();
}

// Passes a button's action on to the model and refreshes nothing itself: the trackers pick up
// whatever the action changes. The switch has no default, so a compiler that warns about unhandled
// enumerators can point here when an action is added.
void ObserveView::act(TransportRules::Action action) {
    switch (action) {
    case TransportRules::Action::startPreview:
        model_.pictureOps.startPreview();
        break;
    case TransportRules::Action::toggleObserving:
        model_.pictureOps.toggleObserving();
        break;
    case TransportRules::Action::togglePreviewPause:
        model_.pictureOps.togglePreviewPause();
        break;
    case TransportRules::Action::markEvent:
        model_.pictureOps.markEvent();
        break;
    case TransportRules::Action::pauseReplay:
        model_.pictureOps.pauseReplay();
        break;
    case TransportRules::Action::resumeReplay:
        model_.pictureOps.resumeReplay();
        break;
    }
}

// Carries out what ObserveRules::pickerChoice decides. For example, with "a" active, choosing "b"
// on a writable link selects it, notes it as awaited and asks for its activation; choosing "a"
// again only selects it, and the refresh at the end announces it at once, because the engine
// already names it. An empty value changes nothing, and that same refresh puts the picker back on
// the value it had.
void ObserveView::chooseSource(const std::string& value) {
    const std::optional<records::EngineState>& state = model_.link.state.get();
    const ObserveRules::PickerChoice choice = ObserveRules::pickerChoice(
        value, state, model_.link.connection.get().isConnected(), model_.linkOps.isReadOnly());
    if (choice.setSelection) {
        // The selection is stored even when nothing gets activated, so with no active source known
        // from the engine the picker still shows the operator's choice.
        model_.navigationOps.selectSource(value);
    }
    // The outcome is said once the engine names the source as its own (a failure is told by its
    // notice); a choice that stays local has none to say.
    awaitedSource_.reset();
    if (choice.activate || (choice.setSelection && state && state->activeSourceId == value)) {
        // Noted before the activation is asked for, so that a refresh caused by that call already
        // knows which source to announce. A new choice replaces the older one, which is then no
        // longer announced.
        awaitedSource_ = value;
    }
    // On a read-only processor the activation posts its warning and sends nothing.
    if (choice.activate || choice.warnReadOnly) {
        model_.pictureOps.activateSource(value, "realtime", 0);
    }
    // The picker shows the read value again (the engine's active source wins).
    refreshAllNow();
}

// Gathers what TransportRules needs into one plain value, so that the rules never touch the model.
// It runs inside the transport's tracker, where each value read is also followed, and from the
// scrub handlers. The kind is worked out halfway through from the fields set so far: a field that
// the kind comes to depend on has to be filled in above that check.
TransportRules::Inputs ObserveView::transportInputs() const {
    TransportRules::Inputs in;
    const std::optional<records::Source> active = model_.stationOps.activeSource();
    in.hasActiveSource = active.has_value();
    in.activeSourceKind = active ? active->kind : std::nullopt;
    in.isObserving = model_.pictureOps.isObserving();
    in.previewPaused = model_.picture.previewPaused.get();
    in.isReplayPaused = model_.pictureOps.isReplayPaused();
    in.markBusy = model_.busyKeys.busy.get().contains("mark");
    in.replayDuration = model_.pictureOps.replayDuration();
    // The position follows each picture's clock: it is read (and so followed) only while the
    // transport shows a replay, so the live transport is not refreshed with every picture.
    if (TransportRules::kind(in) == TransportRules::Kind::replay) {
        in.replayPosition = model_.pictureOps.replayPosition();
    }
    // Each reason stands for one control, so a single control can be held back while the others go
    // on working.
    in.previewActionBlockReason = model_.pictureOps.previewActionBlockReason();
    in.observeBlockReason = model_.pictureOps.observeBlockReason();
    in.previewPauseBlockReason = model_.pictureOps.previewPauseBlockReason();
    in.markEventBlockReason = model_.pictureOps.markEventBlockReason();
    in.replayPauseBlockReason = model_.pictureOps.replayPauseBlockReason();
    in.replaySeekBlockReason = model_.pictureOps.replaySeekBlockReason();
    // True when the engine does not answer or refuses the token: in both cases the capture state
    // the model still holds may be old.
    in.captureUnknown = !model_.linkOps.engineAnswers() ||
                        model_.link.processorStatus.get() == app::ProcessorStatus::unauthorized();
    return in;
}

// Collects the picture's inputs in one value and hands them over together, so the picture never
// draws from a half-updated set. This is the refresh that runs with each new frame, so anything
// read here is followed and any change to it repeats the whole method; costly work does not belong
// in it.
void ObserveView::refreshPicture() {
    const std::optional<connection::PreviewFrame>& frame = model_.picture.latestFrame.get();
    const std::optional<records::EngineState>& state = model_.link.state.get();
    const ClientPrefs& prefs = model_.settings.prefs.get();
    const bool connected = model_.link.connection.get().isConnected();

    PreviewView::Inputs in;
    in.latestFrame = frame;
    in.connected = connected;
    in.previewPaused = model_.picture.previewPaused.get();
    in.previewConnected = model_.link.previewConnected.get();
    in.frozenPictureAge = model_.pictureOps.frozenPictureAge();
    in.tokenRefused = model_.link.processorStatus.get() == app::ProcessorStatus::unauthorized();
    in.hasEngineState = state.has_value();
    if (state) {
        // The engine state, its capture and its scene can each be missing. The matching inputs
        // then keep their defaults, and hasEngineState tells the picture that there is no state at
        // all.
        in.activeSourceId = state->activeSourceId;
        if (state->capture) {
            in.captureState = state->capture->state;
            in.captureMessage = state->capture->message;
        }
        if (state->memory && state->memory->sceneId) {
            if (const std::optional<records::Scene> scene = model_.stationOps.scene(state->memory->sceneId)) {
                in.sceneRegions = scene->regions;
            }
        }
    }
    in.prefs = prefs;
    in.regionEditing = model_.regionEditor.regionEditing.get();
    in.selection = model_.navigation.selection.get();
    // An event is not drawn itself; its primary track is. The event is looked up by id and may not
    // be found, and then no track is passed on.
    if (const std::optional<std::string> eventID = in.selection.eventID()) {
        if (const std::optional<records::Event> event = model_.catalogOps.event(*eventID)) {
            in.eventPrimaryTrackId = event->primaryTrackId;
        }
    }
    // Set here because this method already reads both values it depends on, so the shortcut
    // follows the selection and the editor without a tracker of its own. It has to come before the
    // inputs are moved away below.
    endSelection_->setEnabled(!in.regionEditing && in.selection != app::Selection::none());
    in.lastStars = model_.picture.lastStars.get();
    in.isFastReplay = model_.pictureOps.isFastReplay();
    in.isReplayPaused = model_.pictureOps.isReplayPaused();
    picture_->setInputs(std::move(in));
}

// Fills the strip from the link, the station and the launch state. The connection kind, the silent
// engine and the refused token are passed separately, so the strip can tell a link that is down
// from one that is up but gives no usable answer.
void ObserveView::refreshStrip() {
    const std::optional<records::EngineState>& state = model_.link.state.get();
    const bool connected = model_.link.connection.get().isConnected();
    StatusStripTexts::Inputs stripIn;
    stripIn.connection = model_.link.connection.get().kind();
    stripIn.engineNotAnswering = model_.link.engineNotAnswering.get();
    stripIn.tokenRefused = model_.link.processorStatus.get() == app::ProcessorStatus::unauthorized();
    stripIn.activeSourceName = StatusStripTexts::sourceName(model_.stationOps.activeSource());
    // A state kept from a link that is down tells nothing of the engine's present: the strip then
    // reads as without one, and only the frame age goes on growing from what the model last heard.
    stripIn.state = connected ? state : std::nullopt;
    stripIn.lastFrameAge = model_.pictureOps.lastFrameAge();
    stripIn.keepingMacAwake = model_.launch.keepingMacAwake.get();
    stripIn.readOnly = model_.linkOps.isReadOnly();
    strip_->setStrip(StatusStripTexts::strip(stripIn));
}

// Refreshes the station cluster, the add button and the overlay switches. Two measures of being
// connected are used: the label's brightness asks for an engine that answers and accepts the
// token, while the add button asks for a link that is up and writable.
void ObserveView::refreshTopBar() {
    regionButton_->refresh();
    const std::optional<records::EngineState>& state = model_.link.state.get();
    const records::CaptureStatus* capture = state && state->capture ? &*state->capture : nullptr;
    const bool tokenRefused = model_.link.processorStatus.get() == app::ProcessorStatus::unauthorized();
    const bool connected = model_.linkOps.engineAnswers() && !tokenRefused;
    const presentation::StateLabel label = ObserveRules::knownCaptureLabel(
        model_.link.connection.get().kind(), state, !model_.link.engineNotAnswering.get(), tokenRefused);
    if (captureDot_->color() != label.color) {
        captureDot_->setColor(label.color);
    }
    setText(captureLabel_, label.text);
    // Only a capture in the "live" state of an engine that answers gets the bright colour;
    // replays, errors and old states stay dim.
    captureLabel_->setColor(connected && capture && capture->state == "live" ? Theme::textPrimary()
                                                                             : Theme::textTertiary());
    const QString accessible = QStringLiteral("Estação: ") + QString::fromStdString(label.text);
    // The name goes on the cluster that holds the dot, so the picker and the label are met inside
    // a named group. It is set only when it changes, as this method also runs for changes that
    // leave the capture as it was.
    if (captureDot_->parentWidget()->accessibleName() != accessible) {
        widgets::setAccessibleName(captureDot_->parentWidget(), accessible);
    }
    refreshSourcePicker();

    const bool canAdd = model_.link.connection.get().isConnected() && !model_.linkOps.isReadOnly();
    addCamera_->setEnabled(canAdd);
    addCamera_->setColor(canAdd ? Theme::cyan() : Theme::textTertiary());
    const QString addHelp = QStringLiteral("Adicionar câmera em ") +
                            QString::fromStdString(model_.linkOps.selectedProfile().name);
    if (addCamera_->toolTip() != addHelp) {
        addCamera_->setToolTip(addHelp);
    }

    const ClientPrefs& prefs = model_.settings.prefs.get();
    // setChecked sends neither clicked nor triggered, so showing the preferences here does not
    // save them again.
    trailsChip_->setChecked(prefs.showTrails);
    contoursChip_->setChecked(prefs.showContours);
    regionsLayer_->setChecked(prefs.showRegions);
    starsLayer_->setChecked(prefs.showStars);
}

// Shows the measured tracks, the rate, the frame number and the media clock, each only while
// ObserveRules::scoreboard gives it a value. It has its own tracker because it changes with nearly
// every picture, while the rest of the top bar does not.
void ObserveView::refreshScoreboard() {
    const ObserveRules::Scoreboard board =
        ObserveRules::scoreboard(model_.pictureOps.measuredTargetCount(), model_.pictureOps.displayFpsProc(),
                                 model_.picture.latestFrame.get());
    if (board.measuredTracks) {
        // The text and its spoken form are set before the badge is asked for, so it does not
        // appear with an earlier count. With no tracks the old count stays in the hidden badge.
        setText(trackBadgeText_, ObserveRules::trackBadgeText(*board.measuredTracks));
        widgets::setAccessibleName(trackBadge_, QString::fromStdString(ObserveRules::trackBadgeAccessibility(
                                                    *board.measuredTracks)));
    }
    board_->setWanted(trackBadge_, board.measuredTracks.has_value());
    showReadout(board_, fpsReadout_, board.fps);
    // Kept before the readouts are written, as it is the only way to see the clock turn. Frames at
    // 61.2 and 61.8 seconds both read "01:01" and tell nothing; the first one at 62 seconds or
    // later changes the text, and the frame number is told.
    const QString clockBefore = clockReadout_->text();
    showReadout(board_, frameReadout_, board.frame);
    showReadout(board_, clockReadout_, board.mediaClock);
    // The frame number is told to a screen reader as the video's clock turns (once a second), not
    // at every frame (without a clock, a reader that asks reads it as it is).
    if (clockReadout_->text() != clockBefore) {
        frameReadout_->tellName();
    }
}

// Brings the options and the shown choice in line with the model, then checks whether an awaited
// source can be announced. Both guards are needed: the blocker silences the combo box's own
// signals, and the flag makes the choice callback ignore anything that still reaches it. Without
// them a refresh could pass for a choice and switch the camera.
void ObserveView::refreshSourcePicker() {
    const std::vector<records::Source>& sources = model_.station.sources.get();
    const std::string selected =
        ObserveRules::pickerSelection(model_.link.state.get(), model_.navigation.selectedSourceID.get());
    const QSignalBlocker blocker(sourcePicker_);
    updatingPicker_ = true;
    // Rebuild the options only when the list changed.
    bool same = sourcePicker_->count() == int(sources.size()) + 1;
    // Row 0 is "Nenhuma fonte", so source i sits in row i + 1, and three sources make four rows.
    // Both id and text are compared, because a source can be renamed and keep its id.
    for (std::size_t i = 0; same && i < sources.size(); ++i) {
        same = sourcePicker_->itemData(int(i) + 1).toString() == QString::fromStdString(sources[i].id) &&
               sourcePicker_->itemText(int(i) + 1) ==
                   QString::fromStdString(ObserveRules::sourceOptionText(sources[i]));
    }
    if (!same) {
        sourcePicker_->clear();
        sourcePicker_->addItem(QStringLiteral("Nenhuma fonte"), QString());
        for (const records::Source& source : sources) {
            sourcePicker_->addItem(QString::fromStdString(ObserveRules::sourceOptionText(source)),
                                   QString::fromStdString(source.id));
        }
    }
    // A selection that names a source missing from the list shows as "Nenhuma fonte".
    const int index = sourcePicker_->findData(QString::fromStdString(selected));
    // Without a link nothing could be activated, so the picker only shows the value. showChosen
    // comes after a rebuild, as clearing the list also drops the current row.
    sourcePicker_->setEnabled(model_.link.connection.get().isConnected());
    sourceChoice_->showChosen(index >= 0 ? index : 0);
    // Lowered before the announcement, once the picker is no longer being changed.
    updatingPicker_ = false;
    sayChosenSource(sources);
}

// Settles the source that chooseSource noted. If the engine names it as active, it is announced
// and forgotten; if the activation is still busy, it stays awaited and the next refresh looks
// again; otherwise it is forgotten without a word. Forgetting it in the first case is what keeps
// later refreshes from repeating the announcement.
void ObserveView::sayChosenSource(const std::vector<records::Source>& sources) {
    if (!awaitedSource_) {
        return;
    }
    const std::optional<records::EngineState>& state = model_.link.state.get();
    if (state && state->activeSourceId == *awaitedSource_) {
        const auto named = std::find_if(sources.begin(), sources.end(),
                                        [&](const records::Source& s) { return s.id == *awaitedSource_; });
        // The engine can name a source that the list does not hold; there is no label to say then,
        // and the wait ends silently.
        if (named != sources.end()) {
            widgets::Announcement::say(sourcePicker_,
                                       QString::fromStdString(ObserveRules::sourceActiveText(*named)));
        }
        awaitedSource_.reset();
    } else if (!model_.busyKeys.busy.get().contains("activate")) {
        // The activation ended (or never began) without this source.
        awaitedSource_.reset();
    }
}

// Shows the transport that fits the active source and applies the rules to its buttons alone. The
// hidden transport's buttons keep their old state, which is harmless only because they are applied
// again in the same call that shows them.
void ObserveView::refreshTransport(const TransportRules::Inputs& in) {
    const TransportRules::Kind kind = TransportRules::kind(in);
    liveTransport_->setVisible(kind == TransportRules::Kind::live);
    replayTransport_->setVisible(kind == TransportRules::Kind::replay);
    // The hint gives way to the buttons in a narrow window: it is cut, with its whole text in its
    // tooltip, rather than squeezing them.
    if (const QString hint = QString::fromStdString(TransportRules::hint(in)); hint_->text() != hint) {
        // Set directly and not through the setText helper, which would raise the minimum width to
        // the whole text and keep the hint from being cut.
        hint_->setText(hint);
    }

    const auto apply = [](QPushButton* button, const TransportRules::Button& rules, bool forAWhile = false) {
        // The look and the action come from the same rules and are stored together, so a click
        // does what the button says at that moment.
        applyButton(*button, rules, forAWhile);
        button->setProperty("action", static_cast<int>(rules.action));
    };
    // A mark button held back only while its mark is sent keeps a focus it has.
    TransportRules::Inputs unbusy = in;
    // The rules are asked a second time as if no mark were being sent. If the button would then be
    // enabled, sending is the only thing holding it back and the pause is short. If it would still
    // be disabled, for want of a capture for example, it is treated as held back for good and the
    // focus moves on.
    unbusy.markBusy = false;
    if (kind == TransportRules::Kind::live) {
        apply(previewButton_, TransportRules::previewButton(in));
        apply(observeButton_, TransportRules::observeButton(in));
        apply(pauseButton_, TransportRules::previewPauseButton(in));
        apply(liveMarkButton_, TransportRules::liveMarkButton(in),
              in.markBusy && TransportRules::liveMarkButton(unbusy).enabled);
        // The rest concerns file time only; for the live transport transportInputs has not read a
        // replay position.
        return;
    }
    apply(replayPauseButton_, TransportRules::replayPauseButton(in));
    apply(replayMarkButton_, TransportRules::replayMarkButton(in),
          in.markBusy && TransportRules::replayMarkButton(unbusy).enabled);
    // The scrub is passed along, so during a drag the clock can show the place under the knob
    // instead of the engine's position.
    const TransportRules::TimeGroup group = TransportRules::timeGroup(in, scrub_);
    const bool timeline = group.form == TransportRules::TimeGroup::Form::timeline;
    currentTime_->setVisible(timeline);
    timeline_->setVisible(timeline);
    durationText_->setVisible(timeline);
    positionOnly_->setVisible(group.form == TransportRules::TimeGroup::Form::positionOnly);
    if (timeline) {
        setText(currentTime_, group.current);
        setText(durationText_, group.duration);
        // During a scrub the knob belongs to the operator: a position arriving from the engine
        // would pull it away from the pointer. The texts above are still updated, and so are the
        // enabled state and tooltip below.
        if (!timeline_->scrubbing()) {
            // The blocker keeps these calls from sending signals that would look like the operator
            // moving the knob.
            const QSignalBlocker blocker(timeline_);
            // The range is set before the value because a slider clamps its value to the range it
            // has: going from a file of 60 seconds to a longer one, a position of 90 seconds set
            // first would end up at 60.
            timeline_->setRange(0, int(std::lround(group.sliderMax * timelineScale)));
            // A page step is a twentieth of the file and a single step a hundredth: a file of 200
            // seconds has a maximum of 200000 and moves by 10 or by 2 seconds. For a tiny maximum
            // the division gives 0, and the lower bound of 1 keeps the keys working.
            timeline_->setPageStep(std::max(1, timeline_->maximum() / 20));
            timeline_->setSingleStep(std::max(1, timeline_->maximum() / 100));
            timeline_->setValue(int(std::lround(group.sliderValue * timelineScale)));
        }
        timeline_->setEnabled(group.sliderEnabled);
        timeline_->setToolTip(QString::fromStdString(group.help));
    } else if (group.form == TransportRules::TimeGroup::Form::positionOnly) {
        // In this form there is only a position to show, so a single text stands in for the clock,
        // the timeline and the duration. Any other form shows none of the four.
        setText(positionOnly_, group.current);
        positionOnly_->setToolTip(QString::fromStdString(group.help));
    }
}

} // namespace orvane::observe
