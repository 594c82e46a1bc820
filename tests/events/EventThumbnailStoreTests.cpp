// The shared image store's thumbnail road: a new ask replaces the owner's earlier loads, queued or
// running, at most four run at once, a forgotten owner is told nothing, and pictures come out at the size
// shown.

#include "EventCatalogFixture.h"
#include "connection/RemoteImageFile.h"
#include "connection/RemoteImageStore.h"
#include "events/EventThumbnail.h"

#include <QBuffer>

using namespace std::chrono_literals;
using namespace orvane;
using connection::RemoteImageStore;
using orvane::testing::waitUntil;

namespace {

class ThumbnailStore : public orvane::testing::EventCatalogFixture {
protected:
    // Asks for the thumbnails of the first `count` loaded events that have a keyframe.
    std::vector<RemoteImageStore::ThumbnailWant> wants(std::size_t first, std::size_t count) const {
        std::vector<RemoteImageStore::ThumbnailWant> out;
        std::size_t skipped = 0;
        for (const records::Event& event : model->catalog.events.peek()) {
            const std::optional<std::string> name = events::EventThumbnail::keyframeName(event);
            if (!name) {
                continue;
            }
            if (skipped++ < first) {
                continue;
            }
            const QString path = QString::fromStdString(*events::EventThumbnail::imagePath(event, *name));
            out.push_back(
                {connection::remoteImageKey(model->epochs.current, path, {}), QSize(132, 74), path});
            if (out.size() == count) {
                break;
            }
        }
        return out;
    }
    static void stall(const QString& path) {
        engine_->request("POST", "/_test/stall",
                         QJsonDocument(QJsonObject{{"path", "/api/v1" + path}, {"seconds", 20}}).toJson());
    }
};

} // namespace

// Four pictures whose answers never come hold no place once their rows are gone: the rows shown
// after a scroll get theirs at once, and a picture another owner still waits for goes on.
TEST_F(ThumbnailStore, NewAsksReplaceEarlierOnesRunningOrQueuedAndForgottenOwnersHearNothing) {
    RemoteImageStore store;
    const std::vector<RemoteImageStore::ThumbnailWant> first = wants(0, 6);
    ASSERT_EQ(first.size(), 6u);
    for (const auto& want : first) {
        stall(want.path);
    }
    int owner = 0;
    std::vector<std::pair<QString, bool>> told;
    const auto tell = [&](const QString& key, bool ok) { told.emplace_back(key, ok); };
    store.wantThumbnails(&owner, model->link.api.peek(), first, tell);
    EXPECT_EQ(store.thumbnailsRunning(), 4);
    EXPECT_EQ(store.thumbnailsQueued(), 2);

    // Another owner asking for a running picture waits for that same load.
    int other = 0;
    std::vector<QString> toldOther;
    const auto tellOther = [&](const QString& key, bool ok) {
        if (ok) {
            toldOther.push_back(key);
        }
    };
    store.wantThumbnails(&other, model->link.api.peek(), {first[0]}, tellOther);
    EXPECT_EQ(store.thumbnailsRunning(), 4);

    // Scrolled on: the queued ones are dropped, the three running ones nobody else waits for end,
    // and the new row's picture starts at once and arrives while the others' answers still hang.
    const std::vector<RemoteImageStore::ThumbnailWant> later = wants(6, 1);
    ASSERT_EQ(later.size(), 1u);
    store.wantThumbnails(&owner, model->link.api.peek(), later, tell);
    EXPECT_EQ(store.thumbnailsQueued(), 0);
    EXPECT_EQ(store.thumbnailsRunning(), 2);
    const QString laterKey = RemoteImageStore::thumbnailKey(later[0].key, later[0].size);
    ASSERT_TRUE(waitUntil([&] { return !told.empty(); }, 30s));
    EXPECT_EQ(told, (std::vector<std::pair<QString, bool>>{{laterKey, true}}));
    EXPECT_EQ(store.thumbnailsRunning(), 1) << "the picture the other owner waits for";

    store.forgetThumbnails(&owner);
    engine_->request("POST", "/_test/release", "{}");
    engine_->request("POST", "/_test/reset", "{}");
    // The released requests fail (their connections close unanswered); ask the other owner's again.
    ASSERT_TRUE(waitUntil([&] { return store.thumbnailsRunning() == 0; }, 30s));
    EXPECT_EQ(told.size(), 1u) << "a forgotten owner is told nothing";
    store.wantThumbnails(&other, model->link.api.peek(), {first[0]}, tellOther);
    ASSERT_TRUE(waitUntil([&] { return !toldOther.empty(); }, 30s));
    const std::optional<QImage> image = store.thumbnail(first[0].key, first[0].size);
    ASSERT_TRUE(image);
    EXPECT_LE(image->width(), 132);
    EXPECT_LE(image->height(), 74);
    EXPECT_TRUE(image->width() == 132 || image->height() == 74) << "fitted into the row's thumbnail";
    store.forgetThumbnails(&other);
}

TEST(ThumbnailDecode, FitsTheShownSizeKeepingProportions) {
    QImage source(1920, 1080, QImage::Format_RGB32);
    source.fill(Qt::blue);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(source.save(&buffer, "JPG"));
    struct Case {
        QSize fit;
        QSize expected;
    };
    for (const Case& c : {Case{QSize(264, 148), QSize(263, 148)}, Case{QSize(132, 74), QSize(131, 74)},
                          Case{QSize(4000, 4000), QSize(1920, 1080)}, Case{QSize(), QSize(1920, 1080)}}) {
        const std::optional<QImage> decoded = connection::RemoteImageFile::decode(jpeg, c.fit);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->size(), c.expected) << c.fit.width() << "x" << c.fit.height();
    }
    EXPECT_EQ(connection::RemoteImageFile::decode(QByteArray("not a picture"), QSize(10, 10)), std::nullopt);
    EXPECT_EQ(connection::RemoteImageFile::decode(jpeg.left(40), QSize(10, 10)), std::nullopt);
}
