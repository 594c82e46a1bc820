#include "shell/QuitFlow.h"

#include "app-model/ModelDialogs.h"
#include "app-model/RegionEditingState.h"
#include "shell/UnsavedDraft.h"

#include <QMetaObject>
#include <QPointer>

namespace orvane::shell {

namespace {

app::AlertRequest unsavedEditsAlert() {
    app::AlertRequest alert;
    alert.style = app::AlertRequest::Style::warning;
    alert.message = "Sair com anotações não salvas?";
    alert.informativeText =
        "A cena ativa tem edições de anotação (vértice, posição ou nome) que ainda não foram enviadas ao "
        "motor. \"Salvar e sair\" espera o envio terminar antes de fechar; \"Descartar e sair\" perde essas "
        "edições; \"Cancelar\" mantém o aplicativo aberto.";
    alert.buttons = {"Salvar e sair", "Descartar e sair", "Cancelar"};
    return alert;
}

app::AlertRequest unansweredAlert() {
    app::AlertRequest alert;
    alert.style = app::AlertRequest::Style::warning;
    alert.message = "O motor não respondeu.";
    alert.informativeText = "Sair mesmo assim?";
    alert.buttons = {"Sair", "Continuar"};
    return alert;
}

} // namespace

QuitFlow::RegionEdits QuitFlow::RegionEdits::of(const app::RegionEditingState& editor,
                                                app::RegionEditingOperations& editorOps) {
    return RegionEdits{
        .unresolved = [&editorOps] { return editorOps.hasUnresolvedRegionEditState(); },
        .editing = [&editor] { return editor.regionEditing.peek(); },
        .forceEnd = [&editorOps] { editorOps.forceEndRegionEdit(); },
        .saveThenClose =
            [&editorOps](std::function<void()> onClosed, std::function<void()> onSaveFailed) {
                // An edit that cannot be saved as it stands keeps the editor open (nothing was
                // tried, so no callback runs): the application stays open with it.
                if (editorOps.saveThenCloseRegionEdit(std::move(onClosed), onSaveFailed) ==
                        app::RegionEditEndOutcome::keptEditing &&
                    onSaveFailed) {
                    onSaveFailed();
                }
            },
    };
}

QuitFlow::QuitFlow(RegionEdits edits, std::shared_ptr<app::ModelDialogs> dialogs, platform::Clock& clock,
                   Hooks hooks, QObject* parent)
    : QObject(parent)
    , edits_(std::move(edits))
    , dialogs_(std::move(dialogs))
    , clock_(clock)
    , hooks_(std::move(hooks)) {}

QuitFlow::~QuitFlow() = default;

QuitFlow::Reply QuitFlow::requestQuit() {
    if (terminating_) {
        return Reply::now;
    }
    // A quit that is being asked about or waits for its answer is not asked again (a signal or the
    // tray menu can ask while the question is up).
    if (pending_ || asking_) {
        return Reply::later;
    }
    if (UnsavedDraft* draft = hooks_.openDraft ? hooks_.openDraft() : nullptr) {
        // The window asks its own question; its answer comes on a later turn, and a window that
        // closed lets the quit go on to the next one and the region editor.
        asking_ = true;
        QPointer<QuitFlow> self(this);
        draft->settleBeforeQuit([self](bool closed) {
            QMetaObject::invokeMethod(
                self.data(),
                [self, closed] {
                    if (!self) {
                        return;
                    }
                    self->asking_ = false;
                    if (closed) {
                        self->requestQuit();
                    } else if (self->hooks_.cancelled) {
                        self->hooks_.cancelled();
                    }
                },
                Qt::QueuedConnection);
        });
        return Reply::later;
    }
    if (!edits_.unresolved()) {
        quitNow();
        return Reply::now;
    }
    if (hooks_.activate) {
        hooks_.activate();
    }
    QPointer<QuitFlow> alive(this);
    asking_ = true;
    const int choice = dialogs_ ? dialogs_->runAlert(unsavedEditsAlert()) : -1;
    if (!alive) {
        return Reply::cancel;
    }
    asking_ = false;
    if (choice == 1) {
        if (edits_.editing()) {
            edits_.forceEnd();
        }
        quitNow();
        return Reply::now;
    }
    if (choice != 0) {
        if (hooks_.cancelled) {
            hooks_.cancelled();
        }
        return Reply::cancel;
    }

    auto pending = std::make_shared<Pending>();
    pending_ = pending;
    QPointer<QuitFlow> self(this);
    std::weak_ptr<Pending> weak = pending;
    auto reply = [self, weak](bool quit) {
        const std::shared_ptr<Pending> held = weak.lock();
        if (self && held) {
            self->answer(held, quit);
        }
    };
    if (edits_.editing()) {
        edits_.saveThenClose([reply] { reply(true); }, [reply] { reply(false); });
    }
    // The edit ended while the question was up (or the save answered at once): nothing left to wait for.
    if (!edits_.editing() && !pending->answered) {
        answer(pending, true);
    }
    if (pending->answered) {
        return terminating_ ? Reply::now : Reply::cancel;
    }
    pending->watchdog = clock_.singleShot(watchdogDelay, this, [this, weak] {
        if (const std::shared_ptr<Pending> held = weak.lock()) {
            runWatchdog(held);
        }
    });
    return Reply::later;
}

bool QuitFlow::draftOpen() const {
    return hooks_.openDraft && hooks_.openDraft() != nullptr;
}

void QuitFlow::runWatchdog(const std::shared_ptr<Pending>& pending) {
    if (pending->answered) {
        return;
    }
    if (hooks_.activate) {
        hooks_.activate();
    }
    const int choice = dialogs_ ? dialogs_->runAlert(unansweredAlert()) : -1;
    // The save may have answered while the question was up; then its answer stands.
    answer(pending, choice == 0);
}

void QuitFlow::answer(const std::shared_ptr<Pending>& pending, bool quit) {
    if (pending->answered) {
        return;
    }
    pending->answered = true;
    pending->watchdog.cancel();
    if (pending_ == pending) {
        pending_.reset();
    }
    if (quit) {
        quitNow();
    } else if (hooks_.cancelled) {
        hooks_.cancelled();
    }
}

void QuitFlow::quitNow() {
    terminating_ = true;
    if (hooks_.terminate) {
        hooks_.terminate();
    }
}

} // namespace orvane::shell
