/*
 * Builds the rows of the status line once, in the constructor, and afterwards only changes their
 * texts, colours and visibility. setValues takes a complete set of values and sets the visibility
 * of each variable part on every call, so no row stays visible from an earlier state. The icon and
 * the dot share the start of the first row, and one of the two is shown at a time.
 */
#include "playback/PlaybackStatusLine.h"

#include "playback/PlaybackTexts.h"
#include "presentation/Theme.h"
#include "widgets/InfoCaption.h"
#include "widgets/PaintedText.h"
#include "widgets/StatusDot.h"
#include "widgets/Symbols.h"
#include "widgets/Typography.h"
#include "widgets/WidgetParts.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace orvane::playback {

using presentation::Theme;
using widgets::PaintedText;
using widgets::Symbols;
using widgets::Typography;
using namespace widgets::symbol_literals;

PlaybackStatusLine::PlaybackStatusLine(QWidget* parent)
    : QWidget(parent) {
    setObjectName("playbackStatus");
    auto* column = widgets::stack(this, 4);

    auto* row = new QHBoxLayout();
    row->setSpacing(6);
    icon_ =
        new PaintedText(QString(), Symbols::font(Typography::caption().pixelSize()), Theme::orange(), this);
    icon_->setObjectName("statusIcon");
    row->addWidget(icon_, 0, Qt::AlignTop);
    dot_ = new widgets::StatusDot(Theme::cyan(), 8, this);
    row->addWidget(dot_, 0, Qt::AlignVCenter);
    text_ = new PaintedText(QString(), Typography::caption(), Theme::textSecondary(), this);
    text_->setObjectName("statusText");
    row->addWidget(text_);
    time_ = new PaintedText(QString(), Typography::caption(), Theme::textTertiary(), this);
    time_->setObjectName("statusTime");
    // Digits of equal width keep the text from shifting sideways as the time changes.
    time_->setTabularDigits(true);
    row->addWidget(time_);
    row->addStretch(1);
    column->addLayout(row);

    // The wording is fixed here; setValues only shows or hides this note.
    truncated_ = new PaintedText(QString::fromUtf8(PlaybackTexts::truncatedTrack), Typography::caption2(),
                                 Theme::orange(), this);
    truncated_->setObjectName("truncatedNote");
    column->addWidget(truncated_);

    // The icon and the text sit in a widget of their own so that hiding it removes both together.
    geometryRow_ = new QWidget(this);
    auto* geometry = new QHBoxLayout(geometryRow_);
    geometry->setContentsMargins(0, 0, 0, 0);
    geometry->setSpacing(6);
    geometry->addWidget(new PaintedText(Symbols::glyph("rectangle.badge.xmark"_sym),
                                        Symbols::font(Typography::caption().pixelSize()), Theme::orange(),
                                        geometryRow_));
    geometryText_ = new PaintedText(QString(), Typography::caption(), Theme::orange(), geometryRow_);
    geometryText_->setObjectName("geometryProblem");
    geometry->addWidget(geometryText_, 1);
    column->addWidget(geometryRow_);

    // The reminder is independent of the values: setValues does not touch it, so it stays under
    // each state.
    caption_ = new widgets::InfoCaption(QString::fromUtf8(PlaybackTexts::markNotIdentity), this);
    column->addWidget(caption_);
}

void PlaybackStatusLine::setValues(const StatusValues& v) {
    using Row = PlaybackRules::MarkerRow;
    switch (v.row) {
    case Row::timelineUnavailable:
        icon_->setText(Symbols::glyph("clock.badge.exclamationmark"_sym));
        icon_->setColor(Theme::orange());
        text_->setColor(Theme::orange());
        break;
    case Row::preparing:
        icon_->setText(Symbols::glyph("photo"_sym));
        icon_->setColor(Theme::textSecondary());
        text_->setColor(Theme::textSecondary());
        break;
    // The dot and the text take the marker's own colour. The icon keeps its previous glyph and
    // colour, which does no harm because it is hidden below for this row.
    case Row::marker:
        dot_->setColor(v.markerColor);
        text_->setColor(v.markerColor);
        break;
    case Row::noTrack:
        icon_->setText(Symbols::glyph("info.circle"_sym));
        icon_->setColor(Theme::textTertiary());
        text_->setColor(Theme::textSecondary());
        break;
    }
    // Visibility is set outside the switch, so each call settles both symbols whichever row came
    // before.
    icon_->setVisible(v.row != Row::marker);
    dot_->setVisible(v.row == Row::marker);
    text_->setText(QString::fromStdString(v.text));
    // A recording time passed along with another row stays hidden; it belongs to the marker alone.
    time_->setVisible(v.row == Row::marker && v.recordingTime.has_value());
    time_->setText(v.recordingTime ? QString::fromStdString(*v.recordingTime) : QString());
    truncated_->setVisible(v.truncated);
    geometryRow_->setVisible(v.geometryProblem.has_value());
    // The text is emptied when the problem is gone, so the hidden row does not keep the old
    // reason.
    geometryText_->setText(v.geometryProblem ? QString::fromStdString(*v.geometryProblem) : QString());
}

} // namespace orvane::playback
