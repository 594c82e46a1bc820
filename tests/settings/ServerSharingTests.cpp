// The sharing section and its two sheets against the stand-in engine with an administrator token
// and read keys: the administrator authorization, issuing a read key, linking a server, revoking and
// removing by ids that must travel percent-encoded, and answers that come for an earlier connection
// or for a section or sheet that is gone.

#include "ProcessorsFixture.h"
#include "SettingsParts.h"
#include "presentation/Theme.h"
#include "settings/LinkedServerSheet.h"
#include "settings/ProcessorsTab.h"
#include "settings/ReadKeySheet.h"
#include "settings/ServerSharing.h"
#include "settings/SettingsForm.h"
#include "settings/SettingsView.h"
#include "support/QuickPresses.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <functional>

namespace orvane::settings::testing {
namespace {

using app::testing::indexOf;
using connection::ProcessorProfile;

// Drives the real widgets of the sharing section and its sheets, and judges them by what they show
// and by the requests the engine logged. A test usually pairs the local profile, builds the tab
// and waits for the section to settle, because a section still reading would change under its
// hands. Answers are scripted, refused or delayed before the click that asks for them, and the
// test then waits for the loading or busy state to end. Model, store, dialogs and clipboard are
// shared through the fixture, so what one step leaves there is what the next one finds.
const QString adminKey = QStringLiteral("orva_admin_key");

class ServerSharing : public ProcessorsFixture {
protected:
    // The local profile paired with the engine, with or without the administrator token stored.
    void linkLocal(bool withToken, std::optional<std::string> confirmed = std::string("engine")) {
        const std::string id = engineID();
        // The engine asks for no token while the model links and requires adminKey only
        // afterwards. With withToken false this gives a connected session that has nothing to
        // present for administrator requests. The log is cleared last, so the tests do not see the
        // traffic of this setup.
        control("token", QJsonObject{{"token", QJsonValue::Null}});
        linkWith([&](connection::ProcessorStore& store) {
            ProcessorProfile local = store.localProfile();
            // The default "engine" is a placeholder for the id the running engine reports; another
            // string is stored as it is, which makes a profile paired with some other engine. With
            // nullopt the confirmed id is not touched, and the profile counts as unpaired.
            if (confirmed) {
                local.confirmedProcessorID = *confirmed == "engine" ? id : *confirmed;
            }
            store.upsert(local);
            if (withToken) {
                // The profile is read back from the store so that the token is saved against the
                // version just upserted, confirmed id included. Storing the token before the
                // upsert would hand over the profile without that id.
                store.setToken(adminKey.toStdString(), *store.profile("prof_local"));
            }
        });
        requireToken(adminKey);
        clearRequests();
    }

    // The view gets a size but is not shown. That is why the tests ask isVisibleTo an ancestor,
    // which answers whether a widget would appear if that ancestor did; isVisible would be false
    // throughout. Tests that need focus, exposure or clicks by position show the view themselves.
    std::unique_ptr<ProcessorSettings> tab() {
        auto view = std::make_unique<ProcessorSettings>(processorParts(model->view()), clipboard);
        view->resize(640, 1400);
        spin();
        return view;
    }

    // The section the tab shows once the engine in use answered and the section read its lists.
    ServerSharingSettings& settledSection(ProcessorSettings& view) {
        waitFor(
            [&] {
                return view.sharing() && view.sharing()->isVisibleTo(&view) && !view.sharing()->loading();
            },
            "the section has read its lists");
        // The reference lasts only as long as the section does. A new connection brings a new
        // section, so a test that authorizes a key must call this again instead of going on with
        // the old reference.
        return *view.sharing();
    }

    static void type(QWidget& root, const char* field, const QString& text) {
        auto* edit = root.findChild<QLineEdit*>(QString::fromLatin1(field));
        // A failed ASSERT returns from this helper only. The calling test records the failure and
        // carries on.
        ASSERT_NE(edit, nullptr) << field;
        // One edit, as a paste makes it.
        edit->selectAll();
        edit->insert(text);
    }

    // Lets every pending layout run: a nested layout passes its height on one posted event at a time.
    static void runLayouts() {
        // Eight is a fixed bound on the nesting, not a test for completion. Each round delivers
        // the layout requests already posted and then runs the other events, which may post the
        // requests for the next level.
        for (int round = 0; round < 8; ++round) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
    }

    // Every line the sheet shows is as tall as its wrapped text and lies inside the sheet.
    static void expectEveryLineWhole(const QWidget& sheet, const char* when) {
        for (const QLabel* label : sheet.findChildren<QLabel*>()) {
            // Hidden labels are skipped because a layout gives them no room, so their geometry
            // says nothing. A sheet has such labels whenever one of its bodies or messages is not
            // in use.
            if (!label->isVisibleTo(&sheet) || label->text().isEmpty()) {
                continue;
            }
            EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                << when << ": " << label->text().toStdString();
            // Labels may sit inside nested bodies, so the position is mapped to the sheet before
            // comparing. contains asks for the whole rectangle, and a label cut at an edge fails
            // even when most of it shows.
            const QRect inSheet(label->mapTo(&sheet, QPoint()), label->size());
            EXPECT_TRUE(sheet.rect().contains(inSheet)) << when << ": " << label->text().toStdString();
        }
    }

    // Gives the distance from the sheet's top whatever the nesting of the child. -1 marks a name
    // that was not found.
    static int topIn(const QWidget& sheet, const char* name) {
        const auto* child = sheet.findChild<QWidget*>(QString::fromLatin1(name));
        return child == nullptr ? -1 : child->mapTo(&sheet, QPoint()).y();
    }

    // A missing label and a hidden one both give an empty string, so comparing with QString()
    // means "no error on show". Visibility is measured up to the window, which also covers a
    // hidden block or section around the label.
    static QString errorText(const QWidget& root, const char* name) {
        auto* label = root.findChild<QLabel*>(QString::fromLatin1(name));
        return label != nullptr && label->isVisibleTo(root.window()) ? label->text() : QString();
    }
};

// With no token stored the section settles without asking for anything, so the wait ends although
// no list was read. The -1 from the log search is the proof: the engine was not even asked and
// refused.
TEST_F(ServerSharing, WithoutATokenNothingIsReadAndOnlyTheAuthorizationIsOffered) {
    linkLocal(false);
    auto view = tab();
    ServerSharingSettings& section = settledSection(*view);
    EXPECT_TRUE(find<QWidget>(section, "adminBlock")->isVisibleTo(&section));
    EXPECT_FALSE(find<QPushButton>(section, "createShare")->isEnabled());
    EXPECT_FALSE(find<QPushButton>(section, "addLinked")->isEnabled());
    auto* authorize = find<QPushButton>(section, "authorizeButton");
    EXPECT_FALSE(authorize->isEnabled()) << "no key typed";
    type(section, "adminKeyField", QStringLiteral(" "));
    EXPECT_TRUE(authorize->isEnabled()) << "a key of spaces is sent as typed";
    EXPECT_EQ(find<QLineEdit>(section, "adminKeyField")->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(find<QLabel>(section, "noLinked")->isVisibleTo(&section));
    EXPECT_EQ(indexOf(rawPaths(), "GET /shares"), -1);

    // The engine on this computer says where its administrator key is.
    EXPECT_TRUE(find<QLabel>(section, "adminKeyPlace")->isVisibleTo(&section));
}

// An engine on this computer started without a token keeps its administrator key in admin.key of
// its data folder: the section names the file, and the folder once the engine reported it (this
// fixture runs no health probe: the answer is put in place as the probe would).
TEST_F(ServerSharing, TheEngineOnThisComputerSaysWhereItsAdministratorKeyIs) {
    control("token", QJsonObject{{"token", QJsonValue::Null}});
    linkWith();
    auto view = tab();
    ServerSharingSettings& section = settledSection(*view);
    auto* place = find<QLabel>(section, "adminKeyPlace");
    EXPECT_TRUE(place->isVisibleTo(&section));
    const QString start = "Iniciado sem token, o motor deste computador guarda a chave de administrador no "
                          "arquivo admin.key da sua pasta de dados";
    const QString end = ", legível só pelo seu usuário.";
    // Both values must still be absent, or the first comparison would not be about the sentence
    // without a folder. The expected text is kept in two halves because the folder, once known,
    // goes between them in parentheses and the rest stays the same.
    ASSERT_FALSE(model->link.health.peek());
    ASSERT_FALSE(model->link.processor.peek());
    EXPECT_EQ(place->text(), start + end);

    records::Health health;
    health.ok = true;
    health.dataDir = "/var/lib/orvane motor";
    // Setting the value on the model is enough: the label follows it without a click or a new
    // section. The path holds a space, which must appear unchanged.
    model->link.health.set(health);
    waitFor([&] { return place->text() == start + " (/var/lib/orvane motor)" + end; }, "the folder is named");
}

TEST_F(ServerSharing, AnAdministratorKeyIsRefusedForAnotherEngineAndWhenItOnlyReads) {
    linkLocal(false);
    // The engine is given a read key it recognizes, so the second case is a valid key with too
    // little authority and the third an unknown one. Both must end in the same text.
    seedSharing(QJsonArray{QJsonObject{
        {"id", "read/1"}, {"name", "Leitor"}, {"scopes", QJsonArray{"state"}}, {"token", "orvr_read_key"}}});
    auto view = tab();
    ServerSharingSettings& section = settledSection(*view);
    const QString denied =
        QStringLiteral("Acesso negado. Confira o token de administrador deste servidor e a chave "
                       "de leitura do servidor que deseja vincular.");
    // The first case pairs the right key with a wrong confirmed id, so only the identity of the
    // engine can cause its refusal. The other two restore the engine's own id, leaving the key as
    // the sole reason.
    const struct {
        std::string confirmed;
        QString key;
        QString text;
    } cases[] = {
        {"proc_other", adminKey,
         QStringLiteral(
             "Outro motor respondeu. Teste e confirme o pareamento deste perfil antes de autorizar o "
             "compartilhamento.")},
        {engineID(), QStringLiteral("orvr_read_key"), denied},
        {engineID(), QStringLiteral("wrong"), denied},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        ProcessorProfile local = model->store->localProfile();
        local.confirmedProcessorID = c.confirmed;
        model->store->upsert(local);
        type(section, "adminKeyField", c.key);
        click(section, "authorizeButton");
        // Loading starts within the click itself, before any answer can arrive, and the button is
        // disabled with it. The checks after the wait show both undone, so the next round of the
        // loop can press again.
        EXPECT_TRUE(section.loading());
        EXPECT_FALSE(find<QPushButton>(section, "authorizeButton")->isEnabled());
        waitFor([&] { return !section.loading(); }, "the check ends");
        EXPECT_EQ(section.error().value_or(QString()), c.text);
        EXPECT_EQ(errorText(section, "sharingError"), c.text);
        EXPECT_TRUE(tokens->values.empty()) << "nothing is stored";
        EXPECT_EQ(find<QLineEdit>(section, "adminKeyField")->text(), c.key) << "the typed key stays";
        EXPECT_TRUE(find<QPushButton>(section, "authorizeButton")->isEnabled());
    }
}

TEST_F(ServerSharing, TheSecondClickOfADoubleClickAfterAQuickRefusalTestsNothing) {
    linkLocal(false);
    auto view = tab();
    view->resize(640, 1400);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    ServerSharingSettings& section = settledSection(*view);
    type(section, "adminKeyField", QStringLiteral("wrong"));
    auto* authorize = find<QPushButton>(section, "authorizeButton");
    // The point is taken once, in the view's coordinates, and the presses go to the view at that
    // point. If an error line pushed the button down, the second press would hit something else
    // and the test would prove nothing, hence the comparison further on.
    const QPoint at = authorize->mapTo(view.get(), authorize->rect().center());
    const auto tests = [&] {
        const std::vector<std::string> paths = rawPaths();
        return std::count(paths.begin(), paths.end(), std::string("GET /processor"));
    };
    // Linking asks for GET /processor as well. Clearing the log here leaves only the key tests in
    // the count.
    clearRequests();

    orvane::testing::timedClick(view.get(), at, 21'000'000);
    // The engine refuses the key before the second click of the double click comes.
    waitFor([&] { return !section.loading() && section.error().has_value(); }, "the key is refused");
    ASSERT_EQ(tests(), 1);
    // The button is enabled again before the second press, so it is not the disabled state that
    // stops it. What has to stop it is the closeness of the two presses.
    ASSERT_TRUE(authorize->isEnabled());
    // The refusal moves nothing above the button: the second click lands on it.
    spin();
    EXPECT_EQ(authorize->mapTo(view.get(), authorize->rect().center()), at);
    // The stamps are given by hand, so the result does not depend on how long the refusal took.
    // 21'000'150 is 150 after the first press and belongs to the same double click; 21'002'000 is
    // 1850 after the second and counts as a new one.
    orvane::testing::timedClick(view.get(), at, 21'000'150);
    spin();
    EXPECT_FALSE(section.loading());
    EXPECT_EQ(tests(), 1) << "one intent, one test";

    // A click of its own tests again.
    orvane::testing::timedClick(view.get(), at, 21'002'000);
    waitFor([&] { return !section.loading(); }, "the second test ends");
    EXPECT_EQ(tests(), 2);
}

TEST_F(ServerSharing, ADoubleClickOnRefreshReadsTheListsOnce) {
    linkLocal(true);
    auto view = tab();
    view->resize(640, 1400);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    ServerSharingSettings& section = settledSection(*view);
    auto* refresh = find<QPushButton>(section, "refreshLinks");
    const QPoint at = refresh->mapTo(view.get(), refresh->rect().center());
    // One reading of the lists makes one GET /shares, so counting that path counts the readings.
    // The log is cleared after the section settled, which removes its first reading from the
    // count.
    const auto reads = [&] {
        const std::vector<std::string> paths = rawPaths();
        return std::count(paths.begin(), paths.end(), std::string("GET /shares"));
    };
    clearRequests();

    orvane::testing::timedClick(view.get(), at, 23'000'000);
    // The lists are in before the second click comes.
    waitFor([&] { return !section.loading(); }, "the lists are read");
    ASSERT_EQ(reads(), 1);
    // As the lists are already in and the button is live, a second reading would be possible here.
    // The press stamped 150 later must still be swallowed, while the one stamped 2000 after the
    // first reads again.
    ASSERT_TRUE(refresh->isEnabled());
    orvane::testing::timedClick(view.get(), at, 23'000'150);
    spin();
    EXPECT_FALSE(section.loading());
    EXPECT_EQ(reads(), 1) << "one intent, one read";

    orvane::testing::timedClick(view.get(), at, 23'002'000);
    waitFor([&] { return !section.loading(); }, "read again");
    EXPECT_EQ(reads(), 2);
}

TEST_F(ServerSharing, AnUnpairedProfileIsAskedToPairFirstAndNothingIsSent) {
    linkLocal(false, std::nullopt);
    auto view = tab();
    ServerSharingSettings& section = settledSection(*view);
    type(section, "adminKeyField", adminKey);
    click(section, "authorizeButton");
    // The refusal is decided on the spot from the profile, so loading is already false right after
    // the click and no wait is needed. The spin that follows gives a request sent by mistake the
    // time to show up in the log.
    EXPECT_FALSE(section.loading());
    EXPECT_EQ(section.error().value_or(QString()),
              QStringLiteral(
                  "Teste e pareie este perfil na lista de perfis antes de autorizar o compartilhamento."));
    spin();
    EXPECT_EQ(indexOf(rawPaths(), "GET /processor"), -1);
}

TEST_F(ServerSharing, AnAuthorizedKeyIsStoredAndTheKeysAreReadWithIt) {
    linkLocal(false);
    seedSharing(QJsonArray{
        QJsonObject{{"id", "key/1"}, {"name", "Estação Sul"}, {"scopes", QJsonArray{"state", "events"}}}});
    auto view = tab();
    // A pointer, not a reference, because this section is replaced during the test. After the
    // authorization it serves only for comparison with the new one and is not dereferenced.
    ServerSharingSettings* first = &settledSection(*view);
    const std::int64_t counter = model->epochs.counter;
    type(*first, "adminKeyField", adminKey);
    click(*first, "authorizeButton");
    waitFor([&] { return storedToken("prof_local").has_value(); }, "the key is stored");
    EXPECT_EQ(storedToken("prof_local"), adminKey.toStdString());
    // The counter must rise by exactly one: storing the key reopens the session once. Without the
    // reopening the model would go on with a connection made before it had the key.
    EXPECT_EQ(model->epochs.counter, counter + 1) << "the session is reopened";
    // Three waits follow one another because the new section appears before the connection is up,
    // and its lists come later still. Reading the shares after the first wait could find an empty
    // list.
    waitFor([&] { return view->sharing() != first; }, "a new section for the new connection");
    waitFor([&] { return model->link.connection.peek().isConnected(); }, "connected again");
    ServerSharingSettings& section = settledSection(*view);
    ASSERT_EQ(section.shares().size(), 1u);
    EXPECT_EQ(find<QLabel>(section, "shareName")->text(), QStringLiteral("Estação Sul"));
    EXPECT_EQ(find<QLabel>(section, "shareScopes")->text(), QStringLiteral("estado, eventos"));
    EXPECT_EQ(find<QLineEdit>(section, "adminKeyField")->text(), QString());
    EXPECT_FALSE(find<QWidget>(section, "adminBlock")->isVisibleTo(&section));
    EXPECT_TRUE(find<QPushButton>(section, "createShare")->isEnabled());
    bool sharesReadWithKey = false;
    for (const app::testing::LoggedRequest& request : requests()) {
        // One matching request is enough, so the results are accumulated. The first section had no
        // token and read nothing, which means a match comes from a read made after the
        // authorization.
        sharesReadWithKey |=
            request.path == "/shares" && request.authorization == "Bearer " + adminKey.toStdString();
    }
    EXPECT_TRUE(sharesReadWithKey);
}

TEST_F(ServerSharing, TheTabStaysAtTheSectionWhileTheAuthorizedSectionLoads) {
    linkLocal(false);
    seedSharing(
        QJsonArray{QJsonObject{{"id", "key/1"}, {"name", "Estação Sul"}, {"scopes", QJsonArray{"state"}}}});
    auto view = tab();
    // At a height of 420 the page is longer than its viewport and has to scroll; the tall default
    // would leave nothing to test. The window must also be active, since hasFocus is false for
    // widgets of an inactive one.
    view->resize(640, 420);
    view->show();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    ServerSharingSettings* first = &settledSection(*view);
    auto* page = view->findChild<FormPage*>();
    ASSERT_NE(page, nullptr);
    // Scrolled down to the section, as the operator is when typing the key.
    page->ensureWidgetVisible(find<QWidget>(*first, "authorizeButton"));
    QScrollBar* bar = page->verticalScrollBar();
    ASSERT_GT(bar->value(), 0);
    type(*first, "adminKeyField", adminKey);
    // Pressed with the mouse: the button has the focus, and is disabled while the key is tested.
    auto* authorize = find<QPushButton>(*first, "authorizeButton");
    QTest::mouseClick(authorize, Qt::LeftButton);
    auto* picker = find<QComboBox>(*view, "processorPicker");
    // Qt passes the focus of a widget being disabled to the next one in the tab chain, and a
    // scroll area follows it. Left alone, that could carry the operator to the picker at the
    // page's top.
    EXPECT_FALSE(picker->hasFocus());
    waitFor([&] { return view->sharing() != first; }, "a new section for the new connection");
    waitFor([&] { return !view->sharing()->loading() && model->link.connection.peek().isConnected(); },
            "the new section has read its lists");
    spin();
    EXPECT_FALSE(picker->hasFocus()) << "the focus stays in the section, off the processor picker";
    // isAncestorOf is false for the widget itself, so the section holding the focus directly needs
    // its own comparison.
    EXPECT_TRUE(view->sharing()->isAncestorOf(QApplication::focusWidget()) ||
                QApplication::focusWidget() == view->sharing());
    // The page may get shorter (the authorization goes), but the operator finds the next step, the
    // read key, in view: not the profiles at the page's top.
    const auto* create = find<QWidget>(*view->sharing(), "createShare");
    // The position is mapped to the viewport, where the scroll offset is already accounted for.
    // The whole button must lie inside, so a half-visible one fails.
    const QRect inViewport(create->mapTo(page->viewport(), QPoint()), create->size());
    EXPECT_TRUE(page->viewport()->rect().contains(inViewport))
        << "at " << bar->value() << " of " << bar->maximum() << ", the key button at " << inViewport.y();
}

TEST_F(ServerSharing, APressedButtonKeepsThePageAndTheFocusWhereTheOperatorIs) {
    linkLocal(true);
    auto view = tab();
    view->resize(640, 420);
    view->show();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    ServerSharingSettings* section = &settledSection(*view);
    auto* page = view->findChild<FormPage*>();
    ASSERT_NE(page, nullptr);
    auto* refresh = find<QPushButton>(*section, "refreshLinks");
    page->ensureWidgetVisible(refresh);
    QScrollBar* bar = page->verticalScrollBar();
    // Later comparisons use this offset as the place the operator left. It must be above zero, or
    // a page jumping to its top would look the same as one that stayed.
    const int scrolled = bar->value();
    ASSERT_GT(scrolled, 0);
    auto* picker = find<QComboBox>(*view, "processorPicker");

    // "Atualizar vínculos" is disabled while the lists are read again: the focus stays in the
    // section, the page where it was, and the button has the focus again once they are in.
    QTest::mouseClick(refresh, Qt::LeftButton);
    EXPECT_TRUE(section->loading());
    EXPECT_FALSE(refresh->isEnabled());
    EXPECT_FALSE(picker->hasFocus());
    EXPECT_EQ(bar->value(), scrolled);
    waitFor([&] { return !section->loading(); }, "the lists are read again");
    spin();
    EXPECT_EQ(bar->value(), scrolled);
    EXPECT_TRUE(refresh->hasFocus());

    // Pressed at the page's bottom, the section keeps its height while it reads (its "none" line
    // goes for the moment): the page does not shrink, so it neither scrolls under the pointer nor
    // comes back elsewhere.
    bar->setValue(bar->maximum());
    spin();
    const int bottom = bar->value();
    const int height = section->height();
    // Holding the answer keeps the section in its loading state through the spin, so that height
    // and offset are measured while it reads. An immediate answer could bring the final layout
    // back before the checks.
    delay("GET", "/shares", 0.3);
    QTest::mouseClick(refresh, Qt::LeftButton);
    ASSERT_TRUE(section->loading());
    spin();
    EXPECT_EQ(section->height(), height);
    // At the maximum, the offset is the first thing to suffer from a shorter page: the scroll bar
    // clamps its value to the new range and does not return when the page grows again. Equal
    // height during the read is what prevents this.
    EXPECT_EQ(bar->value(), bottom) << "while the lists are read";
    waitFor([&] { return !section->loading(); }, "the lists are read again");
    spin();
    EXPECT_EQ(bar->value(), bottom) << "once they are in";
    EXPECT_TRUE(refresh->hasFocus());
    bar->setValue(scrolled);
    spin();

    // The processor picker takes the focus from the operator's hand only.
    picker->setFocus();
    EXPECT_FALSE(picker->hasFocus()) << "focus handed by code goes elsewhere";
    EXPECT_EQ(bar->value(), scrolled);
    QTest::mouseClick(picker, Qt::LeftButton);
    // The click may open the list of the combo box, and an open popup takes the active window. It
    // is closed and the view activated again before the focus is read.
    if (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    }
    EXPECT_TRUE(picker->hasFocus()) << "a click takes it";
}

TEST_F(ServerSharing, TheProfileChangingDuringTheCheckEndsTheWaitWithAMessage) {
    linkLocal(false);
    auto view = tab();
    ServerSharingSettings& section = settledSection(*view);
    // The answer is held back so that the rename falls between the request and its reply. Without
    // the delay the key could be stored before the profile changes.
    delay("GET", "/processor", 0.5);
    type(section, "adminKeyField", adminKey);
    click(section, "authorizeButton");
    // Renamed in the store: the same connection, but no longer the profile the key was checked for.
    ProcessorProfile renamed = model->store->localProfile();
    renamed.name = "Outro nome";
    model->store->upsert(renamed);
    waitFor([&] { return !section.loading(); }, "the section leaves the loading state");
    // The key itself is the right one and the engine would accept it, so the message comes from
    // the changed profile alone. Nothing is stored: the result belongs to a profile that no longer
    // exists in that form.
    EXPECT_EQ(section.error().value_or(QString()),
              QString::fromUtf8(ServerSharingSettings::profileChangedText));
    EXPECT_TRUE(tokens->values.empty());
    EXPECT_TRUE(find<QPushButton>(section, "authorizeButton")->isEnabled());
}

TEST_F(ServerSharing, ACreatedReadKeyIsShownOnceMaskedAndCopiedAsIs) {
    linkLocal(true);
    auto view = tab();
    ServerSharingSettings& section = settledSection(*view);
    click(section, "createShare");
    ReadKeySheet* sheet = section.readKeySheet();
    ASSERT_NE(sheet, nullptr);
    auto* create = find<QPushButton>(*sheet, "createButton");
    // White space alone, a line break included, does not count as a name. In the next input the
    // outer spaces are cut before sending: "  Estação Sul  " travels as "Estação Sul".
    type(*sheet, "nameField", QStringLiteral(" \n "));
    EXPECT_FALSE(create->isEnabled());
    type(*sheet, "nameField", QStringLiteral("  Estação Sul  "));
    create->click();
    EXPECT_FALSE(find<QPushButton>(*sheet, "cancelButton")->isEnabled());
    waitFor([&] { return !sheet->busy(); }, "the answer");
    // The sheet stays open after success and swaps its form for the key, because this is the only
    // moment the key can be read. The list keeps just the name and scopes.
    ASSERT_TRUE(find<QWidget>(*sheet, "keyBody")->isVisibleTo(sheet));
    EXPECT_EQ(tree(bodies("POST", "/shares").at(0)), tree(R"({"name": "Estação Sul"})"));
    auto* key = find<QLineEdit>(*sheet, "keyField");
    EXPECT_EQ(key->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(key->isReadOnly());
    EXPECT_TRUE(key->text().startsWith(QStringLiteral("orvr_")));
    auto* copy = find<QPushButton>(*sheet, "copyButton");
    EXPECT_EQ(copy->text(), QStringLiteral("Copiar chave de leitura"));
    copy->click();
    // The second press copies again instead of being ignored or clearing the clipboard, so two
    // equal entries are expected. The caption changes with the first copy and remains.
    copy->click();
    EXPECT_EQ(clipboard->copied, (std::vector<QString>{key->text(), key->text()}));
    EXPECT_EQ(copy->text(), QStringLiteral("Chave copiada"));
    EXPECT_EQ(
        find<QLabel>(*sheet, "permissions")->text(),
        QStringLiteral("Permissões: câmera ao vivo, estado, fontes, cenas, eventos. Revogue a chave na lista "
                       "quando não quiser mais compartilhar."));

    click(*sheet, "doneButton");
    // Closing the sheet triggers a new read of the list, and both must be over before the name is
    // checked. The sheet pointer must not be used from here on; the section is asked for its
    // current sheet.
    waitFor(
        [&] {
            return section.readKeySheet() == nullptr && !section.loading() && section.shares().size() == 1;
        },
        "the list is read again");
    EXPECT_EQ(find<QLabel>(section, "shareName")->text(), QStringLiteral("Estação Sul"));

    click(section, "createShare");
    EXPECT_EQ(find<QLineEdit>(*section.readKeySheet(), "nameField")->text(), QString())
        << "a new opening starts empty";
    EXPECT_FALSE(find<QWidget>(*section.readKeySheet(), "keyBody")->isVisibleTo(section.readKeySheet()));
}

TEST_F(ServerSharing, AKeyAnswerWithoutTheKeyKeepsTheForm) {
    linkLocal(true);
    auto view = tab();
    ServerSharingSettings& section = settledSection(*view);
    // The status is 200 but the body has no token, so success is judged by the presence of the
    // key, not by the status. The engine may have created the share all the same, which is why the
    // text asks for a refresh before another try.
    script("POST", "/shares", 200, QJsonObject{{"id", "k1"}, {"name", "Estação"}, {"scopes", QJsonArray{}}});
    click(section, "createShare");
    ReadKeySheet* sheet = section.readKeySheet();
    type(*sheet, "nameField", QStringLiteral("Estação"));
    click(*sheet, "createButton");
    waitFor([&] { return !sheet->busy(); }, "the answer");
    EXPECT_TRUE(find<QWidget>(*sheet, "formBody")->isVisibleTo(sheet));
    EXPECT_EQ(errorText(*sheet, "sheetError"),
              QStringLiteral("A resposta não trouxe a chave. Atualize a lista antes de tentar novamente."));
    EXPECT_EQ(find<QLineEdit>(*sheet, "nameField")->text(), QStringLiteral("Estação"));
}

TEST_F(ServerSharing, ALinkSendsTheHttpsOriginWithoutTheDefaultPortAndTheKeyAsTyped) {
    linkLocal(true);
    auto view = tab();
    ServerSharingSettings& section = settledSection(*view);
    click(section, "addLinked");
    LinkedServerSheet* sheet = section.linkedServerSheet();
    ASSERT_NE(sheet, nullptr);
    auto* link = find<QPushButton>(*sheet, "linkButton");
    type(*sheet, "nameField", QStringLiteral("  Outro  "));
    type(*sheet, "tokenField", QStringLiteral(" orvr_k "));
    type(*sheet, "addressField", QStringLiteral("http://127.0.0.2:8443"));
    EXPECT_TRUE(find<QLabel>(*sheet, "addressProblem")->isVisibleTo(sheet));
    EXPECT_FALSE(link->isEnabled()) << "plain HTTP is refused even on loopback";
    type(*sheet, "addressField", QStringLiteral("HTTPS://127.0.0.2:443/"));
    EXPECT_FALSE(find<QLabel>(*sheet, "addressProblem")->isVisibleTo(sheet));
    ASSERT_TRUE(link->isEnabled());

    // First a refusal, then the engine links it.
    refuse("POST", "/peers", QStringLiteral("x"), 403);
    link->click();
    EXPECT_EQ(link->text(), QStringLiteral("Testando…"));
    waitFor([&] { return !sheet->busy(); }, "the refusal");
    // The engine's own text here is just "x", so the words shown come from the sheet's handling of
    // the 403. The key stays in its field and the operator can try again without pasting it anew.
    EXPECT_TRUE(errorText(*sheet, "sheetError").startsWith(QStringLiteral("Acesso negado.")));
    EXPECT_EQ(find<QLineEdit>(*sheet, "tokenField")->text(), QStringLiteral(" orvr_k ")) << "the key stays";
    script("POST", "/peers", 200,
           QJsonObject{{"id", "peer_1"},
                       {"name", "Outro"},
                       {"url", "https://127.0.0.2"},
                       {"processor_id", "p2"},
                       {"scopes", QJsonArray{"state"}}});
    link->click();
    waitFor([&] { return section.linkedServerSheet() == nullptr; }, "the sheet closes by itself");
    const std::vector<QJsonObject> sent = bodies("POST", "/peers");
    // The refused attempt was sent too, so two bodies are logged and the accepted one is at index
    // 1. The name lost its outer spaces, while the key keeps them, since a key may not be altered.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(tree(sent[1]), tree(R"({"name": "Outro", "url": "https://127.0.0.2", "token": " orvr_k "})"));
}

// A repeat that lands while a request is out, from the same sheet or from a second one on the same
// model, sends nothing: the request holds the model's busy key until its answer is in.
TEST_F(ServerSharing, ARepeatWhileTheRequestIsOutSendsOneRequest) {
    linkLocal(true);
    auto view = tab();
    ServerSharingSettings& section = settledSection(*view);

    click(section, "createShare");
    ReadKeySheet* keySheet = section.readKeySheet();
    ASSERT_NE(keySheet, nullptr);
    type(*keySheet, "nameField", QStringLiteral("Estação"));
    // This second sheet is built by hand on the same model and connection, which the section would
    // not do. It shows that the guard is shared through the model and not held by one sheet.
    ReadKeySheet other(sheetParts(model->view()), model->link.api.peek(), QStringLiteral("Local"), clipboard);
    type(other, "nameField", QStringLiteral("Outra"));
    // The methods are called directly because a disabled button would swallow the repeats. This
    // way the guard inside create is what gets tested.
    keySheet->create();
    keySheet->create();
    other.create();
    EXPECT_FALSE(other.busy()) << "the second sheet took nothing";
    waitFor([&] { return !keySheet->busy(); }, "the key answer");
    EXPECT_EQ(bodies("POST", "/shares").size(), 1u);
    click(*keySheet, "doneButton");
    waitFor([&] { return section.readKeySheet() == nullptr && !section.loading(); },
            "the list is read again");

    click(section, "addLinked");
    LinkedServerSheet* linkSheet = section.linkedServerSheet();
    ASSERT_NE(linkSheet, nullptr);
    type(*linkSheet, "nameField", QStringLiteral("Outro"));
    type(*linkSheet, "tokenField", QStringLiteral("orvr_k"));
    type(*linkSheet, "addressField", QStringLiteral("https://127.0.0.2"));
    // The link is refused on purpose: a success would close the sheet and leave nothing to call a
    // second time. The later attempt, sent after the first answer, proves that the guard is
    // released even by a failure.
    refuse("POST", "/peers", QStringLiteral("x"), 403);
    linkSheet->add();
    linkSheet->add();
    waitFor([&] { return !linkSheet->busy(); }, "the link answer");
    EXPECT_EQ(bodies("POST", "/peers").size(), 1u);
    refuse("POST", "/peers", QStringLiteral("x"), 403);
    linkSheet->add();
    waitFor([&] { return !linkSheet->busy(); }, "the second answer");
    EXPECT_EQ(bodies("POST", "/peers").size(), 2u) << "the key went with the first answer";
}

TEST_F(ServerSharing, TheSheetsShowEveryLineWholeAndKeepTheirFieldsInPlace) {
    linkLocal(true);
    auto view = tab();
    ServerSharingSettings& section = settledSection(*view);

    // The key body replaces the form in one pass: its instruction, read at the one moment the key can
    // be copied, must have its wrapped height above the key field.
    click(section, "createShare");
    ReadKeySheet* keySheet = section.readKeySheet();
    ASSERT_NE(keySheet, nullptr);
    type(*keySheet, "nameField", QStringLiteral("Estação Sul"));
    click(*keySheet, "createButton");
    waitFor([&] { return !keySheet->busy(); }, "the key");
    runLayouts();
    expectEveryLineWhole(*keySheet, "key shown");
    const auto* instruction = find<QLabel>(*keySheet, "keyInstruction");
    // Mapping the point at the label's full height gives its bottom edge in the sheet. That edge
    // has to lie above the top of the key field, so overlapping text fails.
    EXPECT_LT(instruction->mapTo(keySheet, QPoint(0, instruction->height())).y(),
              topIn(*keySheet, "keyField"));
    click(*keySheet, "doneButton");
    waitFor([&] { return section.readKeySheet() == nullptr && !section.loading(); }, "closed");

    click(section, "addLinked");
    LinkedServerSheet* sheet = section.linkedServerSheet();
    ASSERT_NE(sheet, nullptr);
    runLayouts();
    // The three positions are recorded before any message is shown. They are the reference for
    // each later state, so space for a message has to be reserved or found elsewhere than above a
    // field.
    const std::vector<int> places{topIn(*sheet, "nameField"), topIn(*sheet, "addressField"),
                                  topIn(*sheet, "tokenField")};
    // The layouts run to their end before measuring; an earlier look could find the fields in the
    // old place and pass. The states visited are a message appearing, leaving, an error after
    // sending, and typing over that error.
    const auto fieldsStay = [&](const char* when) {
        runLayouts();
        EXPECT_EQ((std::vector<int>{topIn(*sheet, "nameField"), topIn(*sheet, "addressField"),
                                    topIn(*sheet, "tokenField")}),
                  places)
            << when;
        expectEveryLineWhole(*sheet, when);
    };
    type(*sheet, "nameField", QStringLiteral("Outro"));
    type(*sheet, "tokenField", QStringLiteral("orvr_k"));
    type(*sheet, "addressField", QStringLiteral("http://127.0.0.2"));
    ASSERT_TRUE(find<QLabel>(*sheet, "addressProblem")->isVisibleTo(sheet));
    fieldsStay("an address refused");
    type(*sheet, "addressField", QStringLiteral("https://127.0.0.2"));
    fieldsStay("the address mended");
    refuse("POST", "/peers", QStringLiteral("O outro servidor recusou a chave de leitura informada."), 403);
    click(*sheet, "linkButton");
    waitFor([&] { return !sheet->busy(); }, "the refusal");
    ASSERT_FALSE(errorText(*sheet, "sheetError").isEmpty());
    fieldsStay("after an error");
    type(*sheet, "addressField", QStringLiteral("https://127.0.0.3"));
    fieldsStay("typing after an error");
    sheet->reject();
}

TEST_F(ServerSharing, RevokingAndRemovingAskFirstAndSendTheIdsAsOneEncodedSegment) {
    linkLocal(true);
    seedSharing(
        QJsonArray{QJsonObject{{"id", "key/1"}, {"name", "Estação Sul"}, {"scopes", QJsonArray{"state"}}}},
        QJsonArray{QJsonObject{{"id", "peer/1"},
                               {"name", "Outro"},
                               {"url", "https://127.0.0.2"},
                               {"processor_id", "p2"},
                               {"scopes", QJsonArray{"state", "zones"}}}});
    auto view = tab();
    ServerSharingSettings& section = settledSection(*view);
    ASSERT_EQ(section.shares().size(), 1u);
    ASSERT_EQ(model->link.linkedProcessors.peek().size(), 1u);
    // A scope with a known label is translated, as state to "estado", and one without is shown by
    // its own name, as "zones".
    EXPECT_EQ(find<QLabel>(section, "linkedDetail")->text(),
              QStringLiteral("https://127.0.0.2 · estado, zones"));

    click(section, "revokeShare"); // "Cancelar"
    ASSERT_EQ(dialogs->asked.size(), 1u);
    EXPECT_EQ(dialogs->asked[0].message, "Revogar esta chave de leitura?");
    EXPECT_EQ(dialogs->asked[0].buttons.front(), "Revogar Estação Sul");
    // The dialog was answered with its cancel button. The spin lets a request sent regardless
    // reach the log before its absence is checked.
    spin();
    EXPECT_EQ(indexOf(rawPaths(), "DELETE /shares/key%2F1"), -1);

    // A confirmation answered twice before the first removal went out revokes once.
    const records::ServerShare share = section.shares().front();
    section.revoke(share);
    section.revoke(share);
    waitFor([&] { return !section.loading() && section.shares().empty(); }, "revoked and read again");
    // The slash in the id becomes %2F, keeping "key/1" one path segment. Unencoded, the path
    // /shares/key/1 would have a segment more and name something else.
    EXPECT_EQ(std::ranges::count(rawPaths(), std::string("DELETE /shares/key%2F1")), 1);
    // Index 0 selects the front button, the one that carries the destructive action, so from here
    // the confirmation is accepted.
    dialogs->answers = {0, 0};

    click(section, "removeLinked");
    EXPECT_EQ(dialogs->asked.back().buttons.front(), "Remover Outro");
    // The linked servers live in the model and not in the section, unlike the shares, so the wait
    // looks at both the section's loading state and the model's list.
    waitFor([&] { return !section.loading() && model->link.linkedProcessors.peek().empty(); },
            "removed and read again");
    EXPECT_NE(indexOf(rawPaths(), "DELETE /peers/peer%2F1"), -1);
    EXPECT_FALSE(section.error());
}

TEST_F(ServerSharing, EachShowingStartsFreshAndATypedKeyGoesWithTheSection) {
    linkLocal(true);
    seedSharing(QJsonArray{QJsonObject{{"id", "key1"}, {"name", "Leitor"}, {"scopes", QJsonArray{"state"}}}},
                QJsonArray{QJsonObject{{"id", "peer1"},
                                       {"name", "Outro"},
                                       {"url", "https://127.0.0.2"},
                                       {"processor_id", "p2"},
                                       {"scopes", QJsonArray{"state"}}}});
    // The whole settings window is used because hiding comes from outside the section: from a
    // change of tab or from closing the window. The section is then found by its object name.
    SettingsView window(windowParts(model->view()),
                        [this](const app::ClientPrefs& prefs) { prefs.save(*defaults); });
    model->navigation.settingsTab.set(app::SettingsTab::processors);
    window.show();
    ServerSharingSettings* section = nullptr;
    waitFor(
        [&] {
            section = window.findChild<ServerSharingSettings*>("sharingSection");
            return section && !section->loading() && section->shares().size() == 1;
        },
        "the section has read its lists");
    const auto reads = [&] {
        const std::vector<std::string> paths = rawPaths();
        return std::count(paths.begin(), paths.end(), "GET /shares");
    };

    // Both ways of hiding must have the same effect, so they run through one body. The second
    // round starts from the settled state that the first one checks at its end.
    const struct {
        const char* what;
        std::function<void()> hideAndShow;
    } showings[] = {
        {"another tab",
         [&] {
             model->navigation.settingsTab.set(app::SettingsTab::general);
             spin();
             model->navigation.settingsTab.set(app::SettingsTab::processors);
         }},
        {"the window closed and opened again",
         [&] {
             window.close();
             spin();
             window.show();
         }},
    };
    for (const auto& showing : showings) {
        SCOPED_TRACE(showing.what);
        // A failed read leaves its error and the administrator block; a key is typed into it.
        refuse("GET", "/shares", QStringLiteral("x"), 404);
        click(*section, "refreshLinks");
        waitFor([&] { return section->error().has_value(); }, "the read failed");
        type(*section, "adminKeyField", QStringLiteral("orva_typed_key"));
        ASSERT_TRUE(find<QWidget>(*section, "adminBlock")->isVisible());
        // The count is taken after the failed read, so that read is not part of it. Showing the
        // section again must then add exactly one.
        const auto before = reads();

        showing.hideAndShow();
        // The field is checked at once, before the new read ends, which ties the clearing to the
        // hiding and not to a successful answer.
        EXPECT_EQ(find<QLineEdit>(*section, "adminKeyField")->text(), QString()) << "cleared when hidden";
        waitFor([&] { return !section->loading() && section->shares().size() == 1; }, "read anew");
        EXPECT_EQ(reads(), before + 1);
        EXPECT_FALSE(section->error());
        EXPECT_TRUE(errorText(*section, "sharingError").isEmpty());
        EXPECT_FALSE(find<QWidget>(*section, "adminBlock")->isVisible());
        // The same object has to come back: hiding resets the section but does not rebuild it.
        // Only a new connection makes a new one.
        EXPECT_EQ(window.findChild<ServerSharingSettings*>("sharingSection"), section) << "same connection";
    }
    saveShot(window, QStringLiteral("settings-sharing-reopened"));

    // The two destructive buttons say so.
    for (const char* name : {"revokeShare", "removeLinked"}) {
        auto* button = find<QPushButton>(*section, name);
        // The property marks the role and the palette shows its result. Both are checked, since a
        // button could carry the mark and still be painted like the others.
        EXPECT_TRUE(button->property("destructive").toBool()) << name;
        EXPECT_EQ(button->palette().color(QPalette::Active, QPalette::ButtonText), presentation::Theme::red())
            << name;
    }
}

// A read of the linked servers that the model made on its own (the connect that follows a switch or
// a reconnect makes one) and that failed is told in the section as the section's own failed reads
// are; the next read that succeeds takes it away.
TEST_F(ServerSharing, ALinkedServerReadTheModelMadeThatFailedIsToldInTheSection) {
    const QString refusal = QStringLiteral("A lista de vínculos está indisponível agora.");
    const auto failModelRead = [&] {
        // The earlier failure is erased first; otherwise the wait would be satisfied by an old one
        // before the new read had ended. The read is started on the model directly, without the
        // section taking part, and the spin lets the section react.
        model->link.linkedProcessorsFailure.set(nullptr);
        platform::detach(model->refreshLinkedProcessors());
        waitFor([&] { return model->link.linkedProcessorsFailure.peek() != nullptr; }, "the read failed");
        spin();
    };
    linkLocal(true);
    auto view = tab();
    ServerSharingSettings* section = &settledSection(*view);
    ASSERT_EQ(errorText(*section, "sharingError"), QString());

    // The section's own failed read, for comparison.
    refuse("GET", "/peers", refusal, 500);
    click(*section, "refreshLinks");
    waitFor([&] { return !section->loading(); }, "the section's read");
    const QString own = errorText(*section, "sharingError");
    ASSERT_FALSE(own.isEmpty());
    // A refusal serves one request, so this second refresh succeeds without anything being undone.
    // It brings the section back to no error, and the text seen later can only come from the
    // model's read.
    click(*section, "refreshLinks");
    waitFor([&] { return !section->loading() && !section->error(); }, "read again");

    refuse("GET", "/peers", refusal, 500);
    failModelRead();
    EXPECT_EQ(errorText(*section, "sharingError"), own);
    EXPECT_TRUE(find<QWidget>(*section, "adminBlock")->isVisibleTo(section)) << "as after its own failure";
    // An empty list and an unread one look the same in the data. Saying that there are no links
    // after a failure would state something nobody checked.
    EXPECT_FALSE(find<QWidget>(*section, "noLinked")->isVisibleTo(section))
        << "the list is not known to be empty";

    click(*section, "refreshLinks");
    waitFor([&] { return !section->loading(); }, "read again");
    EXPECT_EQ(errorText(*section, "sharingError"), QString());
    EXPECT_FALSE(section->error());
}

TEST_F(ServerSharing, WithoutATokenTheModelsRefusedReadOfTheLinkedServersIsNotToldAsAFailure) {
    linkLocal(false);
    auto view = tab();
    ServerSharingSettings& section = settledSection(*view);
    refuse("GET", "/peers", QStringLiteral("Credencial de administrador ausente."), 401);
    platform::detach(model->refreshLinkedProcessors());
    // The section is expected to show nothing, so there is no change in it to wait for. The wait
    // watches the model's failure instead, and the spin gives the section its chance to report it
    // wrongly.
    waitFor([&] { return model->link.linkedProcessorsFailure.peek() != nullptr; }, "the read failed");
    spin();
    EXPECT_EQ(errorText(section, "sharingError"), QString()) << "refused for want of a token";
    EXPECT_TRUE(find<QWidget>(section, "adminBlock")->isVisibleTo(&section));
}

TEST_F(ServerSharing, AKeyAnswerForAnEarlierConnectionIsDroppedWithoutAWord) {
    linkLocal(true);
    // The sheet is built directly on the current connection, without a section to own it, so
    // nothing else closes it or replaces it when the generation changes.
    ReadKeySheet sheet(sheetParts(model->view()), model->link.api.peek(), QStringLiteral("Este computador"),
                       clipboard);
    sheet.show();
    type(sheet, "nameField", QStringLiteral("Estação"));
    delay("POST", "/shares", 0.4);
    click(sheet, "createButton");
    EXPECT_FALSE(find<QPushButton>(sheet, "cancelButton")->isEnabled());
    sheet.reject();
    EXPECT_TRUE(sheet.isVisible()) << "no closing while the request is out";
    // The connection is renewed while the answer is held, so the reply reaches a sheet whose
    // request belongs to the past. The busy state must end even so, or the sheet could no longer
    // be closed.
    renewGeneration();
    waitFor([&] { return !sheet.busy(); }, "the late answer");
    EXPECT_FALSE(find<QWidget>(sheet, "keyBody")->isVisibleTo(&sheet));
    EXPECT_EQ(errorText(sheet, "sheetError"), QString());
    // The sheet remains tied to the connection it was opened for, so creating is no longer offered
    // and cancelling is the way out.
    EXPECT_FALSE(find<QPushButton>(sheet, "createButton")->isEnabled());
    EXPECT_TRUE(find<QPushButton>(sheet, "cancelButton")->isEnabled());
}

TEST_F(ServerSharing, ALinkAnswerForAnEarlierConnectionLeavesTheSheetOpenWithoutTheKey) {
    linkLocal(true);
    LinkedServerSheet sheet(sheetParts(model->view()), model->link.api.peek(),
                            QStringLiteral("Este computador"));
    sheet.show();
    type(sheet, "nameField", QStringLiteral("Outro"));
    type(sheet, "addressField", QStringLiteral("https://127.0.0.2"));
    type(sheet, "tokenField", QStringLiteral("orvr_k"));
    // The scripted answer is a full success, which would normally close the sheet. That it stays
    // open shows the answer was dropped for its connection and not for its content.
    script("POST", "/peers", 200,
           QJsonObject{{"id", "peer_1"},
                       {"name", "Outro"},
                       {"url", "https://127.0.0.2"},
                       {"processor_id", "p2"},
                       {"scopes", QJsonArray{}}});
    delay("POST", "/peers", 0.4);
    click(sheet, "linkButton");
    renewGeneration();
    waitFor([&] { return !sheet.busy(); }, "the late answer");
    EXPECT_TRUE(sheet.isVisible());
    // Unlike after a refusal, where the key stays for another try, here it is cleared: with
    // linking disabled it has no further use in this sheet.
    EXPECT_EQ(find<QLineEdit>(sheet, "tokenField")->text(), QString());
    EXPECT_EQ(errorText(sheet, "sheetError"), QString());
    EXPECT_FALSE(find<QPushButton>(sheet, "linkButton")->isEnabled());
}

TEST_F(ServerSharing, ASectionOrSheetThatGoesWhileItsRequestIsOutIsLeftAlone) {
    linkLocal(true);
    delay("GET", "/shares", 0.4);
    auto section = std::make_unique<ServerSharingSettings>(sharingParts(model->view()), clipboard);
    // Building the section starts its first read, so it is already loading before any event runs.
    // Destroying it now leaves a held answer with no receiver.
    EXPECT_TRUE(section->loading());
    section.reset();
    delay("POST", "/shares", 0.4);
    auto sheet = std::make_unique<ReadKeySheet>(sheetParts(model->view()), model->link.api.peek(),
                                                QStringLiteral("Este computador"), clipboard);
    type(*sheet, "nameField", QStringLiteral("Estação"));
    click(*sheet, "createButton");
    sheet.reset();
    // The test must outlast the delay, or the answer would arrive after its end and the case would
    // not occur. The macro is needed because a fatal failure in a helper returns from the helper
    // alone.
    ASSERT_NO_FATAL_FAILURE(heldAnswerDelivered("POST", "/shares"));
    // The request is the last entry in the log: with three entries its index would be 2. Nothing
    // was sent after it, so the late answers did not start a new read on behalf of what is gone.
    EXPECT_EQ(indexOf(rawPaths(), "POST /shares"), static_cast<std::ptrdiff_t>(rawPaths().size()) - 1);
}

TEST_F(ServerSharing, AReadOnlyProcessorOnlyPointsToItsGateway) {
    linkWith([this](connection::ProcessorStore& store) {
        store.upsert(remote("prof_A"));
        // This profile stands for a server reached through another one: it names the peer and the
        // profile that acts as its gateway. Those two fields are what makes the section read-only.
        ProcessorProfile through = remote("gateway_prof_A_peer1");
        through.gatewayPeerID = "peer1";
        through.gatewayProfileID = "prof_A";
        store.upsert(through);
    });
    // Shown as the profile in use without connecting through the gateway.
    model->link.selectedProfileID.set("gateway_prof_A_peer1");
    clearRequests();
    auto view = tab();
    ServerSharingSettings* section = view->sharing();
    ASSERT_NE(section, nullptr);
    EXPECT_TRUE(find<QWidget>(*section, "sharingReadOnly")->isVisibleTo(section));
    EXPECT_FALSE(find<QWidget>(*section, "sharingManaged")->isVisibleTo(section));
    auto* manage = find<QPushButton>(*section, "manageGateway");
    EXPECT_EQ(manage->text(), QStringLiteral("Gerenciar vínculos em Servidor prof_A"));
    EXPECT_EQ(indexOf(rawPaths(), "GET /shares"), -1);
    manage->click();
    // The button does not open anything of its own. It selects the gateway's profile, taken from
    // gatewayProfileID, where the links can be managed.
    EXPECT_EQ(model->link.selectedProfileID.peek(), "prof_A");
}

TEST_F(ServerSharing, ScreenshotsOfTheTabAndItsSheets) {
    linkLocal(true);
    model->store->upsert(remote("prof_A"));
    model->refreshProfiles();
    seedSharing(QJsonArray{QJsonObject{
                    {"id", "key/1"}, {"name", "Estação Sul"}, {"scopes", QJsonArray{"state", "events"}}}},
                QJsonArray{QJsonObject{{"id", "peer_1"},
                                       {"name", "Observatório"},
                                       {"url", "https://127.0.0.2"},
                                       {"processor_id", "p2"},
                                       {"scopes", QJsonArray{"state", "preview"}}}});
    // The identity is placed on the model by hand, with the engine's real id so that it agrees
    // with the pairing. The fixed name and versions keep the picture the same from run to run.
    records::ProcessorIdentity identity = records::ProcessorIdentity{};
    identity.id = engineID();
    identity.name = "Motor de demonstração";
    identity.engineVersion = "0.9";
    identity.apiVersion = "1";
    identity.capabilities = records::ProcessorCapabilities{1, true, true, true, true, true, std::nullopt};
    model->link.processor.set(identity);
    model->link.processorStatus.set(app::ProcessorStatus::identified());
    auto view = tab();
    view->resize(640, 1500);
    ServerSharingSettings& section = settledSection(*view);
    spin();
    saveShot(*view, QStringLiteral("processors-tab"));

    click(section, "createShare");
    ReadKeySheet* keySheet = section.readKeySheet();
    type(*keySheet, "nameField", QStringLiteral("Estação Norte"));
    click(*keySheet, "createButton");
    waitFor([&] { return !keySheet->busy(); }, "the key");
    // The sheet was sized for its form, so it is fitted to the key body before the picture is
    // taken.
    keySheet->adjustSize();
    saveShot(*keySheet, QStringLiteral("processors-read-key"));
    click(*keySheet, "doneButton");
    waitFor([&] { return section.readKeySheet() == nullptr && !section.loading(); }, "closed");

    click(section, "addLinked");
    LinkedServerSheet* linkSheet = section.linkedServerSheet();
    type(*linkSheet, "nameField", QStringLiteral("Outro"));
    // A plain HTTP address is typed on purpose, so the picture includes the line that explains the
    // refusal. The sheet is then rejected without a request.
    type(*linkSheet, "addressField", QStringLiteral("http://10.0.0.5"));
    linkSheet->adjustSize();
    saveShot(*linkSheet, QStringLiteral("processors-link-sheet"));
    linkSheet->reject();
}

} // namespace
} // namespace orvane::settings::testing
