/*
 * Lays out the main window's top row once, then updates its changing parts from the model. The
 * constructor builds the widgets from left to right and starts a tracker on refresh(), which asks
 * static helpers for the selected section, the badges, the dot's colour and the tooltip. Those
 * helpers receive the parts as an argument and touch no widget, so they can be asked without a
 * header bar. Clicks go to the navigation operations or to the window's own toggle, and the
 * highlight and the toggle's look change when refresh() reads the model again.
 */
#include "shell/AppHeaderBar.h"

#include "app-model/CatalogState.h"
#include "app-model/LinkState.h"
#include "app-model/NavigationState.h"
#include "local-engine/AppIdentity.h"
#include "platform/ObservationTracker.h"
#include "presentation/Theme.h"
#include "shell/HeaderSectionTab.h"
#include "shell/NoticeCenterButton.h"
#include "shell/NoticeCenterPopover.h"
#include "widgets/AccessibleText.h"
#include "widgets/Chip.h"
#include "widgets/ChoiceReading.h"
#include "widgets/ChoiceStops.h"
#include "widgets/PaintedText.h"
#include "widgets/PlainSymbolButton.h"
#include "widgets/StatusDot.h"
#include "widgets/Symbols.h"
#include "widgets/Typography.h"
#include "widgets/WidgetParts.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <cstdint>

namespace orvane::shell {

using namespace widgets::symbol_literals;

using app::Section;
using presentation::Theme;

namespace {

// In pixels: the gap between the row's items, the margin at its two ends, and the side of the
// square inspector and settings buttons.
constexpr int kSpacing = 18;
constexpr int kPadding = 16;
constexpr int kButtonSide = 28;

} // namespace

// The parts are references used by the click handlers and by refresh(), so the model objects have
// to outlive the bar.
AppHeaderBar::AppHeaderBar(Parts model, QWidget* parent)
    : QWidget(parent)
    , model_(model) {
    setObjectName("header");
    setFixedHeight(barHeight);
    // A plain child widget does not paint a background of its own. With this set, Qt fills it with
    // the palette's Window colour, which is replaced just below.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Theme::header());
    setPalette(palette);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kPadding, 0, kPadding, 0);
    row->setSpacing(kSpacing);

    // Brand.
    auto* brand = new QWidget(this);
    brand->setObjectName("brand");
    // A fixed width keeps the tabs starting at the same place whatever the brand's texts measure.
    brand->setFixedWidth(brandWidth);
    auto* brandRow = new QHBoxLayout(brand);
    brandRow->setContentsMargins(0, 0, 0, 0);
    brandRow->setSpacing(8);
    QFont brandSymbolFont = widgets::Symbols::font(17);
    auto* brandSymbol = new widgets::PaintedText(widgets::Symbols::glyph("moon.stars.fill"_sym),
                                                 brandSymbolFont, Theme::cyan(), brand);
    brandRow->addWidget(brandSymbol, 0, Qt::AlignVCenter);
    auto* namesBox = new QWidget(brand);
    auto* names = new QVBoxLayout(namesBox);
    names->setContentsMargins(0, 0, 0, 0);
    names->setSpacing(0);
    auto* product = new widgets::PaintedText(QStringLiteral("Orvane"),
                                             widgets::Typography::systemFont(14, QFont::DemiBold),
                                             Theme::textPrimary(), namesBox);
    product->setObjectName("brandName");
    auto* tagline = new widgets::PaintedText(QStringLiteral("OBSERVAÇÃO DO CÉU"),
                                             widgets::Typography::systemFont(8, QFont::Bold, 0.8),
                                             Theme::textTertiary(), namesBox);
    tagline->setObjectName("brandTagline");
    names->addWidget(product);
    names->addWidget(tagline);
    brandRow->addWidget(namesBox, 0, Qt::AlignVCenter);
    brandRow->addStretch(1);
    row->addWidget(brand);

    // Section tabs: a row of tabs to assistive technology, the shown section's selected.
    auto* tabs = new QWidget(this);
    tabs->setObjectName("sectionTabs");
    widgets::readAsChoices(tabs, widgets::ChoiceKind::tabs, QStringLiteral("Seções"));
    auto* tabRow = new QHBoxLayout(tabs);
    tabRow->setContentsMargins(0, 0, 0, 0);
    tabRow->setSpacing(4);
    // The tabs are stored in case-list order, but refresh() and tab() go by the section each tab
    // reports, not by its index. tabs_ has four places, so the list may not grow beyond that
    // without it.
    for (std::size_t i = 0; i < app::CaseList<Section>::all.size(); ++i) {
        const Section section = app::CaseList<Section>::all[i];
        auto* tab = new HeaderSectionTab(section, tabs);
        // A click asks the model for the section and leaves the highlight alone; refresh() sets it
        // from what the model then holds.
        connect(tab, &QAbstractButton::clicked, this,
                [this, section] { model_.navigationOps.select(section); });
        tabs_[i] = tab;
        tabRow->addWidget(tab, 0, Qt::AlignVCenter);
    }
    // A section takes a moment to show: the arrows move along the tabs, Space shows the one reached.
    widgets::ChoiceStops::keep(tabs, widgets::ChoiceStops::Arrows::move);
    row->addWidget(tabs, 0, Qt::AlignVCenter);
    // This stretch takes the spare width and so pushes the processor, the chip and the buttons to
    // the right end.
    row->addStretch(1);

    // Processor in use.
    processorState_ = new QWidget(this);
    processorState_->setObjectName("processorState");
    auto* stateRow = new QHBoxLayout(processorState_);
    stateRow->setContentsMargins(0, 0, 0, 0);
    stateRow->setSpacing(6);
    // The colour here and the empty name below last until refreshNow() at the end of the
    // constructor.
    processorDot_ = new widgets::StatusDot(Theme::orange(), 6, processorState_);
    processorDot_->setObjectName("processorDot");
    processorName_ = new widgets::PaintedText(QString(), widgets::Typography::caption(),
                                              Theme::textSecondary(), processorState_);
    processorName_->setObjectName("processorName");
    processorName_->setMaxLines(1);
    stateRow->addWidget(processorDot_, 0, Qt::AlignVCenter);
    stateRow->addWidget(processorName_, 0, Qt::AlignVCenter);
    row->addWidget(processorState_);

    readOnly_ = new widgets::Chip(QStringLiteral("Somente leitura"), Theme::cyan(), this);
    readOnly_->setObjectName("readOnlyChip");
    row->addWidget(readOnly_, 0, Qt::AlignVCenter);

    notices_ = new NoticeCenterButton({model_.noticeBoard, model_.noticesOps}, this);
    notices_->setObjectName("noticeCenter");
    // A plain button in the header: the bell without a bevel.
    notices_->setFlat(true);
    row->addWidget(notices_, 0, Qt::AlignVCenter);

    inspectorToggle_ =
        new widgets::PlainSymbolButton("sidebar.right"_sym, QStringLiteral("Mostrar detalhes"),
                                       widgets::Typography::systemFont(15), Theme::cyan(), this);
    inspectorToggle_->setObjectName("inspectorToggle");
    inspectorToggle_->setFixedSize(kButtonSide, kButtonSide);
    // The callback is tested at the click and not at construction, so the window can set it after
    // the bar exists.
    connect(inspectorToggle_, &QAbstractButton::clicked, this, [this] {
        if (onToggleInspector) {
            onToggleInspector();
        } else {
            model_.navigationOps.setShowInspector(!model_.navigation.showInspector.peek());
        }
    });
    row->addWidget(inspectorToggle_, 0, Qt::AlignVCenter);

    settings_ =
        new widgets::PlainSymbolButton("gearshape"_sym, QStringLiteral("Ajustes"),
                                       widgets::Typography::systemFont(15), Theme::textSecondary(), this);
    settings_->setObjectName("settingsButton");
    settings_->setFixedSize(kButtonSide, kButtonSide);
    settings_->setToolTip(QStringLiteral("Ajustes"));
    connect(settings_, &QAbstractButton::clicked, this, [this] {
        // This button leads to the general tab whichever was open last. The tab is chosen before
        // the window is requested, and left alone if it is already the general one.
        if (model_.navigation.settingsTab.peek() != app::SettingsTab::general) {
            model_.navigationOps.setSettingsTab(app::SettingsTab::general);
        }
        model_.navigationOps.requestSettingsWindow();
    });
    row->addWidget(settings_, 0, Qt::AlignVCenter);

    // Comes last because refresh() writes to the tabs and to the widgets at the right, whose
    // pointers are not set earlier.
    tracker_ = new platform::ObservationTracker([this] { refresh(); }, this);
    tracker_->refreshNow();
}

AppHeaderBar::~AppHeaderBar() = default;

// Searches by section and gives nullptr when no tab stands for it. The tabs have to exist by then,
// as the entries are used without a null test.
HeaderSectionTab* AppHeaderBar::tab(Section section) const {
    for (HeaderSectionTab* tab : tabs_) {
        if (tab->section() == section) {
            return tab;
        }
    }
    return nullptr;
}

// A review wins over the chosen section: with memory chosen and a review open, the events tab is
// the highlighted one.
Section AppHeaderBar::selectedSection(const Parts& model) {
    return model.navigation.reviewEventID.get() ? Section::events : model.navigation.section.get();
}

// An empty result means no badge, which is also how a zero count is told. The switch names each
// section without a default, so a compiler that checks enum switches can point here when one is
// added.
std::optional<QString> AppHeaderBar::badge(const Parts& model, Section section) {
    switch (section) {
    case Section::events: {
        const std::int64_t total = model.catalog.eventsTotal.get();
        if (total > 0) {
            return QString::number(total);
        }
        return std::nullopt;
    }
    case Section::memory: {
        std::int64_t sum = 0;
        // A missing state or memory part leaves the sum at 0, and a missing count adds 0: 3 active
        // and 2 to review give "5", while 3 active without a review count give "3".
        if (const auto& state = model.link.state.get(); state && state->memory) {
            sum = state->memory->activePatterns.value_or(0) + state->memory->reviewPatterns.value_or(0);
        }
        if (sum > 0) {
            return QString::number(sum);
        }
        return std::nullopt;
    }
    case Section::observe:
    case Section::station:
        break;
    }
    return std::nullopt;
}

// Gives two lines, the application's build and the engine's state. A stamp without a version shows
// "?" and one without a commit shows "sem carimbo".
QString AppHeaderBar::buildTooltip(const Parts& model) {
    const auto stamp = local_engine::AppIdentity::buildStamp();
    const QString name = QString::fromStdString(local_engine::AppIdentity::displayName());
    QString first = name + ' ' + widgets::qs(stamp.version.value_or("?")) + QStringLiteral(" · ") +
                    widgets::qs(stamp.commit.value_or("sem carimbo"));
    QString second;
    const app::ProcessorStatus::Kind status = model.link.processorStatus.get().kind();
    // The order decides what is told when several conditions hold: a refused token or another
    // processor comes before silence, and the versions are shown when none of these applies. Each
    // test requires a connection, so without one the last branch is reached whatever status was
    // recorded.
    if (model.link.connection.get().isConnected() && status == app::ProcessorStatus::Kind::unauthorized) {
        second = QStringLiteral("Token recusado por este processador");
    } else if (model.link.connection.get().isConnected() && status == app::ProcessorStatus::Kind::mismatch) {
        second = QStringLiteral("Outro processador respondeu neste endereço");
    } else if (model.link.connection.get().isConnected() && model.link.engineNotAnswering.get()) {
        second = QStringLiteral("Motor não responde");
    } else if (model.link.connection.get().isConnected()) {
        const auto& health = model.link.health.get();
        // Each version is replaced on its own: a health report with just the API version gives
        // "Motor ?" followed by that version.
        const std::string engine = health && health->engineVersion ? *health->engineVersion : "?";
        const std::string api = health && health->apiVersion ? *health->apiVersion : "?";
        second =
            QStringLiteral("Motor ") + widgets::qs(engine) + QStringLiteral(" · API ") + widgets::qs(api);
    } else {
        second = QStringLiteral("Motor não conectado");
    }
    return first + '\n' + second;
}

// Whether the engine answers is tested first, so a refusal recorded earlier shows orange, not red,
// once the engine falls silent.
QColor AppHeaderBar::processorDotColor(const Parts& model) {
    if (!model.linkOps.engineAnswers()) {
        return Theme::orange();
    }
    switch (model.link.processorStatus.get().kind()) {
    case app::ProcessorStatus::Kind::unauthorized:
    case app::ProcessorStatus::Kind::mismatch:
        return Theme::red();
    case app::ProcessorStatus::Kind::unknown:
    case app::ProcessorStatus::Kind::identified:
    case app::ProcessorStatus::Kind::unpaired:
    case app::ProcessorStatus::Kind::unavailable:
        break;
    }
    // Reached by an answering engine with any other status, unknown and unpaired included.
    return Theme::green();
}

void AppHeaderBar::refresh() {
    const Section selected = selectedSection(model_);
    for (HeaderSectionTab* tab : tabs_) {
        tab->setState(tab->section() == selected, badge(model_, tab->section()));
    }

    processorDot_->setColor(processorDotColor(model_));
    // These two values are dropped on purpose: reading them makes the tracker run refresh() again
    // when another profile is chosen or the list changes, so that the name below does not go
    // stale.
    model_.link.selectedProfileID.get();
    model_.link.profiles.get();
    processorName_->setText(widgets::qs(model_.linkOps.selectedProfile().name));
    processorState_->setToolTip(buildTooltip(model_));

    readOnly_->setVisible(model_.linkOps.isReadOnly());

    const bool inspectorShown = model_.navigation.showInspector.get();
    inspectorToggle_->setColor(inspectorShown ? Theme::cyan() : Theme::textSecondary());
    // The help names what a click would do, so it is the opposite of the state shown; the colour
    // tells the state itself.
    const QString inspectorHelp =
        inspectorShown ? QStringLiteral("Ocultar detalhes") : QStringLiteral("Mostrar detalhes");
    inspectorToggle_->setToolTip(inspectorHelp);
    // The button shows just a symbol, so a screen reader depends on this name. It has to change
    // with the tooltip or it would go on offering the earlier action.
    widgets::setAccessibleName(inspectorToggle_, inspectorHelp);
}

} // namespace orvane::shell
