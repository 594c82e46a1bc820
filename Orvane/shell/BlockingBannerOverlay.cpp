/*
 * Shows up to two cards over the top of the content: one while the link is disconnected, one while
 * another processor answers or the token is refused. build() creates both hidden, then a tracker
 * runs refresh(), which fills the texts, starts the disconnected card's fade on a change,
 * announces what is new and ends in relayout(). That places the cards, signals the height the
 * content has to leave free and has updateShape() limit the overlay to the cards and their
 * shadows. A card fading out outlives its condition, so showsDisconnected_ tells whether the
 * condition holds and isHidden() whether the card still takes room.
 */
#include "shell/BlockingBannerOverlay.h"

#include "app-model/LaunchState.h"
#include "app-model/LinkState.h"
#include "app-model/NavigationState.h"
#include "connection/ProcessorProfile.h"
#include "connection/ProcessorStore.h"
#include "local-engine/AppIdentity.h"
#include "platform/Async.h"
#include "platform/ObservationTracker.h"
#include "presentation/Theme.h"
#include "shell/LaunchPhaseLine.h"
#include "widgets/Announcement.h"
#include "widgets/PaintedText.h"
#include "widgets/ProminentButton.h"
#include "widgets/Symbols.h"
#include "widgets/Typography.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegion>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace orvane::shell {

using namespace widgets::symbol_literals;

using app::Connection;
using app::LaunchPhase;
using app::ProcessorStatus;
using app::SettingsTab;
using presentation::Theme;

namespace {

// Qt cannot draw a graphics effect inside another: while a card fades, the effects of the widgets
// in it (a status dot's glow) rest.
void setInnerEffectsEnabled(QWidget* card, bool enabled) {
    // findChildren() returns the descendants and not the card itself, so the card's own opacity
    // effect stays enabled while the inner ones rest.
    for (QWidget* child : card->findChildren<QWidget*>()) {
        if (QGraphicsEffect* effect = child->graphicsEffect()) {
            effect->setEnabled(enabled);
        }
    }
}

constexpr qreal kFillOpacity = 0.94;
constexpr qreal kBorderOpacity = 0.4;

const QString kLaunchBusyHelp = QStringLiteral("Já em andamento; aguardando a resposta do motor.");

// The card look shared by both banners: a raised translucent panel with an orange outline.
class Card : public QWidget {
public:
    // The card has no size logic until a layout is installed: heightForWidth() uses layout()
    // without a null test, so build() has to give each card one before relayout() runs.
    explicit Card(QWidget* parent)
        : QWidget(parent) {
        setAttribute(Qt::WA_TranslucentBackground);
        // A click on a card's background ends there; it never reaches the content below.
        setAttribute(Qt::WA_NoMousePropagation);
    }

    // relayout() calls this directly, as the cards sit in no layout of their parent.
    // totalHeightForWidth() gives -1 when nothing in the layout depends on the width, and then the
    // height of the size hint is used.
    int heightForWidth(int width) const override {
        const int height = layout()->totalHeightForWidth(width);
        return height > 0 ? height : layout()->totalSizeHint().height();
    }
    bool hasHeightForWidth() const override { return true; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal radius = BlockingBannerOverlay::cornerRadius;
        QPainterPath fill;
        fill.addRoundedRect(QRectF(rect()), radius, radius);
        painter.fillPath(fill, Theme::withOpacity(Theme::panelRaised(), kFillOpacity));
        QPainterPath outline;
        // Half a pixel inwards on each side keeps the 1-pixel pen inside the widget: on a card 720
        // wide the line runs from 0.5 to 719.5 and is not cut at the edge. The radius shrinks by
        // the same half so that the corners stay parallel to the fill's.
        outline.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
        painter.setPen(QPen(Theme::withOpacity(Theme::orange(), kBorderOpacity), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(outline);
    }
};

// A button in the small control size.
QPushButton* smallButton(const QString& text, const char* name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setFont(widgets::Typography::systemFont(11));
    return button;
}

// The symbol takes the headline's pixel size so that it matches the title beside it. This relies
// on that font being set in pixels, as pixelSize() is -1 for one set in points.
widgets::PaintedText* symbolView(const widgets::SymbolName& symbol, QWidget* parent) {
    const QFont headline = widgets::Typography::headline();
    auto* view =
        new widgets::PaintedText(widgets::Symbols::glyph(symbol),
                                 widgets::Symbols::font(headline.pixelSize()), Theme::orange(), parent);
    view->setObjectName("symbol");
    return view;
}

} // namespace

// Built once on first use and shared by painting and by updateShape(), so the area kept for a
// shadow matches the shadow drawn. The alpha is 0.4 of 255, that is 102, and the shadow is moved 6
// down.
const widgets::SoftShadow& BlockingBannerOverlay::shadow() {
    static const widgets::SoftShadow value{QColor(0, 0, 0, qRound(0.4 * 255)), 16, QPointF(0, 6)};
    return value;
}

// The lambda keeps its own copy of the parts, since the parameter is gone by the time a button is
// pressed.
BlockingBannerOverlay::BlockingBannerOverlay(Parts model, QWidget* parent)
    : BlockingBannerOverlay(
          model, [model] { model.navigationOps.requestSettingsWindow(); }, parent) {}

BlockingBannerOverlay::BlockingBannerOverlay(Parts model, OpenSettings openSettings, QWidget* parent)
    : ParentCoverLayer(parent)
    , model_(model)
    , openSettings_(std::move(openSettings)) {
    setObjectName("blockingBannerOverlay");
    // The cards have to exist before the tracker starts, because the first refresh() already
    // writes their texts and lays them out.
    build();
    tracker_ = new platform::ObservationTracker([this] { refresh(); }, this);
    tracker_->refreshNow();
}

BlockingBannerOverlay::~BlockingBannerOverlay() = default;

void BlockingBannerOverlay::build() {
    // The disconnected card.
    disconnected_ = new Card(this);
    disconnected_->setObjectName("disconnectedCard");
    disconnectedTitle_ = new widgets::PaintedText(QString(), widgets::Typography::headline(),
                                                  Theme::textPrimary(), disconnected_);
    disconnectedTitle_->setObjectName("title");
    detail_ = new widgets::PaintedText(QString(), widgets::Typography::caption(), Theme::textSecondary(),
                                       disconnected_);
    detail_->setObjectName("detail");
    detail_->setMaxLines(2);
    // The launch line tells of the engine on this computer: a card about another processor has none.
    launchBox_ = new QWidget(disconnected_);
    launchBox_->setObjectName("launchBox");
    auto* launchColumn = new QVBoxLayout(launchBox_);
    launchColumn->setContentsMargins(0, 0, 0, 0);
    launchLine_ = new LaunchPhaseLine({model_.launch, model_.launchOps}, launchBox_);
    launchLine_->setObjectName("launchPhaseLine");
    launchColumn->addWidget(launchLine_);
    chooseRepoRoot_ =
        smallButton(QStringLiteral("Escolher pasta do projeto…"), "chooseRepoRoot", disconnected_);
    widgets::makeProminent(chooseRepoRoot_);
    launch_ = smallButton(QStringLiteral("Iniciar motor local"), "launchLocalEngine", disconnected_);
    retry_ = smallButton(QStringLiteral("Tentar novamente"), "retry", disconnected_);
    settings_ = smallButton(QStringLiteral("Ajustes…"), "settings", disconnected_);
    connect(chooseRepoRoot_, &QPushButton::clicked, this, [this] { model_.launchOps.chooseRepoRoot(true); });
    connect(launch_, &QPushButton::clicked, this, [this] { model_.launchOps.launchLocalEngine(); });
    connect(retry_, &QPushButton::clicked, this, [this] { model_.linkOps.reconnect(); });
    // Goes through the member function, which chooses the tab before the settings are brought up.
    connect(settings_, &QPushButton::clicked, this, [this] { openSettings(SettingsTab::general); });

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    titleRow->addWidget(symbolView("bolt.slash"_sym, disconnected_), 0, Qt::AlignVCenter);
    titleRow->addWidget(disconnectedTitle_, 0, Qt::AlignVCenter);
    titleRow->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    for (QPushButton* button : {chooseRepoRoot_, launch_, retry_, settings_}) {
        buttons->addWidget(button, 0, Qt::AlignVCenter);
    }
    buttons->addStretch(1);
    auto* column = new QVBoxLayout(disconnected_);
    column->setContentsMargins(14, 11, 14, 11);
    column->setSpacing(8);
    column->addLayout(titleRow);
    column->addWidget(detail_);
    column->addWidget(launchBox_);
    column->addLayout(buttons);

    // The processor card.
    processor_ = new Card(this);
    processor_->setObjectName("processorCard");
    processorTitle_ = new widgets::PaintedText(QString(), widgets::Typography::headline(),
                                               Theme::textPrimary(), processor_);
    processorTitle_->setObjectName("title");
    processorMessage_ = new widgets::PaintedText(QString(), widgets::Typography::caption(),
                                                 Theme::textSecondary(), processor_);
    processorMessage_->setObjectName("message");
    processorMessage_->setMaxLines(0);
    processors_ = smallButton(QStringLiteral("Processadores…"), "processors", processor_);
    // The card names one profile: the way out is that profile's editor, where its token and its
    // pairing are changed.
    connect(processors_, &QPushButton::clicked, this, [this] {
        // The profile is looked up at the click, so the editor asked for belongs to the profile
        // the card names then and not to the one in use when the card was built.
        model_.navigationOps.requestProfileEditor(bannerProfile().id);
        openSettings(SettingsTab::processors);
    });

    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(processorTitle_);
    texts->addWidget(processorMessage_);
    auto* row = new QHBoxLayout(processor_);
    row->setContentsMargins(14, 11, 14, 11);
    row->setSpacing(12);
    row->addWidget(symbolView("person.badge.key"_sym, processor_), 0, Qt::AlignTop);
    row->addLayout(texts, 1);
    row->addWidget(processors_, 0, Qt::AlignTop);

    // Hidden explicitly because Qt shows a child left in its initial state together with its
    // parent. relayout() and the fade also rely on isHidden() being true until a card is needed.
    disconnected_->hide();
    processor_->hide();
}

// Gives the selected profile, or the local one when the store has none under the selected id, so
// callers need no empty case.
connection::ProcessorProfile BlockingBannerOverlay::bannerProfile() const {
    // Reading the observed list redraws the cards when a profile is renamed or readdressed.
    (void)model_.link.profiles.get();
    return model_.linkOps.processorStore()
        .profile(model_.link.selectedProfileID.get())
        .value_or(model_.linkOps.processorStore().localProfile());
}

// Gives the title and message of the processor card, or nothing when it has no reason to show.
// Just two kinds produce one; the others are listed by name, not under a default, so a new kind
// can be noticed by the compiler.
std::optional<std::pair<QString, QString>> BlockingBannerOverlay::processorAlert() const {
    const ProcessorStatus& status = model_.link.processorStatus.get();
    switch (status.kind()) {
    case ProcessorStatus::Kind::mismatch: {
        const connection::ProcessorProfile profile = bannerProfile();
        return std::pair{QStringLiteral("Outro processador respondeu neste endereço"),
                         QStringLiteral("O motor em ") + QString::fromStdString(profile.origin) +
                             QStringLiteral(" tem identidade diferente da que o perfil \u201c") +
                             QString::fromStdString(profile.name) +
                             QStringLiteral("\u201d confirmou. O token guardado não é reutilizado; ") +
                             QStringLiteral("pareie de novo se a troca foi intencional.")};
    }
    case ProcessorStatus::Kind::unauthorized: {
        const connection::ProcessorProfile profile = bannerProfile();
        return std::pair{QStringLiteral("Token recusado por este processador"),
                         QString::fromStdString(profile.origin) +
                             QStringLiteral(" respondeu 401/403. Atualize o token do perfil \u201c") +
                             QString::fromStdString(profile.name) + QStringLiteral("\u201d.")};
    }
    case ProcessorStatus::Kind::unknown:
    case ProcessorStatus::Kind::identified:
    case ProcessorStatus::Kind::unpaired:
    case ProcessorStatus::Kind::unavailable:
        break;
    }
    return std::nullopt;
}

// Updates the card's content and leaves its own visibility to the fade. The profile is read again
// on each call, so a rename shows while the card is up.
QWidget* BlockingBannerOverlay::disconnectedCard(const QString& reason) {
    const connection::ProcessorProfile profile = bannerProfile();
    disconnectedTitle_->setText(QStringLiteral("Motor não conectado (") +
                                QString::fromStdString(profile.name) + QStringLiteral(")"));
    detail_->setText(QString::fromStdString(profile.origin) + QStringLiteral(" \u2014 ") + reason);

    const bool canLaunch = model_.launchOps.canLaunchLocalEngine();
    // Starting and waiting for the engine's health both count as launching: the button stays
    // visible but disabled, and its help explains the wait.
    const LaunchPhase::Kind phase = model_.launch.launchPhase.get().kind();
    const bool launching = phase == LaunchPhase::Kind::starting || phase == LaunchPhase::Kind::waitingHealth;
    launchBox_->setVisible(model_.linkOps.selectedProfile().isTrustedLocal());
    // Needs both conditions: a missing project folder matters just where this application can
    // launch the engine.
    chooseRepoRoot_->setVisible(canLaunch && model_.launch.launchNeedsRepoRoot.get());
    launch_->setVisible(canLaunch);
    launch_->setEnabled(!launching);
    launch_->setToolTip(launching ? kLaunchBusyHelp
                                  : launchButtonHelp(local_engine::AppIdentity::isPublicEdition()));
    return disconnected_;
}

QWidget* BlockingBannerOverlay::processorCard(const QString& title, const QString& message) {
    processorTitle_->setText(title);
    processorMessage_->setText(message);
    return processor_;
}

void BlockingBannerOverlay::openSettings(SettingsTab tab) {
    // An equal tab changes nothing; the settings come forward either way.
    model_.navigationOps.setSettingsTab(tab);
    // Without a function to open them the tab is still chosen, and nothing else happens.
    if (openSettings_) {
        openSettings_();
    }
}

void BlockingBannerOverlay::refresh() {
    const Connection& connection = model_.link.connection.get();
    const bool disconnected = connection.kind() == Connection::Kind::disconnected;
    // The texts are filled before the fade begins and before the title is read aloud. On
    // reconnection they are left alone, so the card fades out with its last reason instead of an
    // empty one.
    if (disconnected) {
        disconnectedCard(QString::fromStdString(connection.error().value_or(std::string())));
    }
    // Acts on the change alone; without this test a new reason while disconnected would restart
    // the fade. The flag is also set to false here, so a link that returns before the announcement
    // cancels it.
    if (disconnected != showsDisconnected_) {
        showsDisconnected_ = disconnected;
        fadeDisconnected(disconnected);
        disconnectedUnsaid_ = disconnected;
    }
    // Said once, as it comes, or once the engine had its chance to answer (at startup the card shows
    // until the local engine, launched a moment later, answers); a reason that changes while it
    // shows is read on the card.
    if (disconnectedUnsaid_ && !model_.launchOps.launchComing()) {
        disconnectedUnsaid_ = false;
        widgets::Announcement::say(this, disconnectedTitle_->text() + QStringLiteral(". ") + detail_->text());
    }

    const std::optional<std::pair<QString, QString>> alert = processorAlert();
    if (alert) {
        processorCard(alert->first, alert->second);
        // Compares the title alone, so a renamed profile updates the message on the card without
        // being read out again, while a change from one alert to the other is said.
        if (alert->first != announcedProcessor_) {
            widgets::Announcement::say(this, alert->first + QStringLiteral(". ") + alert->second);
        }
    }
    // Emptied when the alert goes, so the same alert is announced again if it returns.
    announcedProcessor_ = alert ? alert->first : QString();
    showsProcessor_ = alert.has_value();
    processor_->setVisible(showsProcessor_);
    // Comes after the texts and the visibility are set, because the cards' heights depend on both
    // and updateShape() reads the two shows flags.
    relayout();
}

// Cards that come or go because the link changed fade over a fifth of a second.
void BlockingBannerOverlay::fadeDisconnected(bool in) {
    // Stopping a fade midway does not emit finished(), so the old direction is not settled. The
    // opacity reached stays in disconnectedOpacity_ and the new fade starts from it.
    if (fade_) {
        fade_->stop();
        fade_->deleteLater();
    }
    // While it fades out the card takes no clicks.
    disconnected_->setAttribute(Qt::WA_TransparentForMouseEvents, !in);
    // isHidden() tells the card's own state even while the window is not on screen, where
    // isVisible() would be false for a shown card too.
    const bool wasShown = !disconnected_->isHidden();
    const bool onScreen = parentWidget() != nullptr && parentWidget()->isVisible();
    // With no one to see it, or with nothing to fade out, the card goes straight to its final
    // state.
    if (!onScreen || (!in && !wasShown)) {
        settleDisconnected(in);
        return;
    }
    // A card that comes from hidden starts at 0. One caught fading out at 0.3 goes on from 0.3 to
    // 1, without a jump, over the full duration.
    if (!wasShown) {
        disconnectedOpacity_ = 0;
    }
    // An interrupted fade leaves its effect on the card, and that one is used again. A new effect
    // is installed after the inner ones are switched off, so the two are not drawn inside each
    // other.
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(disconnected_->graphicsEffect());
    if (effect == nullptr) {
        effect = new QGraphicsOpacityEffect(disconnected_);
        setInnerEffectsEnabled(disconnected_, false);
        disconnected_->setGraphicsEffect(effect);
    }
    effect->setOpacity(disconnectedOpacity_);
    disconnected_->show();

    auto* fade = new QVariantAnimation(this);
    fade->setDuration(fadeMs);
    fade->setEasingCurve(QEasingCurve::InOutQuad);
    fade->setStartValue(disconnectedOpacity_);
    fade->setEndValue(in ? 1.0 : 0.0);
    // The effect is looked up at each step and not captured, because settleDisconnected() deletes
    // it. The overlay's update() is needed as well: it draws the card's shadow, which has to fade
    // along.
    connect(fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        disconnectedOpacity_ = value.toReal();
        if (auto* current = qobject_cast<QGraphicsOpacityEffect*>(disconnected_->graphicsEffect())) {
            current->setOpacity(disconnectedOpacity_);
        }
        update();
    });
    connect(fade, &QVariantAnimation::finished, this, [this, fade, in] {
        settleDisconnected(in);
        // Clears the pointer just when it still refers to this fade, so a newer one would not be
        // forgotten.
        if (fade_ == fade) {
            fade_.clear();
        }
        // Deleted later and not at once, since this code runs inside the animation's own signal.
        fade->deleteLater();
        // A card that has just been hidden gave up its place: the processor card moves up and the
        // reserved height shrinks now, at the end of the fade and not at its start.
        relayout();
    });
    fade_ = fade;
    fade->start();
}

// The card as a fade leaves it: shown whole or hidden, without the fade's effect.
void BlockingBannerOverlay::settleDisconnected(bool in) {
    disconnectedOpacity_ = in ? 1 : 0;
    // Passing null makes Qt delete the installed effect. It has to go before the inner effects are
    // enabled again, or they would be drawn inside it.
    disconnected_->setGraphicsEffect(nullptr);
    setInnerEffectsEnabled(disconnected_, true);
    disconnected_->setVisible(in);
}

bool BlockingBannerOverlay::animating() const {
    return !fade_.isNull();
}

// The processor card appears and goes without a fade, so its shadow is drawn at full strength.
qreal BlockingBannerOverlay::opacityOf(const QWidget* card) const {
    return card == disconnected_ ? disconnectedOpacity_ : 1.0;
}

// The cards from the top, centred, 10 apart; a card takes the full 720 when the area allows.
void BlockingBannerOverlay::relayout() {
    // The outer max keeps the width from going negative when the area is narrower than the two
    // insets. With an area 1000 wide and insets that leave room for 720, the card starts at x 140.
    const int cardWidth = std::max(0, std::min(maxCardWidth, width() - 2 * inset));
    const int x = (width() - cardWidth) / 2;
    int y = inset;
    int bottom = 0;
    for (QWidget* card : {disconnected_, processor_}) {
        // A hidden card takes no room, so the processor card moves to the top when it is alone. A
        // card still fading out is not hidden and keeps its place.
        if (card->isHidden()) {
            continue;
        }
        const int height = card->heightForWidth(cardWidth);
        card->setGeometry(x, y, cardWidth, height);
        bottom = y + height;
        y += height + spacing;
    }
    // The content gives the cards their own room at the top, so that they never hide its controls.
    const int reserved = bottom > 0 ? bottom + inset : 0;
    if (reserved != reservedHeight_) {
        // Stored before the signal, so a layout run that a listener causes sees the new value and
        // does not emit it again.
        reservedHeight_ = reserved;
        emit reservedHeightChanged(reserved);
    }
    updateShape();
    update();
}

// Where the overlay draws and takes input: its cards and their shadows; no input at all while no
// card's condition holds, and out of the way when nothing is left to draw.
void BlockingBannerOverlay::updateShape() {
    QRegion region;
    for (QWidget* card : {disconnected_, processor_}) {
        if (!card->isHidden()) {
            // The margins take in the shadow, which lies outside the card's rectangle and would
            // otherwise be cut off.
            region += card->geometry().marginsAdded(shadow().reach());
        }
    }
    // During a fade-out showsDisconnected_ is already false while the card still adds to the
    // region: it goes on being drawn, but the overlay takes input just if the processor card is
    // up.
    cover(region, showsDisconnected_ || showsProcessor_);
}

// The shadows are drawn here because a card cannot paint outside its own rectangle. Qt paints the
// children after this, so each card lies over its shadow.
void BlockingBannerOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    for (QWidget* card : {disconnected_, processor_}) {
        if (!card->isHidden()) {
            shadow().paint(painter, QRectF(card->geometry()), cornerRadius, opacityOf(card));
        }
    }
}

} // namespace orvane::shell
