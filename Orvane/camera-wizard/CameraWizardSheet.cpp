/*
 * Builds a window-modal dialog with a header, three pages in one scroll area and a footer, and
 * paints them from a WizardFlow that holds the step, the test and the save. The footer's back,
 * skip and primary buttons do not touch the widgets: they call the flow, whose changed signal
 * leads through the tracker to refresh and whose finished signal accepts the dialog. refresh fills
 * the header, the current page and the footer, moves the focus along with the page and announces
 * what happened. The order of its steps matters, because the focus has to move before the old page
 * hides.
 */
#include "camera-wizard/CameraWizardSheet.h"

#include "camera-wizard/WizardWidgets.h"
#include "platform/ObservationTracker.h"
#include "presentation/Theme.h"
#include "records/Source.h"
#include "shell/NoticeToastLayer.h"
#include "widgets/AccessibleText.h"
#include "widgets/ActivitySpinner.h"
#include "widgets/Announcement.h"
#include "widgets/FileDialogs.h"
#include "widgets/FocusHandoff.h"
#include "widgets/InfoCaption.h"
#include "widgets/PanelModifier.h"
#include "widgets/ProminentButton.h"
#include "widgets/StatusDot.h"
#include "widgets/Symbols.h"
#include "widgets/Typography.h"

#include <QApplication>
#include <QFileDialog>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringList>
#include <QVBoxLayout>

namespace orvane::camera_wizard {

using presentation::Theme;
using widgets::Symbols;
using widgets::Typography;
using namespace widgets::symbol_literals;
using Step = WizardFlow::Step;

namespace {

// Indexed by the number that refreshHeader compares with the step's enum value, so the order has
// to follow WizardFlow::Step. The texts are UTF-8 and are decoded as such in buildHeader.
const char* stepLabels[] = {"Origem", "Conexão", "Conclusão"};

// The chooser a new sheet starts with. ExistingFile limits the choice to a single file that is
// already there.
std::optional<QString> defaultVideoChooser(QWidget* parent) {
    QFileDialog dialog(parent, QStringLiteral("Escolha um vídeo do céu para usar como fonte."));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilter(QStringLiteral(
        "Vídeos (*.mp4 *.m4v *.mov *.qt *.avi *.mkv *.webm *.mpg *.mpeg *.ts *.mts *.wmv *.flv)"));
    return widgets::FileDialogs::run(dialog);
}

} // namespace

// The flow is made in the initialiser list because the window title already asks it whether a
// source is being edited. Header, pages and footer all have to be built before the closing
// refreshNow, since refresh writes to each of them.
CameraWizardSheet::CameraWizardSheet(Parts model, std::optional<records::Source> editing, QWidget* parent)
    : QDialog(parent)
    , flow_(std::make_unique<WizardFlow>(
          WizardFlow::Parts{model.link, model.linkOps, model.station, model.stationOps, model.busyOps},
          std::move(editing)))
    , model_(model) {
    setObjectName("cameraWizard");
    chooseVideoFile = defaultVideoChooser;
    setWindowModality(Qt::WindowModal);
    setWindowTitle(flow_->isEditing() ? QStringLiteral("Editar câmera") : QStringLiteral("Adicionar câmera"));
    setFixedWidth(620);
    setMinimumHeight(460);
    setMaximumHeight(760);
    resize(620, 620);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Theme::background());
    palette.setColor(QPalette::WindowText, Theme::textPrimary());
    palette.setColor(QPalette::Highlight, Theme::cyan());
    setPalette(palette);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    buildHeader(column);
    column->addWidget(divider(this));

    scroll_ = new QScrollArea(this);
    scroll_->setFocusPolicy(Qt::NoFocus); // it only scrolls: not a Tab stop
    scroll_->setObjectName("wizardScroll");
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setMinimumHeight(220);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll_);
    auto* steps = new QVBoxLayout(content);
    steps->setContentsMargins(20, 20, 20, 20);
    steps->setSpacing(14);
    originStep_ = buildOriginStep();
    connectionStep_ = buildConnectionStep();
    doneStep_ = buildDoneStep();
    // All three pages stay alive in the same layout, and refresh picks one by visibility alone. A
    // page's widgets therefore keep their contents while the operator moves between steps.
    for (QWidget* step : {originStep_, connectionStep_, doneStep_}) {
        step->setParent(content);
        steps->addWidget(step);
    }
    // Takes up the spare height, so that a short page stays at the top instead of being stretched.
    steps->addStretch(1);
    scroll_->setWidget(content);
    // A test's result stays in view while the form settles around it (the toast strip that comes
    // with it shrinks the view, wrapped texts grow the form); the operator's own scrolling ends that.
    scroll_->viewport()->installEventFilter(this);
    content->installEventFilter(this);
    outcomeBox_->installEventFilter(this);
    // actionTriggered comes from the operator's wheel, drags and clicks on the bar, and not from a
    // setValue in code, so a scroll that the sheet makes itself through setValue does not end the
    // reveal.
    connect(scroll_->verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this] { revealOutcome_ = false; });
    column->addWidget(scroll_, 1);
    column->addWidget(divider(this));
    buildFooter(column);
    // What the operator does here (asking for the camera, testing, saving) is answered here, in a
    // strip of its own below the buttons, not on the main window behind the sheet.
    shell::NoticeToastLayer::inStrip({model_.noticeBoard, model_.noticesOps}, this, column,
                                     QStringLiteral("wizard"));

    tracker_ = new platform::ObservationTracker([this] { refresh(); }, this);
    connect(flow_.get(), &WizardFlow::changed, this, [this] { refreshNow(); });
    connect(flow_.get(), &WizardFlow::finished, this, [this] { accept(); });
    refreshNow();
}

// Defined here, where WizardFlow is a complete type, as the unique_ptr that deletes it requires.
CameraWizardSheet::~CameraWizardSheet() = default;

// Sends the flow's changes through the tracker, so that they end in the same refresh as the
// tracker's own runs. Must not be called before tracker_ is set, which happens near the end of the
// constructor.
void CameraWizardSheet::refreshNow() {
    tracker_->refreshNow();
}

// Makes the widgets with empty texts and starting colours; refreshHeader fills them in on each
// refresh. The marks are appended in step order, and refreshHeader finds them again by that index.
void CameraWizardSheet::buildHeader(QVBoxLayout* column) {
    auto* header = new QWidget(this);
    header->setObjectName("wizardHeader");
    auto* stack = new QVBoxLayout(header);
    stack->setContentsMargins(20, 20, 20, 20);
    stack->setSpacing(12);
    auto* top = new QHBoxLayout();
    auto* titles = new QVBoxLayout();
    titles->setSpacing(3);
    QFont titleFont = Typography::systemFont(17, QFont::DemiBold);
    title_ = textLabel(QString(), titleFont, Theme::textPrimary(), header, "wizardTitle");
    subtitle_ = textLabel(QString(), Typography::callout(), Theme::textSecondary(), header, "wizardSubtitle");
    titles->addWidget(title_);
    titles->addWidget(subtitle_);
    top->addLayout(titles, 1);

    auto* badge = new QWidget(header);
    badge->setObjectName("processorBadge");
    auto* badgeRow = new QHBoxLayout(badge);
    badgeRow->setContentsMargins(12, 8, 12, 8);
    badgeRow->setSpacing(8);
    badgeSymbol_ = textLabel(QString(), Symbols::font(15), Theme::cyan(), badge, "badgeSymbol", false);
    badgeRow->addWidget(badgeSymbol_, 0, Qt::AlignVCenter);
    auto* badgeText = new QVBoxLayout();
    badgeText->setSpacing(1);
    QFont nameFont = Typography::callout();
    nameFont.setWeight(QFont::Medium);
    badgeName_ = textLabel(QString(), nameFont, Theme::textPrimary(), badge, "badgeName", false);
    badgeOrigin_ = textLabel(QString(), Typography::monospacedFont(10), Theme::textTertiary(), badge,
                             "badgeOrigin", false);
    badgeText->addWidget(badgeName_);
    badgeText->addWidget(badgeOrigin_);
    badgeRow->addLayout(badgeText);
    // The id selector keeps the fill and the border on the badge itself. Bare properties without a
    // selector would also apply to the labels inside it.
    badge->setStyleSheet(
        QStringLiteral("#processorBadge { background: %1; border: 1px solid %2; border-radius: 8px; }")
            .arg(Theme::css(Theme::panelRaised()), Theme::css(Theme::border())));
    badge->setAttribute(Qt::WA_StyledBackground);
    top->addWidget(badge, 0, Qt::AlignTop);
    stack->addLayout(top);

    auto* indicator = new QHBoxLayout();
    indicator->setSpacing(0);
    for (int i = 0; i < 3; ++i) {
        StepMark mark{};
        auto* item = new QHBoxLayout();
        item->setSpacing(8);
        mark.circle = textLabel(QString(), Typography::systemFont(10, QFont::Bold), Theme::textTertiary(),
                                header, nullptr, false);
        mark.circle->setObjectName(QStringLiteral("stepCircle%1").arg(i));
        // The side of 22 is twice the corner radius of 11 that refreshHeader sets, which is what
        // makes the square label round. Change the two together.
        mark.circle->setFixedSize(22, 22);
        mark.circle->setAlignment(Qt::AlignCenter);
        mark.label = textLabel(QString::fromUtf8(stepLabels[i]), Typography::callout(), Theme::textTertiary(),
                               header, nullptr, false);
        mark.label->setObjectName(QStringLiteral("stepLabel%1").arg(i));
        item->addWidget(mark.circle);
        item->addWidget(mark.label);
        indicator->addLayout(item);
        // Three circles have two gaps between them, so the last mark keeps the null connector from
        // its value initialisation, and refreshHeader tests for that.
        if (i < 2) {
            mark.connector = new QWidget(header);
            mark.connector->setObjectName(QStringLiteral("stepConnector%1").arg(i));
            mark.connector->setFixedHeight(1);
            mark.connector->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            indicator->addSpacing(10);
            indicator->addWidget(mark.connector, 1, Qt::AlignVCenter);
            indicator->addSpacing(10);
        }
        stepMarks_.push_back(mark);
    }
    stack->addLayout(indicator);
    column->addWidget(header);
}

// Only lays out and connects the buttons. Which of them show, what the primary one says and
// whether it can be pressed are decided in refreshFooter.
void CameraWizardSheet::buildFooter(QVBoxLayout* column) {
    auto* footer = new QWidget(this);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(10);
    cancel_ = new QPushButton(QStringLiteral("Cancelar"), footer);
    cancel_->setObjectName("wizardCancel");
    // Push buttons in a dialog are auto-default unless told otherwise, and a focused one would
    // then take the Enter key from the primary button. The back and skip buttons are set the same
    // way.
    cancel_->setAutoDefault(false);
    cancel_->setToolTip(QStringLiteral("Fecha sem cadastrar nada e sem ligar câmera alguma."));
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(cancel_);
    back_ = new QPushButton(QStringLiteral("Voltar"), footer);
    back_->setObjectName("wizardBack");
    back_->setAutoDefault(false);
    connect(back_, &QPushButton::clicked, this, [this] { flow_->back(); });
    row->addWidget(back_);
    row->addStretch(1);
    // Why the test or save button is dim, where it can be read without pointing at the button.
    saveReason_ = new QLabel(footer);
    saveReason_->setObjectName("wizardSaveReason");
    // The reason is shown exactly as it comes: with automatic detection, text that looks like
    // markup would be rendered instead of read.
    saveReason_->setTextFormat(Qt::PlainText);
    saveReason_->setWordWrap(true);
    saveReason_->setFont(Typography::caption());
    setLabelColor(saveReason_, Theme::orange());
    saveReason_->hide();
    row->addWidget(saveReason_, 1, Qt::AlignVCenter | Qt::AlignRight);
    footerSpinner_ = new widgets::ActivitySpinner(footer);
    row->addWidget(footerSpinner_, 0, Qt::AlignVCenter);
    skipTest_ = new QPushButton(QStringLiteral("Continuar sem novo teste"), footer);
    skipTest_->setObjectName("wizardSkipTest");
    skipTest_->setAutoDefault(false);
    skipTest_->setToolTip(QStringLiteral("A conexão não mudou: vale o teste original do cadastro."));
    connect(skipTest_, &QPushButton::clicked, this, [this] { flow_->proceed(); });
    row->addWidget(skipTest_);
    primary_ = new QPushButton(footer);
    primary_->setObjectName("wizardPrimary");
    primary_->setDefault(true);
    widgets::makeProminent(primary_);
    // One button serves all the steps. The flow decides what a press does, just as it supplies the
    // title, the help and the enabled state.
    connect(primary_, &QPushButton::clicked, this, [this] { flow_->pressPrimary(); });
    // Held back for what the page still needs, it hands the focus to "Voltar" and takes it back.
    widgets::FocusHandoff::keep(primary_, back_);
    widgets::FocusHandoff::handTo(back_, cancel_);
    widgets::FocusHandoff::handTo(skipTest_, primary_);
    row->addWidget(primary_);
    column->addWidget(footer);
}

// Shows and fills the wanted page while the old one is still visible, and hides the others only
// once the focus has moved. shownStep_ is empty on the first run, so opening the sheet does not
// count as a change of page: the focus is left alone and no title is announced.
void CameraWizardSheet::refresh() {
    const Step step = flow_->step();
    QWidget* const current = step == Step::origin       ? originStep_
                             : step == Step::connection ? connectionStep_
                                                        : doneStep_;
    // Has to come before focusStep, since controls on a hidden page could not receive the focus.
    current->setVisible(true);
    refreshHeader();
    if (step == Step::origin) {
        refreshOrigin();
    } else if (step == Step::connection) {
        refreshConnection();
    } else {
        refreshDone();
    }
    // A new page takes the focus before the one it replaces hides and before the footer changes: a
    // control that goes there no longer holds it, so Qt does not move it to a Tab stop of its own.
    const bool stepChanged = shownStep_ && *shownStep_ != step;
    const bool focusMoved = stepChanged && focusStep(current);
    shownStep_ = step;
    // Hides both other pages rather than just the previous one, which also covers the first run,
    // when no previous step is known.
    for (QWidget* page : {originStep_, connectionStep_, doneStep_}) {
        if (page != current) {
            page->setVisible(false);
        }
    }
    refreshFooter();
    // One sign for what just happened: the page that came (its title, where the focus went with
    // it) and the test that ended, in that order, so that neither is said twice nor lost.
    QStringList said;
    // refreshHeader has already run, so the title is that of the new page.
    if (focusMoved) {
        said.append(title_->text() + QStringLiteral("."));
    }
    // Called on every refresh, even when there is nothing to say, because the call also records
    // whether a test is running.
    if (const std::optional<QString> result = endedTestText()) {
        said.append(*result);
    }
    if (!said.isEmpty()) {
        // A test that passes and moves on to the last step while the focus is in the sheet gives
        // one sentence run: "Revisar e salvar. Teste aprovado para esta conexão. " and then the
        // outcome's summary.
        widgets::Announcement::say(this, said.join(QLatin1Char(' ')));
    }
}

// Answers whether the focus was this sheet's to move, not whether a control took it. A page
// without a control that can take the focus still returns true, so its title is announced all the
// same.
bool CameraWizardSheet::focusStep(QWidget* shown) {
    // Only a focus that is the operator's, in this sheet, moves with the page.
    const QWidget* focus = QApplication::focusWidget();
    // With a focus widget, that widget has to be in this sheet; with none, the sheet has to be the
    // active window. Otherwise the operator is working elsewhere, and taking the focus would
    // interrupt that.
    if (focus != nullptr ? focus->window() != this : !isActiveWindow()) {
        return false;
    }
    // Laid out first, so that its controls stand in their reading order.
    scroll_->widget()->layout()->activate();
    if (QWidget* stop = widgets::FocusHandoff::firstIn(shown)) {
        stop->setFocus(Qt::OtherFocusReason);
        // The new page may be longer than the view, so its first control could be out of sight
        // after the change.
        scroll_->ensureWidgetVisible(stop);
    }
    return true;
}

// Detects the moment a test ends by comparing the flow with the previous refresh. If testing reads
// false, true, true, false over four refreshes, only the fourth returns text.
std::optional<QString> CameraWizardSheet::endedTestText() {
    const bool testing = flow_->testing();
    const bool ended = testRanBefore_ && !testing;
    // Updated before the early return, so that a test that ended without an outcome is not taken
    // for one that has just ended on the next refresh.
    testRanBefore_ = testing;
    const std::optional<WizardTestOutcome>& outcome = flow_->outcome();
    if (!ended || !outcome) {
        return std::nullopt;
    }
    // In the words the page shows: a test that passed has moved on to the last step.
    const QString title = outcome->ok && flow_->step() == Step::done
                              ? QStringLiteral("Teste aprovado para esta conexão")
                          : outcome->ok ? QStringLiteral("Conexão testada")
                                        : QStringLiteral("Falha no teste");
    return title + QStringLiteral(". ") + QString::fromStdString(outcome->summary);
}

// Has to run before refresh composes its announcement, which reads the title back from the label.
// The last step has the same title whether a camera is being added or edited.
void CameraWizardSheet::refreshHeader() {
    const bool editing = flow_->isEditing();
    const Step step = flow_->step();
    switch (step) {
    case Step::origin:
        setLabel(title_, editing ? "Editar câmera" : "Adicionar câmera");
        setLabel(subtitle_, "Escolha a origem da câmera que deseja cadastrar.");
        break;
    case Step::connection:
        setLabel(title_, editing ? "Editar conexão" : "Conectar câmera");
        setLabel(subtitle_, editing ? "Ajuste o nome ou a conexão. Trocar o endereço exige um novo teste."
                                    : "Informe os dados de conexão e teste antes de salvar.");
        break;
    case Step::done:
        setLabel(title_, "Revisar e salvar");
        setLabel(subtitle_, "Confira o que o processador respondeu e dê um nome à câmera.");
        break;
    }
    const connection::ProcessorProfile profile = flow_->profile();
    badgeSymbol_->setText(Symbols::glyph(
        profile.kind == connection::ProcessorKind::local ? "desktopcomputer"_sym : "server.rack"_sym));
    setLabel(badgeName_, "Processamento: " + profile.name);
    setLabel(badgeOrigin_, profile.origin);

    // The step as an index into the marks. With current at 1, mark 0 is done and shows a
    // checkmark, mark 1 is highlighted and shows "2", and mark 2 is still ahead and shows "3".
    const int current = static_cast<int>(step);
    for (int i = 0; i < 3; ++i) {
        StepMark& mark = stepMarks_[static_cast<std::size_t>(i)];
        const bool isCurrent = i == current;
        const bool done = i < current;
        const QColor fill = isCurrent ? Theme::cyan() : done ? Theme::cyanDim() : Theme::panelRaised();
        // An alpha of 204 out of 255 makes the current step's number black at 80 percent over the
        // cyan fill.
        const QColor ink = done ? Theme::cyan() : isCurrent ? QColor(0, 0, 0, 204) : Theme::textTertiary();
        // Font and text have to switch together: the checkmark is a glyph of the symbol font,
        // while the number needs the text font.
        mark.circle->setFont(done ? Symbols::font(10) : Typography::systemFont(10, QFont::Bold));
        mark.circle->setText(done ? Symbols::glyph("checkmark"_sym) : QString::number(i + 1));
        // The glyph means nothing to a screen reader, and a bare number does not say that it is a
        // step, so both are named in words.
        widgets::setAccessibleName(mark.circle, done ? QStringLiteral("Etapa %1 concluída").arg(i + 1)
                                                     : QStringLiteral("Etapa %1").arg(i + 1));
        // HexArgb keeps the alpha, so the current ink is written as #cc000000; the default colour
        // name would drop it and give solid black.
        mark.circle->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 11px;")
                                       .arg(fill.name(QColor::HexArgb), ink.name(QColor::HexArgb)));
        QFont labelFont = Typography::callout();
        labelFont.setWeight(isCurrent ? QFont::DemiBold : QFont::Normal);
        mark.label->setFont(labelFont);
        setLabelColor(mark.label, isCurrent ? Theme::textPrimary() : Theme::textTertiary());
        // A connector belongs to the mark on its left and lights up once that step is done: with
        // current at 1 the first line is cyan and the second keeps the border colour.
        if (mark.connector) {
            const QColor line = done ? Theme::withOpacity(Theme::cyan(), 0.5) : Theme::border();
            mark.connector->setStyleSheet(QStringLiteral("background: %1;").arg(line.name(QColor::HexArgb)));
        }
    }
}

// refresh calls this after the focus has moved to the new page, because hiding or disabling a
// button that still held the focus would make Qt pick another place for it.
void CameraWizardSheet::refreshFooter() {
    back_->setVisible(flow_->step() != Step::origin);
    footerSpinner_->setVisible(flow_->testing() || flow_->saving());
    skipTest_->setVisible(flow_->canSkipTest());
    primary_->setText(QString::fromStdString(flow_->primaryTitle()));
    // Held back while its own test or save runs, a focused button keeps the focus.
    widgets::FocusHandoff::setEnabled(primary_, flow_->primaryEnabled(), flow_->testing() || flow_->saving());
    setHelp(primary_, flow_->primaryHelp());
    // Why the primary button is dim, beside it: the step's own line may lie below the fold.
    std::optional<std::string> reason;
    // While a test or a save runs, the button is held back by the work itself and the spinner
    // shows that, so no reason is given. The origin step gives none either.
    if (!flow_->primaryEnabled() && !flow_->saving() && !flow_->testing()) {
        if (flow_->step() == Step::done) {
            reason = flow_->primaryHelp();
        } else if (flow_->step() == Step::connection) {
            // May be empty even though the button is dim; the label then stays hidden.
            reason = flow_->connectionProblem();
        }
    }
    // Without a reason the label is emptied as well as hidden, so an earlier step's text does not
    // linger in it.
    saveReason_->setText(reason ? QString::fromStdString(*reason) : QString());
    saveReason_->setVisible(reason.has_value());
}

} // namespace orvane::camera_wizard
