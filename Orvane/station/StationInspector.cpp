/*
 * Shows the detail that belongs to the current station tab in a scrolling column. refresh() runs
 * through the observation tracker, reads the tab and the read-only state, and replaces the detail
 * widget only when the tab has changed. The details share the model references of this inspector,
 * and the source detail also gets its dialogs.
 */
#include "station/StationInspector.h"

#include "app-model/LinkState.h"
#include "app-model/NavigationState.h"
#include "platform/ObservationTracker.h"
#include "station/RunDetail.h"
#include "station/SceneDetail.h"
#include "station/SourceDetail.h"
#include "station/StationDialogs.h"
#include "widgets/ReadOnlyContent.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace orvane::station {

using app::StationTab;

// Takes the dialogs it is given, such as scripted ones, or makes real ones anchored to itself.
// Passing `this` that early works because the QWidget base is already built and the anchor is only
// stored.
StationInspector::StationInspector(Parts model, std::shared_ptr<StationDialogs> dialogs, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , dialogs_(dialogs ? std::move(dialogs) : std::make_shared<WidgetStationDialogs>(this)) {
    setObjectName("stationInspector");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll_ = scroll;
    scroll->setFocusPolicy(Qt::NoFocus); // it only scrolls: not a Tab stop
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto* column = new QWidget();
    column->setObjectName("stationInspectorColumn");
    stack_ = new QVBoxLayout(column);
    stack_->setContentsMargins(12, 12, 12, 12);
    stack_->setSpacing(10);
    // The stretch stays last in the column; details are inserted at index 0 above it, which keeps
    // a short one at the top.
    stack_->addStretch(1);
    scroll->setWidget(column);

    tracker_ = new platform::ObservationTracker([this] { refresh(); }, this);
    tracker_->refreshNow();
}

void StationInspector::refresh() {
    // On a read-only processor every field, button and menu of the column is inert; the scroll area
    // stays live, so that a long detail can still be read to its end.
    const bool readOnly = model_.linkOps.isReadOnly();
    // Stands before the early return below, since the read-only state can change while the tab
    // stays the same.
    widgets::setScrolledContentInert(scroll_, readOnly);
    const StationTab tab = model_.navigation.stationTab.get();
    // Keeping the widget for an unchanged tab preserves what it holds, such as half-typed text.
    if (shownTab_ == tab) {
        return;
    }
    shownTab_ = tab;
    if (detail_ != nullptr) {
        stack_->removeWidget(detail_);
        // deleteLater() waits for the event loop, so the old detail is hidden at once and does not
        // show beside the new one.
        detail_->hide();
        detail_->deleteLater();
    }
    // A new tab needs its own case: without one, detail_ would still point at the widget just
    // handed to deleteLater().
    switch (tab) {
    case StationTab::sources:
        detail_ = new SourceDetail(
            {model_.link, model_.navigation, model_.station, model_.stationOps, model_.pictureOps}, dialogs_);
        break;
    case StationTab::scene:
        detail_ = new SceneDetail({model_.navigation, model_.station, model_.stationOps});
        break;
    case StationTab::validation:
        detail_ = new RunDetail({model_.navigation, model_.station, model_.stationOps});
        break;
    }
    // The details are created without a parent; inserting them makes the column their owner.
    stack_->insertWidget(0, detail_);
}

} // namespace orvane::station
