#pragma once
// The "Processadores" tab: the processor in use (chosen among the saved profiles) with its address,
// transport and identity check; the saved profiles with their pairing state, to edit, add or remove;
// the sharing section of the engine in use, built anew for every endpoint generation; and the notes
// on access from other computers. It keeps no state but the open editor: everything else follows
// the model. A profile the model asks to edit (`AppModel::profileEditorRequest`) opens in the
// editor once the tab shows.

#include "app-model/AppModelTypes.h"
#include "connection/EndpointGeneration.h"
#include "connection/ProcessorProfile.h"
#include "settings/TextClipboard.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace orvane::app {
class BusyOperations;
class LinkOperations;
struct LinkState;
class NavigationOperations;
struct NavigationState;
class NoticesOperations;
} // namespace orvane::app
namespace orvane::platform {
class ObservationTracker;
}
namespace orvane::widgets {
class ConfirmedChoice;
class StatusDot;
} // namespace orvane::widgets

namespace orvane::settings {

class LabeledValue;
class ProcessorProfileEditor;
class ServerSharingSettings;

class ProcessorSettings : public QWidget {
    Q_OBJECT
public:
    // The link with its profiles, the navigation that asks for a profile's editor, the notices that
    // tell a failed removal, and what its editor and its sharing section take besides.
    struct Parts {
        const app::LinkState& link;
        app::LinkOperations& linkOps;
        const app::NavigationState& navigation;
        app::NavigationOperations& navigationOps;
        app::NoticesOperations& noticesOps;
        app::BusyOperations& busyOps;
    };

    ProcessorSettings(Parts model, std::shared_ptr<TextClipboard> clipboard, QWidget* parent = nullptr);
    ~ProcessorSettings() override;

    // Opens the editor for `profile` (a stored one, or a new one not stored yet).
    void edit(const connection::ProcessorProfile& profile);
    // "Adicionar servidor…": a new remote profile in the editor.
    void addServer();
    // Asks first, then removes the profile with its token and the profiles reached through it. By
    // value: the row that asked may be rebuilt while the question is open.
    void askToRemove(connection::ProcessorProfile profile);

    ProcessorProfileEditor* editor() const;
    ServerSharingSettings* sharing() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void openRequestedEditor();
    void remove(const connection::ProcessorProfile& profile);
    void refresh();
    void refreshPicker();
    void refreshIdentity();
    void rebuildProfileRows();
    void renewSharing();

    const Parts model_;
    std::shared_ptr<TextClipboard> clipboard_;
    QPointer<ProcessorProfileEditor> editor_;
    QPointer<ServerSharingSettings> sharing_;
    std::optional<connection::EndpointGeneration> sharingGeneration_;

    QComboBox* picker_;
    widgets::ConfirmedChoice* pickerChoice_;
    QStringList pickerLabels_;
    QStringList pickerIDs_;
    LabeledValue* address_;
    LabeledValue* transport_;
    QLabel* readOnlyNote_;
    QWidget* statusRow_;
    widgets::StatusDot* statusDot_;
    QLabel* statusText_;
    LabeledValue* capabilities_;
    LabeledValue* engine_;
    QVBoxLayout* profileRows_;
    std::vector<connection::ProcessorProfile> rowsShown_;
    std::string rowsSelected_;
    app::ProcessorStatus rowsStatus_;
    QVBoxLayout* sharingHolder_;
    platform::ObservationTracker* tracker_;
};

} // namespace orvane::settings
