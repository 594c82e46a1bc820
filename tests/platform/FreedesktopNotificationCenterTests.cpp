// Runs on a private session bus (see run-with-session-bus.sh, through which ctest starts this
// program). A small notification service of the test's own, on a second bus connection, stands in
// for the desktop's.

#include "platform/FreedesktopNotificationCenter.h"
#include "support/WaitUntil.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

using namespace orvane::platform;
using orvane::testing::waitUntil;
using namespace std::chrono_literals;

namespace {

// Exports its public slots under the interface named in the class info, which is how D-Bus calls
// reach them, and records what arrives. `QDBusContext` lets a slot answer with an error. Signals
// are built by hand in `emitSignal`, so a test can send any number or action, including ones the
// service never handed out.
class FakeNotificationService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // The arguments of one `Notify` call in their order on the wire, then the number given in
    // reply. `Notify` fills it by position, so the order of the fields must match.
    struct Notified {
        QString appName;
        uint replacesID = 0;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int expireTimeout = 0;
        uint id = 0;
    };

    explicit FakeNotificationService(QDBusConnection bus)
        : bus_(std::move(bus)) {}

    // The object goes up before the name: whoever sees the name appear may call at once and must
    // find the slots there. If the export fails, the name is not claimed.
    bool publish() {
        return bus_.registerObject(FreedesktopNotificationCenter::path, this,
                                   QDBusConnection::ExportAllSlots) &&
               bus_.registerService(FreedesktopNotificationCenter::service);
    }

    // Sent on the service's own connection, so the bus stamps it with the sender that owns the
    // service name. The types of the arguments form the signal's signature, hence `3u` and not `3`
    // for an unsigned field.
    void emitSignal(const QString& name, const QVariantList& arguments) {
        QDBusMessage signal = QDBusMessage::createSignal(FreedesktopNotificationCenter::path,
                                                         FreedesktopNotificationCenter::interfaceName, name);
        signal.setArguments(arguments);
        bus_.send(signal);
    }

    std::vector<Notified> notified;
    std::vector<uint> closed;
    // Error text for the next `Notify` alone.
    std::optional<QString> failNext;
    QStringList capabilities{"actions", "body", "body-markup"};

public Q_SLOTS:
    // The parameter types are the D-Bus signature: Qt matches an incoming call against them, so
    // changing one makes the call miss this slot.
    uint Notify(const QString& appName, uint replacesID, const QString& appIcon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints,
                int expireTimeout) {
        if (failNext) {
            // `exchange` empties the field as it reads it, so the call after this one succeeds.
            // Once an error reply is sent, the returned 0 is not sent as an answer.
            sendErrorReply(QDBusError::Failed, *std::exchange(failNext, std::nullopt));
            return 0;
        }
        const uint id = nextID_++;
        notified.push_back({appName, replacesID, appIcon, summary, body, actions, hints, expireTimeout, id});
        return id;
    }
    // Confirms with a signal, as a desktop service does. The withdrawal tests rely on this echo to
    // show that the centre does not pass it on to its delegate.
    void CloseNotification(uint id) {
        closed.push_back(id);
        emitSignal("NotificationClosed", {id, 3u});
    }
    QStringList GetCapabilities() { return capabilities; }
    // The return value is the first output of the D-Bus call and the non-const references are the
    // ones after it.
    QString GetServerInformation(QString& vendor, QString& version, QString& protocolVersion) {
        vendor = "tests";
        version = "1";
        protocolVersion = "1.2";
        return "fake";
    }

private:
    QDBusConnection bus_;
    // The first notification of a test gets 41 and the second 42.
    uint nextID_ = 41;
};

// Keeps what the centre reports, in order of arrival, for the tests to wait on and compare. It
// belongs to the fixture, which must destroy the centre before it.
struct RecordingDelegate : NotificationCenterDelegate {
    NotificationPresentation willPresent(const NotificationRequest&) override {
        ++presented;
        return answer;
    }
    void didReceive(const NotificationResponse& response) override { clicks.push_back(response); }
    void didClose(const std::string& identifier) override { closes.push_back(identifier); }

    NotificationPresentation answer;
    int presented = 0;
    std::vector<NotificationResponse> clicks;
    std::vector<std::string> closes;
};

// Drives a coroutine from a plain test body: a wrapper awaits the task, stores its value and
// raises `done`, while the test waits. A `NotificationError` leaves the result empty and puts its
// text in `failure`. Another kind of exception skips the flag, so the wait fails after 30s.
template <class T>
std::optional<T> run(QCoro::Task<T> task, std::string* failure = nullptr) {
    std::optional<T> result;
    bool done = false;
    // The lambda captures nothing and takes all it needs as parameters. Parameters live in the
    // coroutine's frame, whereas captures would die with the temporary lambda at the end of this
    // statement, before the coroutine resumes.
    [](QCoro::Task<T> t, std::optional<T>& out, bool& finished, std::string* error) -> QCoro::Task<void> {
        try {
            out = co_await std::move(t);
        } catch (const NotificationError& e) {
            if (error) {
                *error = e.what();
            }
        }
        finished = true;
    }(std::move(task), result, done, failure);
    EXPECT_TRUE(waitUntil([&] { return done; }, 30s));
    return result;
}

// `add` yields no value, so the wrapper returns true after it. That lets the caller tell a
// finished add from one that ended in a `NotificationError`, which `run` turns into an empty
// result and this into false.
bool runAdd(FreedesktopNotificationCenter& center, NotificationRequest request,
            std::string* failure = nullptr) {
    auto wrapped = [](FreedesktopNotificationCenter& c, NotificationRequest r) -> QCoro::Task<bool> {
        co_await c.add(std::move(r));
        co_return true;
    };
    return run(wrapped(center, std::move(request)), failure).value_or(false);
}

// Gives each test its own service, centre and delegate. The service starts off the bus, so a test
// calls `publish` when it wants one there and can change the service's capabilities before that.
class FreedesktopNotificationCenterTest : public testing::Test {
protected:
    void SetUp() override {
        // A skip returns from here with the pointers still null, and `TearDown` runs all the same,
        // which is why it checks `serviceBus_`.
        if (const char* why = std::getenv("ORVANE_SESSION_BUS_UNAVAILABLE")) {
            GTEST_SKIP() << "no private session bus: " << why;
        }
        if (!QDBusConnection::sessionBus().isConnected()) {
            GTEST_SKIP() << "no session bus to run on";
        }
        // A named connection apart from `sessionBus()` has its own unique name on the bus, so the
        // centre can tell the service from other senders.
        serviceBus_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-notification-service"));
        service = std::make_unique<FakeNotificationService>(*serviceBus_);
        center = std::make_unique<FreedesktopNotificationCenter>();
        center->setDelegate(&delegate);
        ASSERT_TRUE(scratch.isValid());
    }
    void TearDown() override {
        // The centre goes first because it was given a pointer to `delegate`. Left to member
        // destruction, `delegate`, declared last, would die before it.
        center.reset();
        service.reset();
        if (serviceBus_) {
            // The name is given up and the connection closed by its name, so the next test starts
            // with no service on the bus and a fresh connection.
            serviceBus_->unregisterService(FreedesktopNotificationCenter::service);
            QDBusConnection::disconnectFromBus("fake-notification-service");
        }
    }

    void publish() {
        ASSERT_TRUE(service->publish());
        // Registering the name does not make the centre available at once, so tests must not add
        // anything before this wait ends.
        ASSERT_TRUE(waitUntil([&] { return center->available(); }));
    }

    // The body holds characters that markup would swallow, so escaped and plain sending give
    // different texts. `userInfo` mixes a string and a number to show that both come back from a
    // click.
    NotificationRequest request(const std::string& identifier) {
        NotificationRequest r;
        r.identifier = identifier;
        r.title = "Clipe salvo: Meteoro";
        r.body = "Avião • <b>Jardim</b> & cia";
        r.categoryIdentifier = "orvane.event";
        r.threadIdentifier = "orvane.events-cHJvZl9sb2NhbA";
        r.userInfo = {{"event_id", "ev-1"}, {"processor_generation", 3}};
        return r;
    }

    // Writes the same small file and returns the same path on each call, so a test can call it
    // again to build the expected URL. The space in the name is kept to check the hint with one.
    std::filesystem::path picture() {
        const std::filesystem::path file =
            std::filesystem::path(scratch.path().toStdString()) / "orvx-ev 1.jpg";
        std::ofstream(file, std::ios::binary) << std::string("\xFF\xD8\xFF\xE0", 4);
        return file;
    }

    QTemporaryDir scratch;
    std::unique_ptr<QDBusConnection> serviceBus_;
    std::unique_ptr<FakeNotificationService> service;
    std::unique_ptr<FreedesktopNotificationCenter> center;
    RecordingDelegate delegate;
};

} // namespace

TEST_F(FreedesktopNotificationCenterTest, IsAvailableOnlyWithAServiceOnTheBus) {
    EXPECT_FALSE(center->available());
    // Compared with an optional holding false, because an empty one would mean that the request
    // failed instead of being answered.
    EXPECT_EQ(run(center->requestAuthorization()), std::optional<bool>(false));
    publish();
    EXPECT_EQ(run(center->requestAuthorization()), std::optional<bool>(true));
}

TEST_F(FreedesktopNotificationCenterTest, SendsTheRequestAsOneNotifyCall) {
    publish();
    NotificationRequest silent = request("event-a");
    silent.attachment = NotificationAttachment::make("keyframe-event-a", picture());
    ASSERT_TRUE(silent.attachment);
    ASSERT_TRUE(runAdd(*center, silent));
    NotificationRequest loud = request("event-b");
    loud.sound = true;
    ASSERT_TRUE(runAdd(*center, loud));

    ASSERT_EQ(service->notified.size(), 2u);
    const auto& first = service->notified[0];
    EXPECT_EQ(first.appName, "Orvane");
    EXPECT_EQ(first.replacesID, 0u);
    // No icon file beside the test program: the icon installed under the desktop entry's name, and
    // the entry named so that the service ties the notification to the application.
    EXPECT_EQ(first.appIcon, "app.orvane.Orvane");
    EXPECT_EQ(first.hints.value("desktop-entry").toString(), "app.orvane.Orvane");
    EXPECT_EQ(first.summary, "Clipe salvo: Meteoro");
    // The service reads markup, so the text goes escaped and shows as written.
    EXPECT_EQ(first.body, "Avião • &lt;b&gt;Jardim&lt;/b&gt; &amp; cia");
    // Actions travel as pairs of key and label. The key `default` is the one a click sends back in
    // `ActionInvoked`.
    EXPECT_EQ(first.actions, (QStringList{"default", "Abrir"}));
    EXPECT_EQ(first.expireTimeout, -1);
    EXPECT_EQ(first.hints.value("image-path").toString(),
              QUrl::fromLocalFile(QString::fromStdString(picture().string())).toString());
    // The two sound hints exclude each other: a request without sound asks for silence, and one
    // with sound names what to play.
    EXPECT_TRUE(first.hints.value("suppress-sound").toBool());
    EXPECT_FALSE(first.hints.contains("sound-name"));

    const auto& second = service->notified[1];
    EXPECT_FALSE(second.hints.contains("image-path"));
    EXPECT_EQ(second.hints.value("sound-name").toString(), "message-new-instant");
    EXPECT_FALSE(second.hints.contains("suppress-sound"));

    // The centre maps its own identifiers to the service's numbers, here 41 and 42. Clicks and
    // closes arrive with the number alone, so they depend on this map.
    EXPECT_EQ(center->serverID("event-a"), first.id);
    EXPECT_EQ(center->serverID("event-b"), second.id);
}

// Needs no bus, so it stands outside the fixture and is not skipped with it. The icon is looked
// for in `Contents/Resources` next to the executable's `Contents/MacOS`; without the file, the
// given name comes back unchanged.
TEST(FreedesktopNotificationIcon, IsTheApplicationFolderIconFileWhenThereIsOne) {
    QTemporaryDir bundle;
    ASSERT_TRUE(bundle.isValid());
    QDir(bundle.path()).mkpath("Contents/MacOS");
    const QString executableFolder = bundle.filePath("Contents/MacOS");
    EXPECT_EQ(FreedesktopNotificationCenter::iconFor(executableFolder, "app.orvane.Orvane"),
              "app.orvane.Orvane");
    QDir(bundle.path()).mkpath("Contents/Resources");
    QFile icon(bundle.filePath("Contents/Resources/orvane.png"));
    ASSERT_TRUE(icon.open(QIODevice::WriteOnly));
    // The file stays empty: that it exists is enough to be chosen.
    icon.close();
    EXPECT_EQ(FreedesktopNotificationCenter::iconFor(executableFolder, "app.orvane.Orvane"),
              QUrl::fromLocalFile(QFileInfo(icon).canonicalFilePath()).toString());
}

TEST_F(FreedesktopNotificationCenterTest, PlainBodyForAServiceWithoutMarkup) {
    // Set before the service appears, so the centre has no chance to see the default list with
    // `body-markup`.
    service->capabilities = {"actions", "body"};
    publish();
    ASSERT_TRUE(runAdd(*center, request("event-a")));
    ASSERT_EQ(service->notified.size(), 1u);
    EXPECT_EQ(service->notified[0].body, "Avião • <b>Jardim</b> & cia");
}

TEST_F(FreedesktopNotificationCenterTest, AFailedNotifyFailsTheAddWithTheServiceText) {
    publish();
    service->failNext = "sem espaço";
    std::string failure;
    EXPECT_FALSE(runAdd(*center, request("event-a"), &failure));
    EXPECT_EQ(failure, "sem espaço");
    // No number was handed out, so nothing may stay behind under the identifier.
    EXPECT_FALSE(center->serverID("event-a"));
}

TEST_F(FreedesktopNotificationCenterTest, AClickComesBackAsItsRequestWithItsUserInfo) {
    publish();
    ASSERT_TRUE(runAdd(*center, request("event-a")));
    const uint id = *center->serverID("event-a");
    // A second notification, whose click the service sends after the signals to ignore: once it
    // is taken, they have been delivered.
    ASSERT_TRUE(runAdd(*center, request("event-b")));
    const uint marker = *center->serverID("event-b");

    // Another action, an unknown number and a stranger on the bus claiming to be the service are
    // all ignored.
    service->emitSignal("ActionInvoked", {id, QString("other")});
    // Only 41 and 42 have been handed out, so 141 belongs to no notification.
    service->emitSignal("ActionInvoked", {id + 100, QString("default")});
    QDBusConnection stranger = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "stranger");
    // Same path, interface, name and arguments as a real click on `event-a`. Only the sender
    // differs, so that is what the centre has to check.
    QDBusMessage forged = QDBusMessage::createSignal(
        FreedesktopNotificationCenter::path, FreedesktopNotificationCenter::interfaceName, "ActionInvoked");
    forged << id << QString("default");
    stranger.send(forged);
    service->emitSignal("ActionInvoked", {marker, QString("default")});
    ASSERT_TRUE(waitUntil([&] { return !delegate.clicks.empty(); }));
    QDBusConnection::disconnectFromBus("stranger");
    ASSERT_EQ(delegate.clicks.size(), 1u);
    EXPECT_EQ(delegate.clicks[0].requestIdentifier, "event-b");
    // Emptied so that the next wait cannot end on the click already seen.
    delegate.clicks.clear();

    service->emitSignal("ActionInvoked", {id, QString("default")});
    ASSERT_TRUE(waitUntil([&] { return !delegate.clicks.empty(); }));
    EXPECT_EQ(delegate.clicks[0].requestIdentifier, "event-a");
    EXPECT_EQ(delegate.clicks[0].actionIdentifier, "default");
    // The signal carries just a number and an action, so the user info must come from the request
    // the centre kept.
    EXPECT_EQ(delegate.clicks[0].userInfo.value("event_id").toString(), "ev-1");
    EXPECT_EQ(delegate.clicks[0].userInfo.value("processor_generation").toInt(), 3);
}

TEST_F(FreedesktopNotificationCenterTest, ClosedByTheServiceIsToldAndForgotten) {
    publish();
    ASSERT_TRUE(runAdd(*center, request("event-a")));
    ASSERT_TRUE(runAdd(*center, request("event-b")));
    const uint id = *center->serverID("event-a");
    const uint marker = *center->serverID("event-b");
    service->emitSignal("NotificationClosed", {id, 2u});
    ASSERT_TRUE(waitUntil([&] { return !delegate.closes.empty(); }));
    EXPECT_EQ(delegate.closes, std::vector<std::string>{"event-a"});
    EXPECT_FALSE(center->serverID("event-a"));

    // The number was valid until the close. A click arriving late for it must find no request and
    // reach no delegate.
    service->emitSignal("ActionInvoked", {id, QString("default")});
    // The click on the one still shown, sent after, is taken alone.
    service->emitSignal("ActionInvoked", {marker, QString("default")});
    ASSERT_TRUE(waitUntil([&] { return !delegate.clicks.empty(); }));
    ASSERT_EQ(delegate.clicks.size(), 1u);
    EXPECT_EQ(delegate.clicks[0].requestIdentifier, "event-b");
}

TEST_F(FreedesktopNotificationCenterTest, WithdrawalClosesTheServiceNotification) {
    publish();
    ASSERT_TRUE(runAdd(*center, request("event-a")));
    ASSERT_TRUE(runAdd(*center, request("event-b")));
    const uint id = *center->serverID("event-a");
    const uint marker = *center->serverID("event-b");
    center->removePending({"event-a"});
    // The two withdrawals together must lead to a single close call for `event-a`, and an
    // identifier the centre never showed to none.
    center->removeDelivered({"event-a", "never-shown"});
    ASSERT_TRUE(waitUntil([&] { return !service->closed.empty(); }));
    EXPECT_EQ(service->closed, std::vector<uint>{id});
    EXPECT_FALSE(center->serverID("event-a"));
    // The service's close of the other one, sent after what it answered the withdrawal with, is
    // told alone: a withdrawal is not told back.
    service->emitSignal("NotificationClosed", {marker, 2u});
    ASSERT_TRUE(waitUntil([&] { return !delegate.closes.empty(); }));
    EXPECT_EQ(delegate.closes, std::vector<std::string>{"event-b"});
}

TEST_F(FreedesktopNotificationCenterTest, WithdrawnWhileBeingAddedIsClosedOnArrival) {
    publish();
    bool added = false;
    // Not `run`, which would wait for the end: this returns at the first suspension, leaving the
    // add under way. Nothing turns the event loop before the withdrawal below, so the service's
    // reply cannot have been handled yet.
    [](FreedesktopNotificationCenter& c, NotificationRequest r, bool& done) -> QCoro::Task<void> {
        co_await c.add(std::move(r));
        done = true;
    }(*center, request("event-a"), added);
    center->removePending({"event-a"});
    // The flag is set only if `add` returns without throwing, so a withdrawal midway does not
    // count as a failure.
    ASSERT_TRUE(waitUntil([&] { return added; }));
    ASSERT_TRUE(waitUntil([&] { return !service->closed.empty(); }));
    ASSERT_EQ(service->notified.size(), 1u);
    // Until the reply arrives there is no number to close. The centre has to remember the
    // withdrawal and close the notification once it learns 41.
    EXPECT_EQ(service->closed, std::vector<uint>{service->notified[0].id});
    EXPECT_FALSE(center->serverID("event-a"));
}

#include "FreedesktopNotificationCenterTests.moc"
