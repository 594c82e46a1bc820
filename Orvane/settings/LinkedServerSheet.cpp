/*
 * Builds and runs the dialog that links another server to the engine in use. An edit in one of the
 * three fields leads to refresh(), which works out from the texts, error_ and busy() what is shown
 * and what can be pressed. The button leads to add(), which checks once more, claims the busy key
 * and starts send(); the answer comes back through finish(), which releases that key and then
 * closes the sheet or redraws it. The typed key is emptied on success and when the sheet hides.
 */
#include "settings/LinkedServerSheet.h"

#include "connection/APIClient.h"
#include "platform/Async.h"
#include "presentation/Theme.h"
#include "settings/ProcessorsTexts.h"
#include "settings/ProcessorsWidgets.h"
#include "settings/SettingsForm.h"
#include "widgets/ActivitySpinner.h"
#include "widgets/ProminentButton.h"
#include "widgets/Typography.h"
#include "widgets/WidgetParts.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace orvane::settings {

using presentation::Theme;
using widgets::Typography;

namespace {

// The title is used twice, as the visible caption and as the accessible name, so that a screen
// reader announces the field as the screen labels it.
QLineEdit* titledField(const QString& title, QWidget* parent, QVBoxLayout* into, const char* name) {
    textLine(title, Typography::caption(), Theme::textSecondary(), into);
    auto* field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setAccessibleName(title);
    into->addWidget(field);
    return field;
}

} // namespace

LinkedServerSheet::LinkedServerSheet(Parts model, std::shared_ptr<connection::APIClient> client,
                                     QString serverName, QWidget* parent)
    : SharingSheet(model, std::move(client), parent) {
    setObjectName("linkedServerSheet");
    setWindowTitle(QStringLiteral("Vincular servidor"));
    setFixedWidth(520);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 20, 20, 20);
    // One container holds all fields and buttons, so refresh() can lock them together with a
    // single setEnabled() while a request is out.
    content_ = new QWidget(this);
    outer->addWidget(content_);
    auto* column = widgets::stack(content_, 14);
    textLine(QStringLiteral("Vincular servidor a ") + serverName, Typography::systemFont(15, QFont::DemiBold),
             Theme::textPrimary(), column, "sheetTitle");
    name_ = titledField(QStringLiteral("Nome"), content_, column, "nameField");
    address_ =
        titledField(QStringLiteral("Endereço HTTPS do outro servidor"), content_, column, "addressField");
    address_->setPlaceholderText(QStringLiteral("https://servidor.exemplo.net"));
    token_ = titledField(QStringLiteral("Chave de leitura gerada no outro servidor"), content_, column,
                         "tokenField");
    token_->setEchoMode(QLineEdit::Password);
    // The handler reaches widgets created further down, such as link_ and progress_, so no text of
    // these fields may change before the constructor is done.
    for (QLineEdit* field : {name_, address_, token_}) {
        connect(field, &QLineEdit::textChanged, this, [this] { refresh(); });
    }
    textLine(
        QStringLiteral("O servidor em uso testa a identidade e guarda o vínculo. A chave do outro servidor "
                       "fica nele, não nos perfis deste computador. Use uma conexão HTTPS acessível entre os "
                       "servidores autorizados; VPN não é obrigatória."),
        Typography::caption(), Theme::textSecondary(), column);
    addressProblem_ = textLine(QStringLiteral("Informe a origem HTTPS com certificado válido, sem caminho, "
                                              "usuário ou senha na URL."),
                               Typography::caption(), Theme::orange(), column, "addressProblem");
    errorLine_ = textLine(QString(), Typography::caption(), Theme::orange(), column, "sheetError");
    auto* buttons = new QHBoxLayout();
    cancel_ = new QPushButton(QStringLiteral("Cancelar"), content_);
    cancel_->setObjectName("cancelButton");
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    progress_ = new widgets::ActivitySpinner(content_);
    progress_->setObjectName("progress");
    link_ = new QPushButton(content_);
    link_->setObjectName("linkButton");
    widgets::makeProminent(link_);
    connect(link_, &QPushButton::clicked, this, [this] { add(); });
    // Return in a field triggers nothing.
    for (QPushButton* button : {cancel_, link_}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    buttons->addWidget(cancel_);
    buttons->addStretch(1);
    buttons->addWidget(progress_);
    buttons->addWidget(link_);
    // The sheet never shrinks while open: the room a line leaves when it hides stays above the
    // buttons, so that the fields keep their places while the operator types.
    column->addStretch(1);
    column->addLayout(buttons);

    // Stays last, once each widget that refresh() touches exists.
    observe();
}

LinkedServerSheet::~LinkedServerSheet() = default;

void LinkedServerSheet::refresh() {
    const std::string address = address_->text().toStdString();
    const bool valid = linkedServerEndpoint(address).has_value();
    // An empty address shows no warning, since nothing was typed yet, but it still keeps the link
    // button off through valid.
    addressProblem_->setVisible(!address.empty() && !valid);
    errorLine_->setVisible(error_.has_value());
    errorLine_->setText(error_.value_or(QString()));
    content_->setEnabled(!busy());
    cancel_->setEnabled(!busy());
    progress_->setVisible(busy());
    link_->setText(busy() ? QStringLiteral("Testando…") : QStringLiteral("Testar e vincular"));
    // The name counts after trimming, so a few spaces are no name; the key is only tested for
    // being empty and is sent as typed.
    link_->setEnabled(!busy() && valid && !token_->text().isEmpty() &&
                      !trimmed(name_->text().toStdString()).empty() && clientIsCurrent());
    // Follows the visibility changes above, because the lines shown decide the height.
    fitSheetHeight(this);
}

void LinkedServerSheet::add() {
    // add() is public and can run without the button, so it repeats the checks that would make the
    // request pointless.
    if (busy() || !clientIsCurrent()) {
        return;
    }
    const std::optional<connection::ProcessorEndpoint> endpoint =
        linkedServerEndpoint(address_->text().toStdString());
    if (!endpoint) {
        return;
    }
    // The claim is the last check: the returns above leave nothing to release, and from here on
    // finish() gives the key back.
    if (!claim("sharing-link-server")) {
        return;
    }
    error_.reset();
    refresh();
    // The coroutine takes its arguments by value, so they outlive the sheet and later edits of the
    // fields. The address goes as the parsed origin, not as the typed text.
    platform::detach(send(QPointer<LinkedServerSheet>(this), client_, trimmed(name_->text().toStdString()),
                          endpoint->origin(), token_->text().toStdString()));
}

QCoro::Task<void> LinkedServerSheet::send(QPointer<LinkedServerSheet> sheet,
                                          std::shared_ptr<connection::APIClient> client, std::string name,
                                          std::string url, std::string token) {
    const platform::Guard current(sheet, [sheet] { return sheet->clientIsCurrent(); });
    const platform::Guarded<records::LinkedProcessor> linked = co_await platform::awaitGuarded(
        client->createPeer(std::move(name), std::move(url), std::move(token)), current);
    // With the sheet gone there is nothing to redraw, and finish() must not be called through the
    // pointer.
    if (!linked.gone()) {
        sheet->finish(linked);
    }
}

void LinkedServerSheet::finish(const platform::Guarded<records::LinkedProcessor>& linked) {
    // Released first, so that the refresh() below finds busy() false and unlocks the fields.
    release();
    if (linked.failed()) {
        // A failure leaves the key in its field, so that the operator can try again without
        // pasting it anew.
        error_ = sharingError(linked.failure());
    } else {
        // Linked, or asked of a processor no longer in use: the key typed is not kept.

        token_->clear();
        if (linked) {
            accept();
            return;
        }
    }
    refresh();
}

void LinkedServerSheet::hideEvent(QHideEvent* event) {
    // Runs for cancelling as well as for accepting. Clearing a filled field also emits
    // textChanged, so refresh() runs once more while the sheet hides.
    token_->clear();
    QDialog::hideEvent(event);
}

} // namespace orvane::settings
