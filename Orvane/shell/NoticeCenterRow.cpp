/*
 * Builds one row of the notice history and keeps it in step with its notice. The constructor
 * creates and lays out the child widgets, then calls display, which fills in all that depends on
 * the notice; setItem runs display again when a changed copy arrives. The row holds its own copy
 * in item_, and the remove button takes the id from there at the moment of the click. Removal
 * itself goes through the operations: the row neither hides nor deletes itself.
 */
#include "shell/NoticeCenterRow.h"

#include "app-model/NoticesState.h"
#include "presentation/Theme.h"
#include "records/Formatters.h"
#include "shell/NoticeLevelStyle.h"
#include "widgets/AccessibleText.h"
#include "widgets/PaintedText.h"
#include "widgets/PlainSymbolButton.h"
#include "widgets/RepeatBadge.h"
#include "widgets/SelectableText.h"
#include "widgets/Typography.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace orvane::shell {

using namespace widgets::symbol_literals;

using presentation::Theme;

namespace {

// A fixed icon column, so the texts of all rows start at the same x whichever symbol they carry:
// 14 of margin, 16 of icon and 10 of spacing put the text at 40.
constexpr int kIconFrameWidth = 16;

} // namespace

NoticeCenterRow::NoticeCenterRow(app::NoticesOperations& notices, const notices::NoticeItem& item,
                                 QWidget* parent)
    : QWidget(parent)
    , notices_(notices)
    , item_(item) {
    setObjectName("noticeCenterRow");

    // The empty text and the invalid colour are placeholders; display sets both before the
    // constructor returns.
    icon_ = new widgets::PaintedText(
        QString(), widgets::Symbols::font(widgets::Typography::body().pixelSize()), QColor(), this);
    icon_->setObjectName("icon");
    icon_->setTextAlignment(Qt::AlignHCenter);
    icon_->setFixedWidth(kIconFrameWidth);

    text_ =
        new widgets::SelectableText(QString(), widgets::Typography::callout(), Theme::textPrimary(), this);
    text_->setObjectName("text");
    // The text is a Tab stop of its own, read with its level, time and repeats (as an item of the
    // center's list: those of a static text go unsaid), and selectable from the keyboard as with the
    // mouse; the ring shows where the focus is.
    text_->setAccessibleRole(QAccessible::ListItem);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Must follow the interaction flags: QLabel picks a focus policy of its own when those change,
    // click focus for these two, and the text would drop out of the Tab order.
    text_->setFocusPolicy(Qt::StrongFocus);
    // The focus mark's light ring (see FocusRing), kept in place while unfocused so the text never moves.
    text_->setStyleSheet(QStringLiteral("QLabel { border: 2px solid transparent; border-radius: 4px; }"
                                        "QLabel:focus { border-color: %1; }")
                             .arg(Theme::css(Theme::textPrimary())));

    const QFont caption2 = widgets::Typography::caption2();
    time_ = new widgets::PaintedText(QString(), caption2, Theme::textTertiary(), this);
    time_->setObjectName("time");
    // Digits of equal width keep the badge and the word after the time from shifting as the clock
    // text changes.
    time_->setTabularDigits(true);
    // 2 is only a starting value, the lowest count at which display shows the badge.
    badge_ = new widgets::RepeatBadge(2, QColor(), this);
    badge_->setObjectName("repeatBadge");
    routine_ = new widgets::PaintedText(QStringLiteral("recorrente"), caption2, Theme::textTertiary(), this);
    routine_->setObjectName("routine");
    routine_->setToolTip(QStringLiteral("Repetiu o bastante para ser tratada como ruído de fundo: fica "
                                        "registrada aqui e não interrompe mais a visualização."));

    remove_ = new widgets::PlainSymbolButton("xmark"_sym, QStringLiteral("Apagar do histórico"),
                                             widgets::Typography::systemFont(9, QFont::Bold),
                                             Theme::textTertiary(), this);
    remove_->setObjectName("remove");
    // Reads item_ on each click rather than capturing an id now, so after setItem the button
    // removes the notice the row currently shows.
    connect(remove_, &widgets::PlainSymbolButton::clicked, this,
            [this] { notices_.dismissNotice(item_.id); });

    auto* meta = new QHBoxLayout;
    meta->setContentsMargins(0, 0, 0, 0);
    meta->setSpacing(6);
    meta->addWidget(time_, 0, Qt::AlignVCenter);
    meta->addWidget(badge_, 0, Qt::AlignVCenter);
    meta->addWidget(routine_, 0, Qt::AlignVCenter);
    meta->addStretch(1);

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    column->addWidget(text_);
    column->addLayout(meta);

    // The stretch holds the symbol at the top, beside the first line of a text that wraps, and the
    // 2 px margin lowers it towards that line.
    auto* iconBox = new QVBoxLayout;
    iconBox->setContentsMargins(0, 2, 0, 0);
    iconBox->addWidget(icon_);
    iconBox->addStretch(1);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 9, 14, 9);
    row->setSpacing(10);
    row->addLayout(iconBox);
    row->addLayout(column, 1);
    row->addWidget(remove_, 0, Qt::AlignTop);

    // Called directly because item_ already equals item here: setItem would find no difference and
    // leave the row blank.
    display(item);
}

QString NoticeCenterRow::removeName(const notices::NoticeItem& item) {
    return QStringLiteral("Apagar do histórico: ") + QString::fromStdString(item.text);
}

QWidget* NoticeCenterRow::firstStop() const {
    return text_;
}

// An equal copy returns early, leaving the widgets untouched. Otherwise item_ is replaced along
// with what is displayed, so the text on screen and the id behind the remove button belong to the
// same notice.
void NoticeCenterRow::setItem(const notices::NoticeItem& item) {
    if (!(item == item_)) {
        item_ = item;
        display(item);
    }
}

// Sets every part that varies, including hiding the badge and the routine word, since a reused row
// may have shown them for its previous copy. The time must be set before the description is built,
// which reads it back from time_.
void NoticeCenterRow::display(const notices::NoticeItem& item) {
    const NoticeLevelStyle style = NoticeLevelStyle::of(item.level);
    icon_->setText(widgets::Symbols::glyph(style.symbol));
    icon_->setColor(style.color);
    text_->setFullText(QString::fromStdString(item.text));
    time_->setText(QString::fromStdString(records::Formatters::clock(item.lastAt)));
    badge_->setVisible(item.count >= 2);
    badge_->setCount(item.count);
    badge_->setColor(style.color);
    routine_->setVisible(item.routine);
    // Puts into words what the meta line and the colour show. A routine warning with count 3 gives
    // "Atenção", the clock text, "3 vezes" and "recorrente", joined by commas; with count 1 and
    // not routine, only the level and the time remain.
    QStringList said{style.word, time_->text()};
    if (item.count >= 2) {
        said.append(QStringLiteral("%1 vezes").arg(item.count));
    }
    if (item.routine) {
        said.append(routine_->text());
    }
    const QString description = said.join(QStringLiteral(", "));
    // Sets the description only when it differs, so assistive technology is not told of a change
    // where there is none. The qualified call reads the value QWidget itself stores.
    if (text_->QWidget::accessibleDescription() != description) {
        text_->setAccessibleDescription(description);
    }
    // Each row's button says which notice it removes.
    widgets::setAccessibleName(remove_, removeName(item));
}

} // namespace orvane::shell
