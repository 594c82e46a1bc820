#include "connection/PreviewBody.h"
#include "connection/PreviewPartParser.h"

#include <gtest/gtest.h>

using orvane::connection::PreviewBody;
using orvane::connection::PreviewPart;
using orvane::connection::PreviewPartParser;

namespace {

bool inside(QByteArrayView view, const QByteArray& array) {
    return view.data() >= array.constData() && view.data() + view.size() <= array.constData() + array.size();
}

QByteArray bodyPart(const QByteArray& body, int seq) {
    return "--qorframe\r\ncontent-length: " + QByteArray::number(body.size()) +
           "\r\nx-frame-seq: " + QByteArray::number(seq) + "\r\n\r\n" + body + "\r\n";
}

} // namespace

TEST(PreviewBody, GathersItsSegmentsInOrder) {
    const QByteArray first(1000, 'a');
    const QByteArray second = QByteArray(500, 'b') + QByteArray(500, 'c');
    PreviewBody body;
    body.append(first, 200, 800);
    body.append(second, 0, 600);
    QByteArray scratch;
    const QByteArray expected = QByteArray(800, 'a') + QByteArray(500, 'b') + QByteArray(100, 'c');
    EXPECT_EQ(body.size(), expected.size());
    EXPECT_EQ(body.view(scratch), expected);
    EXPECT_EQ(body.toByteArray(), expected);
    // The scratch memory is reused for the next body that needs it.
    const char* memory = scratch.constData();
    PreviewBody other;
    other.append(first, 0, 10);
    other.append(second, 0, 10);
    EXPECT_EQ(other.view(scratch), QByteArray(10, 'a') + QByteArray(10, 'b'));
    EXPECT_EQ(scratch.constData(), memory);

    EXPECT_TRUE(PreviewBody().isEmpty());
    EXPECT_TRUE(PreviewBody().view(scratch).isEmpty());
}

TEST(PreviewBody, SharesOnlyWhatItMostlyUses) {
    // A body in one received array is a view of it: nothing is copied.
    const QByteArray received(100'000, 'x');
    PreviewBody body;
    body.append(received, 10, 90'000);
    QByteArray scratch;
    EXPECT_TRUE(inside(body.view(scratch), received));
    EXPECT_TRUE(scratch.isEmpty());

    // A few bytes of a large array are copied, so the array is not kept alive for them.
    QByteArray large(1'000'000, 'y');
    PreviewBody small;
    small.append(large, 0, 1000);
    EXPECT_TRUE(large.isDetached());
    EXPECT_EQ(small.toByteArray(), QByteArray(1000, 'y'));

    // However finely the bytes arrive, only a few arrays are shared.
    std::vector<QByteArray> reads;
    PreviewBody fine;
    for (int i = 0; i < 100; ++i) {
        reads.emplace_back(1, char('0' + i % 10));
        fine.append(reads.back(), 0, 1);
    }
    int shared = 0;
    for (const QByteArray& read : reads) {
        shared += read.isDetached() ? 0 : 1;
    }
    EXPECT_LE(shared, int(PreviewBody::maxSharedSegments));
    EXPECT_EQ(fine.size(), 100);
    EXPECT_EQ(fine.toByteArray().first(12), "012345678901");
}

TEST(PreviewBody, PartsCutFromOneReadAreNotCopied) {
    const QByteArray one(300'000, '1');
    const QByteArray two(280'000, '2');
    const QByteArray read = bodyPart(one, 1) + bodyPart(two, 2);
    PreviewPartParser parser;
    const std::vector<PreviewPart> parts = parser.append(read);
    ASSERT_EQ(parts.size(), 2u);
    QByteArray scratch;
    EXPECT_TRUE(inside(parts[0].body.view(scratch), read));
    EXPECT_TRUE(inside(parts[1].body.view(scratch), read));
    EXPECT_EQ(parts[0].body.toByteArray(), one);
    EXPECT_EQ(parts[1].body.toByteArray(), two);

    // A part that spans reads is gathered only when it is read whole.
    const QByteArray three = bodyPart(QByteArray(200'000, '3'), 3);
    ASSERT_TRUE(parser.append(three.first(120'000)).empty());
    const std::vector<PreviewPart> last = parser.append(three.sliced(120'000));
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0].body.view(scratch), QByteArray(200'000, '3'));
}

// Borrowed bytes are read in place until the body is kept; then it holds a copy of its own, so the
// memory it borrowed may change.
TEST(PreviewBody, BorrowedBytesAreReadInPlaceUntilKept) {
    QByteArray read = QByteArray(40'000, 'a') + QByteArray(20'000, 'b');
    const QByteArray expected = read.sliced(1000, 50'000);
    QByteArray scratch;

    PreviewBody body;
    body.borrow(QByteArrayView(read).sliced(1000, 50'000));
    EXPECT_TRUE(body.borrows());
    EXPECT_TRUE(inside(body.view(scratch), read));
    const QByteArray whole = body.toByteArray();
    body.keep();
    EXPECT_FALSE(body.borrows());
    read.fill('z');
    EXPECT_EQ(whole, expected) << "a whole array of a borrowing body is a copy";
    EXPECT_EQ(body.view(scratch), expected);
    EXPECT_TRUE(scratch.isEmpty());

    // Kept with bytes of its own and shared ones around the borrowed run, the order holds.
    QByteArray again = QByteArray(30'000, 'c');
    const QByteArray shared(10'000, 's');
    PreviewBody mixed;
    mixed.append(shared, 0, shared.size());
    mixed.borrow(QByteArrayView(again).first(30'000));
    mixed.append(QByteArrayView("tail"));
    mixed.keep();
    again.fill('z');
    EXPECT_EQ(mixed.toByteArray(), shared + QByteArray(30'000, 'c') + "tail");

    // Told its size after borrowing, the body copies what it borrowed and gathers the rest behind.
    QByteArray first(3000, 'f');
    PreviewBody gathered;
    gathered.borrow(first);
    gathered.gather(5000);
    first.fill('z');
    gathered.borrow(QByteArrayView(QByteArray(2000, 'g')));
    EXPECT_FALSE(gathered.borrows());
    EXPECT_EQ(gathered.view(scratch), QByteArray(3000, 'f') + QByteArray(2000, 'g'));
    EXPECT_TRUE(scratch.isEmpty());
}
