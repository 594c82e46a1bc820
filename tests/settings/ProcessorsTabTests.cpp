// The processors tab and the profile editor against the stand-in engine with an in-memory token
// store: the picker and the profile list, removal behind a confirmation, and the test-and-pair cycle
// with what it stores.

#include "ProcessorsFixture.h"
#include "SettingsParts.h"
#include "settings/ProcessorProfileEditor.h"
#include "settings/ProcessorsTab.h"
#include "settings/ProcessorsTexts.h"
#include "settings/ServerSharing.h"
#include "settings/SettingsForm.h"
#include "support/AccessibilityEvents.h"
#include "support/QuickPresses.h"
#include "widgets/Chip.h"
#include "widgets/PaintedText.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <cerrno>

namespace orvane::settings::testing {
namespace {

using connection::ProcessorProfile;

// Base for the tests of the tab and, through ProfileEditor, of the sheet it opens. A test first
// links the model with the profiles it needs, then builds the tab over it, then acts through named
// widgets and reads the store, the model and the rows.
class ProcessorsTab : public ProcessorsFixture {
protected:
    // Needs linkWith() to have run, since the parts are taken from the model. The tab is not shown
    // here; spin() lets it fill its rows before the caller looks for them.
    std::unique_ptr<ProcessorSettings> tab() {
        auto view = std::make_unique<ProcessorSettings>(processorParts(model->view()), clipboard);
        view->resize(640, 900);
        spin();
        return view;
    }

    // Rows are found by object name, "profile_" plus the id. It returns null when the profile has
    // no row, which several tests rely on to prove an absence.
    static QWidget* row(const QWidget& tab, const std::string& id) {
        return tab.findChild<QWidget*>(QString::fromStdString("profile_" + id));
    }

    // The texts come in the order of the child widgets, and the tests compare whole lists, so "Em
    // uso" has to come before the pairing chip.
    static QStringList chips(const QWidget& row) {
        QStringList texts;
        for (const widgets::Chip* chip : row.findChildren<widgets::Chip*>()) {
            texts << chip->text();
        }
        return texts;
    }

    // A profile reached through another one: for "prof_A" the id is "gateway_prof_A_peer1" and
    // gatewayProfileID is "prof_A", the link by which removing prof_A takes this one along.
    ProcessorProfile gateway(const std::string& through) const {
        ProcessorProfile profile = remote("gateway_" + through + "_peer1");
        profile.name = "Via gateway";
        profile.gatewayPeerID = "peer1";
        profile.gatewayProfileID = through;
        return profile;
    }
};

// Stores one profile for each special look of a row, then reads the picker and the rows
// separately, because they differ: the picker shows an empty label for an unnamed profile and
// includes the gateway, while the list says "Sem nome" and leaves the gateway out.
TEST_F(ProcessorsTab, ListsTheSavedProfilesAndOffersGatewaysOnlyInThePicker) {
    linkWith([this](connection::ProcessorStore& store) {
        ProcessorProfile paired = remote("prof_A");
        paired.confirmedProcessorID = "proc_a";
        store.upsert(paired);
        // A confirmation that is present but empty must count as no pairing. The private address
        // with plain HTTP also gives this row its own transport text.
        ProcessorProfile emptyConfirmation = remote("prof_B");
        emptyConfirmation.confirmedProcessorID = "";
        emptyConfirmation.origin = "http://192.168.1.50:8765";
        emptyConfirmation.allowsInsecureHTTP = true;
        store.upsert(emptyConfirmation);
        ProcessorProfile unnamed = remote("prof_C");
        unnamed.name.clear();
        unnamed.origin = "https://127.0.0.1:8765";
        store.upsert(unnamed);
        store.upsert(gateway("prof_A"));
    });
    auto view = tab();

    auto* picker = find<QComboBox>(*view, "processorPicker");
    QStringList labels;
    for (int i = 0; i < picker->count(); ++i) {
        labels << picker->itemText(i);
    }
    EXPECT_EQ(labels, (QStringList{"Este computador", "Servidor prof_A", "Servidor prof_B", "",
                                   "Via gateway (leitura)"}));
    EXPECT_EQ(picker->currentData().toString(), QStringLiteral("prof_local"));

    EXPECT_EQ(row(*view, "gateway_prof_A_peer1"), nullptr) << "gateway profiles are not listed";
    QWidget* local = row(*view, "prof_local");
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(find<QLabel>(*local, "profileIcon")->property("symbol").toString(),
              QStringLiteral("desktopcomputer"));
    // The local profile has no pairing chip even while in use, and no remove button.
    EXPECT_EQ(chips(*local), QStringList{"Em uso"});
    EXPECT_EQ(local->findChild<QToolButton*>("removeButton"), nullptr);
    EXPECT_NE(local->findChild<QPushButton*>("editButton"), nullptr);

    // What each remote row must show. The transport is compared as the end of the address line,
    // since the origin itself comes before the " · ".
    const struct {
        const char* id;
        const char* name;
        const char* chip;
        const char* transport;
    } rows[] = {
        {"prof_A", "Servidor prof_A", "Pareado", "Loopback (só este computador)"},
        {"prof_B", "Servidor prof_B", "Não pareado", "HTTP sem criptografia (rede privada)"},
        {"prof_C", "Sem nome", "Não pareado", "Loopback (só este computador)"},
    };
    for (const auto& expected : rows) {
        QWidget* shown = row(*view, expected.id);
        ASSERT_NE(shown, nullptr) << expected.id;
        EXPECT_EQ(find<widgets::PaintedText>(*shown, "profileName")->text(),
                  QString::fromUtf8(expected.name));
        EXPECT_EQ(chips(*shown), QStringList{QString::fromUtf8(expected.chip)}) << expected.id;
        EXPECT_EQ(find<QLabel>(*shown, "profileIcon")->property("symbol").toString(),
                  QStringLiteral("server.rack"));
        EXPECT_TRUE(find<widgets::PaintedText>(*shown, "profileOrigin")
                        ->text()
                        .endsWith(QStringLiteral(" · ") + QString::fromUtf8(expected.transport)))
            << expected.id;
        auto* trash = find<QToolButton>(*shown, "removeButton");
        EXPECT_EQ(trash->toolTip(), QStringLiteral("Remove o perfil e apaga o token guardado para ele."));
    }
}

// The pairing chip of the profile in use tells what its engine says now: a stored pairing is not
// shown as "Pareado" while that engine refuses the token or another processor answers there.
TEST_F(ProcessorsTab, ThePairingChipOfTheProfileInUseFollowsWhatItsEngineSays) {
    // prof_A is selected while the store is being prepared, so it is the profile in use from the
    // first connection; prof_B is there to show that the status of one engine does not touch
    // another profile's chip.
    linkWith([this](connection::ProcessorStore& store) {
        ProcessorProfile inUse = remote("prof_A");
        inUse.confirmedProcessorID = "proc_a";
        store.upsert(inUse);
        ProcessorProfile other = remote("prof_B");
        other.confirmedProcessorID = "proc_b";
        store.upsert(other);
        store.select("prof_A");
    });
    using Status = app::ProcessorStatus;
    // An unknown status does not contradict the stored pairing, so the chip stays "Pareado" until
    // the engine says otherwise.
    const struct {
        const char* what;
        Status status;
        QStringList inUse;
    } cases[] = {
        {"identified", Status::identified(), {"Em uso", "Pareado"}},
        {"token refused", Status::unauthorized(), {"Em uso", "Token recusado"}},
        {"another processor", Status::mismatch("proc_z"), {"Em uso", "Outro processador"}},
        {"unknown yet", Status::unknown(), {"Em uso", "Pareado"}},
    };
    auto view = tab();
    for (const auto& c : cases) {
        model->link.processorStatus = c.status;
        spin();
        // The rows are looked up again after each status, because the tab may have replaced their
        // widgets; a pointer kept from the round before could dangle.
        QWidget* shown = row(*view, "prof_A");
        ASSERT_NE(shown, nullptr) << c.what;
        EXPECT_EQ(chips(*shown), c.inUse) << c.what;
        QWidget* other = row(*view, "prof_B");
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(chips(*other), QStringList{"Pareado"}) << c.what << ": another profile keeps its pairing";
    }
    // The same refused token gives two results: red with both flags true, and the plain orange
    // "Não pareado" with both false, where there is no pairing for the engine to contradict.
    EXPECT_EQ(pairingChip(true, true, Status::unauthorized()).color, presentation::Theme::red());
    EXPECT_EQ(pairingChip(false, false, Status::unauthorized()),
              (ChipLook{QStringLiteral("Não pareado"), presentation::Theme::orange()}));
}

// text() is the whole string and displayedText() what is painted after cutting; comparing the two
// at a width of 900 and then of 420 shows when the cut happens and which part it removes.
TEST_F(ProcessorsTab, AProfilesNameAndAddressTakeTheRoomThereIsAndAreCutOnlyPastIt) {
    const std::string name = "Servidor do observatório do sítio, cúpula sul";
    const std::string origin = "https://observatorio-do-sitio-sul.exemplo-de-rede.net:8765";
    linkWith([&](connection::ProcessorStore& store) {
        ProcessorProfile far = remote("prof_far");
        far.name = name;
        far.origin = origin;
        store.upsert(far);
    });
    auto view = tab();
    view->show();
    QWidget* shown = row(*view, "prof_far");
    ASSERT_NE(shown, nullptr);
    auto* title = find<widgets::PaintedText>(*shown, "profileName");
    auto* address = find<widgets::PaintedText>(*shown, "profileOrigin");
    const QString where = QString::fromStdString(origin) + QStringLiteral(" · HTTPS");

    // Wide enough for both: nothing is cut, whatever a fixed width would have allowed.
    view->resize(900, 900);
    spin();
    // Holds up the premise of the wide case: with a text of 300 pixels or less, an uncut address
    // would prove nothing about the room it is given.
    ASSERT_GT(QFontMetrics(address->font()).horizontalAdvance(where), 300);
    EXPECT_EQ(title->displayedText(), QString::fromStdString(name));
    EXPECT_EQ(address->text(), where);
    EXPECT_EQ(address->displayedText(), where);
    EXPECT_FALSE(address->isCut());

    // Narrow: the address is cut in the middle, keeping both ends; the name at its end.
    view->resize(420, 900);
    spin();
    EXPECT_TRUE(address->isCut());
    EXPECT_TRUE(address->displayedText().startsWith(QStringLiteral("https://")));
    EXPECT_TRUE(address->displayedText().endsWith(QStringLiteral("HTTPS")));
    // The right edge of the address has to stay inside the tab: a label that ran past the window
    // would also look shortened, but by clipping.
    EXPECT_LE(address->mapTo(view.get(), QPoint(address->width(), 0)).x(), view->width());
    EXPECT_TRUE(title->isCut());
    EXPECT_EQ(title->text(), QString::fromStdString(name)) << "the whole name stays for its help";
}

// Sets the identity, the status and the connection straight in the model and reads the block after
// each change. The tab is never shown, so the checks use isVisibleTo(), which tells whether a
// widget would be visible if the tab were.
TEST_F(ProcessorsTab, TheIdentityBlockFollowsTheCheckOfTheEngineInUse) {
    linkWith();
    auto view = tab();
    auto* status = find<QWidget>(*view, "identityStatus");
    auto* capabilities = find<QWidget>(*view, "capabilities");
    auto* engine = find<LabeledValue>(*view, "engineVersion");
    EXPECT_FALSE(status->isVisibleTo(view.get())) << "unknown shows no line";
    EXPECT_FALSE(capabilities->isVisibleTo(view.get()));
    EXPECT_FALSE(engine->isVisibleTo(view.get()));

    records::ProcessorIdentity identity;
    identity.id = "proc_1";
    identity.name = "Estação Norte";
    identity.engineVersion = "1.4";
    model->link.processor.set(identity);
    model->link.processorStatus.set(app::ProcessorStatus::identified());
    spin();
    EXPECT_EQ(find<QLabel>(*view, "identityText")->text(),
              QStringLiteral("Identidade confirmada: Estação Norte"));
    EXPECT_FALSE(capabilities->isVisibleTo(view.get())) << "no capabilities reported";
    // This identity states no API version, and the line says so with a question mark instead of
    // leaving the part out.
    EXPECT_EQ(engine->value(), QStringLiteral("1.4 · API ?"));

    // The engine gone or silent vouches for nothing: the identity is no longer shown as confirmed,
    // and is again once the engine answers, without a switch of profile.
    const app::Connection linked = model->link.connection.peek();
    ASSERT_TRUE(linked.isConnected());
    // Two ways of losing the engine: the connection is dropped, or it stands but nothing answers.
    // Both signals are put back at the end of each round, so the second round starts from a
    // confirmed identity again.
    for (const bool gone : {true, false}) {
        if (gone) {
            model->link.connection.set(app::Connection::disconnected("Motor parado."));
        } else {
            model->link.engineNotAnswering.set(true);
        }
        spin();
        const QString away = find<QLabel>(*view, "identityText")->text();
        EXPECT_FALSE(away.startsWith(QStringLiteral("Identidade confirmada"))) << away.toStdString();
        EXPECT_TRUE(away.startsWith(QStringLiteral("O motor não responde agora"))) << away.toStdString();
        model->link.connection.set(linked);
        model->link.engineNotAnswering.set(false);
        spin();
        EXPECT_EQ(find<QLabel>(*view, "identityText")->text(),
                  QStringLiteral("Identidade confirmada: Estação Norte"));
    }

    // Two of these capabilities are true, and the text expected below names two, "USB" and
    // "arquivo"; the false ones and the absent ones are both left unnamed.
    identity.capabilities =
        records::ProcessorCapabilities{1, true, false, std::nullopt, true, false, std::nullopt};
    model->link.processor.set(identity);
    // The status line now carries the failure's own text, while the capabilities stay on show:
    // they depend on the reported identity and not on the last check.
    model->link.processorStatus.set(app::ProcessorStatus::unavailable("Sem resposta do motor."));
    spin();
    EXPECT_EQ(find<QLabel>(*view, "identityText")->text(), QStringLiteral("Sem resposta do motor."));
    EXPECT_EQ(find<LabeledValue>(*view, "capabilities")->value(),
              QStringLiteral("USB, arquivo · 1 fonte ativa"));
    EXPECT_EQ(find<LabeledValue>(*view, "processorTransport")->value(),
              QStringLiteral("Loopback (só este computador)"));
}

// Clicks the same remove button twice, first cancelling and then confirming, and checks after each
// what is left of the profile, its token, the gateway profile behind it and the selection.
TEST_F(ProcessorsTab, RemovingTheProfileInUseAsksFirstThenFallsBackToTheLocalProfile) {
    // The token is stored after the profile because setToken() is given the profile as the store
    // holds it.
    linkWith([this](connection::ProcessorStore& store) {
        store.upsert(remote("prof_A"));
        store.setToken("T-A", *store.profile("prof_A"));
        store.upsert(gateway("prof_A"));
        store.select("prof_A");
    });
    auto view = tab();
    // The counter grows with each new connection, so a later comparison shows whether the removal
    // connected the local profile.
    const std::int64_t counter = model->epochs.counter;
    auto* trash = find<QToolButton>(*row(*view, "prof_A"), "removeButton");

    // The script is empty, so the dialogs answer with the last button: with two buttons that is
    // index 1.
    trash->click(); // answered "Cancelar"
    spin();
    ASSERT_EQ(dialogs->asked.size(), 1u);
    EXPECT_EQ(dialogs->asked[0].buttons, (std::vector<std::string>{"Remover Servidor prof_A", "Cancelar"}));
    EXPECT_TRUE(model->store->profile("prof_A"));
    EXPECT_EQ(storedToken("prof_A"), "T-A");

    // Index 0 is "Remover Servidor prof_A". The answer is used up by the next question.
    dialogs->answers = {0};
    trash->click();
    spin();
    EXPECT_FALSE(model->store->profile("prof_A"));
    EXPECT_FALSE(model->store->profile("gateway_prof_A_peer1")) << "profiles reached through it go too";
    EXPECT_TRUE(tokens->values.empty());
    EXPECT_EQ(model->link.selectedProfileID.peek(), "prof_local");
    EXPECT_GT(model->epochs.counter, counter) << "the local profile is connected";
    EXPECT_EQ(row(*view, "prof_A"), nullptr);
    // A failed removal would leave a notice starting with "Remover perfil"; rfind() with position
    // 0 matches at the start of the text only, so other notices do not disturb the check.
    EXPECT_TRUE(noticeTexts().empty() || noticeTexts().back().rfind("Remover perfil", 0) != 0);
}

// The rows are made anew when a profile changes: the focus on a row's button goes to the same
// button of its new row (the Editar… a sheet gave it back to, after a save renamed the profile), or
// to "Adicionar servidor…" when the profile is gone; never on to an unrelated stop or to nothing.
TEST_F(ProcessorsTab, TheFocusOnARowThatIsMadeAnewStaysWithItsProfile) {
    linkWith([this](connection::ProcessorStore& store) {
        store.upsert(remote("prof_A"));
        store.upsert(remote("prof_B"));
    });
    auto view = tab();
    view->show();
    view->activateWindow();
    // Without an active window QApplication::focusWidget() gives null and the checks below could
    // not tell a lost focus from an inactive window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    find<QPushButton>(*row(*view, "prof_B"), "editButton")->setFocus();

    // The list is copied, changed and set back in the model. The store keeps the old name, which
    // does not matter here: the new list is what makes the tab build its rows again.
    std::vector<ProcessorProfile> profiles = model->link.profiles.peek();
    for (ProcessorProfile& profile : profiles) {
        if (profile.id == "prof_B") {
            profile.name = "Observatório";
        }
    }
    model->link.profiles = profiles;
    spin();
    EXPECT_EQ(find<widgets::PaintedText>(*row(*view, "prof_B"), "profileName")->text(), "Observatório");
    // The button is searched for in the new row, so the focus must have moved to another widget
    // and not merely stayed on the old one.
    EXPECT_EQ(QApplication::focusWidget(), find<QPushButton>(*row(*view, "prof_B"), "editButton"));

    dialogs->answers = {0};
    // click() does not move the focus by itself, so it is put on the remove button first, where
    // the operator's would be when the row disappears.
    find<QToolButton>(*row(*view, "prof_B"), "removeButton")->setFocus();
    find<QToolButton>(*row(*view, "prof_B"), "removeButton")->click();
    spin();
    ASSERT_EQ(row(*view, "prof_B"), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), find<QPushButton>(*view, "addServer"));
}

// The removal is confirmed, but the token cannot be deleted. The profile must then stay as well,
// since a removed profile would leave its token behind in the store with nothing in the list to
// reach it by.
TEST_F(ProcessorsTab, ARemovalTheTokenStoreRefusesKeepsTheProfileAndSaysWhy) {
    linkWith([this](connection::ProcessorStore& store) {
        store.upsert(remote("prof_A"));
        store.setToken("T-A", *store.profile("prof_A"));
        // The failure is set for this account after the token was written, so the set-up succeeds
        // and the removal is what fails.
        tokens->failingAccounts.insert(connection::ProcessorStore::account(*store.profile("prof_A")));
    });
    auto view = tab();
    const std::int64_t counter = model->epochs.counter;
    dialogs->answers = {0};
    find<QToolButton>(*row(*view, "prof_A"), "removeButton")->click();
    spin();
    EXPECT_TRUE(model->store->profile("prof_A"));
    EXPECT_EQ(model->epochs.counter, counter);
    ASSERT_FALSE(noticeTexts().empty());
    EXPECT_EQ(noticeTexts().back(),
              "Remover perfil: " +
                  connection::ProcessorStoreError(connection::ProcessorStoreError::Kind::tokenRemoveFailed)
                      .description());
}

// A card that names a profile asks for its editor: it opens once the tab is on screen, for that
// profile, and only once; an id the store does not hold opens nothing.
TEST_F(ProcessorsTab, AProfileTheModelAsksToEditOpensInTheEditorOnceTheTabShows) {
    linkWith([this](connection::ProcessorStore& store) {
        store.upsert(remote("prof_A"));
        store.upsert(remote("prof_B"));
        store.select("prof_B");
    });
    auto view = tab();
    model->navigation.profileEditorRequest = std::string("prof_B");
    spin();
    EXPECT_EQ(view->editor(), nullptr) << "not on screen yet";
    // The request waits in the model while the tab is hidden; taking it now would lose it before
    // the operator could see a sheet.
    EXPECT_TRUE(model->navigation.profileEditorRequest.peek().has_value());

    view->show();
    waitFor([&] { return view->editor() != nullptr; }, "the editor opens");
    EXPECT_EQ(view->editor()->profile().id, "prof_B");
    // Taking the request clears it, which keeps the sheet from opening a second time for the same
    // request.
    EXPECT_FALSE(model->navigation.profileEditorRequest.peek().has_value());
    view->editor()->reject();
    waitFor([&] { return view->editor() == nullptr; }, "the editor closes");

    model->navigation.profileEditorRequest = std::string("prof_gone");
    // An id without a profile is taken off the model too; left there, it would be tried again
    // whenever the tab looks.
    waitFor([&] { return !model->navigation.profileEditorRequest.peek(); }, "the request is taken");
    spin();
    EXPECT_EQ(view->editor(), nullptr);
}

// Adds what the tests of the sheet share: opening it through the tab, filling its fields and
// running its connection test to the end. The tab holds the open sheet, and its editor() turns
// null once the sheet has closed.
class ProfileEditor : public ProcessorsTab {
protected:
    // Without a profile the sheet opens for a new server. A function that returns a value cannot
    // use ASSERT_NE, so a missing sheet is only reported here and the callers assert on the result
    // before using it.
    ProcessorProfileEditor* open(ProcessorSettings& view, const std::optional<ProcessorProfile>& profile) {
        if (profile) {
            view.edit(*profile);
        } else {
            view.addServer();
        }
        ProcessorProfileEditor* editor = view.editor();
        EXPECT_NE(editor, nullptr);
        spin();
        return editor;
    }

    // Replaces the whole text. A missing field ends this helper but not the test that called it.
    static void type(QWidget& editor, const char* field, const QString& text) {
        auto* edit = editor.findChild<QLineEdit*>(QString::fromLatin1(field));
        ASSERT_NE(edit, nullptr) << field;
        // One edit, as a paste makes it.
        edit->selectAll();
        if (text.isEmpty()) {
            edit->del();
        } else {
            edit->insert(text);
        }
    }

    // Relies on testing() being true as soon as the click returns; otherwise the wait would end
    // before the test had begun.
    void testAndWait(ProcessorProfileEditor& editor) {
        click(editor, "testButton");
        waitFor([&] { return !editor.pairing().testing(); }, "the test ends");
    }

    // The one label holds the outcome of a test and also the reason for a failed save, so the
    // tests read both through here.
    QString resultText(const QWidget& editor) { return find<QLabel>(editor, "testResult")->text(); }

    static QString field(const QWidget& editor, const char* name) {
        return editor.findChild<QLineEdit*>(QString::fromLatin1(name))->text();
    }
};

// Follows a new server from the empty sheet to the stored profile. The hint on the disabled save
// button moves on with each step: first the address has to be mended, then the connection has to
// be tested.
TEST_F(ProfileEditor, ANewServerIsTestedPairedAndSavedWithItsTokenAndTheConfirmedEngine) {
    linkWith();
    // The engine asks for a token from here on, so a test that passes proves the typed one was
    // sent. The request log is then emptied to leave out what linking the model sent.
    requireToken("T1");
    clearRequests();
    auto view = tab();
    view->show();
    ProcessorProfileEditor* editor = open(*view, std::nullopt);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(find<QLabel>(*editor, "editorTitle")->text(), QStringLiteral("Adicionar servidor"));
    auto* save = find<QPushButton>(*editor, "saveButton");
    EXPECT_FALSE(save->isEnabled());
    EXPECT_EQ(save->toolTip(), QStringLiteral("Corrija o endereço."));
    EXPECT_FALSE(find<QPushButton>(*editor, "testButton")->isEnabled());

    type(*editor, "addressField", engine.origin());
    // The spaces around the name are typed on purpose: the profile is expected to be stored as
    // "Servidor do sítio".
    type(*editor, "nameField", QStringLiteral("  Servidor do sítio "));
    type(*editor, "tokenField", QStringLiteral("T1"));
    EXPECT_EQ(find<QPushButton>(*editor, "testButton")->text(), QStringLiteral("Testar e parear"));
    EXPECT_EQ(save->toolTip(), QStringLiteral("Teste a conexão com este endereço antes de salvar."));
    EXPECT_EQ(find<QLineEdit>(*editor, "tokenField")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(find<QLineEdit>(*editor, "tokenField"))
                  ->text(QAccessible::Name)
                  .toStdString(),
              "Token do motor (chaveiro do sistema)")
        << "read by the title above it";
    testAndWait(*editor);
    EXPECT_TRUE(resultText(*editor).startsWith(QStringLiteral("OK: Motor de demonstração")))
        << resultText(*editor).toStdString();
    ASSERT_TRUE(save->isEnabled());
    // The last request is the connection test, and it carries the token from the field, which has
    // not been stored yet.
    const std::vector<app::testing::LoggedRequest> sent = requests();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().path, "/processor");
    EXPECT_EQ(sent.back().authorization, "Bearer T1");

    // The id is read before the save, since the sheet is closed afterwards and can no longer be
    // asked.
    const std::string id = editor->profile().id;
    const std::int64_t counter = model->epochs.counter;
    save->click();
    spin();
    EXPECT_EQ(view->editor(), nullptr) << "the sheet closes";
    // The tab only changes a row: the save is told in words, without a notice.
    EXPECT_EQ(model->noticeBoard.quietOutcome.peek(), "Perfil \u201CServidor do sítio\u201D salvo.");
    EXPECT_TRUE(model->noticeBoard.notices.peek().items.empty());
    const std::optional<ProcessorProfile> stored = model->store->profile(id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->name, "Servidor do sítio");
    EXPECT_EQ(stored->origin, engine.origin().toStdString());
    // The identity that the test received is what the save stores as confirmed; it equals the id
    // the fixture read from the engine at the start.
    EXPECT_EQ(stored->confirmedProcessorID, engineID());
    EXPECT_TRUE(stored->confirmedName && stored->confirmedAt);
    EXPECT_EQ(storedToken(id), "T1");
    EXPECT_EQ(model->epochs.counter, counter) << "a profile not in use leaves the connection alone";
    EXPECT_NE(row(*view, id), nullptr);
}

// The button is enabled again as soon as the first answer arrives, so disabling it during a test
// does not stop a second click. The clicks carry their own times, which lets the test place them
// close together or apart without waiting.
TEST_F(ProfileEditor, ADoubleClickOnTestTestsOnce) {
    linkWith();
    auto view = tab();
    ProcessorProfileEditor* editor = open(*view, std::nullopt);
    ASSERT_NE(editor, nullptr);
    type(*editor, "addressField", engine.origin());
    type(*editor, "nameField", QStringLiteral("Servidor do sítio"));
    editor->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));
    auto* test = find<QPushButton>(*editor, "testButton");
    // The clicks are sent to the sheet, so the middle of the button is given in the sheet's
    // coordinates.
    const QPoint at = test->mapTo(editor, test->rect().center());
    const auto tests = [&] {
        const std::vector<app::testing::LoggedRequest> sent = requests();
        return std::count_if(sent.begin(), sent.end(), [](const auto& r) { return r.path == "/processor"; });
    };
    clearRequests();

    orvane::testing::timedClick(editor, at, 25'000'000);
    // The engine answers before the second click of the double click comes.
    waitFor([&] { return !editor->pairing().testing(); }, "the test ends");
    // One test has already ended, so the next click finds an idle sheet; what holds it back can
    // then only be its closeness to the first.
    ASSERT_EQ(tests(), 1);
    // The time is 150 after the first click, close enough to belong to the same double click.
    orvane::testing::timedClick(editor, at, 25'000'150);
    spin();
    EXPECT_FALSE(editor->pairing().testing());
    EXPECT_EQ(tests(), 1) << "one intent, one test";
    EXPECT_TRUE(resultText(*editor).startsWith(QStringLiteral("OK: "))) << "the result stays";

    // The time is now 2000 after the first click and 1850 after the second: a new intent, which
    // has to start a second test.
    orvane::testing::timedClick(editor, at, 25'002'000);
    waitFor([&] { return !editor->pairing().testing(); }, "the test ends");
    EXPECT_EQ(tests(), 2);
}

// The stored profile is confirmed for one engine and another answers at its address. The test must
// block the save and explain the difference; pairing again then forgets the old engine together
// with its token, and the next test starts as for an unpaired profile.
TEST_F(ProfileEditor, AnotherEngineAtAPairedAddressIsAMismatchAndPairingAgainDeletesTheToken) {
    linkWith([this](connection::ProcessorStore& store) {
        ProcessorProfile paired = remote("prof_A");
        // An id as long as the engine's own, so that the explanation takes three lines.
        paired.confirmedProcessorID = "orvx-fb3368ef3b9a2353";
        store.upsert(paired);
        store.setToken("T1", *store.profile("prof_A"));
    });
    // The engine accepts the stored token, so the identity is the one thing left for the test to
    // object to.
    requireToken("T1");
    auto view = tab();
    ProcessorProfileEditor* editor = open(*view, model->store->profile("prof_A"));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(field(*editor, "tokenField"), QStringLiteral("T1")) << "the stored token stands in the field";
    // The wording of the button depends on the pairing: a profile with a confirmed engine offers a
    // plain test, one without offers to pair.
    EXPECT_EQ(find<QPushButton>(*editor, "testButton")->text(), QStringLiteral("Testar conexão"));
    testAndWait(*editor);
    EXPECT_EQ(resultText(*editor), QStringLiteral("Identidade diferente da que este perfil confirmou."));
    EXPECT_TRUE(find<QWidget>(*editor, "mismatchPanel")->isVisibleTo(editor));
    const QString explanation = find<QLabel>(*editor, "mismatchText")->text();
    EXPECT_TRUE(explanation.startsWith(
        QStringLiteral("Este perfil estava pareado com orvx-fb3368ef3b9a2353 e o endereço respondeu ") +
        QString::fromStdString(engineID())));
    EXPECT_FALSE(find<QPushButton>(*editor, "saveButton")->isEnabled());
    // The sheet grows to the panel's three wrapped lines: none of them hides under the button.
    ASSERT_TRUE(orvane::testing::settle());
    auto* wrapped = find<QLabel>(*editor, "mismatchText");
    auto* again = find<QWidget>(*editor, "pairAgain");
    // heightForWidth() is the height the wrapped text needs at the label's present width; a label
    // lower than that would hide its last line.
    EXPECT_GE(wrapped->height(), wrapped->heightForWidth(wrapped->width()));
    // Both edges are taken in the sheet's coordinates, where y grows downwards: the button may
    // start no higher than the text ends.
    EXPECT_GE(again->mapTo(editor, QPoint(0, 0)).y(),
              wrapped->mapTo(editor, QPoint(0, wrapped->height())).y());
    EXPECT_GE(find<QWidget>(*editor, "cancelButton")->mapTo(editor, QPoint(0, 0)).y(),
              again->mapTo(editor, QPoint(0, again->height())).y());

    editor->adjustSize();
    saveShot(*editor, QStringLiteral("processors-editor-mismatch"));
    click(*editor, "pairAgain");
    // The old pairing leaves the store at once, without waiting for the save button, so cancelling
    // the sheet now would not bring the token back.
    EXPECT_EQ(storedToken("prof_A"), std::nullopt);
    EXPECT_FALSE(model->store->profile("prof_A")->confirmedProcessorID);
    EXPECT_EQ(field(*editor, "tokenField"), QString());
    EXPECT_EQ(resultText(*editor),
              QStringLiteral("Vínculo anterior apagado. Informe o token deste motor e teste de novo."));
    EXPECT_FALSE(find<QWidget>(*editor, "mismatchPanel")->isVisibleTo(editor));
    EXPECT_EQ(find<QPushButton>(*editor, "testButton")->text(), QStringLiteral("Testar e parear"));

    // The same token works as before. What changed is that the profile has no confirmed id left to
    // compare the answer with.
    type(*editor, "tokenField", QStringLiteral("T1"));
    testAndWait(*editor);
    EXPECT_TRUE(find<QPushButton>(*editor, "saveButton")->isEnabled()) << "the next test accepts this engine";
}

// A passed test holds for exactly the values that were tested, so an edit to them disables the
// save. The token has a looser rule: it stays while the address means the same origin and is
// emptied when the origin changes.
TEST_F(ProfileEditor, EditsWithdrawAPassedTestAndAnotherOriginEmptiesTheToken) {
    linkWith([this](connection::ProcessorStore& store) {
        store.upsert(remote("prof_A"));
        store.setToken("T1", *store.profile("prof_A"));
    });
    auto view = tab();
    ProcessorProfileEditor* editor = open(*view, model->store->profile("prof_A"));
    ASSERT_NE(editor, nullptr);
    auto* save = find<QPushButton>(*editor, "saveButton");
    testAndWait(*editor);
    ASSERT_TRUE(save->isEnabled());

    find<QCheckBox>(*editor, "allowHTTP")->click();
    EXPECT_FALSE(save->isEnabled()) << "the consent withdraws the test";
    EXPECT_EQ(field(*editor, "tokenField"), QStringLiteral("T1"));

    testAndWait(*editor);
    // Capitals and a final slash change the text but not the origin, so the test is withdrawn
    // while the token stays.
    type(*editor, "addressField", engine.origin().toUpper() + QStringLiteral("/"));
    EXPECT_FALSE(save->isEnabled()) << "another spelling still withdraws the test";
    EXPECT_EQ(field(*editor, "tokenField"), QStringLiteral("T1")) << "same origin keeps the token";

    // The port is the same and the host alone differs, which is enough for another origin.
    type(*editor, "addressField", QStringLiteral("http://127.0.0.2:%1").arg(engine.port()));
    EXPECT_EQ(field(*editor, "tokenField"), QString())
        << "a token never follows the address to another server";
    // The pairing state holds its own copy of the token; were the field alone emptied, the next
    // test would still send the old one.
    EXPECT_EQ(editor->pairing().token, "");

    // A test whose answer comes after an edit counts for nothing.
    type(*editor, "addressField", engine.origin());
    // Holds the engine's answer back for a moment, so that the token below is edited while the
    // test is still under way.
    delay("GET", "/processor", 0.6);
    click(*editor, "testButton");
    EXPECT_EQ(find<QPushButton>(*editor, "testButton")->text(), QStringLiteral("Testando…"));
    type(*editor, "tokenField", QStringLiteral("T2"));
    // Waits until the late answer has really arrived. Checked any sooner, the result would be
    // missing simply because nothing had come yet. The wrapper ends this test when the helper
    // itself fails.
    ASSERT_NO_FATAL_FAILURE(heldAnswerDelivered("GET", "/processor"));
    EXPECT_FALSE(editor->pairing().result);
    EXPECT_FALSE(save->isEnabled());
}

// Notes where the sheet and its controls stand before anything is typed in the address, then
// compares after each change of the warning and of the result line. A control that moved could
// slip from under the pointer just as it is clicked.
TEST_F(ProfileEditor, TheSheetHoldsStillWhileWarningsAndResultsComeAndGo) {
    linkWith();
    auto view = tab();
    ProcessorProfileEditor* editor = open(*view, std::nullopt);
    ASSERT_NE(editor, nullptr);
    type(*editor, "nameField", QStringLiteral("Servidor do sítio"));

    // Where the pointer finds the sheet and each control under the lines that change.
    const char* controls[] = {"allowHTTP", "tokenField", "testButton", "saveButton", "cancelButton"};
    // Global coordinates catch a move of the whole sheet as well as one inside it. As text, a
    // failure prints both positions.
    auto where = [](const QWidget* widget) {
        const QPoint at = widget ? widget->mapToGlobal(QPoint(0, 0)) : QPoint();
        return std::to_string(at.x()) + "," + std::to_string(at.y());
    };
    // The sheet comes first in the list, so the control at index i stands at i + 1.
    auto places = [&] {
        std::vector<std::string> at{where(editor)};
        for (const char* name : controls) {
            at.push_back(where(find<QWidget>(*editor, name)));
        }
        return at;
    };
    spin();
    const std::vector<std::string> first = places();
    // Compares with the first positions and not with those of the step before, so that small
    // shifts adding up are caught too.
    auto expectStill = [&](const char* when) {
        spin();
        const std::vector<std::string> now = places();
        EXPECT_EQ(now.front(), first.front()) << "the sheet's top edge, " << when;
        for (std::size_t i = 0; i < std::size(controls); ++i) {
            EXPECT_EQ(now[i + 1], first[i + 1]) << controls[i] << ", " << when;
        }
    };

    // The warning under the address changes with each address, from none to three lines.
    const struct {
        QString address;
        bool warned;
    } addresses[] = {
        {engine.origin(), false},
        {QStringLiteral("http://192.168.1.50:8765"), true},
        {QStringLiteral("http://servidor.exemplo.net:8765"), true},
        {QString(), true},
        {engine.origin(), false},
    };
    // The list ends on the engine's own address, which leaves the sheet ready for the test that
    // follows.
    for (const auto& step : addresses) {
        type(*editor, "addressField", step.address);
        EXPECT_EQ(find<QLabel>(*editor, "addressWarning")->text().isEmpty(), !step.warned)
            << step.address.toStdString();
        expectStill(qPrintable("with the address " + step.address));
    }

    testAndWait(*editor);
    ASSERT_TRUE(find<QWidget>(*editor, "resultRow")->isVisible());
    expectStill("once the result line shows");
    // The dot stands beside the first line of the result, not above it.
    auto* result = find<QLabel>(*editor, "testResult");
    auto* dot = find<QWidget>(*editor, "resultDot");
    const int dotMiddle = dot->mapTo(editor, dot->rect().center()).y();
    // The middle of the first line is the top of the label plus half a line. The whole label's
    // middle would be wrong once the text wraps; the 2 pixels allowed below cover rounding.
    const int firstLineMiddle =
        result->mapTo(editor, QPoint(0, 0)).y() + QFontMetrics(result->font()).height() / 2;
    EXPECT_LE(std::abs(dotMiddle - firstLineMiddle), 2) << dotMiddle << " vs " << firstLineMiddle;

    // Editing the token withdraws the result, so its line goes away, and the controls must not
    // move up into the room it leaves.
    type(*editor, "tokenField", QStringLiteral("outro"));
    ASSERT_FALSE(find<QWidget>(*editor, "resultRow")->isVisible());
    expectStill("once the result line went");
}

// A save writes both a profile and a token. When the token is refused, neither may change: a new
// server must not appear, and a stored one keeps its old name and its old token. Both cases run
// through the same steps, each with a fresh model and tab.
TEST_F(ProfileEditor, ATokenTheStoreRefusesLeavesNoProfileChangedAndSaysSo) {
    const std::string refused =
        connection::ProcessorStoreError(connection::ProcessorStoreError::Kind::tokenWriteFailed)
            .description();
    const struct {
        const char* what;
        bool stored;
    } cases[] = {{"a new server", false}, {"a stored server renamed", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Lifts the demand for a token that the round before left on the engine, so the model can
        // link again without one.
        control("token", QJsonObject{{"token", QJsonValue::Null}});
        linkWith([&](connection::ProcessorStore& store) {
            if (c.stored) {
                store.upsert(remote("prof_A"));
                store.setToken("T1", *store.profile("prof_A"));
            }
        });
        // The engine now wants T2, so for the stored server the typed token has to replace T1 for
        // the test to pass.
        requireToken("T2");
        auto view = tab();
        ProcessorProfileEditor* editor =
            open(*view, c.stored ? model->store->profile("prof_A") : std::optional<ProcessorProfile>());
        ASSERT_NE(editor, nullptr);
        const std::string id = editor->profile().id;
        if (!c.stored) {
            type(*editor, "addressField", engine.origin());
        }
        type(*editor, "nameField", QStringLiteral("Servidor renomeado"));
        type(*editor, "tokenField", QStringLiteral("T2"));
        testAndWait(*editor);
        // The token's account is worked out from the profile as it will be saved. A new server's
        // profile may not carry the typed address yet, so the origin is filled in here; otherwise
        // the failure could be set for another account than the save uses.
        ProcessorProfile target = editor->profile();
        target.origin = engine.origin().toStdString();
        tokens->failingAccounts.insert(connection::ProcessorStore::account(target));
        // A copy taken just before the save, to compare every stored profile with afterwards and
        // not just the edited one.
        const std::vector<ProcessorProfile> before = model->store->profiles();

        click(*editor, "saveButton");
        spin();
        EXPECT_EQ(view->editor(), editor) << "the sheet stays open";
        EXPECT_EQ(resultText(*editor).toStdString(), refused);
        EXPECT_EQ(model->store->profiles(), before) << "nothing was stored: the text tells the truth";
        // The stored server still has T1, so the failed write did not cost it the token it had.
        EXPECT_EQ(storedToken(id), c.stored ? std::optional<std::string>("T1") : std::nullopt);
        EXPECT_EQ(row(*view, id) != nullptr, c.stored);
        EXPECT_FALSE(find<QPushButton>(*editor, "saveButton")->isEnabled()) << "a new test is needed";

        // Once the store takes the token, the same sheet saves.
        tokens->failingAccounts.clear();
        // The failed save withdrew the passed test, so the sheet needs another one before it can
        // save.
        testAndWait(*editor);
        click(*editor, "saveButton");
        spin();
        EXPECT_EQ(view->editor(), nullptr);
        ASSERT_TRUE(model->store->profile(id));
        EXPECT_EQ(model->store->profile(id)->name, "Servidor renomeado");
        EXPECT_EQ(storedToken(id), "T2");
        // The tab works on the model's parts, so it has to go before the model does. The next
        // round makes both anew.
        view.reset();
        model.reset();
    }
}

// The connection test passes and the write of the profile fails. The sheet must stay open with
// what was typed, and neither the store nor the list may show a profile that was not kept.
TEST_F(ProfileEditor, AProfileTheDiskCannotKeepLeavesTheSheetOpenWithTheSystemsReason) {
    linkWith();
    auto view = tab();
    ProcessorProfileEditor* editor = open(*view, std::nullopt);
    ASSERT_NE(editor, nullptr);
    const std::string id = editor->profile().id;
    type(*editor, "addressField", engine.origin());
    type(*editor, "nameField", QStringLiteral("Remoto cheio"));
    testAndWait(*editor);
    const std::vector<ProcessorProfile> before = model->store->profiles();
    // Set after the test and the copy of the profiles, so the save is the first to meet it. ENOSPC
    // is the system's code for a full disk, which the sheet turns into the sentence below.
    defaults->failingWrites = std::error_code(ENOSPC, std::generic_category());

    click(*editor, "saveButton");
    spin();
    EXPECT_EQ(view->editor(), editor) << "the sheet stays open";
    EXPECT_EQ(resultText(*editor).toStdString(),
              "Não foi possível salvar o perfil: não há espaço livre no disco.");
    EXPECT_EQ(model->store->profiles(), before);
    EXPECT_EQ(row(*view, id), nullptr) << "the list is unchanged";
    EXPECT_EQ(storedToken(id), std::nullopt);
}

TEST_F(ProfileEditor, TheHttpsCaptionSaysWhatHoldsOnThisSystem) {
    linkWith();
    auto view = tab();
    ProcessorProfileEditor* editor = open(*view, std::nullopt);
    ASSERT_NE(editor, nullptr);
    bool found = false;
    for (const QLabel* label : editor->findChildren<QLabel*>()) {
        EXPECT_FALSE(label->text().contains(QStringLiteral("pode exigir HTTPS")))
            << "nothing here forces HTTPS";
        // The caption is looked for by its exact text among the labels of the sheet, and one match
        // is enough; the check above, that no text speaks of HTTPS being required, runs on each of
        // them.
        found = found ||
                label->text() == QStringLiteral("Prefira HTTPS com certificado válido. Fora deste "
                                                "computador, este aplicativo só aceita HTTP em endereço "
                                                "IP privado e com a confirmação abaixo; sem TLS, o token "
                                                "trafega sem criptografia.");
    }
    EXPECT_TRUE(found);
}

// Two refusals with different sources for their text: for a 404 the sheet uses its own
// explanation, for a 401 it shows the sentence the engine sent.
TEST_F(ProfileEditor, FailedTestsShowTheirTexts) {
    linkWith([this](connection::ProcessorStore& store) { store.upsert(remote("prof_A")); });
    auto view = tab();
    ProcessorProfileEditor* editor = open(*view, model->store->profile("prof_A"));
    ASSERT_NE(editor, nullptr);

    // The engine's text "x" must not show up: a 404 here means that the address answers but has no
    // identity to give, and the sheet says that instead.
    refuse("GET", "/processor", QStringLiteral("x"), 404);
    testAndWait(*editor);
    EXPECT_EQ(resultText(*editor),
              QStringLiteral("Este endereço respondeu, mas não expõe /api/v1/processor. Atualize "
                             "o motor: sem identidade não há pareamento."));
    // Replaces the 404 set above for the same request, so the second test meets this answer.
    refuse("GET", "/processor", QStringLiteral("Token recusado pelo motor."), 401);
    testAndWait(*editor);
    EXPECT_EQ(resultText(*editor), QStringLiteral("Token recusado pelo motor."));
    EXPECT_FALSE(find<QPushButton>(*editor, "saveButton")->isEnabled());
}

// Opens the local profile's sheet from the keyboard and saves it. As this profile is in use, the
// save has to connect anew, and afterwards the focus has to be back on the button that opened the
// sheet, although its row was rebuilt.
TEST_F(ProfileEditor, SavingTheProfileInUseReappliesTheConnection) {
    linkWith();
    auto view = tab();
    view->show();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    auto* editButton = row(*view, model->store->localProfile().id)->findChild<QPushButton*>("editButton");
    // The sheet is opened by a key on the focused button, so there is a focus to give back when it
    // closes.
    editButton->setFocus(Qt::TabFocusReason);
    QTest::keyClick(editButton, Qt::Key_Space);
    spin();
    ProcessorProfileEditor* editor = view->editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(find<QLabel>(*editor, "editorTitle")->text(), QStringLiteral("Editar perfil"));
    EXPECT_TRUE(find<QLabel>(*editor, "localCaption")->isVisibleTo(editor));
    EXPECT_EQ(find<QPushButton>(*editor, "testButton")->text(), QStringLiteral("Testar conexão"));
    // A name made of spaces counts as no name, and the hint on the save button says so.
    type(*editor, "nameField", QStringLiteral("   "));
    EXPECT_EQ(find<QPushButton>(*editor, "saveButton")->toolTip(), QStringLiteral("Dê um nome ao perfil."));
    type(*editor, "nameField", QStringLiteral("Este computador"));
    const std::int64_t counter = model->epochs.counter;
    click(*editor, "saveButton"); // the local profile needs no test
    spin();
    EXPECT_EQ(model->store->localProfile().name, "Este computador");
    // Exactly one new connection: a larger step would mean that the save had connected twice. The
    // client in use must belong to that same connection, which the next check reads from its
    // generation.
    EXPECT_EQ(model->epochs.counter, counter + 1);
    EXPECT_EQ(model->link.api.peek()->generation().counter, counter + 1);
    waitFor([&] { return model->link.connection.peek().isConnected(); }, "connected again");
    spin();
    // The sheet gives the focus back to the Editar… of the row it edited, made anew meanwhile.
    QWidget* focus = view->focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus->objectName().toStdString(), "editButton") << focus->metaObject()->className();
    // The button's name is the same in every row, so this check tells that the focus is in the row
    // of the edited profile.
    EXPECT_TRUE(row(*view, model->store->localProfile().id)->isAncestorOf(focus));
}

} // namespace
} // namespace orvane::settings::testing
