/*
 * Builds the station screen once in the constructor and from then on keeps it in step with the
 * model through refresh(). A press on the tab picker only asks the navigation operations for a
 * change; refresh() reads the model's tab back, checks the matching button and calls showTab(),
 * which replaces the tab widget. The header widgets must exist before the observation tracker is
 * made, because its callback uses them. The build line and the copied commit come from the
 * application's build stamp, not from the model.
 */
#include "station/StationView.h"

#include "app-model/NavigationState.h"
#include "app-model/StationState.h"
#include "local-engine/AppIdentity.h"
#include "platform/ObservationTracker.h"
#include "presentation/Theme.h"
#include "station/SceneTab.h"
#include "station/SourcesTab.h"
#include "station/StationDialogs.h"
#include "station/StationTexts.h"
#include "station/StationWidgets.h"
#include "station/ValidationTab.h"
#include "widgets/PaintedText.h"
#include "widgets/SegmentedPicker.h"
#include "widgets/Typography.h"

#include <QAction>
#include <QButtonGroup>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace orvane::station {

using app::StationTab;
using presentation::Theme;
using widgets::Typography;

namespace {

// Upper bound for the minimum width of the build line: a line that needs 60 keeps a minimum of 60,
// while one that needs 240 gets 96 and may be cut down to that.
constexpr int versionLineMinimum = 96;

} // namespace

// `model` holds references, so the states and operations behind it must outlive this view. A null
// `dialogs` is replaced by widget dialogs built on this view, so the scene and validation tabs can
// rely on getting an object.
StationView::StationView(Parts model, std::function<void()> openUpdates,
                         std::shared_ptr<StationDialogs> dialogs, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , openUpdates_(std::move(openUpdates))
    , dialogs_(dialogs ? std::move(dialogs) : std::make_shared<WidgetStationDialogs>(this)) {
    setObjectName("stationView");
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(14, 14, 14, 14);
    stack->setSpacing(10);

    auto* header = new QWidget(this);
    header->setObjectName("stationHeader");
    header->setFixedHeight(42);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(1);
    QFont title = Typography::systemFont(15, QFont::DemiBold);
    widgets::PaintedText* name =
        textView(QStringLiteral("Estação"), title, Theme::textPrimary(), header, "stationTitle");
    // The section's name is never cut; the selected source's name takes what the row leaves.
    name->setMinimumWidth(name->sizeHint().width());
    titles->addWidget(name);
    subtitle_ = textView(QString(), Typography::caption(), Theme::textTertiary(), header, "stationSubtitle");
    titles->addWidget(subtitle_);
    row->addLayout(titles);

    // The build line fills the room between the names and the buttons, from the trailing edge, and
    // gives way first: cut at its end (whole in its help) once the names need the room.
    version_ = textView(QString(), Typography::caption(), Theme::textTertiary(), header, "versionLine");
    version_->setTabularDigits(true);
    version_->setTextAlignment(Qt::AlignRight);
    // Ignored makes the layout disregard the line's width hint, so a long build line cannot push
    // the names or buttons aside; its floor is the minimum width set in refresh().
    version_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(version_, 1, Qt::AlignVCenter);
    // The commit is shown short; the whole one is in the help and copied from the line's menu.
    copyCommit_ = new QAction(QStringLiteral("Copiar commit"), version_);
    copyCommit_->setObjectName("copyCommit");
    // With this policy Qt builds the context menu from the widget's own actions, so the entry
    // needs addAction() on the line itself and disappears when refresh() hides the action.
    version_->setContextMenuPolicy(Qt::ActionsContextMenu);
    version_->addAction(copyCommit_);
    // The stamp is read again at the moment of the press, and without a commit the clipboard keeps
    // what it had.
    connect(copyCommit_, &QAction::triggered, this, [] {
        if (const std::optional<std::string> commit = local_engine::AppIdentity::buildStamp().commit) {
            QGuiApplication::clipboard()->setText(QString::fromStdString(*commit));
        }
    });
    QPushButton* updates = plainButton(QStringLiteral("Verificar atualização…"), header, "checkUpdates");
    updates->setToolTip(
        QString::fromStdString(texts::updatesHelp(local_engine::AppIdentity::isPublicEdition())));
    updates->setAccessibleName(QStringLiteral("Verificar atualização"));
    // Calling an empty std::function throws, so without a handler the press does nothing.
    connect(updates, &QPushButton::clicked, this, [this] {
        if (openUpdates_) {
            openUpdates_();
        }
    });
    row->addWidget(updates, 0, Qt::AlignVCenter);

    tabs_ =
        new widgets::SegmentedPicker(widgets::ChoiceKind::tabs, QStringLiteral("Seções da estação"), header);
    tabs_->setObjectName("stationTabPicker");
    tabs_->setFixedWidth(330);
    const std::pair<StationTab, const char*> entries[] = {
        {StationTab::sources, "Fontes"}, {StationTab::scene, "Cena"}, {StationTab::validation, "Validação"}};
    for (const auto& [tab, label] : entries) {
        // The tab's enum value is the segment's id. The handler below casts it back and
        // tabButton() looks segments up by it, so all three must use the same mapping.
        tabs_->addSegment(QString::fromUtf8(label), static_cast<int>(tab),
                          QStringLiteral("stationTab_") + QString::fromUtf8(label));
    }
    connect(tabs_, &widgets::SegmentedPicker::chosenByOperator, this,
            [this](int id) { model_.navigationOps.setStationTab(static_cast<StationTab>(id)); });
    row->addWidget(tabs_, 0, Qt::AlignVCenter);
    stack->addWidget(header);
    stack->addWidget(divider(this));

    // Holds one tab at a time; the stretch of 1 gives it the height left under the header and
    // divider.
    content_ = new QVBoxLayout();
    content_->setContentsMargins(0, 0, 0, 0);
    stack->addLayout(content_, 1);

    // Comes last because refresh() uses members that have no initial value until the lines above
    // set them. The refresh asked for here fills the empty texts and builds the first tab.
    tracker_ = new platform::ObservationTracker([this] { refresh(); }, this);
    tracker_->refreshNow();
}

// Null when the picker has no such segment or when it is not a push button, so the result needs a
// check before use.
QPushButton* StationView::tabButton(StationTab tab) const {
    return qobject_cast<QPushButton*>(tabs_->segment(static_cast<int>(tab)));
}

// Runs again as a whole each time, so its steps must bear repeating: texts are compared before
// they are set, a checked button is left alone, and showTab() returns early for the tab already on
// screen.
void StationView::refresh() {
    const std::optional<records::Source> selected =
        model_.stationOps.source(model_.navigation.selectedSourceID.get());
    setText(subtitle_,
            selected ? texts::displayName(*selected) : "Escolha uma fonte na lista para configurar");
    const local_engine::AppIdentity::ClientBuildStamp stamp = local_engine::AppIdentity::buildStamp();
    // Has to precede the minimum width below, which is computed from the size hint of this text.
    setText(version_, texts::versionLine(stamp));
    const QString whole = QString::fromStdString(texts::versionHelp(stamp));
    // The tool tip and the accessible description are set together, so comparing the tool tip
    // covers both.
    if (version_->toolTip() != whole) {
        version_->setToolTip(whole);
        version_->setAccessibleDescription(whole);
    }
    // An empty commit string counts as no commit, and the menu entry is hidden for both.
    copyCommit_->setVisible(stamp.commit.has_value() && !stamp.commit->empty());
    // Enough of the build line to read its version and the start of its commit.
    version_->setMinimumWidth(std::min(version_->sizeHint().width(), versionLineMinimum));

    const StationTab tab = model_.navigation.stationTab.get();
    // Brings the picker into line when the model's tab was changed by something other than a press
    // on it.
    if (QPushButton* button = tabButton(tab); button && !button->isChecked()) {
        button->setChecked(true);
    }
    // Each tab shows itself read-only on a read-only processor: what it cannot change stays on
    // screen, and can be read and scrolled to its end.
    showTab(tab);
}

// shownTab_ starts empty, so the first call builds a tab whichever one is asked for. Later calls
// with the same tab return at once, which keeps the texts typed in it through a refresh.
void StationView::showTab(StationTab tab) {
    if (shownTab_ == tab) {
        return;
    }
    shownTab_ = tab;
    if (tab_ != nullptr) {
        // The old tab leaves the layout and the screen now but is deleted only from the event
        // loop, so a handler of that tab still on the call stack does not lose its object.
        content_->removeWidget(tab_);
        tab_->hide();
        tab_->deleteLater();
    }
    // Each case must assign tab_, because the line after the switch adds whatever it points to.
    switch (tab) {
    case StationTab::sources:
        tab_ = new SourcesTab({model_.link, model_.linkOps, model_.navigation, model_.navigationOps,
                               model_.station, model_.stationOps},
                              this);
        break;
    case StationTab::scene:
        tab_ =
            new SceneTab({model_.link, model_.linkOps, model_.navigation, model_.station, model_.stationOps,
                          model_.picture, model_.regionEditorOps, model_.busyKeys, model_.busyOps},
                         dialogs_, this);
        break;
    case StationTab::validation:
        tab_ = new ValidationTab({model_.link, model_.linkOps, model_.navigation, model_.navigationOps,
                                  model_.station, model_.stationOps},
                                 dialogs_, this);
        break;
    }
    content_->addWidget(tab_, 1);
}

} // namespace orvane::station
