#pragma once
// The one way the application quits: Ctrl+Q, "Sair do Orvane", closing the last window while the
// tray item is off, and the end of the desktop session all ask this flow. Quitting never stops the
// engine.
//
// A window with a draft of its own (`UnsavedDraft`) asks its question first; kept, the quit ends
// there; closed, the quit goes on. With no unresolved region edit the answer is then given at once.
// Otherwise the operator chooses:
// "Salvar e sair" (the quit waits for the save: success quits, failure stays), "Descartar e sair"
// (drops the edits and quits) or "Cancelar". While the save runs a watchdog waits 15 s; then it
// asks "O motor não respondeu." with "Sair" and "Continuar". The first answer of a quit decides it;
// every later one (a save that ends after "Continuar", the watchdog after the save) is ignored.

#include "platform/Clock.h"

#include <QObject>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace orvane::app {
class ModelDialogs;
class RegionEditingOperations;
struct RegionEditingState;
} // namespace orvane::app

namespace orvane::shell {

class UnsavedDraft;

class QuitFlow : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds watchdogDelay{15000};

    // How a request was answered right away: quit now, cancelled, or answered later.
    enum class Reply { now, cancel, later };

    struct Hooks {
        // Ends the application (the event loop).
        std::function<void()> terminate;
        // Brings the application forward before a question.
        std::function<void()> activate;
        // Runs when a quit ends without quitting.
        std::function<void()> cancelled;
        // The first open window holding a draft of its own, or none.
        std::function<UnsavedDraft*()> openDraft;
    };

    // What the flow asks of the region editor.
    struct RegionEdits {
        // An open edit is unsaved, or its save is still in flight.
        std::function<bool()> unresolved;
        // An edit is open.
        std::function<bool()> editing;
        // Closes the edit and drops what is unsaved.
        std::function<void()> forceEnd;
        // Saves, then closes and runs the first routine, or keeps the edit and runs the second.
        std::function<void(std::function<void()> onClosed, std::function<void()> onSaveFailed)> saveThenClose;

        // The model's own region editor.
        static RegionEdits of(const app::RegionEditingState& editor, app::RegionEditingOperations& editorOps);
    };

    QuitFlow(RegionEdits edits, std::shared_ptr<app::ModelDialogs> dialogs, platform::Clock& clock,
             Hooks hooks, QObject* parent = nullptr);
    ~QuitFlow() override;

    // Asks to quit. While an earlier quit is asked about or still waits for its answer, nothing more
    // happens (the answer is `later`).
    Reply requestQuit();

    // A quit waits for the save or the watchdog.
    bool waiting() const { return static_cast<bool>(pending_); }
    // The quit was answered with yes and the application is ending.
    bool terminating() const { return terminating_; }
    // Some open window holds a draft of its own that a quit would ask about.
    bool draftOpen() const;

private:
    // One quit by saving: the first answer wins.
    struct Pending {
        bool answered = false;
        platform::Timer watchdog;
    };

    void answer(const std::shared_ptr<Pending>& pending, bool quit);
    void runWatchdog(const std::shared_ptr<Pending>& pending);
    void quitNow();

    RegionEdits edits_;
    std::shared_ptr<app::ModelDialogs> dialogs_;
    platform::Clock& clock_;
    Hooks hooks_;
    std::shared_ptr<Pending> pending_;
    bool terminating_ = false;
    // The first question is up.
    bool asking_ = false;
};

} // namespace orvane::shell
