// The continuous-history sheet: its texts, its state machine over scripted engine reads (which
// answers apply, what the temporary segment files become on success, failure, cancel and close) and
// the sheet opened from the catalog on the stand-in engine, playing a segment.

#include "EventCatalogFixture.h"
#include "connection/APIError.h"
#include "connection/ContinuousRecordings.h"
#include "connection/TransportError.h"
#include "events/ContinuousHistoryList.h"
#include "events/ContinuousHistoryPlayer.h"
#include "events/ContinuousHistoryTexts.h"
#include "events/ContinuousHistoryView.h"
#include "events/EventCatalogView.h"
#include "events/EventParts.h"
#include "player/ScriptedClipDecoder.h"
#include "records/Equality.h"
#include "records/Source.h"
#include "support/ClosedPort.h"
#include "support/ModelTester.h"
#include "widgets/PaintedText.h"
#include "widgets/SelectableText.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFuture>
#include <QListView>
#include <QPromise>
#include <QPushButton>
#include <QTest>
#include <fstream>
#include <qcoro/qcorofuture.h>
#include <stop_token>

using namespace std::chrono_literals;
using namespace orvane;
using events::ContinuousHistoryView;
using orvane::testing::waitUntil;
namespace Texts = events::ContinuousHistoryTexts;

namespace {

records::ContinuousStatus status(std::optional<double> retention, std::optional<double> used,
                                 std::optional<std::string> message = std::nullopt) {
    records::ContinuousStatus s;
    s.retentionHours = retention;
    s.usedMb = used;
    s.message = std::move(message);
    return s;
}

// The defaults give a complete segment of src_a with neither partial nor droppedFrames set, so a
// test spells out only the field it is about.
records::ContinuousSegment segment(std::string id, std::optional<std::string> source = "src_a",
                                   std::optional<std::string> start = "2025-06-15T00:10:00.000Z",
                                   std::optional<bool> partial = std::nullopt,
                                   std::optional<std::int64_t> dropped = std::nullopt) {
    records::ContinuousSegment s;
    s.id = std::move(id);
    s.sourceId = std::move(source);
    s.startUtc = std::move(start);
    s.partial = partial;
    s.droppedFrames = dropped;
    return s;
}

records::ContinuousPage page(std::vector<records::ContinuousSegment> items,
                             std::optional<records::ContinuousStatus> s = std::nullopt) {
    records::ContinuousPage p;
    // The count is taken before the items are moved out on the next line; afterwards the vector
    // could be empty and the total would be 0.
    p.total = static_cast<std::int64_t>(items.size());
    p.items = std::move(items);
    p.status = std::move(s);
    return p;
}

records::Source historySource(std::string id, std::optional<std::string> label) {
    records::Source s;
    s.id = std::move(id);
    s.label = std::move(label);
    return s;
}

// Engine reads that wait until the test answers them, one by one.
class ScriptedHistory {
public:
    // A test may end with answers still held: they fail now, so that no waiting task outlives it.
    ~ScriptedHistory() {
        // endHeld skips calls already answered, so only reads still waiting get the failure.
        for (const auto& call : lists) {
            endHeld(*call.pending);
        }
        for (const auto& call : downloads) {
            endHeld(*call.pending);
        }
        // Opening a gate only queues the waiting coroutine's resumption. These turns let it
        // resume, throw and unwind; deferred deletions are sent by hand because processEvents
        // alone does not run those posted outside a running event loop.
        for (int turn = 0; turn < 3; ++turn) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // One held read. The call log and the suspended coroutine share it, so it stays alive while
    // either still needs it.
    struct Pending {
        // A QPromise has to be started before it is finished; starting it here leaves the future
        // running, and so the coroutine waiting, until release().
        Pending() { gate.start(); }
        // Can be called repeatedly: a stop request, the test and the final clean-up may each
        // release the same call, and only the first one finishes the promise.
        void release() {
            if (!released) {
                released = true;
                gate.finish();
            }
        }
        QPromise<void> gate;
        bool released = false;
        // Set means the read throws, empty means it succeeds. Like the answer, it must be filled
        // in before release(), because the coroutine reads it as soon as it resumes.
        std::optional<std::string> failure;
        records::ContinuousPage answer;
    };
    struct ListCall {
        std::string sourceID;
        // The client's generation at the moment of the call, so a test can tell which connection a
        // list was asked on.
        connection::EndpointGeneration generation;
        std::shared_ptr<Pending> pending;
    };
    struct DownloadCall {
        std::string segmentID;
        std::filesystem::path destination;
        // A copy of the token shares the stop state with the view's source, so a test can see the
        // cancellation even after the view is gone.
        std::stop_token stop;
        std::shared_ptr<Pending> pending;
    };

    // The callbacks keep a pointer to this object, so it must stay at its address for as long as a
    // view can still ask for something.
    ContinuousHistoryView::Requests requests() {
        ContinuousHistoryView::Requests r;
        r.segments = [this](std::shared_ptr<connection::APIClient> client, std::string sourceID) {
            auto pending = std::make_shared<Pending>();
            // Logged before the coroutine starts, so the call is visible to the test as soon as
            // the view has made it, and its index is the number of list calls made before it.
            lists.push_back(ListCall{sourceID, client->generation(), pending});
            return waitList(pending);
        };
        r.download = [this](std::shared_ptr<connection::APIClient>, std::string segmentID,
                            std::filesystem::path destination, std::stop_token stop) {
            auto pending = std::make_shared<Pending>();
            downloads.push_back(DownloadCall{segmentID, destination, stop, pending});
            return waitDownload(pending, destination, stop);
        };
        return r;
    }

    // Stores the page first and opens the gate second, since the coroutine copies the page out
    // when it resumes. An index the view never reached makes at() throw instead of touching memory
    // out of range.
    void answer(std::size_t call, records::ContinuousPage answer) {
        lists.at(call).pending->answer = std::move(answer);
        lists.at(call).pending->release();
    }
    void fail(std::size_t call, std::string message) {
        lists.at(call).pending->failure = std::move(message);
        lists.at(call).pending->release();
    }
    // Has no effect on a download that a stop request has already released: that one still ends as
    // cancelled.
    void finishDownload(std::size_t call) { downloads.at(call).pending->release(); }
    void failDownload(std::size_t call, std::string message) {
        downloads.at(call).pending->failure = std::move(message);
        downloads.at(call).pending->release();
    }

    std::vector<ListCall> lists;
    std::vector<DownloadCall> downloads;

private:
    // The check keeps a call that was answered but has not resumed yet from having its answer
    // turned into a failure.
    static void endHeld(Pending& pending) {
        if (!pending.released) {
            pending.failure = "fim do teste";
            pending.release();
        }
    }
    // Static and with its argument by value: the coroutine frame then holds its own share of the
    // call and does not depend on the log, which a test may clear meanwhile.
    static QCoro::Task<records::ContinuousPage> waitList(std::shared_ptr<Pending> pending) {
        co_await pending->gate.future();
        if (pending->failure) {
            throw std::runtime_error(*pending->failure);
        }
        co_return pending->answer;
    }
    static QCoro::Task<void> waitDownload(std::shared_ptr<Pending> pending, std::filesystem::path destination,
                                          std::stop_token stop) {
        // A stop request opens the gate, so a cancelled download returns by itself without the
        // test finishing it. If the stop was requested earlier, the callback runs right here and
        // the wait below ends at once.
        std::stop_callback onStop(stop, [pending] { pending->release(); });
        co_await pending->gate.future();
        // Checked before the file is opened: opening an ofstream creates the file, which would
        // bring back one the view has already removed.
        if (stop.stop_requested()) {
            throw connection::TransportError::cancelled();
        }
        // The temporary stream is closed at the end of this statement, so the bytes are on disk
        // before the task returns or throws. A failure writes some bytes first, which leaves a
        // partial file for the view to clean up.
        std::ofstream(destination, std::ios::binary) << (pending->failure ? "parte" : "video inteiro");
        if (pending->failure) {
            throw connection::APIError(0, "too_large", *pending->failure);
        }
    }
};

class ContinuousHistory : public ::testing::Test {
protected:
    // The store points at a closed port and the connection is simply set to connected, so no
    // engine is involved. The three sources cover a label, an empty label and no label at all.
    void SetUp() override {
        auto store = std::make_unique<connection::ProcessorStore>(defaults, tokens,
                                                                  orvane::testing::closedRemoteOrigin());
        model = std::make_unique<app::AppModel>(std::move(store), app::AppModel::Services{&clock, defaults});
        model->link.connection.set(app::Connection::connected());
        model->station.sources.set({historySource("src_a", "Norte"), historySource("src_b", ""),
                                    historySource("src_c", std::nullopt)});
    }

    std::unique_ptr<ContinuousHistoryView> makeView() {
        auto view = std::make_unique<ContinuousHistoryView>(
            events::historyParts(model->view()), history.requests(), [this](const std::filesystem::path&) {
                // The decoder ignores the path and plays a scripted clip, which is why the
                // downloaded file may hold plain text.
                return std::make_unique<player::testing::ScriptedClipDecoder>(
                    player::testing::ScriptedClip::regular(25, 25), decoderControl);
            });
        // The check also fails if the sheet gains or loses an item model, since it expects exactly
        // one.
        EXPECT_EQ(orvane::testing::checkModels(*view), 1) << "the segment list";
        view->resize(960, 620);
        view->show();
        return view;
    }

    // Another connection, as a switch of processor or a reconnection makes it.
    void renewGeneration(bool readOnly = false) {
        // The generation moves on before the client is replaced, because the client is built with
        // it and whoever reacts to the new client should find the model already on the same
        // generation. A counter at 4 becomes 5 in both places, while the address stays the same.
        model->epochs.counter += 1;
        model->epochs.current.counter = model->epochs.counter;
        model->link.api.set(std::make_shared<connection::APIClient>(
            model->link.api.peek()->baseURL(), std::nullopt, model->epochs.current, readOnly, clock));
    }

    // Gives an empty string for a hidden line, so comparing with "" accepts both hidden and blank.
    // Visibility is judged relative to the root, whether or not the root itself is on screen.
    static QString text(const QWidget& root, const char* name) {
        auto* view = root.findChild<widgets::PaintedText*>(QString::fromLatin1(name));
        EXPECT_NE(view, nullptr) << name;
        return view && view->isVisibleTo(&root) ? view->text() : QString();
    }
    // Unlike text(), a missing widget is no failure here; it reads as no error shown.
    static QString errorLine(const QWidget& root) {
        auto* line = root.findChild<widgets::SelectableText*>("historyError");
        return line && line->isVisibleTo(&root) ? line->fullText() : QString();
    }
    static QPushButton* playButton(const QWidget& root) {
        return root.findChild<QPushButton*>("playSegment");
    }
    static bool exists(const std::filesystem::path& file) { return std::filesystem::exists(file); }

    // Declared before the model, which keeps its address, so that it is destroyed after the model.
    platform::ManualClock clock;
    std::shared_ptr<connection::MemoryKeyValueStore> defaults =
        std::make_shared<connection::MemoryKeyValueStore>();
    std::shared_ptr<connection::MemoryTokenStore> tokens = std::make_shared<connection::MemoryTokenStore>();
    std::unique_ptr<app::AppModel> model;
    // Declared after the model and so destroyed before it: reads still held at the end of a test
    // fail and unwind while the model exists.
    ScriptedHistory history;
    std::shared_ptr<player::testing::ScriptedClipControl> decoderControl =
        std::make_shared<player::testing::ScriptedClipControl>();
};

} // namespace

TEST(ContinuousHistoryTexts, HeaderCaptionAndRowLines) {
    const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    struct RetentionCase {
        std::optional<records::ContinuousStatus> status;
        std::string hours;
    };
    // A missing status and a status without a retention both read as 2 hours, while a number that
    // is not finite becomes a dash. The decimal comma in 2,5 comes from the Brazilian locale
    // passed in.
    for (const RetentionCase& c : std::vector<RetentionCase>{{std::nullopt, "2"},
                                                             {status(std::nullopt, 10), "2"},
                                                             {status(2.5, std::nullopt), "2,5"},
                                                             {status(48, std::nullopt), "48"},
                                                             {status(std::nan(""), std::nullopt), "—"},
                                                             {status(HUGE_VAL, std::nullopt), "—"}}) {
        EXPECT_EQ(Texts::retentionLine(c.status, brazil),
                  "Últimas " + c.hours + " horas. A rotação não apaga os vídeos dos eventos.");
    }
    struct UsedCase {
        std::optional<records::ContinuousStatus> status;
        std::string text;
    };
    // From 1024 MB on the text switches to GB: 1536 / 1024 gives 1,5 GB and 1024 gives 1 GB
    // without decimals. 0.4 MB rounds to 0 MB, which stays distinct from the dash for an unknown
    // amount.
    for (const UsedCase& c : std::vector<UsedCase>{{std::nullopt, "—"},
                                                   {status(2, std::nullopt), "—"},
                                                   {status(2, 512), "512 MB"},
                                                   {status(2, 0.4), "0 MB"},
                                                   {status(2, 1024), "1 GB"},
                                                   {status(2, 1536), "1,5 GB"}}) {
        EXPECT_EQ(Texts::usedStorage(c.status), c.text);
    }
    EXPECT_EQ(Texts::segmentsCaption(0, std::nullopt), "0 trechos disponíveis · —");
    // An empty message counts as none, so the sheet gets no blank line to show.
    EXPECT_EQ(Texts::statusMessage(status(2, 1, "")), std::nullopt);
    EXPECT_EQ(Texts::statusMessage(status(2, 1, "Disco quase cheio.")), "Disco quase cheio.");

    struct GapCase {
        std::optional<bool> partial;
        std::optional<std::int64_t> dropped;
        bool warns;
    };
    // Either sign is enough: one dropped frame warns even when partial is false. Missing values do
    // not warn.
    for (const GapCase& c : std::vector<GapCase>{{true, std::nullopt, true},
                                                 {false, 1, true},
                                                 {false, 0, false},
                                                 {std::nullopt, std::nullopt, false}}) {
        EXPECT_EQ(Texts::hasDiscontinuity(segment("s", "src_a", "x", c.partial, c.dropped)), c.warns);
    }
    // An empty label falls back to the id; the generic word is left for a segment whose source is
    // not known.
    EXPECT_EQ(Texts::segmentCamera(historySource("src_b", "")), "src_b");
    EXPECT_EQ(Texts::segmentCamera(historySource("src_a", "Norte")), "Norte");
    EXPECT_EQ(Texts::segmentCamera(std::nullopt), "Câmera");
}

TEST_F(ContinuousHistory, AnswersApplyOnlyForTheChosenCameraAndTheCurrentConnection) {
    // The sheet opens on the catalog's camera, even one that is no longer a source.
    model->navigation.eventsSourceFilter.set(std::string("src_gone"));
    auto view = makeView();
    ASSERT_EQ(history.lists.size(), 1u);
    EXPECT_EQ(history.lists[0].sourceID, "src_gone");
    // The picker has no entry for src_gone and so shows no choice, yet the request above still
    // asked for that camera.
    EXPECT_EQ(view->cameraPicker()->currentIndex(), -1);
    EXPECT_TRUE(view->loading());
    EXPECT_FALSE(view->findChild<QPushButton*>("reloadSegments")->isEnabled());
    // Nothing applied yet.
    EXPECT_EQ(text(*view, "segmentsCaption"), "0 trechos disponíveis · —");
    EXPECT_EQ(text(*view, "playerHint"), QString::fromStdString(Texts::playerHint(true)));

    // The camera changes while the first list is on its way: its answer is dropped.
    emit view->cameraPicker()->activated(1);
    ASSERT_EQ(history.lists.size(), 2u);
    EXPECT_EQ(history.lists[1].sourceID, "src_a");
    history.answer(0, page({segment("seg_gone", "src_gone")}, status(6, 2048)));
    // Within one connection even a dropped answer ends the loading, although the second list is
    // still held. That gives the test something to wait for before it checks that nothing was
    // applied.
    ASSERT_TRUE(waitUntil([&] { return !view->loading(); })) << "the first answer ends the loading";
    EXPECT_TRUE(view->segments().empty());
    EXPECT_FALSE(view->status());

    // The three segments take the three ways to a camera name: a known source, an id the model
    // does not have, and no source at all.
    history.answer(1, page({segment("seg_1", "src_a", "2025-06-15T00:10:00.000Z", true),
                            segment("seg_2", "src_x", std::nullopt), segment("seg_3", std::nullopt)},
                           status(6, 1536, "Gravando o histórico contínuo.")));
    ASSERT_TRUE(waitUntil([&] { return view->segments().size() == 3; }));
    // The ten characters include the space after the 6, so neither "60" nor "6,5" would pass.
    EXPECT_EQ(text(*view, "retentionLine").left(10), "Últimas 6 ");
    EXPECT_EQ(text(*view, "segmentsCaption"), "3 trechos disponíveis · 1,5 GB");
    EXPECT_EQ(text(*view, "recorderMessage"), "Gravando o histórico contínuo.");
    EXPECT_EQ(text(*view, "playerHint"), "Selecione um horário e clique em Reproduzir.");
    const auto& rows = view->findChild<events::ContinuousSegmentListModel*>()->rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].camera, "Norte");
    EXPECT_TRUE(rows[0].discontinuity);
    EXPECT_EQ(rows[1].camera, "Câmera") << "a source missing from the model";
    EXPECT_EQ(rows[1].time, "Desconhecido");
    EXPECT_EQ(rows[2].camera, "Câmera") << "a segment without a source";
    EXPECT_FALSE(playButton(*view)->isVisibleTo(view.get()));
    // The picker lists every source by label, else id.
    ASSERT_EQ(view->cameraPicker()->count(), 4);
    EXPECT_EQ(view->cameraPicker()->itemText(0), "Todas as câmeras");
    EXPECT_EQ(view->cameraPicker()->itemText(2), "src_b");
    EXPECT_EQ(view->cameraPicker()->itemText(3), "src_c");

    // Another connection: the list empties at once and is asked again; the old answer is dropped,
    // and does not even end the new loading.
    QTest::mouseClick(view->findChild<QPushButton*>("reloadSegments"), Qt::LeftButton);
    ASSERT_EQ(history.lists.size(), 3u);
    // The third list is still held here, so its answer will belong to the earlier generation.
    renewGeneration();
    QCoreApplication::processEvents();
    EXPECT_TRUE(view->segments().empty());
    ASSERT_EQ(history.lists.size(), 4u);
    EXPECT_EQ(history.lists[3].generation, model->epochs.current);
    EXPECT_EQ(history.lists[3].sourceID, "src_a");
    history.answer(2, page({segment("seg_old")}));
    // A dropped answer changes nothing that could be waited for, so the loop is turned twice to
    // let the coroutine and the view's own task resume before the checks.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(view->segments().empty());
    EXPECT_TRUE(view->loading());
    history.answer(3, page({segment("seg_new")}));
    ASSERT_TRUE(waitUntil([&] { return !view->loading(); }));
    ASSERT_EQ(view->segments().size(), 1u);
    EXPECT_EQ(view->segments()[0].id, "seg_new");
    // The status is replaced along with the list: the 1,5 GB of the earlier page does not linger
    // when the new page has none.
    EXPECT_EQ(text(*view, "segmentsCaption"), "1 trechos disponíveis · —") << "a page without a status";
    EXPECT_EQ(text(*view, "recorderMessage"), "");
}

TEST_F(ContinuousHistory, AFailedReloadKeepsTheListAndTheSelection) {
    auto view = makeView();
    ASSERT_EQ(history.lists.size(), 1u);
    EXPECT_EQ(history.lists[0].sourceID, "") << "all cameras";
    history.answer(0, page({segment("seg_1"), segment("seg_2")}, status(2, 100)));
    ASSERT_TRUE(waitUntil([&] { return view->segments().size() == 2; }));
    // Goes through the list's selection model, as a click on the second row would, so the path
    // from the list to selectedID() is tested too.
    view->list()->selectionModel()->select(view->list()->model()->index(1, 0),
                                           QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(view->selectedID(), "seg_2");
    EXPECT_TRUE(playButton(*view)->isVisibleTo(view.get()));
    EXPECT_TRUE(history.downloads.empty()) << "selecting starts nothing";

    view->reload();
    history.fail(1, "Connection refused");
    ASSERT_TRUE(waitUntil([&] { return view->error().has_value(); }));
    EXPECT_EQ(errorLine(*view), "Não foi possível consultar o histórico: Connection refused");
    EXPECT_EQ(view->segments().size(), 2u);
    EXPECT_EQ(view->selectedID(), "seg_2");
    // The failure leaves the status of the first answer in place together with its segments.
    EXPECT_TRUE(view->status());

    // The next answer lacks the selected segment: the selection and its button go, so does the line.
    view->reload();
    history.answer(2, page({segment("seg_1")}));
    ASSERT_TRUE(waitUntil([&] { return view->segments().size() == 1; }));
    EXPECT_EQ(errorLine(*view), "");
    EXPECT_EQ(view->selectedID(), std::nullopt);
    EXPECT_TRUE(view->list()->selectionModel()->selectedIndexes().isEmpty());
    EXPECT_FALSE(playButton(*view)->isVisibleTo(view.get()));
}

TEST_F(ContinuousHistory, ASegmentPlaysFromItsOwnPrivateFileUntilTheSheetCloses) {
    auto view = makeView();
    history.answer(0, page({segment("seg_1"), segment("seg_2")}));
    ASSERT_TRUE(waitUntil([&] { return view->segments().size() == 2; }));
    view->select("seg_1");
    QTest::mouseClick(playButton(*view), Qt::LeftButton);
    ASSERT_EQ(history.downloads.size(), 1u);
    // Copied out of the log, because the path is still needed after the second download has been
    // added.
    const std::filesystem::path first = history.downloads[0].destination;
    EXPECT_EQ(first.parent_path(), ContinuousHistoryView::temporaryFolder());
    EXPECT_TRUE(first.filename().string().starts_with(ContinuousHistoryView::temporaryPrefix));
    EXPECT_TRUE(exists(first)) << "made before the transfer starts";
    // The mask keeps the nine permission bits and the special ones. The result must be exactly
    // read and write for the owner, so access for the group or others would fail the test.
    EXPECT_EQ(std::filesystem::status(first).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(view->playingID(), "seg_1");
    EXPECT_TRUE(view->findChild<QWidget*>("segmentLoading")->isVisibleTo(view.get()));
    EXPECT_FALSE(playButton(*view)->isEnabled());
    // Another selection meanwhile changes only the selection.
    view->select("seg_2");
    history.finishDownload(0);
    ASSERT_TRUE(waitUntil([&] { return view->player() != nullptr; }));
    EXPECT_EQ(view->player()->eventID, "seg_1");
    EXPECT_EQ(view->localFile(), first);
    EXPECT_EQ(view->playingID(), std::nullopt);
    EXPECT_TRUE(view->playerView()->isVisibleTo(view.get()));
    EXPECT_TRUE(playButton(*view)->isVisibleTo(view.get())) << "stays while a segment plays";
    // Nothing here presses play: a first frame can only come from playback the sheet started.
    ASSERT_TRUE(waitUntil([&] { return view->player()->frameImage.peek().has_value(); }))
        << "playback starts by itself";
    EXPECT_TRUE(view->player()->isPlaying.peek());

    // Playing the same segment again: a new download into a new file, the old file gone at once.
    view->open("seg_1");
    // No event loop turn separates open() from these checks, so the old player and its file have
    // to be gone by the time open() returns.
    ASSERT_EQ(history.downloads.size(), 2u);
    EXPECT_EQ(view->player(), nullptr);
    EXPECT_FALSE(exists(first));
    const std::filesystem::path second = history.downloads[1].destination;
    EXPECT_NE(second, first);
    history.finishDownload(1);
    ASSERT_TRUE(waitUntil([&] { return view->player() != nullptr; }));
    ASSERT_TRUE(exists(second));

    // Destroying the view must remove the file on the spot; no event is processed before the
    // check.
    view.reset();
    EXPECT_FALSE(exists(second)) << "closing the sheet removes the file of the playing segment";
}

TEST_F(ContinuousHistory, NoFileStaysAfterAFailedCancelledOrOutdatedDownload) {
    enum class End { failure, anotherSegment, sheetClosed, newConnection };
    for (End end : {End::failure, End::anotherSegment, End::sheetClosed, End::newConnection}) {
        SCOPED_TRACE(static_cast<int>(end));
        // Empties both logs so that indices start at 0 again in each round. The object itself
        // stays where it is, which keeps the callbacks of the next view valid.
        history = ScriptedHistory();
        auto view = makeView();
        history.answer(0, page({segment("seg_1"), segment("seg_2")}));
        ASSERT_TRUE(waitUntil([&] { return view->segments().size() == 2; }));
        // A failed reload puts an error on the sheet first; without it, the check that open()
        // clears the line would prove nothing.
        view->reload();
        history.fail(1, "sem rota");
        ASSERT_TRUE(waitUntil([&] { return view->error().has_value(); }));
        view->open("seg_1");
        EXPECT_EQ(view->error(), std::nullopt) << "opening a segment clears the line";
        ASSERT_EQ(history.downloads.size(), 1u);
        // A copy, not a reference: opening seg_2 adds to the vector and may move its elements. The
        // copy still shares the gate and the stop state with the logged call.
        const ScriptedHistory::DownloadCall call = history.downloads[0];
        ASSERT_TRUE(exists(call.destination));
        switch (end) {
        case End::failure:
            history.failDownload(0, "O arquivo passa do limite de 512000000 bytes.");
            ASSERT_TRUE(waitUntil([&] { return view->error().has_value(); }));
            EXPECT_EQ(errorLine(*view), "Vídeo indisponível: O arquivo passa do limite de 512000000 bytes.");
            EXPECT_EQ(view->playingID(), std::nullopt);
            EXPECT_EQ(view->player(), nullptr);
            view->select("seg_1");
            EXPECT_TRUE(playButton(*view)->isEnabled());
            EXPECT_TRUE(view->findChild<QWidget*>("playerHint")->isVisibleTo(view.get()));
            break;
        case End::anotherSegment:
            view->open("seg_2");
            EXPECT_TRUE(call.stop.stop_requested());
            EXPECT_EQ(view->playingID(), "seg_2");
            break;
        case End::sheetClosed:
            // A list read is on its way too; its answer arrives after the sheet is gone.
            view->reload();
            view.reset();
            EXPECT_TRUE(call.stop.stop_requested());
            // Releases the list read after its view was destroyed; it resumes in the event turns
            // below, where it must not reach the deleted sheet.
            history.answer(2, page({segment("seg_late")}));
            break;
        case End::newConnection:
            renewGeneration();
            QCoreApplication::processEvents();
            EXPECT_TRUE(call.stop.stop_requested());
            EXPECT_EQ(view->playingID(), std::nullopt);
            break;
        }
        // Whatever ended the transfer, its file does not remain, now or once the transfer returns.
        EXPECT_FALSE(exists(call.destination));
        // The failure case was released by failDownload, the other three by the stop callback,
        // without the test finishing them.
        ASSERT_TRUE(waitUntil([&] { return call.pending->released; }));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        // Checked a second time because the transfer has now returned and could have written the
        // file again after the first check.
        EXPECT_FALSE(exists(call.destination));
        if (view) {
            EXPECT_EQ(view->player(), nullptr) << "a cancelled download never plays";
            if (end != End::failure) {
                EXPECT_EQ(view->error(), std::nullopt) << "and shows nothing";
            }
        }
        // Lets downloads still waiting finish, such as the one for seg_2, before the round ends.
        // Those already released ignore the call; the pointer difference is the index of the
        // entry.
        for (const ScriptedHistory::DownloadCall& other : history.downloads) {
            history.finishDownload(&other - history.downloads.data());
        }
    }
}

TEST_F(ContinuousHistory, ANewConnectionStopsThePlayingSegment) {
    auto view = makeView();
    history.answer(0, page({segment("seg_1")}));
    ASSERT_TRUE(waitUntil([&] { return view->segments().size() == 1; }));
    view->open("seg_1");
    history.finishDownload(0);
    ASSERT_TRUE(waitUntil([&] { return view->player() != nullptr; }));
    // Copied now, since localFile() is empty once the connection has changed.
    const std::filesystem::path file = *view->localFile();
    renewGeneration();
    QCoreApplication::processEvents();
    EXPECT_EQ(view->player(), nullptr);
    EXPECT_EQ(view->localFile(), std::nullopt);
    EXPECT_FALSE(exists(file));
    EXPECT_TRUE(view->segments().empty());
    // One list for the opening of the sheet and one for the new connection.
    EXPECT_EQ(history.lists.size(), 2u);
}

TEST_F(ContinuousHistory, AReadOnlyProcessorRefusesTheListBeforeSendingIt) {
    // The engine's own requests on a read-only client: nothing is sent.
    renewGeneration(true);
    // Built from the parts alone, so the scripted history takes no part and the view falls back on
    // its own requests.
    ContinuousHistoryView view(events::historyParts(model->view()));
    view.show();
    ASSERT_TRUE(waitUntil([&] { return view.error().has_value(); }));
    EXPECT_EQ(*view.error(),
              "Não foi possível consultar o histórico: " + connection::APIError::readOnly().message);
    EXPECT_TRUE(view.segments().empty());
    EXPECT_FALSE(view.loading());
}

namespace {
// Adds nothing to the fixture; it gives this test a suite name of its own.
class ContinuousHistoryEngine : public orvane::testing::EventCatalogFixture {};
} // namespace

TEST_F(ContinuousHistoryEngine, TheCatalogSheetPlaysASegmentOfTheEngine) {
    model->navigation.eventsSourceFilter.set(std::string("src_quintal"));
    QWidget window;
    window.resize(1200, 800);
    // The window is the parent and deletes the catalog, so the raw pointer must not be deleted
    // here.
    auto* catalog = new events::EventCatalogView(events::catalogParts(model->view()), &window);
    catalog->resize(1200, 800);
    window.show();
    QTest::mouseClick(catalog->findChild<QPushButton*>("historyButton"), Qt::LeftButton);
    auto* sheet = window.findChild<QDialog*>("historySheet");
    ASSERT_NE(sheet, nullptr);
    auto* view = sheet->findChild<ContinuousHistoryView*>();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !view->loading() && !view->segments().empty(); }));
    EXPECT_EQ(view->error(), std::nullopt);
    for (const records::ContinuousSegment& s : view->segments()) {
        EXPECT_EQ(s.sourceId, "src_quintal");
    }
    EXPECT_EQ(view->cameraPicker()->currentText(),
              QString::fromStdString(Texts::sourceChoice(*model->source("src_quintal"))));
    // The fixture clears the request log at the end of its SetUp, so these are the requests made
    // since then, the sheet's among them.
    const std::vector<QString> asked = paths("GET");
    EXPECT_NE(std::find(asked.begin(), asked.end(), "/api/v1/recordings?source_id=src_quintal"), asked.end());

    view->list()->selectionModel()->select(view->list()->model()->index(0, 0),
                                           QItemSelectionModel::ClearAndSelect);
    QTest::mouseClick(view->findChild<QPushButton*>("playSegment"), Qt::LeftButton);
    // A real transfer and a real decoder are at work here, hence a limit far longer than a
    // scripted answer needs.
    ASSERT_TRUE(
        waitUntil([&] { return view->player() && view->player()->frameImage.peek().has_value(); }, 60s));
    // Kept as a copy, because the path is checked again after the sheet and its view have closed.
    const std::filesystem::path file = *view->localFile();
    EXPECT_GT(std::filesystem::file_size(file), 1000u);
    ASSERT_TRUE(waitUntil([&] { return view->player()->currentTime.peek() > 0.5; }, 30s)) << "it plays";
    // The controls follow the player: its length, and a position past the start.
    EXPECT_TRUE(waitUntil([&] {
        // The clock shows whole seconds, so a position of 0.5 still reads 00:00:00. This waits
        // until at least one full second is shown against a length of one minute.
        const QString shown = view->playerView()->timeText();
        return shown.endsWith(" / 00:01:00") && !shown.startsWith("00:00:00");
    })) << view->playerView()->timeText().toStdString();
    saveShot(*sheet, "continuous-history-playing");

    // Escape closes the sheet; the file goes with it.
    QTest::keyClick(sheet, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !catalog->showHistory(); }));
    // Waited for separately, as the file may go only when the closed sheet is destroyed, some
    // event turns after the catalog stops showing it.
    ASSERT_TRUE(waitUntil([&] { return !std::filesystem::exists(file); }));
}
