#pragma once
// The sheet in which another server is linked into the engine in use: a name, the other server's
// HTTPS origin and a read key that server issued. The engine in use checks the other server and
// keeps the link and the key; this sheet stores the key nowhere and empties its field after a
// successful answer and when it closes.
//
// Like the read-key sheet it works only while its API client's endpoint generation is the current
// one, drops answers of an earlier connection silently and cannot be closed while its request is out.

#include "platform/Async.h"
#include "records/LinkedProcessor.h"
#include "settings/SharingSheet.h"

#include <QPointer>
#include <exception>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace orvane::connection {
class APIClient;
}
namespace orvane::widgets {
class ActivitySpinner;
} // namespace orvane::widgets

namespace orvane::settings {

class LinkedServerSheet : public SharingSheet {
    Q_OBJECT
public:
    // Takes the link and the busy keys, as every sharing sheet does.
    LinkedServerSheet(Parts model, std::shared_ptr<connection::APIClient> client, QString serverName,
                      QWidget* parent = nullptr);
    ~LinkedServerSheet() override;

    // Sends the link request with the trimmed name, the address's origin and the key as typed.
    void add();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    static QCoro::Task<void> send(QPointer<LinkedServerSheet> sheet,
                                  std::shared_ptr<connection::APIClient> client, std::string name,
                                  std::string url, std::string token);
    // Ends a request: the key goes, and a current answer or failure is shown.
    void finish(const platform::Guarded<records::LinkedProcessor>& linked);
    void refresh() override;

    QWidget* content_;
    QLineEdit* name_;
    QLineEdit* address_;
    QLineEdit* token_;
    QLabel* addressProblem_;
    QLabel* errorLine_;
    QPushButton* cancel_;
    widgets::ActivitySpinner* progress_;
    QPushButton* link_;
};

} // namespace orvane::settings
