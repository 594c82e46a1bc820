// The region editor's lifecycle: opening it on the engine's active scene, building the edit session
// from the stored scene, telling whether anything is unsaved, and closing it with the question that
// offers to save, discard or keep editing, including the save-then-close and the forced close.

#include "app-model/AppModel.h"
#include "app-model/BlockingChain.h"
#include "app-model/RegionEditRegions.h"
#include "platform/Async.h"

#include <QMetaObject>
#include <QPointer>

namespace orvane::app {

bool AppModel::canEditRegions() const {
    return !regionEditBlockReason({}).has_value();
}

std::optional<std::string> AppModel::regionEditBlockReason(std::string_view noSceneReason) const {
    return BlockingChain(*this)
        .need([this] { return link.connection.get().isConnected(); }, BlockingChain::notConnectedText)
        .writable()
        .need(
            [this] {
                const std::optional<records::EngineState>& engine = link.state.get();
                return engine && engine->memory && engine->memory->sceneId.has_value();
            },
            noSceneReason)
        .reason();
}

bool AppModel::hasUnsavedRegionEdits() const {
    const std::optional<RegionEditSession>& session = regionEditor.regionEditSession.get();
    return session && session->polygons != regionEditor.regionEditSessionSavedSnapshot.get();
}

bool AppModel::hasUnsavedRegionDraft() const {
    return regionEditor.regionEditing.get() && !regionEditor.regionDraft.get().empty();
}

bool AppModel::regionSaveInFlight() const {
    return busyKeys.busy.get().contains("regions-" + station.regionsSceneID.get().value_or(""));
}

bool AppModel::hasUnresolvedRegionEditState() const {
    return regionEditor.regionEditing.get() &&
           (hasUnsavedRegionEdits() || hasUnsavedRegionDraft() || regionSaveInFlight());
}

namespace {

std::optional<std::string> shownSceneOf(const std::optional<records::EngineState>& engine) {
    return engine && engine->memory ? engine->memory->sceneId : std::optional<std::string>{};
}

} // namespace

bool AppModel::regionEditSceneShown() const {
    if (!regionEditor.regionEditing.get()) {
        return true;
    }
    // An engine that names no scene for a moment (capture paused, a state without its memory
    // record) shows no other one.
    const std::optional<std::string> shown = shownSceneOf(link.state.get());
    return !shown || shown == station.regionsSceneID.get();
}

void AppModel::noteRegionSceneShown() {
    if (!regionEditor.regionEditing.peek()) {
        regionSceneLeftFor.reset();
        return;
    }
    if (regionEditSceneShown()) {
        regionSceneLeftFor.reset();
        return;
    }
    const std::optional<std::string> shown = shownSceneOf(link.state.peek());
    // Asked once for each scene the engine moves to; the question runs a nested event loop, so it
    // waits for a turn of its own rather than run inside whatever assigned the state.
    if (regionSceneLeftFor == shown || regionSceneQuestionQueued) {
        return;
    }
    regionSceneLeftFor = shown;
    regionSceneQuestionQueued = true;
    QMetaObject::invokeMethod(
        &lifetime_, [this] { askAboutRegionSceneLeft(); }, Qt::QueuedConnection);
}

void AppModel::askAboutRegionSceneLeft() {
    regionSceneQuestionQueued = false;
    if (!regionEditor.regionEditing.peek() || regionEditSceneShown() || regionEditClosePending) {
        return;
    }
    // What is asked now answers for the scene shown now, however many changes came meanwhile.
    regionSceneLeftFor = shownSceneOf(link.state.peek());
    // Unchanged, the editor closes without a word; with something unsaved, the question of
    // "Cancelar" decides (a save goes to the scene the edits were made on).
    const RegionEditEndOutcome outcome = endRegionEdit();
    if (outcome == RegionEditEndOutcome::keptEditing && regionEditor.regionEditing.peek() &&
        !regionEditSceneShown()) {
        notify("A cena em edição não é mais a exibida pelo motor: as áreas dela não são desenhadas sobre "
               "esta imagem. Salve ou descarte com “Cancelar”.",
               notices::NoticeLevel::warning);
    }
}

void AppModel::beginRegionEdit() {
    if (isReadOnly()) {
        return;
    }
    const std::optional<records::EngineState>& engine = link.state.peek();
    const std::optional<std::string> sceneID = shownSceneOf(engine);
    if (!sceneID) {
        notify("Sem cena ativa: ative uma fonte para editar regiões.", notices::NoticeLevel::warning);
        return;
    }
    if (navigation.section.peek() != Section::observe) {
        navigation.section.set(Section::observe);
    }
    if (navigation.reviewEventID.peek()) {
        navigation.reviewEventID.set(std::nullopt);
    }
    if (regionEditor.regionEditing.peek()) {
        // Another way into an editor already open brings it forward and keeps its work. An editor
        // left on a scene no longer shown is closed first (asking about what is unsaved), and the
        // shown scene opens once it has closed.
        if (station.regionsSceneID.peek() == sceneID) {
            return;
        }
        QPointer<QObject> alive(&lifetime_);
        endRegionEdit([this, alive] {
            if (alive && !regionEditor.regionEditing.peek()) {
                beginRegionEdit();
            }
        });
        return;
    }
    station.regionsSceneID.set(sceneID);
    regionEditor.regionDraft.set({});
    regionEditor.regionDraftClosed.set(false);
    regionEditor.regionHover.set(std::nullopt);
    regionEditor.regionDrawingNew.set(false);
    regionPointerMachine.reset();
    ++regionEditTurn;
    regionEditor.regionEditing.set(true);
    // Shown while editing; saved with the preferences only when the operator switches the layer.
    if (!settings.prefs.peek().showRegions) {
        settings.prefs.mutate([](ClientPrefs& held) { held.showRegions = true; });
    }
    rebuildRegionEditSession(*sceneID);

    const std::uint64_t turn = regionEditTurn;
    platform::detach([](AppModel* self, std::string scene, std::uint64_t turn) -> QCoro::Task<void> {
        // The read counts while the same editing turn shows the same scene.
        const platform::Guard editing(&self->lifetime_, [self, &scene, turn] {
            return self->regionEditor.regionEditing.peek() && self->regionEditTurn == turn &&
                   self->station.regionsSceneID.peek() == scene;
        });
        if (!co_await platform::awaitGuarded(self->loadScene(scene), editing)) {
            co_return;
        }
        // A session edited meanwhile is never replaced.
        if (!self->regionEditor.regionEditSession.peek() || !self->hasUnsavedRegionEdits()) {
            self->rebuildRegionEditSession(scene);
        }
    }(this, *sceneID, turn));
}

void AppModel::rebuildRegionEditSession(const std::string& sceneID) {
    std::optional<std::string> selected;
    if (const std::optional<RegionEditSession>& current = regionEditor.regionEditSession.peek()) {
        selected = current->selectedPolygonID;
    }
    const std::optional<records::Scene> stored = scene(sceneID);
    std::vector<records::SceneRegion> regions =
        stored && stored->regions ? *stored->regions : std::vector<records::SceneRegion>{};
    RegionEditSession session;
    for (const records::SceneRegion& region : regions) {
        if (std::optional<EditablePolygon> polygon = editablePolygon(region)) {
            session.polygons.push_back(std::move(*polygon));
        }
    }
    session.selectPolygon(selected);
    regionEditEngineRegions = std::move(regions);
    regionEditor.regionEditSessionSavedSnapshot.set(session.polygons);
    regionEditor.regionEditSession.set(std::move(session));
}

std::vector<records::SceneRegion> AppModel::regionsForSession() const {
    const std::optional<RegionEditSession>& session = regionEditor.regionEditSession.peek();
    if (!session) {
        return {};
    }
    return regionsToSave(regionEditEngineRegions, session->polygons);
}

AppModel::RegionEditEndOutcome AppModel::endRegionEdit(std::function<void()> onClosed,
                                                       std::function<void()> onSaveFailed) {
    if (!regionEditor.regionEditing.peek()) {
        if (onClosed) {
            onClosed();
        }
        return RegionEditEndOutcome::closed;
    }
    if (regionEditClosePending) {
        pendingRegionEditOnClosed = std::move(onClosed);
        pendingRegionEditOnSaveFailed = std::move(onSaveFailed);
        return RegionEditEndOutcome::pending;
    }
    if (hasUnsavedRegionEdits() || hasUnsavedRegionDraft() || regionSaveInFlight()) {
        const std::uint64_t turn = regionEditTurn;
        const connection::EndpointGeneration generation = epochs.current;
        QPointer<QObject> alive(&lifetime_);
        const RegionEditExitChoice choice = confirmDiscardPendingRegionEdits();
        if (!alive) {
            return RegionEditEndOutcome::keptEditing;
        }
        if (choice == RegionEditExitChoice::keepEditing) {
            return RegionEditEndOutcome::keptEditing;
        }
        // The question ran a nested event loop: the edit may have ended, or the model may follow
        // another engine now.
        const bool sameEngine =
            epochs.current.profileID == generation.profileID && epochs.current.origin == generation.origin;
        if (!regionEditor.regionEditing.peek()) {
            if (onClosed) {
                onClosed();
            }
            return RegionEditEndOutcome::closed;
        }
        if (regionEditTurn != turn) {
            // Another edit was opened meanwhile; the answer was about the one before it.
            return RegionEditEndOutcome::keptEditing;
        }
        if (regionEditClosePending) {
            // Another close began a save meanwhile: this request joins it.
            pendingRegionEditOnClosed = std::move(onClosed);
            pendingRegionEditOnSaveFailed = std::move(onSaveFailed);
            return RegionEditEndOutcome::pending;
        }
        if (choice == RegionEditExitChoice::save) {
            if (sameEngine) {
                return saveThenCloseRegionEdit(std::move(onClosed), std::move(onSaveFailed));
            }
            // The edits belong to the engine the question was asked for, which the model no
            // longer follows: they cannot be sent there, and never to the new one. The editor
            // closes as it would after "Descartar", but not without a word.
            notify("As edições de anotação não foram salvas: o processador mudou enquanto a pergunta "
                   "estava aberta.",
                   notices::NoticeLevel::warning);
        }
    }
    forceEndRegionEdit();
    if (onClosed) {
        onClosed();
    }
    return RegionEditEndOutcome::closed;
}

AppModel::RegionEditExitChoice AppModel::confirmDiscardPendingRegionEdits() {
    if (!dialogs) {
        return RegionEditExitChoice::keepEditing;
    }
    AlertRequest alert;
    alert.style = AlertRequest::Style::warning;
    alert.message = "Descartar as alterações nas anotações?";
    alert.informativeText =
        "Esta cena tem edições de anotação (vértice, posição ou nome) que ainda não foram "
        "enviadas ao motor. Salve antes de sair, descarte-as, ou continue editando.";
    alert.buttons = {"Salvar", "Descartar", "Continuar editando"};
    const std::shared_ptr<ModelDialogs> asked = dialogs;
    switch (asked->runAlert(alert)) {
    case 0:
        return RegionEditExitChoice::save;
    case 1:
        return RegionEditExitChoice::discard;
    default:
        return RegionEditExitChoice::keepEditing;
    }
}

AppModel::RegionEditEndOutcome AppModel::saveThenCloseRegionEdit(std::function<void()> onClosed,
                                                                 std::function<void()> onSaveFailed) {
    const std::optional<std::string> sceneID = station.regionsSceneID.peek();
    if (!sceneID || !regionEditor.regionEditSession.peek()) {
        forceEndRegionEdit();
        if (onClosed) {
            onClosed();
        }
        return RegionEditEndOutcome::closed;
    }
    // A shape being drawn is saved with the rest; one of fewer than 3 points cannot be, and the
    // editor stays open for the operator to finish it or drop it.
    const std::size_t drawnPoints = regionEditor.regionDraft.peek().size();
    const bool saving = busyKeys.busy.peek().contains("regions-" + *sceneID);
    if (drawnPoints > 0 && drawnPoints < 3 && !saving) {
        // Nothing was saved or tried: the answer is "kept editing", and no callback runs.
        notify("A área desenhada tem menos de 3 pontos e não foi salva: complete-a ou use “Voltar” para "
               "descartá-la.",
               notices::NoticeLevel::warning);
        return RegionEditEndOutcome::keptEditing;
    }
    std::vector<records::SceneRegion> regions;
    if (!saving) {
        regions = regionsForSession();
        if (drawnPoints >= 3) {
            try {
                regions.push_back(*regionFromDraft(regions.size()));
            } catch (const std::exception& error) {
                report(error, std::string("Salvar regiões"));
                return RegionEditEndOutcome::keptEditing;
            }
        }
    }
    regionEditClosePending = true;
    pendingRegionEditOnClosed = std::move(onClosed);
    pendingRegionEditOnSaveFailed = std::move(onSaveFailed);

    QPointer<QObject> alive(&lifetime_);
    auto resolve = [this, alive](bool succeeded) {
        return [this, alive, succeeded] {
            if (alive) {
                resolveRegionEditClose(succeeded);
            }
        };
    };
    if (saving) {
        // The save already running decides the close; no second save starts.
        regionSaveSuccessWaiters[*sceneID].push_back(resolve(true));
        regionSaveFailureWaiters[*sceneID].push_back(resolve(false));
        return RegionEditEndOutcome::pending;
    }
    saveRegions(*sceneID, std::move(regions), resolve(true), resolve(false));
    return RegionEditEndOutcome::pending;
}

void AppModel::resolveRegionEditClose(bool succeeded) {
    regionEditClosePending = false;
    std::function<void()> closed = std::move(pendingRegionEditOnClosed);
    std::function<void()> failed = std::move(pendingRegionEditOnSaveFailed);
    pendingRegionEditOnClosed = nullptr;
    pendingRegionEditOnSaveFailed = nullptr;
    if (succeeded) {
        forceEndRegionEdit();
        if (closed) {
            closed();
        }
    } else if (failed) {
        failed();
    }
}

void AppModel::forceEndRegionEdit() {
    ++regionEditTurn;
    regionSceneLeftFor.reset();
    regionEditor.regionEditing.set(false);
    regionEditor.regionDraft.set({});
    regionEditor.regionDraftClosed.set(false);
    regionEditor.regionHover.set(std::nullopt);
    regionEditor.regionDrawingNew.set(false);
    regionEditor.regionEditSession.set(std::nullopt);
    regionEditor.regionEditSessionSavedSnapshot.set({});
    regionEditEngineRegions.clear();
    regionPointerMachine.reset();
}

} // namespace orvane::app
