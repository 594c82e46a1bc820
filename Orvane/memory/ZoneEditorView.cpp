/*
 * Runs the dialog in which the zones of one scene are drawn, saved, renamed, switched, forgotten
 * and brought back. Handlers change plain members such as points_, level_ and message_ and then
 * ask the tracker for a refresh, and render() brings the widgets in line with them. A write checks
 * canEdit(), takes a busy claim, sends its request, rereads the list and lets the claim go. A
 * guard string taken when the dialog is first shown ties the work to one endpoint and scene. A
 * write that got no answer is remembered and settled from a later reading of the list.
 */
#include "memory/ZoneEditorView.h"

#include "app-model/BusyOperations.h"
#include "app-model/LinkState.h"
#include "app-model/ModelDialogs.h"
#include "app-model/PictureState.h"
#include "connection/APIClient.h"
#include "connection/JSONBody.h"
#include "connection/PathSegment.h"
#include "connection/TransportError.h"
#include "memory/MemoryWidgets.h"
#include "memory/ZoneCanvas.h"
#include "memory/ZoneEditorRules.h"
#include "platform/Async.h"
#include "platform/ObservationTracker.h"
#include "presentation/Theme.h"
#include "presentation/UnicodeText.h"
#include "records/Equality.h"
#include "shell/FittedWindow.h"
#include "widgets/PaintedText.h"
#include "widgets/ProminentButton.h"
#include "widgets/Typography.h"
#include "widgets/WidgetParts.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <utility>

namespace orvane::memory {

using presentation::Theme;
using widgets::PaintedText;
using widgets::Typography;
namespace Rules = ZoneEditorRules;

namespace {

// Spaces and tabs off both ends; line breaks stay.
std::string trimZoneSpaces(const std::string& text) {
    // " casa \t" becomes "casa". Text of spaces and tabs only becomes empty, which the rename
    // button and renameZone() both take as no name.
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::string zonesPath(const std::string& sceneID) {
    return "/scenes/" + connection::pathSegment(sceneID) + "/zones";
}

// The sheet's three exchanges, each ending when the engine's answer is read.
QCoro::Task<void> postZone(std::shared_ptr<connection::APIClient> client, std::string path,
                           boost::json::object body) {
    const connection::QueryItems none;
    const QByteArray bytes = co_await client->data("POST", std::move(path), none, connection::jsonBody(body));

    (void)client->decode<records::Pattern>(bytes);
}

// The parameters are taken by value: the coroutine's frame then owns them, where a reference could
// dangle once the caller's temporaries are gone at the first suspension.
QCoro::Task<std::vector<records::Pattern>> readZones(std::shared_ptr<connection::APIClient> client,
                                                     std::string path) {
    std::string method = "GET";
    const QByteArray bytes = co_await client->data(std::move(method), std::move(path));
    co_return client->decode<std::vector<records::Pattern>>(bytes);
}

// A patch of the zone's fields, or without one its removal.
QCoro::Task<void> changeZone(std::shared_ptr<connection::APIClient> client, std::string zoneID,
                             std::optional<boost::json::object> patch) {
    if (patch) {
        (void)co_await client->patchPattern(std::move(zoneID), std::move(*patch));
    } else {
        co_await client->forgetPattern(std::move(zoneID));
    }
}

constexpr int maxListHeight = 170;

QPushButton* smallButton(const QString& title, const char* name, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setObjectName(QString::fromLatin1(name));
    // In a QDialog, Enter in a line edit presses an auto-default button. With this off, Enter in a
    // name field does not set off one of these.
    button->setAutoDefault(false);
    makeSmall(button);
    return button;
}

class ZoneRowFrame : public QFrame {
public:
    explicit ZoneRowFrame(QWidget* parent)
        : QFrame(parent) {
        setObjectName("zoneRow");
        // The rule is bound to the object name, so the border and background stay on the frame and
        // do not spread to the labels and buttons inside it.
        setStyleSheet(QStringLiteral("#zoneRow { background: %1; border: 1px solid %2; border-radius: 8px; }")
                          .arg(Theme::css(Theme::panel()), Theme::css(Theme::border())));
    }
};

} // namespace

// Builds the fixed widgets once and leaves their contents to render(). Until appear() has set
// generation_, canEdit() is false, so the side column starts out disabled.
ZoneEditorView::ZoneEditorView(Parts model, std::string sceneID, QWidget* parent)
    : QDialog(parent)
    , model_(model)
    , sceneID_(std::move(sceneID)) {
    setObjectName("zoneEditor");
    setWindowTitle(QStringLiteral("O que não olhar"));
    // The editor takes the size of what it shows, as far as the screen holds it, and scrolls
    // beyond (a long list of zones on a small screen); it never runs past the screen's edge.
    auto* content = new QWidget(this);
    content->setObjectName("zoneEditorContent");
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(14);
    // The content widget's minimum and maximum size follow the layout, so it grows and shrinks as
    // the message, the tick box and the list change.
    column->setSizeConstraint(QLayout::SetMinAndMaxSize);

    auto* header = new QHBoxLayout();
    header->addWidget(text(QStringLiteral("O que não olhar"), Typography::systemFont(17, QFont::Bold),
                           Theme::textPrimary(), this));
    header->addStretch(1);
    close_ = new QPushButton(QStringLiteral("Fechar"), this);
    close_->setObjectName("zoneClose");
    close_->setAutoDefault(false);
    connect(close_, &QPushButton::clicked, this, [this] { reject(); });
    header->addWidget(close_);
    column->addLayout(header);
    column->addWidget(
        text(QStringLiteral("Clique na imagem para marcar a área. O quadro fica parado para marcar; a "
                            "vigilância continua."),
             Typography::callout(), Theme::textSecondary(), this, 0));

    auto* work = new QHBoxLayout();
    work->setSpacing(18);
    canvas_ = new ZoneCanvas(this);
    canvas_->onClick = [this](QPointF position) { click(position); };
    work->addWidget(canvas_, 0, Qt::AlignTop);

    side_ = new QWidget(this);
    side_->setObjectName("zoneSide");
    side_->setFixedWidth(250);
    auto* side = new QVBoxLayout(side_);
    side->setContentsMargins(0, 0, 0, 0);
    side->setSpacing(12);
    side->addWidget(text(QStringLiteral("É o quê?"), Typography::caption(), Theme::textSecondary(), side_));
    auto* names = new QHBoxLayout();
    names->setSpacing(6);
    const std::array<std::pair<const char*, const char*>, 3> presets{{
        {"Árvore", "Árvore"},
        {"Prédio", "Prédio"},
        {"Poste / luz", "Poste"},
    }};
    int presetIndex = 0;
    for (const auto& [title, name] : presets) {
        QPushButton* button = smallButton(QString::fromUtf8(title),
                                          presetIndex == 0   ? "presetTree"
                                          : presetIndex == 1 ? "presetBuilding"
                                                             : "presetPole",
                                          side_);
        // The lambda needs a string of its own, since the loop's variables are gone by the time
        // the button is pressed.
        const std::string value = name;
        connect(button, &QPushButton::clicked, this, [this, value] {
            // The name is set first because setLevel() does the refresh that shows it. If
            // "ignorar" was already chosen, a tick given before stays.
            label_ = value;
            setLevel("ignorar");
        });
        names->addWidget(button);
        ++presetIndex;
    }
    names->addStretch(1);
    side->addLayout(names);
    label_field_ = new QLineEdit(side_);
    label_field_->setObjectName("zoneName");
    label_field_->setPlaceholderText(QStringLiteral("Nome (ex: árvore da esquerda)"));
    // textEdited fires for typing only, not for setText(), so render() can write the field without
    // coming back here. No refresh is needed, as no other widget depends on the name.
    connect(label_field_, &QLineEdit::textEdited, this,
            [this](const QString& value) { label_ = value.toStdString(); });
    side->addWidget(label_field_);
    levelPicker_ = new QComboBox(side_);
    levelPicker_->setObjectName("zoneLevel");
    levelPicker_->setAccessibleName(QStringLiteral("O que fazer aqui"));
    for (const Rules::Level& level : Rules::levels()) {
        levelPicker_->addItem(QString::fromStdString(level.pickerLabel), QString::fromStdString(level.key));
    }
    // activated reports a choice made by the user and not setCurrentIndex(), so render() can set
    // the picker without calling setLevel() again.
    connect(levelPicker_, &QComboBox::activated, this,
            [this](int index) { setLevel(levelPicker_->itemData(index).toString().toStdString()); });
    // The picker's label stands above it: beside it the narrow column would cut it.
    auto* levelRow = new QVBoxLayout();
    levelRow->setSpacing(4);
    auto* levelLabel =
        text(QStringLiteral("O que fazer aqui"), Typography::body(), Theme::textPrimary(), side_, 0);
    levelLabel->setObjectName("zoneLevelLabel");
    levelRow->addWidget(levelLabel);
    levelRow->addWidget(levelPicker_);
    side->addLayout(levelRow);
    explanation_ = text(QString(), Typography::callout(), Theme::textPrimary(), side_, 0);
    explanation_->setObjectName("zoneExplanation");
    side->addWidget(explanation_);
    acknowledge_ = new QCheckBox(QStringLiteral("Sei que nada aqui vai gerar evento"), side_);
    acknowledge_->setObjectName("zoneAcknowledge");
    acknowledge_->setFont(Typography::caption());
    acknowledge_->setStyleSheet(
        QStringLiteral("QCheckBox { color: %1; }").arg(ZoneCanvas::systemOrange().name()));
    // clicked is not sent for setChecked(), so render() can restore the tick without a loop.
    // tracker_ is created at the end of the constructor, which is early enough because the
    // handlers run on user input.
    connect(acknowledge_, &QCheckBox::clicked, this, [this](bool on) {
        acknowledgeExclusion_ = on;
        tracker_->refreshNow();
    });
    side->addWidget(acknowledge_);
    auto* pointButtons = new QHBoxLayout();
    undo_ = smallButton(QStringLiteral("Desfazer ponto"), "zoneUndo", side_);
    connect(undo_, &QPushButton::clicked, this, [this] {
        // The test matters because pop_back() on an empty vector is undefined.
        if (!points_.empty()) {
            points_.pop_back();
        }
        tracker_->refreshNow();
    });
    clear_ = smallButton(QStringLiteral("Limpar"), "zoneClear", side_);
    connect(clear_, &QPushButton::clicked, this, [this] {
        points_.clear();
        tracker_->refreshNow();
    });
    pointButtons->addWidget(undo_);
    pointButtons->addWidget(clear_);
    pointButtons->addStretch(1);
    side->addLayout(pointButtons);
    pointCount_ = text(QString(), Typography::caption(), Theme::textSecondary(), side_);
    pointCount_->setObjectName("zonePointCount");
    side->addWidget(pointCount_);
    save_ = new QPushButton(QStringLiteral("Salvar área"), side_);
    save_->setObjectName("zoneSave");
    save_->setAutoDefault(false);
    widgets::makeProminent(save_);
    connect(save_, &QPushButton::clicked, this, [this] { platform::detach(save()); });
    side->addWidget(save_, 0, Qt::AlignLeft);
    progress_ = new QProgressBar(side_);
    progress_->setObjectName("zoneProgress");
    // A range from 0 to 0 makes Qt show a moving busy bar instead of a percentage; the engine's
    // answer has no measurable progress here.
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->setFixedSize(80, 6);
    side->addWidget(progress_);
    messageText_ = text(QString(), Typography::caption(), ZoneCanvas::systemOrange(), side_, 0);
    messageText_->setObjectName("zoneMessage");
    side->addWidget(messageText_);
    side->addStretch(1);
    work->addWidget(side_, 0, Qt::AlignTop);
    column->addLayout(work);

    auto* line = new QFrame(this);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(Theme::css(Theme::border())));
    column->addWidget(line);
    column->addWidget(
        text(QStringLiteral("Áreas que não olho"), Typography::headline(), Theme::textPrimary(), this));
    column->addWidget(
        text(QStringLiteral("Desligue, mude o nome ou esqueça. Esquecer guarda os vídeos e dá para "
                            "reativar depois."),
             Typography::caption(), Theme::textTertiary(), this, 0));
    emptyList_ = text(QStringLiteral("Nenhuma área marcada. Marque árvore, poste ou luz parada."),
                      Typography::body(), Theme::textSecondary(), this, 0);
    emptyList_->setObjectName("zonesEmpty");
    column->addWidget(emptyList_);
    // Created without a parent because setWidget() below hands it to the scroll area, which then
    // owns it.
    auto* list = new QWidget();
    list->setObjectName("zoneList");
    listColumn_ = new QVBoxLayout(list);
    listColumn_->setContentsMargins(0, 0, 0, 0);
    listColumn_->setSpacing(8);
    listArea_ = new QScrollArea(this);
    listArea_->setFocusPolicy(Qt::NoFocus); // it only scrolls: not a Tab stop
    listArea_->setWidgetResizable(true);
    listArea_->setFrameShape(QFrame::NoFrame);
    listArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    listArea_->setWidget(list);
    column->addWidget(listArea_);
    shell::fitToScreen(this, content);

    // The tracker comes last: its refresh() reaches render(), which uses the widget pointers set
    // above.
    tracker_ = new platform::ObservationTracker([this] { refresh(); }, this);
    tracker_->refreshNow();
}

// A quit that still waits for this editor gets its answer here, so an editor destroyed while its
// question is open does not leave the caller of settleBeforeQuit() hanging.
ZoneEditorView::~ZoneEditorView() {
    answerQuit(true);
}

// Without a client a default generation stands in. The result holds at least the two bars and so
// is never empty, which lets an empty generation_ mean that appear() has not run yet.
std::string ZoneEditorView::currentGeneration() const {
    const std::shared_ptr<connection::APIClient>& client = model_.link.api.get();
    return Rules::guardString(client ? client->generation() : connection::EndpointGeneration{},
                              model_.link.state.get());
}

// Editing needs a connection with write access, this editor's scene as the active one, and a guard
// equal to the one taken at opening. It also needs !busy(), which is why the writers ask before
// they take the claim and not after.
bool ZoneEditorView::canEdit() const {
    const std::optional<records::EngineState>& state = model_.link.state.get();
    const bool sameScene = state && state->memory && state->memory->sceneId == sceneID_;
    const bool connected = model_.link.connection.get().isConnected();
    const bool readOnly = model_.linkOps.isReadOnly();
    return connected && !readOnly && sameScene && !generation_.empty() &&
           generation_ == currentGeneration() && !busy();
}

void ZoneEditorView::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A dialog can be shown more than once, for example after being hidden. Running appear() again
    // would take a new guard and a new picture under a drawing already begun.
    if (!shown_) {
        shown_ = true;
        platform::detach(appear());
    }
}

QCoro::Task<void> ZoneEditorView::appear() {
    // Both copies start equal but serve different ends. generation_ keeps the value from opening,
    // so canEdit() stays false while the live guard differs from it; lastGuard_ moves along in
    // refresh(), so that each change is handled once.
    generation_ = currentGeneration();
    lastGuard_ = generation_;
    const std::optional<records::EngineState>& state = model_.link.state.peek();
    if (state && state->memory && state->memory->sceneId == sceneID_) {
        // Without a usable frame the editor still opens: click() then ignores the canvas, while
        // the listed zones can still be changed.
        const std::optional<connection::PreviewFrame>& latest = model_.picture.latestFrame.peek();
        if (latest && latest->seq >= 0 && latest->image) {
            // A copy of its own: the live preview may reuse the buffers of its pictures.
            frame_ = latest->image->copy();
        } else {
            frame_.reset();
        }
        tracker_->refreshNow();
        co_await reload();
    } else {
        // The list is not read in this case, and canEdit() is false as long as another scene is
        // active.
        message_ = "Esta cena não está ativa. Feche o editor e abra a cena atual.";
        tracker_->refreshNow();
    }
}

void ZoneEditorView::click(QPointF position) {
    if (!canEdit() || !frame_) {
        return;
    }
    // The size passed here belongs to the same frame_ that render() hands to the canvas, so the
    // click is mapped on the picture the user sees. Nothing comes back for a click beside the
    // picture or for a full drawing.
    const std::optional<QPointF> point =
        Rules::clickedPoint(position, QSizeF(canvas_->size()), frame_->size(), points_.size());
    if (!point) {
        return;
    }
    points_.push_back(*point);
    tracker_->refreshNow();
}

// A real change of level takes back the acknowledgement: going from "ignorar" to "contexto" and
// back asks for the tick again. The refresh stands outside the test because a preset may have
// changed only the name.
void ZoneEditorView::setLevel(const std::string& level) {
    if (level != level_) {
        level_ = level;
        acknowledgeExclusion_ = false;
    }
    tracker_->refreshNow();
}

// Takes the right to write this scene's zones, under a key made from the scene id, or returns
// false and changes nothing. The claim lives in claim_, so a caller that got true has to reset it
// on each way out on which the editor still exists. keepMessage is for the reread in the
// background, which must not wipe the status line.
bool ZoneEditorView::claimZones(bool keepMessage) {
    std::optional<app::BusyClaim> claim = model_.busyOps.claim("zones-" + sceneID_);
    if (!claim) {
        return false;
    }
    claim_ = std::move(claim);
    if (!keepMessage) {
        message_.reset();
    }
    tracker_->refreshNow();
    return true;
}

// Three points make the smallest area. With "ignorar" chosen, 3 points without the tick are not
// enough; with another level they are.
bool ZoneEditorView::drawingCanBeSaved() const {
    return points_.size() >= 3 && (level_ != "ignorar" || acknowledgeExclusion_);
}

// Posts the drawing as a new zone, after first settling an earlier save that got no answer. It
// returns nothing: callers such as saveThenClose() read the outcome from points_, which is emptied
// on success and kept on a failure.
QCoro::Task<void> ZoneEditorView::save() {
    if (!canEdit() || !drawingCanBeSaved()) {
        co_return;
    }
    const Parts model = model_;
    // The shared pointer is held across the waits, so the client outlives the exchange even if the
    // link moves to another one meanwhile.
    const std::shared_ptr<connection::APIClient> client = model.link.api.peek();
    if (!claimZones()) {
        co_return;
    }
    // Two guards with different reach: `open` asks whether this editor still exists, `current`
    // also whether client, endpoint and scene are still the ones the save began with. After a wait
    // that ends as gone, the code returns without touching a member.
    const platform::Guard open(this);
    const platform::Guard current(this, [this, client] {
        return model_.linkOps.isCurrent(*client) && generation_ == currentGeneration();
    });
    if (unconfirmed_) {
        // The save before got no answer: what the engine holds is read first, so that a drawing it
        // stored after all is not sent a second time.
        const platform::Guarded<bool> read = co_await platform::awaitGuarded(readList(), open);
        if (!read) {
            co_return;
        }
        if (!*read) {
            // Still no answer: nothing is sent while it is unknown whether the engine has it.
            message_ = "Não foi possível salvar. O desenho foi guardado.";
        }
        // Nothing is posted if the list could not be read, if the earlier save turns out to be
        // stored, or if the endpoint or scene changed during the reading. After a failed reading
        // the settling is skipped, so unconfirmed_ stays for the next try.
        if (!*read || settleUnconfirmedSave() || !current.holds()) {
            claim_.reset();
            tracker_->refreshNow();
            co_return;
        }
    }
    // A refused save keeps the drawing and says so; the failure itself goes to the log.
    const boost::json::object body = Rules::newZoneBody(points_, label_, level_, zones_.size());
    // The body was built after the settling read, so a blank name is numbered from the newest
    // list: with 4 zones listed it is sent as "Área 5".
    const platform::Guarded<void> saved =
        co_await platform::awaitGuarded(postZone(client, zonesPath(sceneID_), body), current);
    if (saved.gone()) {
        co_return;
    }
    if (saved) {
        // The drawing goes before the reload, so that the new zone is not shown together with the
        // drawing it came from. The level stays as chosen for the next area.
        points_.clear();
        label_.clear();
        acknowledgeExclusion_ = false;
        tracker_->refreshNow();
        if (!co_await platform::awaitGuarded(reload(), open)) {
            co_return;
        }
        // Set after the reload, since a failed reading writes its own message, which would
        // otherwise hide that the save went through.
        message_ = "Área salva e valendo no motor.";
    } else if (saved.failed()) {
        message_ = "Não foi possível salvar. O desenho foi guardado.";
        // Only a transport error leaves open whether the engine stored the zone. The points and
        // level are kept to tell later whether the drawing was changed since, and the body to find
        // the zone in the list.
        if (saved.failureAs<connection::TransportError>()) {
            unconfirmed_ = UnconfirmedSave{points_, level_, body};
            rereadWhenEngineAnswers();
        }
    }
    // A result that is neither a value nor a failure passes both branches above: it sets no
    // message, but the claim is still released.
    claim_.reset();
    tracker_->refreshNow();
}

// Call this only after a successful reading of the list, since it judges by zones_. True means
// that the drawing on screen is the one the engine stored, and that it has been cleared.
bool ZoneEditorView::settleUnconfirmedSave() {
    if (!unconfirmed_) {
        return false;
    }
    // The record is taken out before the comparison, so one unanswered save is settled once,
    // whichever way it ends.
    const UnconfirmedSave sent = *std::exchange(unconfirmed_, std::nullopt);
    const bool stored = std::any_of(zones_.begin(), zones_.end(), [&sent](const records::Pattern& zone) {
        return Rules::storesSentZone(zone, sent.body);
    });
    // If 3 points were sent and the user then added a fourth, the stored zone simply appears in
    // the list while the drawing stays, to be saved as a zone of its own.
    if (!stored || points_ != sent.points || level_ != sent.level) {
        return false;
    }
    points_.clear();
    label_.clear();
    acknowledgeExclusion_ = false;
    message_ = "Área salva e valendo no motor.";
    return true;
}

// Decides from the newly read list how an unanswered change ended, by running the action's own
// `took` test on the zone with its id. A zone no longer listed counts as not changed.
void ZoneEditorView::settleUnconfirmedAction() {
    if (!unconfirmedAction_) {
        return;
    }
    const ZoneAction sent = *std::exchange(unconfirmedAction_, std::nullopt);
    const auto listed = std::find_if(zones_.begin(), zones_.end(), [&sent](const records::Pattern& zone) {
        return zone.id == sent.zoneID;
    });
    const bool taken = listed != zones_.end() && sent.took && sent.took(*listed);
    // The rows show what the engine holds now; the line says how the change ended, unless another
    // outcome took its place meanwhile.
    if (message_ == unansweredText) {
        // The "Vale" switch carries no success text, so for it a change that went through just
        // clears the line.
        message_ = taken ? sent.successText : std::optional<std::string>(sent.failureText);
    }
    // The rename field closes only if it still belongs to that zone; the user may have opened
    // another row's field meanwhile.
    if (taken && sent.closesRename && editingID_ == sent.zoneID) {
        editingID_.reset();
        editingLabel_.clear();
    }
}

void ZoneEditorView::rereadWhenEngineAnswers() {
    // The callback may run long after this call, so it holds a QPointer, which turns null when the
    // editor is destroyed.
    model_.linkOps.rereadWhenEngineAnswers(this, [self = QPointer<ZoneEditorView>(this)] {
        if (self) {
            platform::detach(self->rereadAfterUnansweredWrite());
        }
    });
}

// Reads the list once for whatever is still unsettled and releases the claim. It claims with the
// message kept: settleUnconfirmedAction() recognises its own waiting text in the status line and
// would not replace it if the claim had cleared it.
QCoro::Task<void> ZoneEditorView::rereadAfterUnansweredWrite() {
    // A write under way reads the list itself first; so does the next one if this one cannot run.
    if ((!unconfirmed_ && !unconfirmedAction_) || !claimZones(true)) {
        co_return;
    }
    const platform::Guard open(this);
    const platform::Guarded<bool> read = co_await platform::awaitGuarded(readList(), open);
    if (!read) {
        co_return;
    }
    if (*read) {
        // One reading settles both kinds. The save goes first, and if it reports success the
        // action finds another text in the line and leaves it there.
        settleUnconfirmedSave();
        settleUnconfirmedAction();
    } else if (generation_ == currentGeneration()) {
        // Still no answer from the engine this editor was opened on: at its next one.
        rereadWhenEngineAnswers();
    }
    claim_.reset();
    tracker_->refreshNow();
}

// For callers that need the list fresh but do not depend on the outcome; readList() has already
// put a failure in the status line.
QCoro::Task<void> ZoneEditorView::reload() {
    const platform::Guard open(this);
    (void)co_await platform::awaitGuarded(readList(), open);
}

// Replaces zones_ and returns true only when the list was read for the endpoint and scene that are
// still current. On a failure the old zones stay. It also returns false when the editor is gone,
// so a caller has to check its own guard before it touches a member.
QCoro::Task<bool> ZoneEditorView::readList() {
    const Parts model = model_;
    const std::shared_ptr<connection::APIClient> client = model.link.api.peek();
    // An unreadable list says so in the status line; the failure itself goes to the log.
    const platform::Guard current(this, [this, client] {
        return model_.linkOps.isCurrent(*client) && generation_ == currentGeneration();
    });
    platform::Guarded<std::vector<records::Pattern>> listed =
        co_await platform::awaitGuarded(readZones(client, zonesPath(sceneID_)), current);
    // The editor may no longer exist at this point, so the return comes before any member is used.
    if (listed.gone()) {
        co_return false;
    }
    const bool read = listed.has_value();
    if (read) {
        zones_ = std::move(*listed);
    } else if (listed.failed()) {
        message_ = "Não foi possível carregar as áreas.";
    }
    tracker_->refreshNow();
    co_return read;
}

// The common path of the row actions: claim, send, reread, report. The caller has checked
// canEdit() and describes the change in a ZoneAction: a patch or a removal, the texts for both
// ends, and a test that recognises the change in a later list.
QCoro::Task<void> ZoneEditorView::runAction(ZoneAction action) {
    const Parts model = model_;
    const std::shared_ptr<connection::APIClient> client = model.link.api.peek();
    if (!claimZones()) {
        // A press refused as a repeat of one under way (or just answered) changed a row's switch on
        // screen only: the rows are made anew from the zones as held.
        listed_.reset();
        tracker_->refreshNow();
        co_return;
    }
    // A refused change says so in the status line; the failure itself goes to the log.
    const platform::Guard open(this);
    const platform::Guard current(this, [this, client] {
        return model_.linkOps.isCurrent(*client) && generation_ == currentGeneration();
    });
    const platform::Guarded<void> done =
        co_await platform::awaitGuarded(changeZone(client, action.zoneID, action.patch), current);
    if (done.gone()) {
        co_return;
    }
    if (done) {
        // The rename field closes before the reload, so the rows made from the new list show the
        // name as plain text.
        if (action.closesRename) {
            editingID_.reset();
            editingLabel_.clear();
        }
        if (!co_await platform::awaitGuarded(reload(), open)) {
            co_return;
        }
        // Without a success text the line is left as it is, so a message from a failed reading
        // stays visible after the "Vale" switch.
        if (action.successText) {
            message_ = action.successText;
        }
    } else if (done.failed()) {
        // Any other kind of failure counts as an answer, so there is nothing to settle later and
        // the failure text is final.
        if (done.failureAs<connection::TransportError>()) {
            // No answer is no refusal: the engine may have made the change. What it holds is read
            // again at its next answer, and the row shows that.
            message_ = unansweredText;
            unconfirmedAction_ = std::move(action);
            rereadWhenEngineAnswers();
        } else {
            message_ = action.failureText;
        }
    }

    claim_.reset();
    tracker_->refreshNow();
}

// Switching off leaves the zone "active" and only takes it out of the context. Since the state is
// sent both times, switching on a forgotten zone also brings it back. The zone is passed by value
// because the reload replaces zones_ while this waits.
QCoro::Task<void> ZoneEditorView::setActive(records::Pattern zone, bool on) {
    if (!canEdit()) {
        co_return;
    }
    ZoneAction action{.zoneID = zone.id,
                      .patch = boost::json::object{},
                      .successText = std::nullopt,
                      .failureText = "Não foi possível alterar a zona.",
                      .took = [on](const records::Pattern& listed) { return Rules::isOn(listed) == on; }};
    (*action.patch)["state"] = "active";
    (*action.patch)["use_as_context"] = on;
    co_await runAction(std::move(action));
}

QCoro::Task<void> ZoneEditorView::renameZone(records::Pattern zone) {
    const std::string name = trimZoneSpaces(editingLabel_);
    if (!canEdit() || name.empty()) {
        co_return;
    }
    // The cut name serves twice, in the patch and in the later comparison. Comparing with the
    // uncut text would miss a long name that the engine did store.
    const std::string sent = presentation::UnicodeText::prefix(name, Rules::maxNameLength);
    ZoneAction action{.zoneID = zone.id,
                      .patch = boost::json::object{},
                      .successText = "Nome da área atualizado.",
                      .failureText = "Não foi possível renomear a área.",
                      .closesRename = true,
                      .took = [sent](const records::Pattern& listed) { return listed.label == sent; }};
    (*action.patch)["label"] = sent;
    co_await runAction(std::move(action));
}

QCoro::Task<void> ZoneEditorView::reactivateZone(records::Pattern zone) {
    if (!canEdit()) {
        co_return;
    }
    // Sends the same two fields as setActive() with on, but reports success in words of its own.
    ZoneAction action{.zoneID = zone.id,
                      .patch = boost::json::object{},
                      .successText = "Área valendo de novo.",
                      .failureText = "Não foi possível reativar.",
                      .took = [](const records::Pattern& listed) { return Rules::isOn(listed); }};
    // Forgetting a zone also took it out of the scene's context; coming back puts both back.
    (*action.patch)["state"] = "active";
    (*action.patch)["use_as_context"] = true;
    co_await runAction(std::move(action));
}

QCoro::Task<void> ZoneEditorView::forgetZone(records::Pattern zone) {
    if (!canEdit()) {
        co_return;
    }
    const platform::Guard open(this);
    // An action without a patch makes changeZone() remove the zone through forgetPattern(). Its
    // `took` test expects the zone to stay in the list, marked as forgotten.
    ZoneAction action{.zoneID = zone.id,
                      .patch = std::nullopt,
                      .successText = "Área esquecida. Os vídeos ficam guardados.",
                      .failureText = "Não foi possível esquecer.",
                      .took = [](const records::Pattern& listed) { return Rules::isForgotten(listed); }};
    if (co_await platform::awaitGuarded(runAction(std::move(action)), open)) {
        confirmingForgetZone_.reset();
    }
}

// Asks first and acts only on "Esquecer", the button with index 0. Without a dialog service the
// answer stays -1, which ends like "Cancelar".
void ZoneEditorView::askForget(const records::Pattern& zone) {
    confirmingForgetZone_ = zone;
    QPointer<ZoneEditorView> self(this);
    const std::shared_ptr<app::ModelDialogs> dialogs = model_.linkOps.modelDialogs();
    int answer = -1;
    if (dialogs) {
        app::AlertRequest alert;
        alert.style = app::AlertRequest::Style::warning;
        alert.message = "Esquecer esta área?";
        alert.informativeText = "A área para de valer e pode voltar depois. Os vídeos ficam guardados.";
        alert.buttons = {"Esquecer", "Cancelar"};
        answer = dialogs->runAlert(alert);
    }
    // The editor may have been destroyed while the question was open, so this test has to come
    // before any member is read.
    if (!self) {
        return;
    }
    // However the question closed, nothing waits for it any more.
    std::optional<records::Pattern> waiting = std::move(confirmingForgetZone_);
    confirmingForgetZone_.reset();
    // forgetZone() checks canEdit() again, because the connection or the scene may have changed
    // while the question was open.
    if (answer == 0 && waiting) {
        platform::detach(forgetZone(*waiting));
    }
}

// A write under way keeps the editor open, and a drawing leads to the question. Code that has
// already decided to close calls QDialog::reject() directly, as going through here could ask
// again.
void ZoneEditorView::reject() {
    if (busy()) {
        return;
    }
    if (!points_.empty()) {
        // A drawing not yet saved is not dropped without a word ("Fechar", Escape, the window's
        // own close all come here).
        askBeforeClosing();
        return;
    }
    QDialog::reject();
}

// While a write runs the drawing does not count as a draft, because its fate is then decided by
// that write.
bool ZoneEditorView::holdsUnsavedDraft() const {
    return !points_.empty() && !busy();
}

// Reports through `done` whether a quit may go on: at once when nothing needs asking, otherwise
// when the question and any save that follows have ended. If the editor's own question is already
// open over a drawing, the answer is false straight away.
void ZoneEditorView::settleBeforeQuit(std::function<void(bool closed)> done) {
    if (askingToClose_ || !holdsUnsavedDraft()) {
        // Its own question is up and decides; or nothing is left to lose.
        if (done) {
            done(!holdsUnsavedDraft());
        }
        return;
    }
    // A caller still waiting from before is told no before its callback is replaced, so it is not
    // dropped without an answer.
    answerQuit(false);
    quitWaiting_ = std::move(done);
    raise();
    activateWindow();
    askBeforeClosing();
}

// The callback is moved out before it is called, so it runs once even if it leads back into this
// class. With nobody waiting this does nothing, which lets each way of ending call it freely.
void ZoneEditorView::answerQuit(bool closed) {
    if (std::function<void(bool)> waiting = std::exchange(quitWaiting_, {})) {
        waiting(closed);
    }
}

void ZoneEditorView::askBeforeClosing() {
    // A second close request while the question is open must not put up another one.
    if (askingToClose_) {
        return;
    }
    askingToClose_ = true;
    QPointer<ZoneEditorView> self(this);
    const std::shared_ptr<app::ModelDialogs> dialogs = model_.linkOps.modelDialogs();
    int answer = -1;
    if (dialogs) {
        app::AlertRequest alert;
        alert.style = app::AlertRequest::Style::warning;
        // Zones are "áreas" all through this sheet; "anotações" is the region editor's word.
        alert.message = "Descartar a área desenhada?";
        alert.informativeText = "A área desenhada ainda não foi salva no motor. Salve-a, descarte-a, ou "
                                "continue editando.";
        alert.buttons = {"Salvar", "Descartar", "Continuar editando"};
        answer = dialogs->runAlert(alert);
    }
    // If the editor went away while asking, its destructor has already answered a waiting quit.
    if (!self) {
        return;
    }
    askingToClose_ = false;
    if (answer == 0) {
        // The answer to a waiting quit is left to saveThenClose(), since it depends on how the
        // save ends.
        platform::detach(saveThenClose());
    } else if (answer == 1 && !busy()) {
        // The drawing is emptied first, so nothing is left to ask about, and the base class is
        // called to skip the question in this class's reject().
        points_.clear();
        QDialog::reject();
        answerQuit(true);
    } else {
        // "Continuar editando", a closed question and a missing dialog service all end here and
        // keep the editor open.
        answerQuit(false);
    }
}

// Saves and closes only if the drawing was taken. Each way out on which the editor still exists
// answers a waiting quit, so a new early return needs an answerQuit() too.
QCoro::Task<void> ZoneEditorView::saveThenClose() {
    if (!canEdit() || !drawingCanBeSaved()) {
        // As drawn it cannot be saved: the editor stays open and says what is missing.
        message_ = !canEdit() ? "Não foi possível salvar. O desenho foi guardado."
                   : points_.size() < 3
                       ? "A área desenhada tem menos de 3 pontos e não foi salva: "
                         "complete-a ou use “Limpar” para descartá-la."
                       : "Marque “Sei que nada aqui vai gerar evento” para salvar esta área.";
        tracker_->refreshNow();
        answerQuit(false);
        co_return;
    }
    const platform::Guard open(this);
    if (!co_await platform::awaitGuarded(save(), open)) {
        co_return; // gone meanwhile: its end told a waiting quit
    }
    // Saved, the drawing is gone and the editor closes; a save that failed keeps it open with
    // the drawing and its message.
    const bool closing = points_.empty() && !busy();
    // save() reports no result, so an emptied drawing is the sign to close. When the drawing is
    // still there, the quit is told false and the message from save() stays readable.
    if (closing) {
        QDialog::reject();
    }
    answerQuit(closing);
}

// During a write the close is refused. Otherwise QDialog's handler calls reject(), which may put
// the question, and it ignores the event if the dialog is still visible afterwards.
void ZoneEditorView::closeEvent(QCloseEvent* event) {
    if (busy()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Runs on each refresh of the tracker and first checks whether the endpoint or scene changed since
// the last one. If so, drawing, zones and picture are dropped, since they belong to the old one.
void ZoneEditorView::refresh() {
    const std::string guard = currentGeneration();
    if (shown_ && !lastGuard_.empty() && guard != lastGuard_) {
        // Remembering the new guard makes the clearing happen once per change. generation_ is left
        // alone on purpose: updating it as well would let canEdit() allow edits in an editor that
        // has just told the user to reopen it.
        lastGuard_ = guard;
        points_.clear();
        zones_.clear();
        frame_.reset();
        message_ = "A câmera ou o processador mudou. Feche este editor e abra novamente.";
    }
    render();
}

// Writes the members to the widgets and changes no editing state itself, so it can run as often as
// needed.
void ZoneEditorView::render() {
    const bool editable = canEdit();
    close_->setEnabled(!busy());
    canvas_->setInputs(frame_, zones_, points_);
    side_->setEnabled(editable);
    // setText() moves the cursor to the end, so it is called only when the text differs; otherwise
    // a refresh in the middle of typing would make the cursor jump.
    if (label_field_->text().toStdString() != label_) {
        label_field_->setText(QString::fromStdString(label_));
    }
    levelPicker_->setCurrentIndex(levelPicker_->findData(QString::fromStdString(level_)));
    explanation_->setText(QString::fromStdString(Rules::explanation(level_)));
    // The tick matters for "ignorar" alone, the one level that drawingCanBeSaved() checks it for.
    acknowledge_->setVisible(level_ == "ignorar");
    acknowledge_->setChecked(acknowledgeExclusion_);
    undo_->setEnabled(!points_.empty());
    clear_->setEnabled(!points_.empty());
    pointCount_->setText(QString::number(points_.size()) + QStringLiteral(" pontos (mín. 3)"));
    save_->setEnabled(editable && drawingCanBeSaved());
    progress_->setVisible(busy());
    messageText_->setVisible(message_.has_value());
    messageText_->setText(QString::fromStdString(message_.value_or(std::string())));
    emptyList_->setVisible(zones_.empty());
    renderList();
}

// Rebuilds the rows only if something they show has changed; rebuilding on each refresh would take
// focus and cursor from an open rename field. The typed name is not among the compared inputs for
// the same reason. A new row control that depends on other state needs that state added here.
void ZoneEditorView::renderList() {
    ListInputs inputs{zones_, editingID_, canEdit(), busy()};
    if (listed_ == inputs) {
        return;
    }
    listed_ = inputs;
    widgets::deleteLayoutItems(listColumn_);
    for (const records::Pattern& zone : zones_) {
        QWidget* row = zoneRow(zone, listColumn_->parentWidget());
        listColumn_->addWidget(row);
        // A layout shows a new child only on a later turn of the event loop, and hidden widgets
        // add nothing to sizeHint(), so without this the height below would be measured without
        // the rows.
        row->show();
    }
    listColumn_->addStretch(1);
    // The list takes the height of its rows, at most 170 points, and scrolls beyond that.
    listArea_->setFixedHeight(std::min(maxListHeight, listColumn_->sizeHint().height()));
}

// Builds one row, either with the rename field or with name, level and "Nome". The handlers
// capture a copy of the zone, because a reload replaces zones_ while a row may still have an
// action waiting.
QWidget* ZoneEditorView::zoneRow(const records::Pattern& zone, QWidget* parent) {
    // Row controls act on the next turn of the event loop: an action rebuilds the list, and with it
    // the control whose signal is still being delivered.
    const auto later = [this](std::function<void()> action) {
        // With `this` as its context the timer drops the action if the editor is destroyed first.
        QTimer::singleShot(0, this, std::move(action));
    };
    const bool editable = canEdit();
    auto* row = new ZoneRowFrame(parent);
    row->setProperty("zoneID", QString::fromStdString(zone.id));
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(6);

    auto* first = new QHBoxLayout();
    if (editingID_ == zone.id) {
        auto* field = new QLineEdit(QString::fromStdString(editingLabel_), row);
        field->setObjectName("zoneRenameField");
        field->setPlaceholderText(QStringLiteral("Nome da área"));
        field->setFixedWidth(180);
        first->addWidget(field);
        QPushButton* save = smallButton(QStringLiteral("Salvar"), "zoneRenameSave", row);
        widgets::makeProminent(save);
        save->setEnabled(editable && !trimZoneSpaces(editingLabel_).empty());
        // Typing does not rebuild the row, so the save button has to be switched here directly; a
        // refresh would find the list inputs unchanged and leave it as it was.
        connect(field, &QLineEdit::textEdited, this, [this, save](const QString& value) {
            editingLabel_ = value.toStdString();
            save->setEnabled(canEdit() && !trimZoneSpaces(editingLabel_).empty());
        });
        connect(save, &QPushButton::clicked, this,
                [this, later, zone] { later([this, zone] { platform::detach(renameZone(zone)); }); });
        first->addWidget(save);
        QPushButton* cancel = smallButton(QStringLiteral("Cancelar"), "zoneRenameCancel", row);
        cancel->setEnabled(!busy());
        // Cancelling only forgets the typed name; nothing is sent, so it needs neither canEdit()
        // nor a claim.
        connect(cancel, &QPushButton::clicked, this, [this, later] {
            later([this] {
                editingID_.reset();
                editingLabel_.clear();
                tracker_->refreshNow();
            });
        });
        first->addWidget(cancel);
        first->addStretch(1);
    } else {
        auto* name = text(QString::fromStdString(Rules::shownName(zone)), Typography::body(),
                          Theme::textPrimary(), row);
        name->setObjectName("zoneRowName");
        first->addWidget(name);
        auto* level = text(QString::fromStdString(Rules::levelName(Rules::levelOf(zone))),
                           Typography::caption(), Theme::textSecondary(), row);
        level->setObjectName("zoneRowLevel");
        first->addWidget(level);
        if (Rules::isForgotten(zone)) {
            auto* forgotten =
                text(QStringLiteral("Esquecida"), Typography::caption(), Theme::textTertiary(), row);
            forgotten->setObjectName("zoneRowForgotten");
            first->addWidget(forgotten);
        }
        first->addStretch(1);
        QPushButton* rename = smallButton(QStringLiteral("Nome"), "zoneRowRename", row);
        rename->setEnabled(editable && !busy());
        connect(rename, &QPushButton::clicked, this, [this, later, zone] {
            later([this, zone] {
                editingID_ = zone.id;
                // The field starts with the name as shown, which for a zone without a label is its
                // id.
                editingLabel_ = Rules::shownName(zone);
                tracker_->refreshNow();
            });
        });
        first->addWidget(rename);
    }
    column->addLayout(first);

    auto* second = new QHBoxLayout();
    QCheckBox* on = switchToggle(QStringLiteral("Vale"), row);
    on->setObjectName("zoneRowOn");
    makeSmall(on);
    on->setChecked(Rules::isOn(zone));
    on->setEnabled(editable && !busy());
    // The box flips on screen before anything is sent. Its real state comes back when the rows are
    // rebuilt from zones_, which is why runAction() resets listed_ when it is refused the claim.
    connect(on, &QCheckBox::clicked, this, [this, later, zone](bool value) {
        later([this, zone, value] { platform::detach(setActive(zone, value)); });
    });
    second->addWidget(on);
    second->addStretch(1);
    // A forgotten zone offers "Voltar" where the others offer "Esquecer", so a row has exactly one
    // of the two.
    if (Rules::isForgotten(zone)) {
        QPushButton* back = smallButton(QStringLiteral("Voltar"), "zoneRowReactivate", row);
        back->setEnabled(editable && !busy());
        connect(back, &QPushButton::clicked, this,
                [this, later, zone] { later([this, zone] { platform::detach(reactivateZone(zone)); }); });
        second->addWidget(back);
    } else {
        QPushButton* forget = smallButton(QStringLiteral("Esquecer"), "zoneRowForget", row);
        forget->setEnabled(editable && !busy());
        // Of the row's actions this one alone asks before it sends, so it goes through askForget()
        // and not straight to forgetZone().
        connect(forget, &QPushButton::clicked, this,
                [this, later, zone] { later([this, zone] { askForget(zone); }); });
        second->addWidget(forget);
    }
    column->addLayout(second);
    return row;
}

} // namespace orvane::memory
