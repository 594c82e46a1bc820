// The camera wizard sheet on screen (offscreen): a walk through the search, "Usar endereço", the
// test and the save; the presenter that opens it over a window; and the edited addresses shown
// masked. Each step is saved as a picture among the tests' pictures.

#include "app-model/OperationsFixture.h"
#include "camera-wizard/CameraWizardPresenter.h"
#include "camera-wizard/CameraWizardSheet.h"
#include "camera-wizard/WizardParts.h"
#include "camera-wizard/WizardWidgets.h"
#include "presentation/Theme.h"
#include "records/Source.h"
#include "support/AccessibilityEvents.h"
#include "support/QuickPresses.h"
#include "support/Screenshots.h"
#include "support/TestPaths.h"
#include "support/WaitUntil.h"
#include "widgets/AppStyle.h"
#include "widgets/FocusHandoff.h"
#include "widgets/KeyValueRow.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

using namespace orvane;
using app::WizardSourceKind;
using camera_wizard::CameraWizardSheet;
using camera_wizard::OriginCard;
using orvane::testing::waitUntil;
using Step = camera_wizard::WizardFlow::Step;

namespace {

class WizardSheetTest : public app::testing::OperationsFixture {
protected:
    static void SetUpTestSuite() { orvane::widgets::AppStyle::apply(); }

    void SetUp() override {
        OperationsFixture::SetUp();
        link();
    }

    static void saveShot(QWidget& widget, const QString& name) {
        QApplication::processEvents();
        orvane::testing::saveScreenshot(widget, name);
    }

    template <class T>
    static T* child(const QWidget& root, const char* name) {
        T* found = root.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // Goes on from the origin to the USB form and waits for the processor's camera list.
    void openUsbStep(CameraWizardSheet& sheet) {
        sheet.flow().select(WizardSourceKind::usb);
        sheet.flow().proceed();
        ASSERT_TRUE(waitUntil([&] {
            return model->station.cameras.peek().has_value() && !model->station.camerasLoading.peek();
        }));
        sheet.refreshNow();
    }

    static QPushButton* primary(const CameraWizardSheet& sheet) {
        return child<QPushButton>(sheet, "wizardPrimary");
    }
};

TEST_F(WizardSheetTest, ANetworkCameraFoundBySearchIsTestedAndSaved) {
    CameraWizardSheet sheet(camera_wizard::sheetParts(model->view()), std::nullopt);
    sheet.show();
    sheet.refreshNow();
    EXPECT_EQ(child<QLabel>(sheet, "wizardTitle")->text(), "Adicionar câmera");
    EXPECT_FALSE(primary(sheet)->isEnabled());
    saveShot(sheet, "camera-wizard-1-origin");

    auto* network = child<OriginCard>(sheet, "origin-network");
    QTest::mouseClick(network, Qt::LeftButton);
    sheet.refreshNow();
    EXPECT_TRUE(network->selected());
    EXPECT_EQ(sheet.flow().step(), Step::origin);
    QTest::mouseClick(primary(sheet), Qt::LeftButton);
    sheet.refreshNow();
    EXPECT_EQ(child<QLabel>(sheet, "wizardTitle")->text(), "Conectar câmera");
    EXPECT_EQ(child<QLabel>(sheet, "problemText")->text(), "Informe o endereço RTSP da câmera (rtsp://…).");
    EXPECT_FALSE(child<QLineEdit>(sheet, "passwordField")->isVisibleTo(&sheet))
        << "adding: password in the address";

    auto* discover = child<QPushButton>(sheet, "discoverCameras");
    ASSERT_TRUE(discover->isEnabled());
    discover->click();
    EXPECT_TRUE(model->station.discovering.peek());
    ASSERT_TRUE(waitUntil(
        [&] { return model->station.discovery.peek().has_value() && !model->station.discovering.peek(); }));
    sheet.refreshNow();
    QWidget* first = nullptr;
    for (QWidget* row : sheet.findChildren<QWidget*>("candidateRow")) {
        if (row->property("candidateId").toString() == "onvif-192.168.0.40") {
            first = row;
        }
    }
    ASSERT_NE(first, nullptr);
    saveShot(sheet, "camera-wizard-2-discovery");
    auto* use = first->findChild<QPushButton*>("useAddress");
    ASSERT_TRUE(use);
    QApplication::processEvents(); // lays the new rows out
    QTest::mouseClick(use, Qt::LeftButton);
    sheet.refreshNow();
    EXPECT_EQ(child<QLineEdit>(sheet, "addressField")->text(), "rtsp://192.168.0.40:554/");

    QLineEdit* name = child<QLineEdit>(sheet, "nameField");
    QTest::keyClicks(name, "Ceu norte");
    auto* address = child<QLineEdit>(sheet, "addressField");
    address->end(false);
    QTest::keyClicks(address, "stream1");
    sheet.refreshNow();
    EXPECT_EQ(sheet.flow().draft().url, "rtsp://192.168.0.40:554/stream1");
    EXPECT_FALSE(child<QWidget>(sheet, "problemRow")->isVisibleTo(&sheet));
    ASSERT_TRUE(primary(sheet)->isEnabled());
    EXPECT_EQ(primary(sheet)->text(), "Testar conexão");
    QTest::keyClick(&sheet, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return sheet.flow().step() == Step::done; }));
    sheet.refreshNow();
    EXPECT_EQ(child<QLabel>(sheet, "testTitle")->text(), "Teste aprovado para esta conexão");
    EXPECT_EQ(child<widgets::KeyValueRow>(sheet, "connectionRow")->value(),
              "rtsp://192.168.0.40:554/stream1");
    saveShot(sheet, "camera-wizard-3-done");

    // Without a name the save button is dim and the footer says why, beside it.
    auto* reason = child<QLabel>(sheet, "wizardSaveReason");
    EXPECT_FALSE(reason->isVisibleTo(&sheet));
    sheet.flow().editDraft([](app::CameraWizardDraft& d) { d.name.clear(); }, false);
    sheet.refreshNow();
    EXPECT_FALSE(primary(sheet)->isEnabled());
    EXPECT_TRUE(reason->isVisibleTo(&sheet));
    EXPECT_EQ(reason->text(), "Dê um nome à câmera para salvar.");
    sheet.flow().editDraft([](app::CameraWizardDraft& d) { d.name = "Ceu norte"; }, false);
    sheet.refreshNow();
    EXPECT_FALSE(reason->isVisibleTo(&sheet));

    ASSERT_TRUE(primary(sheet)->isEnabled());
    EXPECT_EQ(primary(sheet)->text(), "Salvar câmera");
    QTest::mouseClick(primary(sheet), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return sheet.result() == QDialog::Accepted; }));
    const auto sent = requests();
    const auto created = std::find_if(
        sent.begin(), sent.end(), [](const auto& r) { return r.method == "POST" && r.path == "/sources"; });
    ASSERT_NE(created, sent.end());
    const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(created->body)).object();
    EXPECT_EQ(body["url"], "rtsp://192.168.0.40:554/stream1");
    EXPECT_EQ(body["kind"], "rtsp");
    EXPECT_EQ(body["label"], "Ceu norte");
}

TEST_F(WizardSheetTest, TheSecondClickOfADoubleClickOnTestPressesNothingWhereSaveTookItsPlace) {
    CameraWizardSheet sheet(camera_wizard::sheetParts(model->view()), std::nullopt);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    sheet.flow().select(WizardSourceKind::network);
    sheet.flow().proceed();
    sheet.flow().editDraft(
        [](app::CameraWizardDraft& d) {
            d.name = "Ceu norte";
            d.url = "rtsp://192.168.0.40:554/stream1";
        },
        false);
    sheet.refreshNow();
    QApplication::processEvents(); // lays the page out
    QPushButton* button = primary(sheet);
    ASSERT_TRUE(button->isEnabled());
    ASSERT_EQ(button->text(), "Testar conexão");
    const QPoint at = button->mapTo(&sheet, button->rect().center());
    const auto saves = [&] {
        const auto sent = requests();
        return std::count_if(sent.begin(), sent.end(),
                             [](const auto& r) { return r.method == "POST" && r.path == "/sources"; });
    };

    orvane::testing::timedClick(&sheet, at, 13'000'000);
    // The test passes before the second click comes, and "Salvar câmera" stands under the pointer.
    ASSERT_TRUE(waitUntil([&] { return sheet.flow().step() == Step::done; }));
    sheet.refreshNow();
    QApplication::processEvents();
    ASSERT_EQ(button->text(), "Salvar câmera");
    ASSERT_TRUE(button->geometry().contains(button->parentWidget()->mapFrom(&sheet, at)));
    orvane::testing::timedClick(&sheet, at, 13'000'150);
    sheet.refreshNow();
    EXPECT_FALSE(sheet.flow().saving());
    EXPECT_EQ(sheet.flow().saveError(), std::nullopt) << "no refusal is told for a press never meant";
    EXPECT_EQ(saves(), 0);

    // A click of its own saves.
    orvane::testing::timedClick(&sheet, at, 13'002'000);
    ASSERT_TRUE(waitUntil([&] { return sheet.result() == QDialog::Accepted; }));
    EXPECT_EQ(saves(), 1);
}

TEST_F(WizardSheetTest, TheSecondReturnOnTestPressesNothingWhereSaveTookItsPlace) {
    CameraWizardSheet sheet(camera_wizard::sheetParts(model->view()), std::nullopt);
    sheet.show();
    sheet.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    sheet.flow().select(WizardSourceKind::network);
    sheet.flow().proceed();
    sheet.flow().editDraft(
        [](app::CameraWizardDraft& d) {
            d.name = "Ceu norte";
            d.url = "rtsp://192.168.0.40:554/stream1";
        },
        false);
    sheet.refreshNow();
    QApplication::processEvents();
    auto* address = child<QLineEdit>(sheet, "addressField");
    address->setFocus();
    ASSERT_EQ(primary(sheet)->text(), "Testar conexão");
    const auto saves = [&] {
        const auto sent = requests();
        return std::count_if(sent.begin(), sent.end(),
                             [](const auto& r) { return r.method == "POST" && r.path == "/sources"; });
    };

    // Return in the address field presses the default button, "Testar conexão".
    orvane::testing::timedKey(&sheet, Qt::Key_Return, 17'000'000, QStringLiteral("\r"));
    ASSERT_TRUE(waitUntil([&] { return sheet.flow().step() == Step::done; }));
    sheet.refreshNow();
    QApplication::processEvents();
    ASSERT_EQ(primary(sheet)->text(), "Salvar câmera");
    ASSERT_TRUE(primary(sheet)->isEnabled());
    // Return again 0.3 s after the first, wherever the focus went with the new step.
    orvane::testing::timedKey(&sheet, Qt::Key_Return, 17'000'300, QStringLiteral("\r"));
    sheet.refreshNow();
    EXPECT_EQ(sheet.flow().step(), Step::done) << "the review step stays";
    EXPECT_FALSE(sheet.flow().saving());
    EXPECT_EQ(saves(), 0);

    // Return of its own saves.
    orvane::testing::timedKey(&sheet, Qt::Key_Return, 17'003'000, QStringLiteral("\r"));
    ASSERT_TRUE(waitUntil([&] { return sheet.result() == QDialog::Accepted; }));
    EXPECT_EQ(saves(), 1);
}

TEST_F(WizardSheetTest, TheUsbAndFileFormsShowWhatTheProcessorHas) {
    CameraWizardSheet sheet(camera_wizard::sheetParts(model->view()), std::nullopt);
    sheet.show();
    ASSERT_NO_FATAL_FAILURE(openUsbStep(sheet));
    const auto& devices = *model->station.cameras.peek()->devices;
    ASSERT_FALSE(devices.empty());
    auto* row =
        sheet.findChild<QAbstractButton*>(QStringLiteral("device-") + QString::fromStdString(devices[0].id));
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row, Qt::LeftButton);
    sheet.refreshNow();
    EXPECT_EQ(sheet.flow().draft().deviceID, devices[0].id);
    EXPECT_FALSE(sheet.flow().draft().name.empty()) << "an empty name takes the camera's";
    saveShot(sheet, "camera-wizard-2-usb");

    sheet.chooseVideoFile = [](QWidget*) { return std::optional<QString>("/videos/ceu noturno.mov"); };
    sheet.flow().back();
    sheet.flow().select(WizardSourceKind::file);
    sheet.flow().editDraft([](app::CameraWizardDraft& d) { d.name.clear(); }, false);
    sheet.flow().proceed();
    sheet.refreshNow();
    if (model->engineIsLocal()) {
        QTest::mouseClick(child<QPushButton>(sheet, "chooseFile"), Qt::LeftButton);
        EXPECT_EQ(sheet.flow().draft().path, "/videos/ceu noturno.mov");
        EXPECT_EQ(sheet.flow().draft().name, "ceu noturno");
    }
    saveShot(sheet, "camera-wizard-2-file");
}

// Whether some pixel of `area` in `picture` is within a small distance of `colour`.
bool paintsColour(const QImage& picture, const QRect& area, const QColor& colour) {
    const QRect inside = area & picture.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor at = picture.pixelColor(x, y);
            if (std::abs(at.red() - colour.red()) + std::abs(at.green() - colour.green()) +
                    std::abs(at.blue() - colour.blue()) <
                40) {
                return true;
            }
        }
    }
    return false;
}

TEST_F(WizardSheetTest, EachCameraRowDrawsItsSymbolAndNoteInTheirOwnColours) {
    CameraWizardSheet sheet(camera_wizard::sheetParts(model->view()), std::nullopt);
    sheet.resize(720, 760);
    sheet.show();
    ASSERT_NO_FATAL_FAILURE(openUsbStep(sheet));
    QApplication::processEvents();
    // The stand-in lists a camera that can be chosen and one in use by another program.
    const struct {
        const char* row;
        QColor symbol;
    } cases[] = {{"device-usb-0", presentation::Theme::cyan()},
                 {"device-usb-1", presentation::Theme::orange()}};
    for (const auto& expected : cases) {
        auto* row = child<QAbstractButton>(sheet, expected.row);
        ASSERT_NE(row, nullptr);
        const QImage picture = row->grab().toImage();
        const QList<QLabel*> labels = row->findChildren<QLabel*>();
        ASSERT_FALSE(labels.empty());
        // The symbol is the row's first label; a note, when there is one, its orange caption.
        const qreal scale = picture.devicePixelRatio();
        const auto inPicture = [&](const QWidget* label) {
            const QRect area(label->mapTo(row, QPoint()), label->size());
            return QRect((area.topLeft() * scale), area.size() * scale);
        };
        EXPECT_TRUE(paintsColour(picture, inPicture(labels.front()), expected.symbol)) << expected.row;
        for (QLabel* label : labels) {
            if (label->text().startsWith(QStringLiteral("Dispositivo"))) {
                EXPECT_TRUE(paintsColour(picture, inPicture(label), presentation::Theme::orange()))
                    << "the note of " << expected.row;
            }
        }
    }
}

// With the keyboard and a screen reader: each camera row is a stop named in words (its texts are
// children a reader does not read), the one in use by another program included, with its note as
// its description; a row chosen with Space is made anew and keeps the focus.
TEST_F(WizardSheetTest, TheCameraRowsAreNamedAndAChosenRowKeepsTheFocus) {
    CameraWizardSheet sheet(camera_wizard::sheetParts(model->view()), std::nullopt);
    sheet.show();
    sheet.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    ASSERT_NO_FATAL_FAILURE(openUsbStep(sheet));
    QApplication::processEvents();
    const auto read = [](QWidget* widget, QAccessible::Text text) {
        return QAccessible::queryAccessibleInterface(widget)->text(text).toStdString();
    };
    auto* usable = child<QAbstractButton>(sheet, "device-usb-0");
    auto* busy = child<QAbstractButton>(sheet, "device-usb-1");
    ASSERT_TRUE(usable && busy);
    EXPECT_EQ(read(usable, QAccessible::Name), "USB Camera");
    EXPECT_EQ(read(usable, QAccessible::Description), "");
    EXPECT_EQ(read(busy, QAccessible::Name), "Captura HDMI, indisponível");
    EXPECT_EQ(read(busy, QAccessible::Description), "Dispositivo em uso por outro programa.");

    // Tab goes from one row to the next, the unusable one included; Space there chooses nothing.
    usable->setFocus(Qt::TabFocusReason);
    QTest::keyClick(usable, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), busy);
    QTest::keyClick(busy, Qt::Key_Space);
    sheet.refreshNow();
    EXPECT_EQ(sheet.flow().draft().deviceID, std::nullopt);
    EXPECT_EQ(QApplication::focusWidget(), busy);

    // Space on the usable row chooses it: its row is made anew, marked, and keeps the focus.
    QTest::keyClick(busy, Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), usable);
    QTest::keyClick(usable, Qt::Key_Space);
    sheet.refreshNow();
    EXPECT_EQ(sheet.flow().draft().deviceID, "usb-0");
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus->objectName().toStdString(), "device-usb-0") << "not the next field";
    EXPECT_EQ(read(focus, QAccessible::Name), "USB Camera, escolhida");
}

TEST_F(WizardSheetTest, WhyTheTestIsDimIsSaidBesideTheButtonAtTheSmallestSheet) {
    CameraWizardSheet sheet(camera_wizard::sheetParts(model->view()), std::nullopt);
    sheet.resize(sheet.minimumSize());
    sheet.show();
    ASSERT_NO_FATAL_FAILURE(openUsbStep(sheet));
    QApplication::processEvents();
    ASSERT_FALSE(primary(sheet)->isEnabled()) << "no camera chosen yet";
    auto* reason = child<QLabel>(sheet, "wizardSaveReason");
    EXPECT_TRUE(reason->isVisibleTo(&sheet));
    EXPECT_EQ(reason->text(), "Escolha uma câmera na lista do processador.");
    const QRect shown(reason->mapTo(&sheet, QPoint()), reason->size());
    EXPECT_TRUE(sheet.rect().contains(shown)) << "in the footer, never below the fold";
    EXPECT_GE(reason->height(), reason->heightForWidth(reason->width()));

    // A camera chosen: the button lights up and the line goes.
    const auto& devices = *model->station.cameras.peek()->devices;
    QTest::mouseClick(child<QAbstractButton>(sheet, ("device-" + devices[0].id).c_str()), Qt::LeftButton);
    sheet.refreshNow();
    EXPECT_TRUE(primary(sheet)->isEnabled());
    EXPECT_FALSE(reason->isVisibleTo(&sheet));
}

// On this computer the permission panel says what the video devices are: none at all is told as
// such, not as a granted permission; once one is plugged in, "Verificar de novo" finds it.
TEST_F(WizardSheetTest, ThePermissionPanelSaysWhenThisComputerHasNoVideoDevice) {
    if (!model->engineIsLocal()) {
        GTEST_SKIP() << "the panel is only for an engine on this computer";
    }
    QTemporaryDir dev;
    ASSERT_TRUE(dev.isValid());
    model->cameraAccess = std::make_shared<app::SystemCameraAccess>(
        dev.path().toStdString(), [](const std::filesystem::path&) { return 0; });
    CameraWizardSheet sheet(camera_wizard::sheetParts(model->view()), std::nullopt);
    sheet.show();
    sheet.flow().select(WizardSourceKind::usb);
    sheet.flow().proceed();
    sheet.refreshNow();
    auto* title = child<QLabel>(sheet, "permissionTitle");
    auto* text = child<QLabel>(sheet, "permissionText");
    auto* action = child<QPushButton>(sheet, "permissionAction");
    ASSERT_TRUE(title && text && action);
    EXPECT_EQ(title->text(), "Permissão de câmera ainda não concedida");

    struct Step {
        const char* node; // made in the device folder before the press; none for nothing
        const char* title;
        bool explained;
    };
    const Step steps[] = {
        {nullptr, "Nenhum dispositivo de vídeo neste computador", true},
        {"video0", "Permissão de câmera concedida", false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.title);
        if (step.node != nullptr) {
            QFile(dev.filePath(QString::fromLatin1(step.node))).open(QIODevice::WriteOnly);
        }
        ASSERT_TRUE(action->isVisibleTo(&sheet));
        action->click();
        ASSERT_TRUE(waitUntil([&] {
            sheet.refreshNow();
            return title->text() == QString::fromUtf8(step.title);
        })) << title->text().toStdString();
        EXPECT_EQ(text->isVisibleTo(&sheet), step.explained);
    }
    EXPECT_FALSE(action->isVisibleTo(&sheet)) << "a granted permission offers nothing";
}

TEST_F(WizardSheetTest, TheUsbFormatAndRateShowTheDraftThatIsTestedAfterEveryFreshStart) {
    CameraWizardSheet sheet(camera_wizard::sheetParts(model->view()), std::nullopt);
    sheet.show();
    auto* format = child<QComboBox>(sheet, "cameraFormat");
    auto* fps = child<QLineEdit>(sheet, "cameraFps");
    const auto pick = [&](const QString& tag) {
        const int index = format->findData(tag);
        format->setCurrentIndex(index);
        emit format->activated(index);
    };
    const auto shown = [&] {
        sheet.refreshNow();
        return std::make_pair(format->currentData().toString().toStdString(), fps->text().toStdString());
    };
    const auto openUsb = [&] { openUsbStep(sheet); };
    openUsb();
    pick(QStringLiteral("1920x1080"));
    QTest::keyClicks(fps, QStringLiteral("12"));
    EXPECT_EQ(sheet.flow().draft().format, "1920x1080");
    EXPECT_EQ(shown(), std::make_pair(std::string("1920x1080"), std::string("12")));

    // Another origin and back, then a reconnection: each starts a fresh draft, and the form says so.
    const struct {
        const char* what;
        std::function<void()> leave;
    } freshStarts[] = {
        {"another origin",
         [&] {
             sheet.flow().back();
             sheet.flow().select(WizardSourceKind::network);
             sheet.flow().proceed();
             sheet.refreshNow();
             sheet.flow().back();
             openUsb();
         }},
        {"a reconnection",
         [&] {
             renewGeneration();
             ASSERT_TRUE(waitUntil([&] { return sheet.flow().step() == Step::origin; }));
             openUsb();
         }},
    };
    for (const auto& start : freshStarts) {
        SCOPED_TRACE(start.what);
        pick(QStringLiteral("1280x720"));
        fps->selectAll();
        QTest::keyClicks(fps, QStringLiteral("30"));
        ASSERT_EQ(shown(), std::make_pair(std::string("1280x720"), std::string("30")));
        start.leave();
        EXPECT_EQ(sheet.flow().draft().format, "device");
        EXPECT_EQ(shown(), std::make_pair(std::string("device"), std::string()));
        EXPECT_EQ(format->currentText(), QStringLiteral("Padrão do dispositivo"));
    }
    saveShot(sheet, "camera-wizard-2-usb-fresh");

    // What the test sends is what the form shows.
    const auto& devices = *model->station.cameras.peek()->devices;
    ASSERT_FALSE(devices.empty());
    sheet.flow().editDraft([&](app::CameraWizardDraft& d) { d.deviceID = devices.front().id; }, true);
    pick(QStringLiteral("1280x720"));
    sheet.flow().runTest();
    ASSERT_TRUE(waitUntil([&] { return !sheet.flow().testing() && sheet.flow().outcome().has_value(); }));
    const auto sent = requests();
    const auto probe = std::find_if(sent.rbegin(), sent.rend(), [](const auto& r) {
        return r.method == "POST" && r.path == "/sources/probe";
    });
    ASSERT_NE(probe, sent.rend());
    const QJsonObject camera = QJsonDocument::fromJson(QByteArray::fromStdString(probe->body))
                                   .object()["options"]
                                   .toObject()["camera"]
                                   .toObject();
    EXPECT_EQ(camera["width"].toInt(), 1280);
    EXPECT_EQ(camera["height"].toInt(), 720);
    EXPECT_EQ(shown().first, "1280x720");
}

TEST_F(WizardSheetTest, AFailedNetworkTestIsScrolledIntoView) {
    CameraWizardSheet sheet(camera_wizard::sheetParts(model->view()), std::nullopt);
    sheet.resize(620, 460);
    sheet.show();
    sheet.flow().select(WizardSourceKind::network);
    sheet.flow().proceed();
    sheet.flow().editDraft([](app::CameraWizardDraft& d) { d.url = "rtsp://192.0.2.7:554/stream1"; }, true);
    sheet.refreshNow();
    QApplication::processEvents();
    auto* scroll = child<QScrollArea>(sheet, "wizardScroll");
    auto* outcome = child<QWidget>(sheet, "outcomeRow");
    const auto inView = [&] {
        const QRect row(outcome->mapTo(scroll->viewport(), QPoint(0, 0)), outcome->size());
        return outcome->isVisible() && scroll->viewport()->rect().contains(row);
    };
    ASSERT_GT(scroll->widget()->height(), scroll->viewport()->height()) << "the form is taller than the view";
    ASSERT_EQ(scroll->verticalScrollBar()->value(), 0);

    QTest::mouseClick(primary(sheet), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !sheet.flow().testing(); }));
    ASSERT_TRUE(sheet.flow().outcome() && !sheet.flow().outcome()->ok);
    EXPECT_TRUE(waitUntil([&] { return inView(); }));
    EXPECT_EQ(child<QLabel>(sheet, "outcomeTitle")->text(), "Falha no teste");
    saveShot(sheet, "camera-wizard-2-network-failed");

    // The same result again, after the operator scrolled back up, comes into view again.
    scroll->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
    ASSERT_FALSE(inView());
    QTest::mouseClick(primary(sheet), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !sheet.flow().testing(); }));
    EXPECT_TRUE(waitUntil([&] { return inView(); }));
}

// With the keyboard alone: a new page takes the focus on its first control; while the test runs
// "Testar conexão" keeps it, and a failure is said there; a test that passes is said, and the page
// it opens takes the focus.
TEST_F(WizardSheetTest, TheFocusFollowsThePagesAndTheTestSaysItsResult) {
    CameraWizardSheet sheet(camera_wizard::sheetParts(model->view()), std::nullopt);
    sheet.resize(620, 620);
    sheet.show();
    sheet.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    const auto focusIn = [&](const char* page) {
        QWidget* focus = QApplication::focusWidget();
        return focus != nullptr && child<QWidget>(sheet, page)->isAncestorOf(focus);
    };
    auto* network = child<OriginCard>(sheet, "origin-network");
    network->setFocus(Qt::TabFocusReason);
    sheet.flow().select(WizardSourceKind::network);
    sheet.refreshNow();
    primary(sheet)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(primary(sheet), Qt::Key_Space);
    sheet.refreshNow();
    ASSERT_EQ(sheet.flow().step(), Step::connection);
    EXPECT_TRUE(focusIn("connectionStep"));
    const auto said = [&] { return orvane::testing::announcementsIn(&sheet).join(" | ").toStdString(); };
    EXPECT_EQ(said(), "Conectar câmera.") << "the title of the step that came";

    sheet.flow().editDraft([](app::CameraWizardDraft& d) { d.url = "rtsp://192.0.2.7:554/stream1"; }, true);
    sheet.refreshNow();
    primary(sheet)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(primary(sheet), Qt::Key_Space);
    sheet.refreshNow();
    EXPECT_EQ(QApplication::focusWidget(), primary(sheet)) << "while the test runs";
    EXPECT_TRUE(widgets::FocusHandoff::held(primary(sheet)));
    ASSERT_TRUE(waitUntil([&] { return !sheet.flow().testing(); }));
    sheet.refreshNow();
    ASSERT_TRUE(sheet.flow().outcome() && !sheet.flow().outcome()->ok);
    EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == primary(sheet); }));
    const auto saidOnce = [&](const QString& start) {
        const QStringList said = orvane::testing::announcementsIn(&sheet);
        return std::count_if(said.begin(), said.end(),
                             [&](const QString& s) { return s.startsWith(start); }) == 1;
    };
    EXPECT_TRUE(saidOnce("Falha no teste. "))
        << orvane::testing::announcementsIn(&sheet).join(" | ").toStdString();

    sheet.flow().editDraft(
        [](app::CameraWizardDraft& d) {
            d.url = "rtsp://192.168.0.40:554/stream1";
            d.name = "Ceu norte";
        },
        true);
    sheet.refreshNow();
    QTest::keyClick(primary(sheet), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return sheet.flow().step() == Step::done; }));
    sheet.refreshNow();
    EXPECT_TRUE(focusIn("doneStep"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(QApplication::focusWidget())
                  ->text(QAccessible::Name)
                  .toStdString(),
              "Nome da câmera")
        << "the field the focus lands on is read by its title";
    QCoreApplication::processEvents();
    EXPECT_TRUE(primary(sheet)->isEnabled()) << "Salvar câmera, held back during the test, is live again";
    // The step that came and the test that passed, in one sign: each said once.
    EXPECT_TRUE(saidOnce("Revisar e salvar. Teste aprovado para esta conexão. ")) << said();
    EXPECT_EQ(QString::fromStdString(said()).count(QStringLiteral("Teste aprovado")), 1) << said();
    EXPECT_TRUE(saidOnce("Falha no teste. ")) << "the earlier result is not said again";

    // "Voltar" goes back a page: that page takes the focus, not the footer.
    child<QPushButton>(sheet, "wizardBack")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(child<QPushButton>(sheet, "wizardBack"), Qt::Key_Space);
    sheet.refreshNow();
    ASSERT_EQ(sheet.flow().step(), Step::connection);
    EXPECT_TRUE(focusIn("connectionStep"));
}

TEST_F(WizardSheetTest, TheEditedAddressIsShownMaskedEvenWhenTheEngineSendsItsPassword) {
    records::Source source = *model->source("src_norte");
    source.urlMasked = "rtsp://observador:segredo@192.168.0.40:554/stream1?token=abc";
    CameraWizardSheet sheet(camera_wizard::sheetParts(model->view()), source);
    sheet.show();
    sheet.refreshNow();
    EXPECT_EQ(sheet.flow().step(), Step::connection);
    const QString current = child<QLabel>(sheet, "currentAddress")->text();
    EXPECT_FALSE(current.contains("segredo")) << current.toStdString();
    EXPECT_FALSE(current.contains("abc"));
    EXPECT_TRUE(
        current.startsWith(QStringLiteral("Atual: rtsp://observador:\u2022\u2022\u2022\u2022\u2022@")));
    EXPECT_TRUE(child<QLineEdit>(sheet, "passwordField")->isVisibleTo(&sheet));
    saveShot(sheet, "camera-wizard-2-edit");

    // The address field is emptied: the "Conexão" row shows the engine's address, masked again.
    sheet.flow().editDraft([](app::CameraWizardDraft& d) { d.url.clear(); }, true);
    EXPECT_EQ(sheet.flow().connectionSummary(),
              "rtsp://observador:\u2022\u2022\u2022\u2022\u2022@192.168.0.40:554/"
              "stream1?\u2022\u2022\u2022\u2022\u2022");
}

TEST_F(WizardSheetTest, ThePresenterOpensTheSheetAndPutsTheRequestBack) {
    QWidget window;
    window.resize(900, 700);
    window.show();
    auto* presenter =
        camera_wizard::CameraWizardPresenter::ensure(camera_wizard::sheetParts(model->view()), &window);
    EXPECT_EQ(camera_wizard::CameraWizardPresenter::ensure(camera_wizard::sheetParts(model->view()), &window),
              presenter)
        << "one per window";
    model->station.cameraWizardSource.set(*model->source("src_norte"));
    model->station.showCameraWizard.set(true);
    ASSERT_TRUE(waitUntil([&] { return presenter->sheet() != nullptr; }));
    EXPECT_TRUE(presenter->sheet()->flow().isEditing());
    EXPECT_EQ(presenter->sheet()->windowModality(), Qt::WindowModal);
    EXPECT_EQ(presenter->sheet()->parentWidget(), &window);

    QTest::mouseClick(child<QPushButton>(*presenter->sheet(), "wizardCancel"), Qt::LeftButton);
    ASSERT_TRUE(
        waitUntil([&] { return !model->station.showCameraWizard.peek() && presenter->sheet() == nullptr; }));

    // Asked again, it opens again, adding this time.
    model->station.cameraWizardSource.set(std::nullopt);
    model->station.showCameraWizard.set(true);
    ASSERT_TRUE(waitUntil([&] { return presenter->sheet() != nullptr; }));
    EXPECT_FALSE(presenter->sheet()->flow().isEditing());
    presenter->sheet()->reject();
    ASSERT_TRUE(waitUntil([&] { return !model->station.showCameraWizard.peek(); }));
}

} // namespace
