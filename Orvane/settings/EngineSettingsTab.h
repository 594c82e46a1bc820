#pragma once
// The frame of a settings tab that edits the engine's values: it copies them into its form each time
// it is shown and refreshes by observation once its form is built.
//
// Typed work is never replaced behind the operator's back: a field the operator edited keeps its
// value while the window is closed and shown again and while the engine's settings change (a save
// from another tab, a read after an unanswered write); only "Recarregar", "Descartar" and the answer
// to the tab's own save replace it. The tab tells whether it holds such edits (`hasEdits`, and
// `editsChanged` when that changes), so the window can mark it, and its save row says so beside a
// "Descartar" button. While its own save is under way the row shows "Salvando…".

#include <QWidget>
#include <functional>
#include <map>
#include <set>
#include <string>

class QHBoxLayout;
class QLabel;
class QPushButton;

namespace orvane::app {
struct BusyState;
struct LinkState;
class LinkOperations;
struct SettingsState;
class SettingsOperations;
} // namespace orvane::app
namespace orvane::platform {
class ObservationTracker;
}

namespace orvane::settings {

class EngineSettingsTab : public QWidget {
    Q_OBJECT
public:
    // What every engine tab reads and calls: the link with the engine (its connection, client,
    // generation and access), the engine's settings with their saving, and the busy keys that tell a
    // save under way.
    struct Parts {
        const app::LinkState& link;
        app::LinkOperations& linkOps;
        const app::SettingsState& settings;
        app::SettingsOperations& settingsOps;
        const app::BusyState& busyKeys;
    };

    // Copies the engine's values in, the operator's edits replaced (the fields the engine does not
    // report keep theirs), then refreshes: "Recarregar" and "Descartar".
    void load();

    // Some field holds a value the operator typed or chose that the engine does not hold.
    virtual bool hasEdits() const = 0;

signals:
    // `hasEdits()` changed.
    void editsChanged();

protected:
    explicit EngineSettingsTab(const app::BusyState& busyKeys, QWidget* parent = nullptr);

    // Starts observing the model; called once, at the end of the tab's constructor.
    void observe();
    void refreshNow();
    // Shown again: the engine's values are copied in where the operator has not edited.
    void showEvent(QShowEvent* event) override;

    virtual void refresh() = 0;
    // Copies the engine's values in; with `keepEdits` the operator's edits stay.
    virtual void loadFields(bool keepEdits) = 0;

    // Call after any operator change or load: tells the window when `hasEdits()` changed and shows
    // or hides the row's note and "Descartar".
    void noteEdits();

    // The tab's own save under the busy key `key` has started (the key is taken by then).
    void beginSave(const std::string& key);
    // In `refresh()`, before loading: reads the busy keys (so that the save's end refreshes the tab),
    // shows `key`'s "Salvando…" while the tab's own save under it is under way, and answers whether
    // it was until now: a change of the engine's values seen in this refresh is then its answer,
    // which replaces the edits it sent.
    bool followOwnSave(const std::string& key);

    // The row that ends a tab: "Salvar no motor" (prominent) and "Recarregar", "Salvando…" while the
    // tab's save is under way, the note of unsaved edits with "Descartar", then a stretch, so a tab
    // may add more at its end. `onSave` and `onReload` run on their clicks.
    struct SaveRow {
        QHBoxLayout* row;
        QPushButton* save;
    };
    SaveRow saveRow(std::function<void()> onSave, std::function<void()> onReload);
    // "Salvando…" with a spinner, shown while the tab's save under `key` is under way; placed by
    // the tab.
    QWidget* savingIndicator(const std::string& key);
    // The note of unsaved edits and "Descartar", hidden while there is none; placed by the tab.
    QWidget* editsNote();

private:
    const app::BusyState& busyKeys_;
    platform::ObservationTracker* tracker_ = nullptr;
    std::set<std::string> savingKeys_;
    std::map<std::string, QWidget*> savingIndicators_;
    bool hadEdits_ = false;
    QWidget* editsNote_ = nullptr;
};

} // namespace orvane::settings
