/*
 * Shows one source as it was when the row was made and turns clicks, keys and focus into calls of
 * the owner's callbacks. Nothing here updates a row in place: title, marks and accessible texts
 * are fixed in the constructor, so a changed source or mark needs a new row. The row only reports
 * that it was chosen; its selected look comes from the flag it was built with. The callbacks start
 * out empty and are set by the owner afterwards, which is why each is tested before it is called.
 */
#include "station/SourceRow.h"

#include "app-model/CameraAddressMask.h"
#include "presentation/Labels.h"
#include "presentation/Theme.h"
#include "records/Source.h"
#include "station/StationTexts.h"
#include "station/StationWidgets.h"
#include "widgets/Chip.h"
#include "widgets/FocusRing.h"
#include "widgets/PaintedText.h"
#include "widgets/Symbols.h"
#include "widgets/Typography.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvane::station {

using presentation::Labels;
using presentation::Theme;
using widgets::Typography;

// Keeps copies of the id and the texts, not the source reference. edit_ stays null unless
// `canEdit` is true, so callers of editButton() have to expect that.
SourceRow::SourceRow(const records::Source& source, bool selected, bool active, bool canEdit, QWidget* parent)
    : QWidget(parent)
    , sourceID_(source.id)
    , name_(qs(texts::displayName(source)))
    , selected_(selected) {
    setObjectName(QStringLiteral("sourceRow_") + qs(source.id));
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    QStringList details;
    if (active) {
        details.append(QStringLiteral("Ativa"));
    }
    details.append(qs(app::camera_address::shownLocation(source)));
    details.append(qs(Labels::sourceKind(source.kind)));
    details.append(qs("Hora: " + Labels::timeOrigin(source.timeOrigin)));
    // Empty parts are dropped before joining, so a source without a location reads "Ativa, " and
    // then its kind, not two commas in a row.
    details.removeAll(QString());
    details_ = details.join(QStringLiteral(", "));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(8);

    auto* icon = textView(widgets::Symbols::glyph(widgets::SymbolName(texts::sourceIcon(source.kind))),
                          widgets::Symbols::font(14), Theme::cyan(), this, "sourceIcon");
    // The label's text is a bare glyph, so the symbol's name is kept as a property from which it
    // can still be told.
    icon->setProperty("symbol", qs(texts::sourceIcon(source.kind)));
    icon->setFixedWidth(20);
    icon->setTextAlignment(Qt::AlignHCenter);
    row->addWidget(icon, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout();
    column->setSpacing(2);
    auto* titleRow = new QHBoxLayout();
    titleRow->setSpacing(6);
    QFont titleFont = Typography::callout();
    titleFont.setWeight(QFont::Medium);
    titleRow->addWidget(
        textView(qs(texts::displayName(source)), titleFont, Theme::textPrimary(), this, "sourceTitle"));
    if (active) {
        auto* chip = new widgets::Chip(QStringLiteral("Ativa"), Theme::green(), this);
        chip->setObjectName("activeChip");
        titleRow->addWidget(chip);
    }
    titleRow->addStretch(1);
    column->addLayout(titleRow);
    auto* location = textView(qs(app::camera_address::shownLocation(source)), Typography::caption(),
                              Theme::textTertiary(), this, "sourceLocation");
    // A long address takes the width the name leaves, cut in the middle; it never widens the row.
    location->setElideMiddle(true);
    location->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(location);
    row->addLayout(column, 1);

    row->addWidget(textView(qs(Labels::sourceKind(source.kind)), Typography::caption(),
                            Theme::textSecondary(), this, "sourceKind"),
                   0, Qt::AlignVCenter);
    row->addWidget(textView(qs("Hora: " + Labels::timeOrigin(source.timeOrigin)), Typography::caption(),
                            Theme::textTertiary(), this, "sourceTime"),
                   0, Qt::AlignVCenter);
    if (canEdit) {
        edit_ = plainButton(QStringLiteral("Editar"), this, "editSource");
        edit_->setToolTip(
            QStringLiteral("Edita o nome e a conexão desta câmera. Trocar o endereço exige um novo teste."));
        edit_->setAccessibleName(qs("Editar " + texts::displayName(source)));
        // The button takes the left press itself, so the row's mousePressEvent() does not see it,
        // and editing a source does not select it as well.
        connect(edit_, &QPushButton::clicked, this, [this] {
            if (onEdit) {
                onEdit();
            }
        });
        row->addWidget(edit_, 0, Qt::AlignVCenter);
    }
    adopt(this);
}

void SourceRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen one pixel wide is centred on its path. Inset by half a pixel, the outline of a row 100
    // wide runs from 0.5 to 99.5 and its stroke fills 0 to 100, so no side is clipped.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, 8, 8);
    painter.fillPath(path, selected_ ? Theme::withOpacity(Theme::selection(), 0.45) : Theme::panel());
    painter.setPen(QPen(selected_ ? Theme::withOpacity(Theme::cyan(), 0.4) : Theme::border(), 1));
    painter.drawPath(path);
    widgets::paintFocusRing(painter, *this, QRectF(rect()), 8);
}

// The arrows are accepted even where no row lies beyond, so they do not go on to the scroll area
// and move the view. Other keys go to the base class, which lets them travel to the parent.
void SourceRow::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (onSelect) {
            onSelect();
        }
        event->accept();
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (onMove) {
            onMove(event->key() == Qt::Key_Down ? 1 : -1);
        }
        event->accept();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

// Repaints for the focus ring, then tells the owner, which makes this row the list's Tab stop.
void SourceRow::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
    if (onFocus) {
        onFocus();
    }
}

// Reports nothing to the owner: the row remains the Tab stop after losing focus, so Tab comes back
// to it.
void SourceRow::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

// onSelect can lead the owner to replace this very row, and the base call still follows on the
// same object. The owner therefore has to dispose of rows with deleteLater(), not delete them at
// once.
void SourceRow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && onSelect) {
        onSelect();
    }
    QWidget::mousePressEvent(event);
}

} // namespace orvane::station
