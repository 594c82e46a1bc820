#pragma once
// The sheet in which the engine in use issues a read key: a name for whoever receives the access,
// then the key, shown once and masked, with a copy button. The key lives only in this sheet (and on
// the clipboard when the operator copies it) and goes with it.
//
// The sheet works with the API client it was built with and only while that client's endpoint
// generation is the model's current one: its button is disabled otherwise, and an answer that comes
// for an earlier connection is dropped without a word. While the request is out the sheet cannot be
// closed.

#include "platform/Async.h"
#include "records/ServerShare.h"
#include "settings/SharingSheet.h"
#include "settings/TextClipboard.h"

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

class ReadKeySheet : public SharingSheet {
    Q_OBJECT
public:
    // Takes the link and the busy keys, as every sharing sheet does.
    ReadKeySheet(Parts model, std::shared_ptr<connection::APIClient> client, QString serverName,
                 std::shared_ptr<TextClipboard> clipboard, QWidget* parent = nullptr);
    ~ReadKeySheet() override;

    // Asks the engine for a key named after the typed name (trimmed).
    void create();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    static QCoro::Task<void> send(QPointer<ReadKeySheet> sheet, std::shared_ptr<connection::APIClient> client,
                                  std::string name);
    // Ends a request: the key goes, and a current answer or failure is shown.
    void finish(platform::Guarded<records::ServerShare> answer);
    bool showsKey() const;
    void refresh() override;

    std::shared_ptr<TextClipboard> clipboard_;
    std::optional<records::ServerShare> created_;
    bool copied_ = false;

    QWidget* formBody_;
    QWidget* keyBody_;
    QLineEdit* name_;
    QLabel* errorLine_;
    QPushButton* cancel_;
    widgets::ActivitySpinner* progress_;
    QPushButton* create_;
    QLineEdit* key_;
    QPushButton* copy_;
    QLabel* permissions_;
    QPushButton* done_;
};

} // namespace orvane::settings
