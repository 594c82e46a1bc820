/*
 * Builds the main window's menus and keeps their items in step with the application model. The
 * constructor creates the items through add(), which records them by name, then starts a tracker
 * whose callback is refresh(). That method looks items up by the same names and sets texts,
 * visibility, enabled state and help from what the model reports. A click goes the other way: a
 * short handler calls the model or a function handed in by the owner, and the new look follows
 * from the next refresh. An item that refresh() names therefore has to be added before the first
 * one runs.
 */
#include "shell/AppCommands.h"

#include "app-model/BusyState.h"
#include "app-model/LaunchState.h"
#include "app-model/LinkState.h"
#include "app-model/NavigationState.h"
#include "app-model/PictureState.h"
#include "app-model/RegionEditingState.h"
#include "app-model/StationState.h"
#include "platform/ObservationTracker.h"
#include "presentation/CommandNames.h"
#include "records/Source.h"
#include "shell/SectionInfo.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <optional>

namespace orvane::shell {

using app::Section;
namespace CommandNames = presentation::CommandNames;

namespace {

// Disabled with the reason as help, or enabled with the item's own help.
void guard(QAction* action, const std::optional<std::string>& reason, const QString& help) {
    // Both properties are set on every call, so once the reason is gone the item is enabled again
    // and gets its own help back.
    action->setEnabled(!reason);
    action->setToolTip(reason ? QString::fromStdString(*reason) : help);
}

} // namespace

// The parts are references that the handlers use at each click, so the model objects have to
// outlive this one. Items created with an empty QString() get their text from the first refresh().
AppCommands::AppCommands(Parts model, QMenuBar& menuBar, Actions actions, QObject* parent)
    : QObject(parent)
    , model_(model)
    , actions_(std::move(actions)) {
    // Each menu opens with Alt and its underlined letter.
    appMenu_ = menuBar.addMenu(QStringLiteral("&Orvane"));
    appMenu_->setObjectName("appMenu");
    viewMenu_ = menuBar.addMenu(QStringLiteral("E&xibir"));
    viewMenu_->setObjectName("viewMenu");
    sourceMenu_ = menuBar.addMenu(QStringLiteral("&Fonte"));
    sourceMenu_->setObjectName("sourceMenu");
    // QMenu does not show its items' tooltips by default, and the blocking reasons that guard()
    // sets on this menu's items are tooltips.
    sourceMenu_->setToolTipsVisible(true);

    // "Orvane".
    add(appMenu_, "checkUpdates", QStringLiteral("Verificar atualização…"), [this] {
        // The owner may leave this function empty. Calling an empty std::function throws, so
        // without the test the click would raise an exception.
        if (actions_.checkForUpdates) {
            actions_.checkForUpdates();
        }
    });
    appMenu_->addSeparator();
    add(appMenu_, "pauseWatch", QString::fromUtf8(CommandNames::pauseWatch),
        [this] { model_.pictureOps.stopCapture(); });
    add(appMenu_, "shutdownEngine", QString::fromUtf8(CommandNames::shutdownEngine),
        [this] { model_.launchOps.confirmShutdownEngine(); });
    add(appMenu_, "reconnect", QString::fromUtf8(CommandNames::reconnect),
        [this] { model_.linkOps.reconnect(); });
    appMenu_->addSeparator();
    QAction* settings = add(appMenu_, "settings", QStringLiteral("Ajustes…"),
                            [this] { model_.navigationOps.requestSettingsWindow(); });
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    // Menu roles matter on macOS, where Qt moves such items into the application menu.
    settings->setMenuRole(QAction::PreferencesRole);
    appMenu_->addSeparator();
    QAction* quit = add(appMenu_, "quit", QString::fromUtf8(CommandNames::quit), [this] {
        if (actions_.quit) {
            actions_.quit();
        }
    });
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setMenuRole(QAction::QuitRole);

    // "Exibir".
    // No navigation command: the main window's navigation is the header's section tabs, which
    // stay in place, so a command to show or hide it would change nothing.
    viewMenu_->addSeparator();
    add(viewMenu_, "toggleInspector", QString(), [this] {
        // Takes the value at the moment of the click and asks for the opposite. The item's text is
        // not touched here; refresh() sets it.
        model_.navigationOps.setShowInspector(!model_.navigation.showInspector.peek());
    })->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_I));
    viewMenu_->addSeparator();
    const Qt::Key digits[] = {Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4};
    // The position in the case list picks the digit: index 0 gets Ctrl+1 and index 3 gets Ctrl+4.
    // A longer list would need more digits above.
    for (std::size_t i = 0; i < app::CaseList<Section>::all.size(); ++i) {
        const Section section = app::CaseList<Section>::all[i];
        const std::string name = "section." + std::string(app::rawValue(section));
        // add() copies the name, so the string may end with this turn of the loop.
        add(viewMenu_, name.c_str(), SectionInfo::title(section), [this, section] {
            if (actions_.enterSection) {
                actions_.enterSection(section);
            } else {
                model_.navigationOps.select(section);
            }
        })->setShortcut(QKeySequence(Qt::CTRL | digits[i]));
    }
    viewMenu_->addSeparator();

    // "Fonte".
    add(sourceMenu_, "startPreview", QStringLiteral("Preview: ativar a câmera"),
        [this] { model_.pictureOps.startPreview(); });
    add(sourceMenu_, "toggleObserving", QString(), [this] { model_.pictureOps.toggleObserving(); });
    add(sourceMenu_, "toggleReplay", QString(), [this] {
        // One item serves both directions, so the state is asked at the click; refresh() asks the
        // same question for the label.
        if (model_.pictureOps.isReplayPaused()) {
            model_.pictureOps.resumeReplay();
        } else {
            model_.pictureOps.pauseReplay();
        }
    });
    sourceMenu_->addSeparator();
    add(sourceMenu_, "markEvent", QStringLiteral("Marcar evento"), [this] {
        model_.pictureOps.markEvent();
    })->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    add(sourceMenu_, "togglePreviewPause", QString(), [this] {
        model_.pictureOps.togglePreviewPause();
    })->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    add(sourceMenu_, "toggleRegionEdit", QString(), [this] {
        if (model_.regionEditor.regionEditing.peek()) {
            model_.regionEditorOps.endRegionEdit();
        } else {
            model_.regionEditorOps.beginRegionEdit();
        }
    })->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    sourceMenu_->addSeparator();
    // Runs the same stopCapture() as "pauseWatch" but under a name of its own, because byName_
    // holds one item per name.
    add(sourceMenu_, "pauseMonitoring", QString::fromUtf8(CommandNames::pauseWatch),
        [this] { model_.pictureOps.stopCapture(); });

    // Comes last because refresh() uses the result of action() without a null test, and an item
    // not yet added would be nullptr. refreshNow() gives the items their first texts and states.
    tracker_ = new platform::ObservationTracker([this] { refresh(); }, this);
    tracker_->refreshNow();
}

AppCommands::~AppCommands() = default;

// Stores the item under `name`, as its object name and as the key for action(); a name used twice
// would leave the lookup with the later item. The item is returned so that the caller can set a
// shortcut or a role.
QAction* AppCommands::add(QMenu* menu, const char* name, const QString& text, std::function<void()> run) {
    auto* item = menu->addAction(text);
    item->setObjectName(QString::fromLatin1(name));
    // With this object as context, Qt drops the connection when it is destroyed, even if the menu
    // lives on. The lambda takes no argument, so the checked flag of triggered() is ignored.
    connect(item, &QAction::triggered, this, [run = std::move(run)] { run(); });
    byName_[name] = item;
    return item;
}

// Uses find() because operator[] would insert a null entry for an unknown name, and is not
// available in a const method.
QAction* AppCommands::action(const std::string& name) const {
    const auto found = byName_.find(name);
    return found == byName_.end() ? nullptr : found->second;
}

void AppCommands::refresh() {
    // Shared by the two pause items and the shutdown: a connected engine that is read-only leaves
    // them disabled.
    const bool writable = model_.link.connection.get().isConnected() && !model_.linkOps.isReadOnly();

    // "Orvane".
    action("pauseWatch")->setEnabled(writable);
    QAction* shutdown = action("shutdownEngine");
    // Presence and enabled state are separate: where the shutdown is possible but the link is
    // read-only, the item shows greyed out.
    shutdown->setVisible(model_.launchOps.canShutdownEngine());
    shutdown->setEnabled(writable);

    // "Exibir".
    action("toggleInspector")
        ->setText(model_.navigation.showInspector.get() ? QStringLiteral("Ocultar detalhes")
                                                        : QStringLiteral("Mostrar detalhes"));

    // "Fonte".
    guard(action("startPreview"), model_.pictureOps.previewActionBlockReason(),
          QStringLiteral("Ativa a câmera e mostra o vídeo."));

    QAction* observing = action("toggleObserving");
    observing->setText(model_.pictureOps.isObserving() ? QStringLiteral("Parar a vigilância")
                                                       : QStringLiteral("Observar: ativar a vigilância"));
    guard(observing, model_.pictureOps.observeBlockReason(),
          QStringLiteral("Liga e desliga a vigilância (detecção, eventos e gravação)."));

    QAction* replay = action("toggleReplay");
    const std::optional<records::Source> active = model_.stationOps.activeSource();
    // Without an active source the optional is empty and the item is hidden, as it is for a source
    // of another kind.
    replay->setVisible(active && active->kind == "file");
    replay->setText(model_.pictureOps.isReplayPaused() ? QStringLiteral("Retomar reprodução")
                                                       : QStringLiteral("Pausar reprodução"));
    guard(replay, model_.pictureOps.replayPauseBlockReason(),
          QStringLiteral("Congela e retoma a reprodução do arquivo."));

    QAction* mark = action("markEvent");
    guard(mark, model_.pictureOps.markEventBlockReason(),
          QStringLiteral("Registra um evento manual no instante atual da captura."));
    // Has to follow guard(), which would enable the item again. While a mark is in progress the
    // item is disabled but keeps the help that guard() gave it.
    if (model_.busyKeys.busy.get().contains("mark")) {
        mark->setEnabled(false);
    }

    QAction* previewPause = action("togglePreviewPause");
    previewPause->setText(model_.picture.previewPaused.get() ? QStringLiteral("Retomar visualização")
                                                             : QStringLiteral("Pausar visualização"));
    guard(previewPause, model_.pictureOps.previewPauseBlockReason(),
          QString::fromStdString(CommandNames::pausePictureHelp(!model_.linkOps.engineAnswers() ||
                                                                model_.link.processorStatus.get() ==
                                                                    app::ProcessorStatus::unauthorized())));

    QAction* regions = action("toggleRegionEdit");
    const bool editing = model_.regionEditor.regionEditing.get();
    regions->setText(editing ? QStringLiteral("Concluir edição de anotações")
                             : QStringLiteral("Editar regiões"));
    // An edit in progress can be ended even when canEditRegions() says no. Without the first test
    // the user could be left in the editor with this command disabled.
    regions->setEnabled(editing || model_.regionEditorOps.canEditRegions());

    action("pauseMonitoring")->setEnabled(writable);
}

} // namespace orvane::shell
