#pragma once
// The sharing part of the processors tab for the engine in use: the servers linked into it and the
// read keys it has issued, with the controls to link, observe, remove, issue and revoke, and the
// authorization of an administrator key for a profile that holds no token yet. For a read-only
// processor it only says that sharing is administered elsewhere.
//
// One instance lives for one endpoint generation: the tab builds a new one whenever the connection
// changes, so lists, errors, sheets and a typed key never outlive it. Within it, each showing starts
// fresh: hiding the section empties the typed key, the lists and the error line, and showing it again
// reads the lists anew. Every answer is applied only while the client that asked still carries the
// current generation and the section still exists; a read also only while its showing lasts.

#include "app-model/GuardedOperation.h"
#include "records/LinkedProcessor.h"
#include "records/ServerShare.h"
#include "settings/TextClipboard.h"
#include "widgets/FocusHold.h"

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace orvane::app {
class BusyOperations;
class LinkOperations;
struct LinkState;
} // namespace orvane::app
namespace orvane::connection {
class APIClient;
struct ProcessorProfile;
} // namespace orvane::connection
namespace orvane::platform {
class ObservationTracker;
}
namespace orvane::widgets {
class ActivitySpinner;
} // namespace orvane::widgets

namespace orvane::settings {

class LinkedServerSheet;
class ReadKeySheet;

class ServerSharingSettings : public QWidget {
    Q_OBJECT
public:
    // The link with its profiles, its linked servers and the store of tokens, and the busy keys that a
    // removal and the sheets' requests hold.
    struct Parts {
        const app::LinkState& link;
        app::LinkOperations& linkOps;
        app::BusyOperations& busyOps;
    };

    ServerSharingSettings(Parts model, std::shared_ptr<TextClipboard> clipboard, QWidget* parent = nullptr);
    ~ServerSharingSettings() override;

    // Reads the read keys and the linked servers again (nothing on a read-only processor or without
    // a token). Returns at once.
    void reload();
    // Tests the typed administrator key against the paired engine and, when it administers it,
    // stores it for the profile in use and reopens the session. Returns at once.
    void authorizeAdministration();
    // Ask first, then revoke the key or remove the link. By value: the row that asked may be rebuilt
    // while the question is open.
    void askToRevoke(records::ServerShare share);
    void askToRemove(records::LinkedProcessor link);
    void revoke(const records::ServerShare& share);
    void remove(const records::LinkedProcessor& link);

    // Keeps at least `height` until the section has read its lists, so that a section that takes
    // another's place does not shorten the page (and scroll it) while it loads.
    void holdHeightWhileLoading(int height);

    bool canManage() const;
    bool loading() const { return loading_; }
    // The failure the section shows: its own last one, else, while it reads nothing and the
    // connection has a token, how the model's last read of the linked servers failed (the one that
    // follows a switch or a reconnect included).
    std::optional<QString> error() const;
    const std::vector<records::ServerShare>& shares() const { return shares_; }
    // The sheet open now, if any.
    ReadKeySheet* readKeySheet() const;
    LinkedServerSheet* linkedServerSheet() const;
    void openReadKeySheet();
    void openLinkedServerSheet();

    // Shown when the profile in use changed while its administrator key was being tested.
    static constexpr const char* profileChangedText =
        "O processador em uso mudou durante o teste. Informe a chave de novo.";

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    enum class Removal { share, peer };

    static QCoro::Task<void> reloadTask(QPointer<ServerSharingSettings> self);
    static QCoro::Task<void> authorizeTask(QPointer<ServerSharingSettings> self,
                                           [[maybe_unused]] app::BusyClaim held,
                                           std::shared_ptr<connection::APIClient> client,
                                           connection::ProcessorProfile profile, std::string key);
    void startRemoval(Removal kind, const std::string& id);
    static QCoro::Task<void> removalTask(QPointer<ServerSharingSettings> self,
                                         [[maybe_unused]] app::BusyClaim held,
                                         std::shared_ptr<connection::APIClient> client, Removal kind,
                                         std::string id);
    bool isCurrent(const connection::APIClient& client) const;
    // The failure of the model's last read of the linked servers, when it is told.
    std::optional<QString> linkedReadError() const;
    void fail(std::exception_ptr failure);
    void refresh();
    void rebuildLinkedRows(const std::vector<records::LinkedProcessor>& links);
    void rebuildShareRows();
    QString profileName() const;

    const Parts model_;
    std::shared_ptr<TextClipboard> clipboard_;
    std::vector<records::ServerShare> shares_;
    bool loading_ = false;
    // Whether the lists shown are the answer of the last read (false while it is out or when it
    // failed).
    bool listsRead_ = false;
    int heldHeight_ = 0;
    std::optional<QString> error_;
    // Counts the times the section was hidden: a read started before a hiding is dropped.
    std::uint64_t showing_ = 0;
    bool hiddenSinceRead_ = false;
    QPointer<ReadKeySheet> readKeySheet_;
    QPointer<LinkedServerSheet> linkedServerSheet_;

    QWidget* readOnlyView_;
    QPushButton* manageGateway_;
    QWidget* managedView_;
    QLabel* linkedTitle_;
    QVBoxLayout* linkedRows_;
    std::vector<std::string> linkedShown_;
    std::vector<QPushButton*> observeButtons_;
    std::vector<QPushButton*> removeButtons_;
    QLabel* noLinked_;
    QPushButton* addLinked_;
    QPushButton* refreshLinks_;
    widgets::ActivitySpinner* progress_;
    QVBoxLayout* shareRows_;
    std::vector<std::string> sharesShown_;
    std::vector<QPushButton*> revokeButtons_;
    QPushButton* createShare_;
    QWidget* adminBlock_;
    // Where the engine on this computer keeps its administrator key.
    QLabel* adminKeyPlace_;
    QLineEdit* adminKey_;
    QPushButton* authorize_;
    QLabel* errorLine_;
    platform::ObservationTracker* tracker_;
    // A control disabled while the section loads leaves the focus in the section, not on the page's
    // next control (the processor picker at its top).
    widgets::FocusHold focusHold_{this};
};

} // namespace orvane::settings
