#include "shell/AppCommands.h"

#include "app-model/AppModel.h"
#include "platform/ObservationTracker.h"
#include "shell/SectionInfo.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <optional>

namespace orvane::shell {

using app::Section;

namespace {

// Disabled with the reason as help, or enabled with the item's own help.
void guard(QAction* action, const std::optional<std::string>& reason, const QString& help) {
    action->setEnabled(!reason);
    action->setToolTip(reason ? QString::fromStdString(*reason) : help);
}

} // namespace

AppCommands::AppCommands(app::AppModel& model, QMenuBar& menuBar, Actions actions, QObject* parent)
    : QObject(parent)
    , model_(model)
    , actions_(std::move(actions)) {
    appMenu_ = menuBar.addMenu(QStringLiteral("Orvane"));
    appMenu_->setObjectName("appMenu");
    viewMenu_ = menuBar.addMenu(QStringLiteral("Exibir"));
    viewMenu_->setObjectName("viewMenu");
    sourceMenu_ = menuBar.addMenu(QStringLiteral("Fonte"));
    sourceMenu_->setObjectName("sourceMenu");
    sourceMenu_->setToolTipsVisible(true);

    // "Orvane".
    add(appMenu_, "checkUpdates", QStringLiteral("Verificar atualização…"), [this] {
        if (actions_.checkForUpdates) {
            actions_.checkForUpdates();
        }
    });
    appMenu_->addSeparator();
    add(appMenu_, "pauseWatch", QStringLiteral("Pausar vigilância"), [this] { model_.stopCapture(); });
    add(appMenu_, "shutdownEngine", QStringLiteral("Encerrar processo do motor…"),
        [this] { model_.confirmShutdownEngine(); });
    add(appMenu_, "reconnect", QStringLiteral("Tentar reconectar"), [this] { model_.reconnect(); });
    appMenu_->addSeparator();
    QAction* settings =
        add(appMenu_, "settings", QStringLiteral("Ajustes…"), [this] { model_.requestSettingsWindow(); });
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    settings->setMenuRole(QAction::PreferencesRole);
    appMenu_->addSeparator();
    QAction* quit = add(appMenu_, "quit", QStringLiteral("Sair do Orvane"), [this] {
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
        model_.showInspector = !model_.showInspector.peek();
    })->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_I));
    viewMenu_->addSeparator();
    const Qt::Key digits[] = {Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4};
    for (std::size_t i = 0; i < app::CaseList<Section>::all.size(); ++i) {
        const Section section = app::CaseList<Section>::all[i];
        const std::string name = "section." + std::string(app::rawValue(section));
        add(viewMenu_, name.c_str(), SectionInfo::title(section), [this, section] {
            model_.select(section);
        })->setShortcut(QKeySequence(Qt::CTRL | digits[i]));
    }
    viewMenu_->addSeparator();

    // "Fonte".
    add(sourceMenu_, "startPreview", QStringLiteral("Preview: ativar a câmera"),
        [this] { model_.startPreview(); });
    add(sourceMenu_, "toggleObserving", QString(), [this] { model_.toggleObserving(); });
    add(sourceMenu_, "toggleReplay", QString(), [this] {
        if (model_.isReplayPaused()) {
            model_.resumeReplay();
        } else {
            model_.pauseReplay();
        }
    });
    sourceMenu_->addSeparator();
    add(sourceMenu_, "markEvent", QStringLiteral("Marcar evento"), [this] {
        model_.markEvent();
    })->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    add(sourceMenu_, "togglePreviewPause", QString(), [this] {
        model_.togglePreviewPause();
    })->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    add(sourceMenu_, "toggleRegionEdit", QString(), [this] {
        if (model_.regionEditing.peek()) {
            model_.endRegionEdit();
        } else {
            model_.beginRegionEdit();
        }
    })->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    sourceMenu_->addSeparator();
    add(sourceMenu_, "pauseMonitoring", QStringLiteral("Pausar monitoramento"),
        [this] { model_.stopCapture(); });

    tracker_ = new platform::ObservationTracker([this] { refresh(); }, this);
    tracker_->refreshNow();
}

AppCommands::~AppCommands() = default;

QAction* AppCommands::add(QMenu* menu, const char* name, const QString& text, std::function<void()> run) {
    auto* item = menu->addAction(text);
    item->setObjectName(QString::fromLatin1(name));
    connect(item, &QAction::triggered, this, [run = std::move(run)] { run(); });
    byName_[name] = item;
    return item;
}

QAction* AppCommands::action(const std::string& name) const {
    const auto found = byName_.find(name);
    return found == byName_.end() ? nullptr : found->second;
}

void AppCommands::refresh() {
    const bool writable = model_.connection.get().isConnected() && !model_.isReadOnly();

    // "Orvane".
    action("pauseWatch")->setEnabled(writable);
    QAction* shutdown = action("shutdownEngine");
    shutdown->setVisible(model_.canShutdownEngine());
    shutdown->setEnabled(writable);

    // "Exibir".
    action("toggleInspector")
        ->setText(model_.showInspector.get() ? QStringLiteral("Ocultar detalhes")
                                             : QStringLiteral("Mostrar detalhes"));

    // "Fonte".
    guard(action("startPreview"), model_.previewActionBlockReason(),
          QStringLiteral("Ativa a câmera e mostra o vídeo."));

    QAction* observing = action("toggleObserving");
    observing->setText(model_.isObserving() ? QStringLiteral("Parar a vigilância")
                                            : QStringLiteral("Observar: ativar a vigilância"));
    guard(observing, model_.observeBlockReason(),
          QStringLiteral("Liga e desliga a vigilância (detecção, eventos e gravação)."));

    QAction* replay = action("toggleReplay");
    const std::optional<records::Source> active = model_.activeSource();
    replay->setVisible(active && active->kind == "file");
    replay->setText(model_.isReplayPaused() ? QStringLiteral("Retomar reprodução")
                                            : QStringLiteral("Pausar reprodução"));
    guard(replay, model_.replayPauseBlockReason(),
          QStringLiteral("Congela e retoma a reprodução do arquivo."));

    QAction* mark = action("markEvent");
    guard(mark, model_.markEventBlockReason(),
          QStringLiteral("Registra um evento manual no instante atual da captura."));
    if (model_.busy.get().contains("mark")) {
        mark->setEnabled(false);
    }

    QAction* previewPause = action("togglePreviewPause");
    previewPause->setText(model_.previewPaused.get() ? QStringLiteral("Retomar visualização")
                                                     : QStringLiteral("Pausar visualização"));
    guard(previewPause, model_.previewPauseBlockReason(),
          QStringLiteral("Pausa apenas a visualização; a captura e a gravação continuam."));

    QAction* regions = action("toggleRegionEdit");
    const bool editing = model_.regionEditing.get();
    regions->setText(editing ? QStringLiteral("Concluir edição de anotações")
                             : QStringLiteral("Editar regiões"));
    regions->setEnabled(editing || model_.canEditRegions());

    action("pauseMonitoring")->setEnabled(writable);
}

} // namespace orvane::shell
