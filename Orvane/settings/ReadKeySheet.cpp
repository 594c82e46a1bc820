/*
 * Asks the engine for a read key and shows it in one window that switches between two bodies: a
 * form for the name, then the masked key. create() checks and claims the request, send() awaits
 * the answer without relying on the sheet still being there, and finish() stores the result. What
 * is visible and enabled follows from created_, error_, copied_ and the base class's busy state,
 * all turned into widgets by refresh(). A change to one of these therefore needs a refresh() after
 * it.
 */
#include "settings/ReadKeySheet.h"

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

ReadKeySheet::ReadKeySheet(Parts model, std::shared_ptr<connection::APIClient> client, QString serverName,
                           std::shared_ptr<TextClipboard> clipboard, QWidget* parent)
    : SharingSheet(model, std::move(client), parent)
    , clipboard_(std::move(clipboard)) {
    setObjectName("readKeySheet");
    setWindowTitle(QStringLiteral("Compartilhar"));
    // With the width fixed, just the height has to follow the content, which fitSheetHeight() sees
    // to at the end of refresh().
    setFixedWidth(500);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    textLine(QStringLiteral("Compartilhar ") + serverName, Typography::systemFont(15, QFont::DemiBold),
             Theme::textPrimary(), column, "sheetTitle");

    formBody_ = new QWidget(this);
    formBody_->setObjectName("formBody");
    auto* form = widgets::stack(formBody_, 14);
    textLine(QStringLiteral("Nome para identificar quem receberá acesso"), Typography::caption(),
             Theme::textSecondary(), form);
    name_ = new QLineEdit(formBody_);
    name_->setObjectName("nameField");
    name_->setPlaceholderText(QStringLiteral("Ex.: Outra estação"));
    form->addWidget(name_);
    // The create button depends on the trimmed name, so it is worked out again at each change of
    // the text.
    connect(name_, &QLineEdit::textChanged, this, [this] { refresh(); });
    textLine(QStringLiteral("Permite observar câmera, estado, fontes, cenas e eventos. Não permite alterar "
                            "configurações, iniciar ou parar captura, nem excluir dados."),
             Typography::caption(), Theme::textSecondary(), form);
    errorLine_ = textLine(QString(), Typography::caption(), Theme::orange(), form, "sheetError");
    auto* formButtons = new QHBoxLayout();
    cancel_ = new QPushButton(QStringLiteral("Cancelar"), formBody_);
    cancel_->setObjectName("cancelButton");
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    progress_ = new widgets::ActivitySpinner(formBody_);
    progress_->setObjectName("progress");
    create_ = new QPushButton(QStringLiteral("Gerar chave"), formBody_);
    create_->setObjectName("createButton");
    widgets::makeProminent(create_);
    connect(create_, &QPushButton::clicked, this, [this] { create(); });
    // Return in the name field triggers nothing.
    for (QPushButton* button : {cancel_, create_}) {
        // A QPushButton inside a QDialog is an auto-default button from the start, so it has to be
        // switched off explicitly.
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    formButtons->addWidget(cancel_);
    formButtons->addStretch(1);
    formButtons->addWidget(progress_);
    formButtons->addWidget(create_);
    form->addLayout(formButtons);
    column->addWidget(formBody_);

    keyBody_ = new QWidget(this);
    keyBody_->setObjectName("keyBody");
    auto* keyColumn = widgets::stack(keyBody_, 14);
    textLine(
        QStringLiteral("Chave criada. Copie agora: ela só é mostrada nesta etapa. No outro servidor, use "
                       "“Adicionar servidor vinculado” com o endereço HTTPS deste servidor e esta chave."),
        Typography::callout(), Theme::textPrimary(), keyColumn, "keyInstruction");
    key_ = new QLineEdit(keyBody_);
    key_->setObjectName("keyField");
    key_->setEchoMode(QLineEdit::Password);
    key_->setReadOnly(true);
    key_->setAccessibleName(QStringLiteral("Chave de leitura"));
    keyColumn->addWidget(key_);
    copy_ = new QPushButton(keyBody_);
    copy_->setObjectName("copyButton");
    copy_->setAutoDefault(false);
    connect(copy_, &QPushButton::clicked, this, [this] {
        // The token is optional and the clipboard may be null; in either case the click does
        // nothing and the button does not claim a copy was made.
        if (created_ && created_->token && clipboard_) {
            clipboard_->copyPlainText(QString::fromStdString(*created_->token));
            copied_ = true;
            refresh();
        }
    });
    keyColumn->addWidget(copy_, 0, Qt::AlignLeft);
    permissions_ =
        textLine(QString(), Typography::caption(), Theme::textSecondary(), keyColumn, "permissions");
    auto* keyButtons = new QHBoxLayout();
    done_ = new QPushButton(QStringLiteral("Concluir"), keyBody_);
    done_->setObjectName("doneButton");
    connect(done_, &QPushButton::clicked, this, &QDialog::accept);
    keyButtons->addStretch(1);
    keyButtons->addWidget(done_);
    keyColumn->addLayout(keyButtons);
    column->addWidget(keyBody_);
    column->addStretch(1);

    // Stays last: refresh() uses the widget pointers unchecked and they have no initial value, so
    // it must not run before all of them are set.
    observe();
}

ReadKeySheet::~ReadKeySheet() = default;

// An answer without a token, or with an empty one, counts as no key, so the form stays up instead
// of an empty key field.
bool ReadKeySheet::showsKey() const {
    return created_ && created_->token && !created_->token->empty();
}

void ReadKeySheet::refresh() {
    const bool current = clientIsCurrent();
    const bool keyShown = showsKey();
    // The two bodies exclude each other, so exactly one of them is shown.
    formBody_->setVisible(!keyShown);
    keyBody_->setVisible(keyShown);
    errorLine_->setVisible(error_.has_value());
    errorLine_->setText(error_.value_or(QString()));
    cancel_->setEnabled(!busy());
    progress_->setVisible(busy());
    // A name of blanks trims to nothing and leaves the button disabled, the same rule create()
    // applies before sending.
    create_->setEnabled(!busy() && !trimmed(name_->text().toStdString()).empty() && current);
    if (keyShown) {
        const QString key = QString::fromStdString(*created_->token);
        // Setting the same text again would reset the cursor and selection in the field, for
        // instance after the copy button was pressed.
        if (key_->text() != key) {
            key_->setText(key);
        }
        copy_->setText(copied_ ? QStringLiteral("Chave copiada") : QStringLiteral("Copiar chave de leitura"));
        permissions_->setText(
            QStringLiteral("Permissões: ") + sharingScopes(created_->scopes) +
            QStringLiteral(". Revogue a chave na lista quando não quiser mais compartilhar."));
        // Once the key is shown, Return may close the sheet; in the form no button is the default.
        done_->setDefault(true);
    } else {
        key_->clear();
    }
    // Comes after the texts and visibility are settled, because the height is measured from them.
    fitSheetHeight(this);
}

void ReadKeySheet::create() {
    // The method is public, so it repeats the conditions of the button instead of relying on the
    // button being disabled.
    if (busy() || !clientIsCurrent()) {
        return;
    }
    const std::string name = trimmed(name_->text().toStdString());
    if (name.empty()) {
        return;
    }
    // Claimed after the name check, so an empty name returns without holding a claim that finish()
    // would have to release.
    if (!claim("sharing-create-key")) {
        return;
    }
    // An error from the previous attempt disappears before the new request goes out.
    error_.reset();
    refresh();
    platform::detach(send(QPointer<ReadKeySheet>(this), client_, name));
}

// Static, with its arguments by value: the coroutine keeps its own copies of the client and the
// name across the wait, and reaches the sheet through a QPointer that turns null if the sheet is
// deleted.
QCoro::Task<void> ReadKeySheet::send(QPointer<ReadKeySheet> sheet,
                                     std::shared_ptr<connection::APIClient> client, std::string name) {
    const platform::Guard current(sheet, [sheet] { return sheet->clientIsCurrent(); });
    platform::Guarded<records::ServerShare> answer =
        co_await platform::awaitGuarded(client->createShare(std::move(name)), current);
    // An answer that is gone returns without touching the sheet, which may no longer exist.
    if (!answer.gone()) {
        sheet->finish(std::move(answer));
    }
}

void ReadKeySheet::finish(platform::Guarded<records::ServerShare> answer) {
    // Released first, so that the refresh() below no longer finds this request running and can
    // enable the buttons again.
    release();
    if (answer) {
        created_ = std::move(*answer);
        // The request succeeded, yet without a token there is nothing to show; the form stays with
        // an error that sends the operator to the list before another try.
        if (!showsKey()) {
            error_ =
                QStringLiteral("A resposta não trouxe a chave. Atualize a lista antes de tentar novamente.");
        }
    } else if (answer.failed()) {
        error_ = sharingError(answer.failure());
    }
    refresh();
}

void ReadKeySheet::hideEvent(QHideEvent* event) {
    // The key leaves with the sheet.
    created_.reset();
    // The field holds its own copy of the text, so dropping created_ alone would leave the key in
    // the widget.
    key_->clear();
    QDialog::hideEvent(event);
}

} // namespace orvane::settings
