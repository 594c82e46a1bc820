#include "events/EventInspector.h"

#include "app-model/AppModel.h"
#include "events/EventInspectorTexts.h"
#include "events/EvidenceGalleryStill.h"
#include "events/FlowChips.h"
#include "events/InspectorGroup.h"
#include "events/RelabelSheet.h"
#include "platform/ObservationTracker.h"
#include "presentation/Labels.h"
#include "presentation/Theme.h"
#include "records/EventQueries.h"
#include "records/Formatters.h"
#include "widgets/Chip.h"
#include "widgets/EmptyHint.h"
#include "widgets/GroupLabel.h"
#include "widgets/HeadlineValue.h"
#include "widgets/PaintedText.h"
#include "widgets/PanelModifier.h"
#include "widgets/SelectableText.h"
#include "widgets/StatTile.h"
#include "widgets/StatusDot.h"
#include "widgets/StrengthMeter.h"
#include "widgets/Symbols.h"
#include "widgets/Typography.h"
#include "widgets/WidgetParts.h"

#include <QAbstractButton>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvane::events {

using presentation::Labels;
using presentation::Theme;
using widgets::divider;
using widgets::PaintedText;
using widgets::qs;
using widgets::stack;
using widgets::Typography;
using widgets::wrappedText;
using Texts = EventInspectorTexts;
using namespace widgets::symbol_literals;

namespace {

// A flat button whose whole rectangle is its label (the thumbnail).
class FrameButton : public QAbstractButton {
public:
    explicit FrameButton(QWidget* parent)
        : QAbstractButton(parent) {
        setCursor(Qt::PointingHandCursor);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }
    bool hasHeightForWidth() const override { return layout() && layout()->hasHeightForWidth(); }
    int heightForWidth(int width) const override {
        return layout() ? layout()->totalHeightForWidth(width) : -1;
    }

protected:
    void paintEvent(QPaintEvent*) override {}
};

// The still of an event's thumbnail keyframe, for when no thumbnail view was given.
QWidget* fallbackThumbnail(app::AppModel& model, const records::Event& event, QWidget* parent) {
    const std::optional<records::Keyframe> keyframe =
        event.keyframes ? records::thumbnailKeyframe(*event.keyframes) : std::nullopt;
    if (keyframe && keyframe->name) {
        return new KeyframeImageBlock(model, event, *keyframe->name, QString(), 8, QMargins(7, 3, 7, 3),
                                      parent);
    }
    auto* box = new QWidget(parent);
    box->setMinimumHeight(70);
    auto* row = new QHBoxLayout(box);
    row->addStretch(1);
    row->addWidget(new PaintedText(widgets::Symbols::glyph("photo"_sym), widgets::Symbols::font(14),
                                   Theme::textTertiary(), box));
    row->addStretch(1);
    return box;
}

} // namespace

EventInspector::EventInspector(app::AppModel& model, EventInspectorParts parts, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , parts_(std::move(parts)) {
    setObjectName("eventInspector");
    auto* layout = stack(this, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName("inspectorScroll");
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    layout->addWidget(scroll_);
    tracker_ = new platform::ObservationTracker([this] { refresh(); }, this);
    tracker_->refreshNow();
}

void EventInspector::refresh() {
    Inputs next;
    next.observe = model_.section.get() == app::Section::observe;
    next.event = Texts::selectedEvent(model_);
    next.profileTrackID = Texts::profileTrackID(model_);
    next.track = Texts::selectedTrack(model_, next.event, next.profileTrackID);
    const bool liveProfile = next.observe && model_.liveProfileTrackID().has_value();
    next.panel = next.event || next.track || liveProfile ? Inputs::Panel::body : Inputs::Panel::hint;
    if (const std::optional<records::EngineState>& state = model_.state.get()) {
        next.recording = state->recording;
        next.captureLimitations = state->capture ? state->capture->limitations : std::nullopt;
    }
    next.readOnly = model_.isReadOnly();
    next.contextBusy = next.event && model_.busy.get().count("context-" + next.event->id) > 0;
    next.resume = Texts::resumeText(model_, next.track, next.event);
    next.duration = Texts::durationValue(model_, next.track, next.event);
    if (built_ && next == inputs_) {
        return;
    }
    inputs_ = std::move(next);
    built_ = true;
    rebuild();
}

void EventInspector::rebuild() {
    ++rebuilds_;
    const int scrolled = scroll_->verticalScrollBar()->value();
    if (shown_) {
        shown_->hide();
        shown_->deleteLater();
        shown_ = nullptr;
    }
    if (inputs_.panel == Inputs::Panel::hint) {
        auto* hint =
            new widgets::EmptyHint(QStringLiteral("Nenhum evento selecionado"),
                                   QStringLiteral("Selecione um evento para ver suas medições e revisão."),
                                   "list.bullet.rectangle"_sym);
        hint->setObjectName("noSelectionHint");
        hint->setMinimumHeight(300);
        shown_ = hint;
    } else {
        shown_ = buildBody(nullptr);
    }
    QWidget* old = scroll_->takeWidget();
    (void)old; // already scheduled for deletion above
    scroll_->setWidget(shown_);
    shown_->show();
    // Once the new content is laid out, back where the operator was.
    QMetaObject::invokeMethod(
        scroll_,
        [scroll = QPointer<QScrollArea>(scroll_), scrolled] {
            if (scroll) {
                scroll->verticalScrollBar()->setValue(scrolled);
            }
        },
        Qt::QueuedConnection);
    if (sheet_ && !inputs_.event) {
        // Nothing to classify any more.
        sheet_->reject();
    }
}

QWidget* EventInspector::buildBody(QWidget* parent) {
    auto* body = new QWidget(parent);
    body->setObjectName("inspectorBody");
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(12);
    column->addWidget(header(body));
    QWidget* profile = nullptr;
    if (inputs_.observe) {
        if (parts_.liveProfile) {
            profile = parts_.liveProfile(model_, body);
        }
    } else if (inputs_.event && parts_.savedProfile) {
        profile = parts_.savedProfile(model_, inputs_.event->id, body);
    }
    if (profile) {
        profile->setObjectName(profile->objectName().isEmpty() ? QStringLiteral("profileCard")
                                                               : profile->objectName());
        column->addWidget(profile);
    }
    column->addWidget(actions(body));
    column->addWidget(evidenceSection(body));
    column->addWidget(technical(body));
    column->addStretch(1);
    return body;
}

QWidget* EventInspector::header(QWidget* parent) {
    const auto& event = inputs_.event;
    const auto& track = inputs_.track;
    auto* view = new QWidget(parent);
    view->setObjectName("inspectorHeader");
    auto* row = new QHBoxLayout(view);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    std::string title = "\u2014";
    if (track) {
        title = track->label && !track->label->empty() ? *track->label : track->id;
    } else if (event) {
        title = records::eventName(*event);
    }
    QFont font = Typography::caption();
    font.setWeight(QFont::DemiBold);
    auto* titleView = new widgets::SelectableText(qs(title), font, Theme::textSecondary(), view);
    titleView->setObjectName("inspectorTitle");
    titleView->setMaxLines(1);
    row->addWidget(titleView, 1);
    row->addSpacing(4);
    if (event) {
        auto chip = [&](const char* text, const QColor& color, const char* name) {
            auto* c = new widgets::Chip(QString::fromUtf8(text), color, view);
            c->setObjectName(name);
            row->addWidget(c, 0, Qt::AlignVCenter);
        };
        if (event->manual == true) {
            chip("Manual", Theme::textSecondary(), "manualChip");
        }
        if (records::isTransient(*event)) {
            chip("Transitório", Theme::orange(), "transientChip");
        }
        if (records::isActive(*event)) {
            chip("Em andamento", Theme::red(), "activeChip");
        }
    }
    return view;
}

QWidget* EventInspector::actions(QWidget* parent) {
    auto* view = new QWidget(parent);
    view->setObjectName("inspectorActions");
    auto* column = stack(view, 6);
    const bool hasEvent = inputs_.event.has_value();
    auto* open = new QPushButton(widgets::Symbols::icon("play.rectangle"_sym, Theme::textPrimary()),
                                 QStringLiteral("Ver evento"), view);
    open->setObjectName("openEvent");
    open->setDefault(true);
    open->setMinimumHeight(30);
    open->setEnabled(hasEvent);
    column->addWidget(open);
    const bool reviewed = hasEvent && inputs_.event->review.has_value();
    auto* relabel =
        new QPushButton(widgets::Symbols::icon("tag"_sym, Theme::textPrimary()),
                        reviewed ? QStringLiteral("Corrigir rótulo…") : QStringLiteral("Classificar…"), view);
    relabel->setObjectName("relabelEvent");
    relabel->setEnabled(hasEvent);
    column->addWidget(relabel);
    const std::string eventID = hasEvent ? inputs_.event->id : std::string();
    connect(open, &QPushButton::clicked, this, [this, eventID] {
        if (!eventID.empty()) {
            model_.openReview(eventID);
        }
    });
    connect(relabel, &QPushButton::clicked, this, &EventInspector::presentRelabel);
    return view;
}

void EventInspector::presentRelabel() {
    if (!inputs_.event || sheet_) {
        return;
    }
    showRelabel_ = true;
    sheet_ = new RelabelSheet(model_, inputs_.event->id, window());
    sheet_->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet_, &QDialog::finished, this, [this] { showRelabel_ = false; });
    sheet_->open();
}

QWidget* EventInspector::evidenceSection(QWidget* parent) {
    auto* view = new QWidget(parent);
    view->setObjectName("evidenceSection");
    auto* column = stack(view, 0);
    auto* toggle = new QToolButton(view);
    toggle->setObjectName("evidenceToggle");
    toggle->setText(QStringLiteral("Evidências do evento"));
    toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle->setArrowType(evidenceOpen_ ? Qt::DownArrow : Qt::RightArrow);
    toggle->setCheckable(true);
    toggle->setChecked(evidenceOpen_);
    toggle->setAutoRaise(true);
    toggle->setFont(Typography::callout());
    column->addWidget(toggle);

    auto* content = new QWidget(view);
    content->setObjectName("evidenceContent");
    auto* inner = stack(content, 12);
    inner->setContentsMargins(0, 8, 0, 0);
    const auto& event = inputs_.event;
    if (event) {
        auto* button = new FrameButton(content);
        button->setObjectName("eventThumbnail");
        button->setToolTip(QStringLiteral("Abrir imagens e revisão deste evento"));
        auto* frame = stack(button, 0);
        QWidget* thumbnail = parts_.thumbnail ? parts_.thumbnail(model_, *event, button)
                                              : fallbackThumbnail(model_, *event, button);
        thumbnail->setAttribute(Qt::WA_TransparentForMouseEvents);
        frame->addWidget(thumbnail);
        const std::string eventID = event->id;
        connect(button, &QAbstractButton::clicked, this, [this, eventID] { model_.openReview(eventID); });
        inner->addWidget(button);
    }
    const bool primary = Texts::isPrimary(event, inputs_.profileTrackID);
    if (primary) {
        inner->addWidget(verdict(content));
    } else {
        inner->addWidget(
            wrappedText(QStringLiteral("A revisão e as hipóteses do evento se referem ao objeto principal."),
                        Typography::caption(), Theme::textSecondary(), content, "notPrimaryNote"));
    }
    inner->addWidget(evidence(primary, content));
    content->setVisible(evidenceOpen_);
    column->addWidget(content);
    connect(toggle, &QToolButton::toggled, this, [this, toggle, content](bool open) {
        evidenceOpen_ = open;
        toggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        content->setVisible(open);
    });
    return view;
}

QWidget* EventInspector::verdict(QWidget* parent) {
    const auto& event = inputs_.event;
    const std::optional<records::Hypothesis> top = event ? records::topHypothesis(*event) : std::nullopt;
    const QString engineText = qs(Texts::engineVerdictText(top, event, inputs_.track));
    const std::optional<std::string> strength = top ? top->strength : std::nullopt;
    auto* content = new QWidget();
    auto* column = stack(content, 9);
    if (event && event->review) {
        auto* headline = new widgets::HeadlineValue(QStringLiteral("Revisado como"),
                                                    qs(Labels::classification(event->review->classification)),
                                                    Theme::green(), content);
        headline->setObjectName("verdictHeadline");
        column->addWidget(headline);
        auto* human = new QHBoxLayout();
        human->setSpacing(6);
        human->addWidget(new widgets::StatusDot(Theme::green(), 6, content), 0, Qt::AlignVCenter);
        auto* revision = new PaintedText(
            QStringLiteral("revisão humana, rev. %1").arg(event->review->revision.value_or(0)),
            Typography::caption(), Theme::green(), content);
        revision->setObjectName("reviewRevision");
        human->addWidget(revision, 1);
        column->addLayout(human);
        column->addWidget(divider(content));
        auto* engine = new QHBoxLayout();
        engine->setSpacing(6);
        engine->addWidget(
            new PaintedText(QStringLiteral("Motor:"), Typography::caption(), Theme::textTertiary(), content),
            0, Qt::AlignTop);
        auto* engineView =
            wrappedText(engineText, Typography::caption(), Theme::textSecondary(), content, "engineVerdict");
        engine->addWidget(engineView, 1);
        column->addLayout(engine);
        column->addWidget(new widgets::StrengthMeter(strength, content));
    } else {
        auto* headline = new widgets::HeadlineValue(qs(Labels::verdictTitle(top)), engineText,
                                                    top ? Theme::cyan() : Theme::textSecondary(), content);
        headline->setObjectName("verdictHeadline");
        column->addWidget(headline);
        column->addWidget(new widgets::StrengthMeter(strength, content));
        auto* unreviewed = new QHBoxLayout();
        unreviewed->setSpacing(6);
        unreviewed->addWidget(new widgets::StatusDot(Theme::gray(), 6, content), 0, Qt::AlignVCenter);
        unreviewed->addWidget(new PaintedText(QStringLiteral("não revisado por uma pessoa"),
                                              Typography::caption(), Theme::textTertiary(), content),
                              1);
        column->addLayout(unreviewed);
    }
    if (QWidget* line = reasonLine(content)) {
        column->addWidget(line);
    }
    if (QWidget* chips = limitationChips(content)) {
        column->addWidget(chips);
    }
    auto* card = widgets::panel(content, 12, true);
    card->setObjectName("verdictCard");
    card->setParent(parent);
    return card;
}

QWidget* EventInspector::reasonLine(QWidget* parent) {
    const QString text = qs(inputs_.resume);
    const auto& event = inputs_.event;
    if (text.isEmpty() || text == QStringLiteral("\u2014")) {
        return nullptr;
    }
    auto* view = new QWidget(parent);
    view->setObjectName("reasonLine");
    auto* column = stack(view, 4);
    auto* sentence = new widgets::SelectableText(text, Typography::callout(), Theme::textSecondary(), view);
    sentence->setObjectName("resumeText");
    sentence->setMaxLines(reasonExpanded_ ? 0 : 3);
    column->addWidget(sentence);
    if (Texts::offersMore(inputs_.resume)) {
        auto* more =
            new QPushButton(reasonExpanded_ ? QStringLiteral("Menos") : QStringLiteral("Mais"), view);
        more->setObjectName("moreButton");
        more->setFlat(true);
        more->setCursor(Qt::PointingHandCursor);
        more->setFont(Typography::caption());
        QPalette palette = more->palette();
        palette.setColor(QPalette::ButtonText, Theme::cyan());
        more->setPalette(palette);
        connect(more, &QPushButton::clicked, this, [this, more, sentence] {
            reasonExpanded_ = !reasonExpanded_;
            sentence->setMaxLines(reasonExpanded_ ? 0 : 3);
            more->setText(reasonExpanded_ ? QStringLiteral("Menos") : QStringLiteral("Mais"));
        });
        column->addWidget(more, 0, Qt::AlignLeft);
    }
    if (const std::optional<std::string> line = Texts::notExcludedLine(event)) {
        column->addWidget(
            wrappedText(qs(*line), Typography::caption(), Theme::textTertiary(), view, "notExcluded"));
    }
    if (const std::optional<std::string> line = Texts::patternLine(event)) {
        column->addWidget(
            wrappedText(qs(*line), Typography::caption(), Theme::cyan(), view, "patternMatches"));
    }
    return view;
}

QWidget* EventInspector::limitationChips(QWidget* parent) {
    const std::vector<std::string> labels = Texts::limitationLabels(model_, inputs_.event);
    if (labels.empty()) {
        return nullptr;
    }
    auto* view = new QWidget(parent);
    view->setObjectName("limitations");
    auto* column = stack(view, 5);
    column->addWidget(new PaintedText(QStringLiteral("Limitações desta medição"),
                                      Typography::systemFont(9, QFont::Bold, 0.8), Theme::textTertiary(),
                                      view));
    QStringList items;
    for (const std::string& label : labels) {
        items << qs(label);
    }
    column->addWidget(new FlowChips(items, Theme::orange(), view));
    return view;
}

QWidget* EventInspector::evidence(bool withEvent, QWidget* parent) {
    const std::optional<records::Event> event = withEvent ? inputs_.event : std::nullopt;
    const auto& track = inputs_.track;
    auto* view = new QWidget(parent);
    view->setObjectName("evidenceTiles");
    auto* grid = new QGridLayout(view);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(6);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    const bool measured = Texts::hasMeasuredTrajectory(track, event);
    const std::optional<records::TrackFeatures> features =
        Texts::features(event, track, inputs_.profileTrackID);
    auto field = [&](std::optional<double> records::TrackFeatures::*member) {
        return features ? (*features).*member : std::nullopt;
    };
    const std::string duration =
        withEvent ? inputs_.duration : Texts::durationValue(model_, track, std::nullopt);
    std::optional<double> start;
    if (event && event->start) {
        start = event->start->mediaPtsS;
    } else if (track && track->firstTime) {
        start = track->firstTime->mediaPtsS;
    }
    presentation::StateLabel clip =
        event ? Labels::clipState(event->clip ? event->clip->state : std::nullopt)
              : Labels::recordingState(inputs_.recording ? inputs_.recording->state : std::nullopt);
    struct Tile {
        QString label;
        std::string value;
        std::optional<QColor> dot;
        std::optional<QString> help;
    };
    const Tile tiles[] = {
        {QStringLiteral("Duração"), duration, std::nullopt, std::nullopt},
        {QStringLiteral("Velocidade média"),
         Texts::measuredValue(measured, field(&records::TrackFeatures::meanSpeedPxS), 1, "px/s"),
         std::nullopt, QStringLiteral("Velocidade média na imagem, em pixels por segundo.")},
        {QStringLiteral("Trajetória"),
         Texts::measuredValue(measured, field(&records::TrackFeatures::pathLengthPx), 0, "px"), std::nullopt,
         QStringLiteral("Comprimento total do caminho percorrido na imagem.")},
        {QStringLiteral("Brilho de pico"),
         Texts::measuredValue(measured, field(&records::TrackFeatures::peakBrightness), 0, ""), std::nullopt,
         QStringLiteral("Maior brilho medido (0 a 255).")},
        {QStringLiteral("Início na imagem"), records::Formatters::mediaTime(start), std::nullopt,
         std::nullopt},
        {event ? QStringLiteral("Clipe") : QStringLiteral("Gravação"), clip.text, clip.color, std::nullopt},
    };
    int index = 0;
    for (const Tile& tile : tiles) {
        auto* view =
            new widgets::StatTile(tile.label, qs(tile.value), Theme::textPrimary(), tile.dot, tile.help);
        view->setObjectName(QStringLiteral("tile%1").arg(index + 1));
        grid->addWidget(view, index / 2, index % 2);
        ++index;
    }
    return view;
}

QWidget* EventInspector::technical(QWidget* parent) {
    auto* view = new QWidget(parent);
    view->setObjectName("technicalSection");
    auto* column = stack(view, 8);
    auto* heading = new widgets::GroupLabel(QStringLiteral("Diagnóstico técnico"), std::nullopt, view);
    heading->setContentsMargins(2, 2, 2, 0);
    column->addWidget(heading);
    column->addWidget(contextGroup(view));
    column->addWidget(timeGroup(view));
    column->addWidget(measurementGroup(view));
    column->addWidget(statusGroup(view));
    return view;
}

} // namespace orvane::events
