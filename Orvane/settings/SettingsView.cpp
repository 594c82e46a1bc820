#include "settings/SettingsView.h"

#include "app-model/LinkState.h"
#include "app-model/NavigationState.h"
#include "app-model/SettingsState.h"
#include "platform/ObservationTracker.h"
#include "presentation/Theme.h"
#include "settings/EngineSettingsTab.h"
#include "settings/SettingsTexts.h"
#include "shell/NoticeToastLayer.h"
#include "widgets/ReadOnlyContent.h"
#include "widgets/Typography.h"

#include <QAccessible>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QShortcut>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

namespace orvane::settings {

using presentation::Theme;
using widgets::Typography;

SettingsView::SettingsView(Parts model, QWidget* parent)
    : SettingsView(
          model, [ops = &model.settingsOps](const app::ClientPrefs&) { ops->savePrefs(); }, parent) {}

SettingsView::SettingsView(Parts model, SavePrefs savePrefs, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , entries_(settingsTabs()) {
    setObjectName("settingsView");
    setWindowTitle(QStringLiteral("Ajustes"));
    setFixedSize(windowWidth, windowHeight);
    setPalette(Theme::darkPalette());
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Theme::background());
    palette.setColor(QPalette::Highlight, Theme::cyan());
    setPalette(palette);
    setAutoFillBackground(true);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName("settingsTabs");
    // The box around the bar and the pages takes no focus itself, so assistive technology has no
    // unnamed stop there; the tab bar is a stop of its own (a focus policy set on the box is handed
    // on to its bar, its focus proxy, so the bar's is set after), whose arrows change the tab.
    tabs_->setFocusPolicy(Qt::NoFocus);
    tabs_->tabBar()->setFocusPolicy(Qt::StrongFocus);
    tabs_->tabBar()->setAccessibleName(QStringLiteral("Seções dos ajustes"));
    tabs_->setDocumentMode(true);
    tabs_->tabBar()->setExpanding(false);
    tabs_->tabBar()->setFont(Typography::systemFont(11));
    tabs_->setIconSize(QSize(12, 12));
    // Six tabs fit the window's width side by side.
    tabs_->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 5px 4px; }"));
    const SettingsContext context{model_, std::move(savePrefs)};
    for (const SettingsTabEntry& entry : entries_) {
        QWidget* page = entry.build(context);
        page->setObjectName(QString::fromStdString(std::string(app::rawValue(entry.tab))) + "Tab");
        const int index =
            tabs_->addTab(page, widgets::Symbols::icon(entry.icon, Theme::textSecondary(), 16), entry.label);
        // A tab holding edits not yet saved is marked in the bar, in its name too.
        if (auto* engineTab = qobject_cast<EngineSettingsTab*>(page)) {
            connect(engineTab, &EngineSettingsTab::editsChanged, this,
                    [this, index, engineTab] { markEdits(index, engineTab->hasEdits()); });
        }
    }
    // Reached by Tab, the bar says which tab is chosen, as the arrow keys that change it do.
    tabs_->tabBar()->installEventFilter(this);
    stack->addWidget(tabs_, 1);
    // Ctrl+Tab and Ctrl+Shift+Tab turn to the next and the previous tab from anywhere in the window,
    // the tab bar then holding the focus. Left to the focused control, a combo box takes the key for
    // a search among its items and the tab stays.
    for (const auto& [keys, step] :
         {std::pair{QKeySequence::NextChild, 1}, std::pair{QKeySequence::PreviousChild, -1}}) {
        auto* turn = new QShortcut(keys, this);
        turn->setContext(Qt::WidgetWithChildrenShortcut);
        connect(turn, &QShortcut::activated, this, [this, step] {
            const int count = tabs_->count();
            tabs_->setCurrentIndex((tabs_->currentIndex() + step + count) % count);
            tabs_->tabBar()->setFocus(Qt::TabFocusReason);
        });
    }

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    stack->addWidget(divider);

    auto* footerRow = new QHBoxLayout();
    footerRow->setContentsMargins(12, 12, 12, 12);
    footer_ = new QLabel(this);
    footer_->setObjectName("settingsFooter");
    footer_->setTextFormat(Qt::PlainText);
    footer_->setWordWrap(true);
    footer_->setFont(Typography::caption());
    QPalette footerPalette = footer_->palette();
    footerPalette.setColor(QPalette::WindowText, Theme::textSecondary());
    footer_->setPalette(footerPalette);
    footerRow->addWidget(footer_, 1);
    stack->addLayout(footerRow);
    // The window is small and its fields line its trailing edge: toasts take a strip of their own
    // below the footer rather than float over the fields and buttons that answer them.
    // What the operator does here is answered here, not on the main window behind.
    shell::NoticeToastLayer::inStrip({model_.noticeBoard, model_.noticesOps}, this, stack,
                                     QStringLiteral("settings"));

    // The box of the pages is read as the focus enters it: by the tab shown, not as a bare "layered
    // pane".
    auto* pages = tabs_->findChild<QStackedWidget*>();
    const auto namePages = [this, pages](int index) {
        if (pages != nullptr && index >= 0 && index < static_cast<int>(entries_.size())) {
            pages->setAccessibleName(entries_[static_cast<std::size_t>(index)].label);
        }
    };
    namePages(tabs_->currentIndex());
    connect(tabs_, &QTabWidget::currentChanged, this, [this, namePages](int index) {
        namePages(index);
        if (index < 0 || index >= static_cast<int>(entries_.size())) {
            return;
        }
        const app::SettingsTab chosen = entries_[static_cast<std::size_t>(index)].tab;
        if (model_.navigation.settingsTab.peek() != chosen) {
            model_.navigationOps.setSettingsTab(chosen);
        }
    });

    tracker_ = new platform::ObservationTracker([this] { refresh(); }, this);
    tracker_->refreshNow();
}

void SettingsView::markEdits(int index, bool edits) {
    const QString label = entries_[static_cast<std::size_t>(index)].label;
    tabs_->setTabText(index, edits ? label + QStringLiteral(" •") : label);
    tabs_->setTabToolTip(index, edits ? QStringLiteral("Alterações não salvas") : QString());
    tabs_->tabBar()->setAccessibleTabName(index,
                                          edits ? label + QStringLiteral(", alterações não salvas") : label);
}

bool SettingsView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tabs_->tabBar() && event->type() == QEvent::FocusIn && QAccessible::isActive()) {
        // The bar's own focus names the whole bar: the focus is told as the chosen tab's, with its
        // place among the tabs, once the bar has taken it.
        QTimer::singleShot(0, tabs_->tabBar(), [bar = tabs_->tabBar()] {
            if (bar->hasFocus() && bar->currentIndex() >= 0) {
                QAccessibleEvent focus(bar, QAccessible::Focus);
                focus.setChild(bar->currentIndex());
                QAccessible::updateAccessibility(&focus);
            }
        });
    }
    return QWidget::eventFilter(watched, event);
}

QWidget* SettingsView::page(app::SettingsTab tab) const {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].tab == tab) {
            return tabs_->widget(static_cast<int>(i));
        }
    }
    return nullptr;
}

void SettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    model_.linkOps.start();
}

void SettingsView::refresh() {
    const app::SettingsTab selected = model_.navigation.settingsTab.get();
    const bool readOnly = model_.linkOps.isReadOnly();
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const int index = static_cast<int>(i);
        if (entries_[i].tab == selected && tabs_->currentIndex() != index) {
            tabs_->setCurrentIndex(index);
        }
        // What the read key cannot change is shown inert; its page still scrolls to its end.
        widgets::setPageContentInert(tabs_->widget(index), entries_[i].disabledWhileReadOnly && readOnly);
    }
    footer_->setText(settingsFooterText(model_.linkOps.selectedProfile()));
}

} // namespace orvane::settings
