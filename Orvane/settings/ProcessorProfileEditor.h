#pragma once
// The sheet in which a processor profile is added or changed: name, address, consent to plain HTTP
// on a private network and the engine token. A remote profile is saved only after a test of exactly
// the typed address, consent and token passed: an authenticated identity call whose answer must be
// the engine the profile was paired with (or any engine, for a profile not paired yet). Saving
// stores the profile, then the token, then the confirmed identity, and re-applies the connection
// when the profile is the one in use. When another engine answers at a paired address the sheet
// offers to pair again, which forgets the old pairing at once.

#include "connection/ProcessorPairingDraft.h"
#include "connection/ProcessorProfile.h"
#include "widgets/FocusHold.h"

#include <QDialog>
#include <QPointer>
#include <memory>
#include <qcoro/qcorotask.h>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace orvane::app {
class LinkOperations;
struct LinkState;
class NoticesOperations;
} // namespace orvane::app
namespace orvane::connection {
class APIClient;
}
namespace orvane::widgets {
class ActivitySpinner;
class StatusDot;
} // namespace orvane::widgets

namespace orvane::settings {

class ProcessorProfileEditor : public QDialog {
    Q_OBJECT
public:
    // The link with its profiles and the store of tokens, and the notices that tell a failed store.
    struct Parts {
        const app::LinkState& link;
        app::LinkOperations& linkOps;
        app::NoticesOperations& noticesOps;
    };

    ProcessorProfileEditor(Parts model, connection::ProcessorProfile profile, QWidget* parent = nullptr);
    ~ProcessorProfileEditor() override;

    const connection::ProcessorProfile& profile() const { return profile_; }
    const connection::ProcessorPairingDraft& pairing() const { return pairing_; }

    void runTest();
    void save();
    // What a screen reader is told once a save has stored the profile named `name`.
    static QString savedText(const std::string& name);
    void pairAgain();
    bool canSave() const;
    QString saveHelp() const;
    // The store holds no profile with this id yet.
    bool isNew() const;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    static QCoro::Task<void> testTask(QPointer<ProcessorProfileEditor> editor,
                                      std::shared_ptr<connection::APIClient> client,
                                      connection::ProcessorPairingDraft::Request request,
                                      std::shared_ptr<bool> cancelled);
    void appear();
    void cancelTest();
    // Stores the edited profile with exactly this token (none deletes the kept one). When the token
    // store refuses, nothing is left changed: no new profile without its token, no token without
    // its profile. Throws the store's error.
    connection::ProcessorProfile storeWithToken(const connection::ProcessorProfile& edited,
                                                const std::optional<std::string>& token);
    void editAddress(const QString& text);
    void editConsent(bool allow);
    void editToken(const QString& text);
    std::optional<connection::ProcessorEndpoint> endpoint() const;
    void refresh();
    static QString noTLSWarning();
    // The height of the longest warning the address line can show, at the form's width.
    int tallestAddressWarning() const;

    const Parts model_;
    connection::ProcessorProfile profile_;
    connection::ProcessorPairingDraft pairing_;
    bool appeared_ = false;
    // The lines kept for the address warning: its tallest text, or a taller one it showed.
    int warningReserve_ = 0;
    std::shared_ptr<connection::APIClient> testClient_;
    std::shared_ptr<bool> testCancelled_;

    QLabel* title_;
    QLabel* localCaption_;
    QLineEdit* name_;
    QLineEdit* address_;
    QLabel* addressWarning_;
    QCheckBox* allowHTTP_;
    QLineEdit* token_;
    QPushButton* test_;
    widgets::ActivitySpinner* testProgress_;
    QWidget* resultRow_;
    widgets::StatusDot* resultDot_;
    QLabel* result_;
    QWidget* mismatchPanel_;
    QLabel* mismatchText_;
    QPushButton* pairAgain_;
    QPushButton* cancel_;
    QPushButton* save_;
    widgets::FocusHold focusHold_{this};
};

} // namespace orvane::settings
