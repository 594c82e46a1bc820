#pragma once
// The sheet "O que não olhar": on a frozen frame of the live picture the operator draws an area for
// the engine to ignore, silence or only annotate, and manages the scene's stored zones below it.
//
// It talks to the engine through the model's current API client itself, with no notices; every outcome goes
// to its own status line. An answer counts only while the client's endpoint generation is still current and,
// for what changes the list or clears the drawing, while the guard string (profile, connection number, the
// engine's memory scene) is the one recorded when the sheet was shown. One write runs at a time (`busy`): it
// holds the model's busy key for the scene's zones ("zones-" and the scene id) while it is out, so a second
// press, or a second sheet on the same scene, sends nothing until it is answered.

#include "app-model/GuardedOperation.h"
#include "records/Pattern.h"
#include "shell/UnsavedDraft.h"

#include <QDialog>
#include <QImage>
#include <QPointF>
#include <boost/json/object.hpp>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace orvane::app {
class BusyOperations;
class LinkOperations;
struct LinkState;
struct PictureState;
} // namespace orvane::app
namespace orvane::connection {
class APIClient;
}
namespace orvane::platform {
class ObservationTracker;
}
namespace orvane::widgets {
class PaintedText;
} // namespace orvane::widgets

namespace orvane::memory {

class ZoneCanvas;

class ZoneEditorView : public QDialog, public shell::UnsavedDraft {
    Q_OBJECT
public:
    // The status line while a write that got no answer waits for the engine to answer again.
    static constexpr const char* unansweredText =
        "O motor não respondeu. A lista será lida de novo assim que ele voltar a responder.";

    // The link, whose client reads and saves the zones, the live picture it draws them over, and the
    // guarded runner of its loads and saves.
    struct Parts {
        const app::LinkState& link;
        app::LinkOperations& linkOps;
        const app::PictureState& picture;
        app::BusyOperations& busyOps;
    };

    ZoneEditorView(Parts model, std::string sceneID, QWidget* parent = nullptr);
    ~ZoneEditorView() override;

    const std::string& sceneID() const { return sceneID_; }
    const std::vector<QPointF>& points() const { return points_; }
    const std::vector<records::Pattern>& zones() const { return zones_; }
    const std::optional<std::string>& message() const { return message_; }
    const std::string& level() const { return level_; }
    bool busy() const { return claim_.has_value(); }
    ZoneCanvas* canvas() const { return canvas_; }

    // The guard string now, and whether the editor may edit.
    std::string currentGeneration() const;
    bool canEdit() const;
    // Whether the drawing, as it stands, may be saved: three corners at least, and the exclusion
    // acknowledged where its level asks for it.
    bool drawingCanBeSaved() const;

    // A click on the picture area at `position` (area coordinates).
    void click(QPointF position);
    void setLevel(const std::string& level);
    QCoro::Task<void> save();
    QCoro::Task<void> reload();

    // Row actions.
    QCoro::Task<void> setActive(records::Pattern zone, bool on);
    QCoro::Task<void> renameZone(records::Pattern zone);
    QCoro::Task<void> reactivateZone(records::Pattern zone);
    QCoro::Task<void> forgetZone(records::Pattern zone);

    void reject() override;

    // A drawing not yet saved (and no save of it on its way) is a draft a quit asks about, with the
    // question "Fechar" asks.
    bool holdsUnsavedDraft() const override;
    void settleBeforeQuit(std::function<void(bool closed)> done) override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // One row action: a change of the zone (PATCH with `patch`) or, without one, its forgetting.
    struct ZoneAction {
        std::string zoneID;
        std::optional<boost::json::object> patch;
        std::optional<std::string> successText;
        std::string failureText;
        // A success closes the renaming line.
        bool closesRename = false;
        // Whether the zone as the engine lists it shows the change: what tells, once a change that
        // got no answer has been read again, whether the engine took it after all.
        std::function<bool(const records::Pattern&)> took;
    };

    QCoro::Task<void> appear();
    // reload(), answering whether the list was read.
    QCoro::Task<bool> readList();
    // Takes the scene's zone claim for one change and, unless `keepMessage`, clears the last
    // message; false while another change of this scene runs.
    bool claimZones(bool keepMessage = false);
    // A save that got no answer may have been stored all the same. Once the list has been read
    // again: when it holds what was sent and the drawing is still the one sent, the save counts as
    // done (true); either way the doubt ends.
    bool settleUnconfirmedSave();
    // The same for a row change that got no answer: its outcome, as the list now shows it.
    void settleUnconfirmedAction();
    // A write that got no answer re-reads the list at the engine's next answer.
    void rereadWhenEngineAnswers();
    // At the engine's next answer: the list is read again, and a save or a row change it took after
    // all shows as done; without an answer still, at the one after.
    QCoro::Task<void> rereadAfterUnansweredWrite();
    // The frame shared by the row actions.
    QCoro::Task<void> runAction(ZoneAction action);
    void askForget(const records::Pattern& zone);
    // Closing with a drawing not yet saved asks first: "Salvar" saves it and closes once it is
    // stored, "Descartar" closes, "Continuar editando" stays.
    void askBeforeClosing();
    QCoro::Task<void> saveThenClose();
    // Tells a quit that waits for this editor whether it closed; once.
    void answerQuit(bool closed);
    void refresh();
    void render();
    void renderList();
    QWidget* zoneRow(const records::Pattern& zone, QWidget* parent);

    const Parts model_;
    const std::string sceneID_;
    std::optional<QImage> frame_;
    std::string generation_;
    std::vector<QPointF> points_;
    std::string level_ = "ignorar";
    std::string label_;
    std::vector<records::Pattern> zones_;
    std::optional<app::BusyClaim> claim_;
    std::optional<std::string> message_;
    bool acknowledgeExclusion_ = false;
    std::optional<std::string> editingID_;
    std::string editingLabel_;
    std::optional<records::Pattern> confirmingForgetZone_;
    bool askingToClose_ = false;
    std::function<void(bool closed)> quitWaiting_;
    // The drawing and body of a save that got no answer (it timed out or broke off), until the list
    // has been read again.
    struct UnconfirmedSave {
        std::vector<QPointF> points;
        std::string level;
        boost::json::object body;
    };
    std::optional<UnconfirmedSave> unconfirmed_;
    // The row change that got no answer, until the list has been read again.
    std::optional<ZoneAction> unconfirmedAction_;

    bool shown_ = false;
    std::string lastGuard_;
    // What the list was last built from.
    struct ListInputs {
        std::vector<records::Pattern> zones;
        std::optional<std::string> editingID;
        bool controlsEnabled = false;
        bool busy = false;
        bool operator==(const ListInputs&) const = default;
    };
    std::optional<ListInputs> listed_;

    QPushButton* close_;
    ZoneCanvas* canvas_;
    QWidget* side_;
    QLineEdit* label_field_;
    QComboBox* levelPicker_;
    widgets::PaintedText* explanation_;
    QCheckBox* acknowledge_;
    QPushButton* undo_;
    QPushButton* clear_;
    widgets::PaintedText* pointCount_;
    QPushButton* save_;
    QProgressBar* progress_;
    widgets::PaintedText* messageText_;
    widgets::PaintedText* emptyList_;
    QVBoxLayout* listColumn_;
    QScrollArea* listArea_;
    platform::ObservationTracker* tracker_ = nullptr;
};

} // namespace orvane::memory
