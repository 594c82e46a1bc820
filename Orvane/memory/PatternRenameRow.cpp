/*
 * Switches one row between a rename button and a name field with its two buttons. `editing_`
 * decides which of them show; the methods that change it then run refresh() through the tracker,
 * which sets visibility and enabled state together. The link's read-only state blocks both opening
 * and saving. Saving closes the row before handing the new label to the memory operations, so the
 * row does not wait for an outcome.
 */
#include "memory/PatternRenameRow.h"

#include "app-model/LinkState.h"
#include "app-model/MemoryState.h"
#include "memory/MemoryTexts.h"
#include "memory/MemoryWidgets.h"
#include "platform/ObservationTracker.h"
#include "presentation/UnicodeText.h"
#include "widgets/ProminentButton.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <boost/json/object.hpp>

namespace orvane::memory {

namespace {

// Spaces and tabs off both ends; line breaks stay.
std::string trimRenameSpaces(const std::string& text) {
    // For two spaces, "a b" and a tab, `first` is 2 and `last` is 4, so 3 characters are kept and
    // the inner space survives. Text of blanks alone gives an empty string, which save() refuses.
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

constexpr std::size_t maxRuleName = 120;

} // namespace

PatternRenameRow::PatternRenameRow(app::LinkOperations& link, app::MemoryOperations& memory,
                                   records::Pattern pattern, QWidget* parent)
    : QWidget(parent)
    , link_(link)
    , memory_(memory)
    , pattern_(std::move(pattern)) {
    setObjectName("patternRenameRow");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    rename_ = new QPushButton(QStringLiteral("Renomear"), this);
    rename_->setObjectName("renameButton");
    makeSmall(rename_);
    connect(rename_, &QPushButton::clicked, this, [this] { beginRename(); });
    row->addWidget(rename_);
    field_ = new QLineEdit(this);
    field_->setObjectName("renameField");
    field_->setPlaceholderText(QStringLiteral("Nome da regra"));
    field_->setMinimumWidth(90);
    field_->setMaximumWidth(200);
    field_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Key events go to the widget that has the focus, so the field and both editing buttons are
    // watched for Esc.
    field_->installEventFilter(this);
    // The handler uses `tracker_`, which stays null until the end of the constructor, so the
    // field's text must not be set before then.
    connect(field_, &QLineEdit::textChanged, this, [this] { tracker_->refreshNow(); });
    row->addWidget(field_, 10);
    save_ = new QPushButton(QStringLiteral("Salvar"), this);
    save_->setObjectName("renameSave");
    makeSmall(save_);
    widgets::makeProminent(save_);
    // In a dialog, Return in a line edit can press an auto-default button; this keeps it from
    // saving the name.
    save_->setAutoDefault(false);
    save_->installEventFilter(this);
    connect(save_, &QPushButton::clicked, this, [this] { save(); });
    row->addWidget(save_);
    cancel_ = new QPushButton(QStringLiteral("Cancelar"), this);
    cancel_->setObjectName("renameCancel");
    makeSmall(cancel_);
    cancel_->installEventFilter(this);
    connect(cancel_, &QPushButton::clicked, this, [this] { cancel(); });
    row->addWidget(cancel_);
    row->addStretch(1);

    // refresh() touches all four controls, so the tracker comes after they exist. The first run
    // hides the editing controls.
    tracker_ = new platform::ObservationTracker([this] { refresh(); }, this);
    tracker_->refreshNow();
}

void PatternRenameRow::setPattern(records::Pattern pattern) {
    // The field is left alone, so text being typed survives a newer copy of the rule. save() takes
    // the id from the copy set last.
    pattern_ = std::move(pattern);
}

QString PatternRenameRow::label() const {
    return field_->text();
}

void PatternRenameRow::beginRename() {
    if (link_.isReadOnly()) {
        return;
    }
    field_->setText(QString::fromStdString(MemoryTexts::displayName(pattern_)));
    editing_ = true;
    tracker_->refreshNow();
    // Focus is requested once the refresh has made the field visible.
    field_->setFocus();
}

void PatternRenameRow::save() {
    const std::string name = trimRenameSpaces(field_->text().toStdString());
    // The conditions are checked again here because save() is public and the link may have become
    // read-only since the row opened. A refused save leaves the row as it is, with the typed text.
    if (!editing_ || link_.isReadOnly() || name.empty()) {
        return;
    }
    boost::json::object fields;
    // Blanks are trimmed before the cut, so leading ones do not use up the limit of 120.
    fields["label"] = presentation::UnicodeText::prefix(name, maxRuleName);
    editing_ = false;
    tracker_->refreshNow();
    memory_.patchPattern(pattern_.id, std::move(fields));
}

void PatternRenameRow::cancel() {
    // Focus is read before the refresh, because hiding a focused widget makes Qt move the focus
    // elsewhere.
    const bool focused = field_->hasFocus() || save_->hasFocus() || cancel_->hasFocus();
    editing_ = false;
    tracker_->refreshNow();
    if (focused) {
        // The keyboard stays in the row: on "Renomear", where it began.
        rename_->setFocus();
    }
}

bool PatternRenameRow::eventFilter(QObject* watched, QEvent* event) {
    // The type is tested first, so the cast is made only for key events. Esc with a modifier is
    // not taken.
    const bool escape = (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) &&
                        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
                        static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier;
    if (escape && editing_) {
        // Accepting the override makes Qt deliver Esc as an ordinary key press, and that second
        // event does the cancelling. Both are consumed, so the watched widget sees neither.
        if (event->type() == QEvent::ShortcutOverride) {
            // The key is the row's, not a shortcut of the window's.
            event->accept();
        } else {
            cancel();
        }
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void PatternRenameRow::refresh() {
    const bool readOnly = link_.isReadOnly();
    rename_->setVisible(!editing_);
    rename_->setEnabled(!readOnly);
    field_->setVisible(editing_);
    save_->setVisible(editing_);
    cancel_->setVisible(editing_);
    // Uses the same trimming as save(), so a name of blanks cannot enable the button.
    save_->setEnabled(!readOnly && !trimRenameSpaces(field_->text().toStdString()).empty());
}

} // namespace orvane::memory
