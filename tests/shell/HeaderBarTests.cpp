// The header bar: tabs and their badges, the processor state with its build tooltip, the read-only
// chip, the inspector toggle and the settings button.

#include "ShellFixture.h"
#include "ShellParts.h"
#include "app-model/NavigationState.h"
#include "local-engine/AppIdentity.h"
#include "records/Equality.h"
#include "records/Health.h"
#include "records/ProcessorIdentity.h"
#include "shell/AppHeaderBar.h"
#include "shell/HeaderSectionTab.h"
#include "widgets/Chip.h"
#include "widgets/PaintedText.h"
#include "widgets/PlainSymbolButton.h"
#include "widgets/StatusDot.h"

using namespace orvane;
using app::Section;
using orvane::shell::AppHeaderBar;
using orvane::shell::headerParts;
using orvane::shell::fixtures::ShellFixture;

namespace {

// Builds the header over the fixture's model. A test calls header() or sets bar itself before
// find(), which searches among the bar's children.
class HeaderBarTest : public ShellFixture {
protected:
    AppHeaderBar& header() {
        QWidget& area = stage(QSize(1300, 80));
        // Tests go on changing the model after this; the bar's widgets are compared with the new
        // state after a settle().
        bar = new AppHeaderBar(headerParts(model->view()), &area);
        bar->setGeometry(0, 0, 1300, AppHeaderBar::barHeight);
        bar->show();
        settle();
        return *bar;
    }
    // ASSERT_NE cannot be used in a function that returns a value, so a missing child is reported
    // by its name and the null still goes back to the caller.
    template <typename T>
    T* find(const char* name) const {
        T* found = bar->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // Null until a bar is built. The staged area is its Qt parent and owns it, so no test deletes
    // it.
    AppHeaderBar* bar = nullptr;
};

// Navigation that only writes down what it was asked, in order, and changes nothing: what the header
// shows can then come only from the state it reads, never from its own clicks.
class RecordingNavigation final : public app::NavigationOperations {
public:
    // One entry per command, in call order. The argument is part of the text for some commands,
    // such as "setShowInspector false"; others leave only their name.
    std::vector<std::string> calls;

    void select(Section newSection) override {
        calls.push_back("select " + std::string(rawValue(newSection)));
    }
    void select(const app::Selection&) override { calls.push_back("select a selection"); }
    void setInspectorExpanded(const std::string& group, bool) override {
        calls.push_back("setInspectorExpanded " + group);
    }
    void requestSettingsWindow() override { calls.push_back("requestSettingsWindow"); }
    // A question, not a command, so it is not recorded; there is no current scene to name.
    std::optional<std::string> currentSceneID() const override { return std::nullopt; }
    void revealEvent(const std::string& id) override { calls.push_back("revealEvent " + id); }
    void openReview(const std::string& id) override { calls.push_back("openReview " + id); }
    void closeReview() override { calls.push_back("closeReview"); }
    void setShowInspector(bool shown) override {
        calls.push_back(std::string("setShowInspector ") + (shown ? "true" : "false"));
    }
    void setSettingsTab(app::SettingsTab tab) override {
        calls.push_back("setSettingsTab " + std::string(rawValue(tab)));
    }
    void requestProfileEditor(std::optional<std::string>) override {
        calls.push_back("requestProfileEditor");
    }
    void setSelection(app::Selection) override { calls.push_back("setSelection"); }
    void setInspectorPinnedToRecent(bool) override { calls.push_back("setInspectorPinnedToRecent"); }
    void setEventsSourceFilter(std::optional<std::string>) override {
        calls.push_back("setEventsSourceFilter");
    }
    void selectSource(std::optional<std::string>) override { calls.push_back("selectSource"); }
    void selectRun(std::optional<std::string>) override { calls.push_back("selectRun"); }
    void selectPattern(std::optional<std::string>) override { calls.push_back("selectPattern"); }
    void setStationTab(app::StationTab) override { calls.push_back("setStationTab"); }
    void setMemoryTab(app::MemoryTab) override { calls.push_back("setMemoryTab"); }
    void setMemorySearch(std::string) override { calls.push_back("setMemorySearch"); }
    void setMemorySceneID(std::optional<std::string>) override { calls.push_back("setMemorySceneID"); }
};

// An engine state that carries a memory status. Each count can be absent on its own, which the
// badge must treat differently from having no status at all.
records::EngineState memory(std::optional<std::int64_t> active, std::optional<std::int64_t> review) {
    records::EngineState state;
    records::MemoryStatus status;
    status.activePatterns = active;
    status.reviewPatterns = review;
    state.memory = status;
    return state;
}

} // namespace

TEST_F(HeaderBarTest, BadgesOfTheEventsAndMemoryTabs) {
    struct EventsCase {
        std::int64_t total;
        std::optional<QString> badge;
    };
    // Only a positive total earns a badge, and it is written without digit grouping: 12345 stays
    // "12345". Zero and -2 give none.
    for (const EventsCase& c : {EventsCase{0, std::nullopt}, EventsCase{1, "1"}, EventsCase{12345, "12345"},
                                EventsCase{-2, std::nullopt}}) {
        model->catalog.eventsTotal = c.total;
        EXPECT_EQ(AppHeaderBar::badge(headerParts(model->view()), Section::events), c.badge) << c.total;
    }

    struct MemoryCase {
        std::optional<records::EngineState> state;
        std::optional<QString> badge;
    };
    records::EngineState noMemory;
    // The badge is the sum of active and review patterns, with an absent count taken as zero:
    // absent and 3 give "3", 4 and 3 give "7". A sum of zero hides it, as does a missing state or
    // a state without a memory status.
    for (const MemoryCase& c : {MemoryCase{std::nullopt, std::nullopt}, MemoryCase{noMemory, std::nullopt},
                                MemoryCase{memory(std::nullopt, 3), "3"}, MemoryCase{memory(4, 3), "7"},
                                MemoryCase{memory(0, 0), std::nullopt},
                                MemoryCase{memory(std::nullopt, std::nullopt), std::nullopt}}) {
        model->link.state.set(c.state);
        EXPECT_EQ(AppHeaderBar::badge(headerParts(model->view()), Section::memory), c.badge);
    }
    // A total that does earn the events tab a badge, so the two tabs below are shown to have none
    // of their own.
    model->catalog.eventsTotal = 9;
    EXPECT_EQ(AppHeaderBar::badge(headerParts(model->view()), Section::observe), std::nullopt);
    EXPECT_EQ(AppHeaderBar::badge(headerParts(model->view()), Section::station), std::nullopt);

    // The tabs draw what the table says, and follow new values.
    header();
    EXPECT_EQ(bar->tab(Section::events)->badge(), std::optional<QString>("9"));
    EXPECT_EQ(bar->tab(Section::memory)->badge(), std::nullopt);
    // Changed after the bar was built: the tabs must follow the state, not keep what they read at
    // construction. The static badge() above reads the state directly, while the widgets are read
    // after settle(). Here 2 + 1 gives "3".
    model->link.state.set(memory(2, 1));
    model->catalog.eventsTotal = 10;
    settle();
    EXPECT_EQ(bar->tab(Section::memory)->badge(), std::optional<QString>("3"));
    EXPECT_EQ(bar->tab(Section::events)->badge(), std::optional<QString>("10"));
    save(*bar, "header-bar");
}

TEST_F(HeaderBarTest, TheBuildTooltipNamesTheBuildAndTheEngine) {
    // The expected first line comes from the same stamp the program carries, with "?" or "sem
    // carimbo" for what the stamp lacks, so the test holds for stamped and unstamped builds.
    const auto stamp = local_engine::AppIdentity::buildStamp();
    const QString first = QStringLiteral("Orvane ") + QString::fromStdString(stamp.version.value_or("?")) +
                          QStringLiteral(" · ") +
                          QString::fromStdString(stamp.commit.value_or("sem carimbo"));

    EXPECT_EQ(AppHeaderBar::buildTooltip(headerParts(model->view())), first + "\nMotor não conectado");
    // Connected but with no health report yet: both versions show as "?" and the line no longer
    // says the engine is not connected.
    model->link.connection = app::Connection::connected();
    EXPECT_EQ(AppHeaderBar::buildTooltip(headerParts(model->view())), first + "\nMotor ? · API ?");
    records::Health health;
    health.engineVersion = "2.4.1";
    // The link gets the report with only the engine version in it, so each "?" is seen to be
    // filled separately. The changed report has to be assigned again below.
    model->link.health = health;
    EXPECT_EQ(AppHeaderBar::buildTooltip(headerParts(model->view())), first + "\nMotor 2.4.1 · API ?");
    health.apiVersion = "1";
    model->link.health = health;
    EXPECT_EQ(AppHeaderBar::buildTooltip(headerParts(model->view())), first + "\nMotor 2.4.1 · API 1");
    // The health report is still in the link, yet the lost connection decides the text: versions
    // from an earlier answer are not shown.
    model->link.connection = app::Connection::disconnected("sem resposta");
    EXPECT_EQ(AppHeaderBar::buildTooltip(headerParts(model->view())), first + "\nMotor não conectado");
}

TEST_F(HeaderBarTest, TheProcessorStateAndTheReadOnlyChip) {
    header();
    auto* dot = find<widgets::StatusDot>("processorDot");
    auto* name = find<widgets::PaintedText>("processorName");
    auto* chip = find<widgets::Chip>("readOnlyChip");
    // The fixture's model starts without a connection, which is orange and not red.
    EXPECT_EQ(dot->color(), presentation::Theme::orange());
    EXPECT_EQ(name->text(), QString::fromStdString(model->selectedProfile().name));
    EXPECT_EQ(find<QWidget>("processorState")->toolTip(),
              AppHeaderBar::buildTooltip(headerParts(model->view())));
    EXPECT_FALSE(chip->isVisible());

    model->link.connection = app::Connection::connected();
    records::ProcessorIdentity identity;
    // The chip depends on the access the processor reports for itself. It was hidden above, while
    // no identity was known.
    identity.id = "proc-1";
    identity.access = records::ProcessorAccess{.readOnly = true, .scopes = std::nullopt};
    model->link.processor = identity;
    settle();
    EXPECT_EQ(dot->color(), presentation::Theme::green());
    EXPECT_TRUE(chip->isVisible());
    EXPECT_EQ(chip->text(), "Somente leitura");
    // No health report was set, so the versions stay unknown even though the processor has
    // identified itself.
    EXPECT_TRUE(find<QWidget>("processorState")->toolTip().endsWith("\nMotor ? · API ?"));
}

// The dot is green only while the engine of the profile in use answers and accepts the profile; a
// refused token or another processor at the address is red, whatever the link says.
TEST_F(HeaderBarTest, TheProcessorDotAndTooltipTellRefusedBeforeConnected) {
    using Status = app::ProcessorStatus;
    // One combination of the three link values the header reads, with the dot and the tooltip's
    // last line it must give. Only the end is compared because the first line holds the build
    // stamp.
    struct Case {
        const char* what;
        app::Connection connection;
        bool silent;
        Status status;
        QColor dot;
        QString tooltipEnd;
    };
    // A refusal shows red only while the link is connected: the same unauthorized status after a
    // disconnection is orange with "Motor não conectado". Connected with an unknown status is
    // already green, so the dot does not wait for the identification. An engine that stopped
    // answering is orange even when it was identified.
    const Case cases[] = {
        {"connected, identified", app::Connection::connected(), false, Status::identified(),
         presentation::Theme::green(), "\nMotor ? · API ?"},
        {"connected, unknown yet", app::Connection::connected(), false, Status::unknown(),
         presentation::Theme::green(), "\nMotor ? · API ?"},
        {"connected, token refused", app::Connection::connected(), false, Status::unauthorized(),
         presentation::Theme::red(), "\nToken recusado por este processador"},
        {"connected, another processor", app::Connection::connected(), false, Status::mismatch("proc-9"),
         presentation::Theme::red(), "\nOutro processador respondeu neste endereço"},
        {"connected, silent", app::Connection::connected(), true, Status::identified(),
         presentation::Theme::orange(), "\nMotor não responde"},
        {"disconnected after a refusal", app::Connection::disconnected("sem resposta"), false,
         Status::unauthorized(), presentation::Theme::orange(), "\nMotor não conectado"},
        {"connecting", app::Connection::connecting(), false, Status::unknown(), presentation::Theme::orange(),
         "\nMotor não conectado"},
    };
    header();
    auto* dot = find<widgets::StatusDot>("processorDot");
    // One bar goes through all the rows, so each also tests the change from the row before. All
    // three values are set every time, or a status left from an earlier row would decide the
    // result.
    for (const Case& c : cases) {
        model->link.connection = c.connection;
        model->link.engineNotAnswering = c.silent;
        model->link.processorStatus = c.status;
        settle();
        EXPECT_EQ(dot->color(), c.dot) << c.what;
        EXPECT_TRUE(find<QWidget>("processorState")->toolTip().endsWith(c.tooltipEnd))
            << c.what << ": " << find<QWidget>("processorState")->toolTip().toStdString();
    }
}

TEST_F(HeaderBarTest, TabsHighlightEventsDuringAReviewAndAClickChoosesASection) {
    header();
    // The section stays on the station while a review is open, so the highlight on events can only
    // come from the review.
    model->navigation.section = Section::station;
    model->navigation.reviewEventID = std::optional<std::string>("evt-7");
    settle();
    EXPECT_EQ(AppHeaderBar::selectedSection(headerParts(model->view())), Section::events);
    // Goes over every section, so a second highlighted tab would fail too.
    for (Section section : app::CaseList<Section>::all) {
        EXPECT_EQ(bar->tab(section)->selected(), section == Section::events);
    }
    EXPECT_EQ(bar->tab(Section::observe)->toolTip(), "o céu agora");
    EXPECT_EQ(bar->tab(Section::station)->accessibleName(), "Estação");

    // The section is already the station, so a click ignored as no change would leave the review
    // open. The click must close the review, and with it the highlight moves from events to the
    // station.
    QTest::mouseClick(bar->tab(Section::station), Qt::LeftButton);
    settle();
    EXPECT_FALSE(model->navigation.reviewEventID.peek().has_value());
    EXPECT_EQ(model->navigation.section.peek(), Section::station);
    EXPECT_TRUE(bar->tab(Section::station)->selected());
    EXPECT_FALSE(bar->tab(Section::events)->selected());
}

TEST_F(HeaderBarTest, TheInspectorToggleAndTheSettingsButton) {
    header();
    auto* toggle = find<widgets::PlainSymbolButton>("inspectorToggle");
    // The inspector starts shown, and the tooltip names what a click will do, not the present
    // state. Cyan marks it as shown, the secondary text colour as hidden.
    EXPECT_EQ(toggle->toolTip(), "Ocultar detalhes");
    EXPECT_EQ(toggle->color(), presentation::Theme::cyan());
    QTest::mouseClick(toggle, Qt::LeftButton);
    settle();
    EXPECT_FALSE(model->navigation.showInspector.peek());
    EXPECT_EQ(toggle->toolTip(), "Mostrar detalhes");
    EXPECT_EQ(toggle->color(), presentation::Theme::textSecondary());

    // The gear opens the settings on the general tab.
    model->navigation.settingsTab = app::SettingsTab::storage;
    // Requests are counted, so the test compares with the number before the click and does not
    // rely on starting from zero.
    const std::uint64_t requests = model->navigation.settingsWindowRequests.peek();
    auto* gear = find<widgets::PlainSymbolButton>("settingsButton");
    EXPECT_EQ(gear->toolTip(), "Ajustes");
    QTest::mouseClick(gear, Qt::LeftButton);
    EXPECT_EQ(model->navigation.settingsTab.peek(), app::SettingsTab::general);
    EXPECT_EQ(model->navigation.settingsWindowRequests.peek(), requests + 1);
}

// The header changes the model only through the navigation it is given: a tab asks for its section,
// the toggle for the opposite of what the state shows, and the gear for the general tab before the
// window, which comes forward on the tab set when it is asked (and for no tab when general shows).
TEST_F(HeaderBarTest, ItAsksTheNavigationItIsGivenAndShowsOnlyWhatTheStateSays) {
    // Stands in for the model's own navigation operations, which header() would wire in; that is
    // why this test builds its bar by hand.
    RecordingNavigation navigation;
    const app::ModelView view = model->view();
    QWidget& area = stage(QSize(1300, 80));
    // The navigation state still comes from the model and only the operations go to the recorder,
    // so reading and asking are kept apart.
    bar = new AppHeaderBar({view.link, view.linkOps, view.navigation, navigation, view.catalog,
                            view.noticeBoard, view.noticesOps},
                           &area);
    bar->setGeometry(0, 0, 1300, AppHeaderBar::barHeight);
    bar->show();
    settle();

    QTest::mouseClick(bar->tab(Section::station), Qt::LeftButton);
    auto* toggle = find<widgets::PlainSymbolButton>("inspectorToggle");
    QTest::mouseClick(toggle, Qt::LeftButton);
    auto* gear = find<widgets::PlainSymbolButton>("settingsButton");
    // Set by hand because the recorder changes nothing. From storage, the click must ask for the
    // general tab and then for the window.
    model->navigation.settingsTab = app::SettingsTab::storage;
    QTest::mouseClick(gear, Qt::LeftButton);
    // Now general already shows, so the second click asks for the window alone.
    model->navigation.settingsTab = app::SettingsTab::general;
    QTest::mouseClick(gear, Qt::LeftButton);
    settle();
    // Four clicks make five calls, compared in order: the first gear click accounts for two, the
    // tab before the window. The toggle asks for false because the state shows the inspector.
    EXPECT_EQ(navigation.calls,
              (std::vector<std::string>{"select station", "setShowInspector false", "setSettingsTab general",
                                        "requestSettingsWindow", "requestSettingsWindow"}));
    // Nothing the navigation was asked reached the state, so the header still shows the state.
    EXPECT_TRUE(bar->tab(Section::observe)->selected());
    EXPECT_FALSE(bar->tab(Section::station)->selected());
    EXPECT_EQ(toggle->toolTip(), "Ocultar detalhes");

    // The state changes without any click, and the header must follow it.
    model->navigation.section = Section::station;
    model->navigation.showInspector = false;
    settle();
    EXPECT_TRUE(bar->tab(Section::station)->selected());
    EXPECT_EQ(toggle->toolTip(), "Mostrar detalhes");
    // The state now says hidden, so the same button asks for the opposite, true. A toggle that
    // kept its own flag from the first click could not be told apart by the tooltip alone, hence
    // the check of the last call.
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_EQ(navigation.calls.back(), "setShowInspector true");
}
