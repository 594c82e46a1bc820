// The object profile card: picture or empty box, the crop caption and the zoom buttons, hard pixel
// edges at the larger zooms, the optional rows and the secondary measurements; screenshots at x2
// and x8.

#include "events/ObjectProfileCard.h"
#include "presentation/Theme.h"
#include "support/Screenshots.h"
#include "support/TestPaths.h"
#include "widgets/AppStyle.h"
#include "widgets/Chip.h"
#include "widgets/KeyValueRow.h"
#include "widgets/PaintedText.h"
#include "widgets/SelectableText.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <set>

using namespace orvane;
using events::ObjectProfileCard;
using events::ObjectProfileCardInputs;
using events::ObjectZoom;

namespace {

// A picture of one-pixel black and white columns: any smoothing shows as grey.
QImage stripes(int width, int height) {
    // Even columns are black and odd ones white. Neighbouring columns differ as much as they can,
    // so interpolation between them has to produce grey levels in between.
    QImage image(width, height, QImage::Format_RGB32);
    for (int x = 0; x < width; ++x) {
        const QRgb colour = x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
        for (int y = 0; y < height; ++y) {
            image.setPixel(x, y, colour);
        }
    }
    return image;
}

// A complete set of inputs with every row filled. Tests copy it and remove or replace only what
// they are about, so a missing row is the effect of that change.
ObjectProfileCardInputs inputs() {
    ObjectProfileCardInputs in;
    in.identifier = "Luz 7";
    in.statusText = "Observado • 00:00:12,3";
    in.statusColor = presentation::Theme::cyan();
    in.fullImage = stripes(640, 360);
    // The fractional centre makes the crop one pixel larger than its window. A 64-pixel window
    // around 320.5 spans 288.5 to 352.5, and the whole pixels it touches run from 288 to 353,
    // which makes 65.
    in.centerInImage = QPointF(320.5, 180.25);
    in.imageSize = QSizeF(640, 360);
    in.originNote = "Ampliação do preview. A resolução disponível limita os detalhes.";
    in.appearance = "ponto claro";
    in.shape = "não resolvida";
    in.sizeText = "6 px (caixa medida)";
    in.trajectoryText = "retilínea • 12 px/s";
    in.hypothesisSentence =
        "Sem hipótese individual para esta trilha: a hipótese do evento pertence ao objeto principal.";
    in.secondary = {{"Duração", "2,2 s"}, {"Vel. média", "12,3 px/s"}};
    in.limitations = {"low_resolution"};
    return in;
}

class ProfileCard : public ::testing::Test {
protected:
    // Runs once before the suite's first test, so every card is laid out and drawn with the
    // application's style.
    static void SetUpTestSuite() { orvane::widgets::AppStyle::apply(); }
    // Finds a text by object name whichever of the two text widgets carries it. A name that
    // neither has fails the test and returns an empty string, so the caller's comparison still
    // runs without a null pointer.
    static QString text(const QWidget& root, const char* name) {
        if (auto* painted = root.findChild<widgets::PaintedText*>(QString::fromLatin1(name))) {
            return painted->text();
        }
        auto* selectable = root.findChild<widgets::SelectableText*>(QString::fromLatin1(name));
        EXPECT_NE(selectable, nullptr) << name;
        return selectable ? selectable->fullText() : QString();
    }
    static void saveShot(QWidget& widget, const QString& name) {
        orvane::testing::saveScreenshot(widget, name);
    }
    // The number of distinct grey levels inside the middle of the portrait.
    static std::size_t levels(QWidget& portrait) {
        const QImage shot = portrait.grab().toImage();
        std::set<int> seen;
        // One row is enough because the stripes are vertical: every row crosses the same columns.
        const int y = shot.height() / 2;
        // Only the middle half of the width is read, which keeps whatever is drawn near the
        // portrait's sides out of the count.
        for (int x = shot.width() / 4; x < 3 * shot.width() / 4; ++x) {
            seen.insert(qGray(shot.pixel(x, y)));
        }
        return seen.size();
    }
};

} // namespace

// Goes from the default x4 to x8 and x2 by clicking, and checks at each step that zoom, chosen
// option, caption and drawing change together. The order matters, since the later checks rely on
// the zoom left by the click before.
TEST_F(ProfileCard, CropCaptionZoomAndPixelEdges) {
    ObjectProfileCard card;
    card.resize(340, 640);
    card.setInputs(inputs());
    card.show();
    // The visibility checks and the grabs below need a window that is really on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
    EXPECT_EQ(card.zoom(), ObjectZoom::x4);
    EXPECT_TRUE(card.findChild<QWidget*>("picture")->isVisible());
    EXPECT_FALSE(card.findChild<QWidget*>("emptyBox")->isVisible());
    EXPECT_EQ(text(card, "cropCaption"), "Recorte de 65 × 65 pixels");

    auto* zoomMax = card.findChild<QAbstractButton*>("zoom_x8");
    ASSERT_NE(zoomMax, nullptr);
    EXPECT_EQ(zoomMax->text(), "Máximo");
    EXPECT_EQ(zoomMax->toolTip(), "Janela de até 32 pixels da imagem disponível.");
    // The levels read as one named group of options, the current one chosen.
    const auto chosen = [&] {
        // Spells the three options in order, "-" for one not chosen and its name in brackets for a
        // checked one. One comparison thus shows both that the right level is chosen and that no
        // other is.
        std::string said;
        for (const char* name : {"zoom_x2", "zoom_x4", "zoom_x8"}) {
            QAccessibleInterface* read =
                QAccessible::queryAccessibleInterface(card.findChild<QWidget*>(name));
            EXPECT_EQ(read->role(), QAccessible::RadioButton) << name;
            EXPECT_EQ(read->parent()->text(QAccessible::Name), "Ampliação do recorte") << name;
            said += read->state().checked ? "[" + read->text(QAccessible::Name).toStdString() + "]" : "-";
        }
        return said;
    };
    EXPECT_EQ(chosen(), "-[Detalhe]-");
    QTest::mouseClick(zoomMax, Qt::LeftButton);
    EXPECT_EQ(card.zoom(), ObjectZoom::x8);
    EXPECT_EQ(chosen(), "--[Máximo]");
    // A 32-pixel window around 320.5 spans 304.5 to 336.5, so it touches the pixels from 304 to
    // 337, which makes 33.
    EXPECT_EQ(text(card, "cropCaption"), "Recorte de 33 × 33 pixels");
    QWidget* portrait = card.findChild<QWidget*>("portrait");
    EXPECT_LE(levels(*portrait), 3u) << "hard pixel edges: black, white and nothing between";
    saveShot(card, "object-profile-x8");

    QTest::mouseClick(card.findChild<QAbstractButton*>("zoom_x2"), Qt::LeftButton);
    // By the same reckoning a 128-pixel window touches the pixels from 256 to 385, which makes
    // 129.
    EXPECT_EQ(text(card, "cropCaption"), "Recorte de 129 × 129 pixels");
    // The same stripes and the same measure as at x8, so the additional levels can come only from
    // smoothing.
    EXPECT_GT(levels(*portrait), 3u) << "smoothed at x2";
    saveShot(card, "object-profile-x2");

    // New inputs keep the zoom.
    card.setInputs(inputs());
    EXPECT_EQ(card.zoom(), ObjectZoom::x2);

    // At x2 the window is larger than this picture in both directions, so the crop is cut to the
    // picture's edges and the caption names what is really shown, 100 × 50.
    ObjectProfileCardInputs small = inputs();
    small.fullImage = stripes(100, 50);
    small.centerInImage = QPointF(50, 25);
    small.imageSize = QSizeF(100, 50);
    card.setInputs(small);
    EXPECT_EQ(text(card, "cropCaption"), "Recorte de 100 × 50 pixels");
}

TEST_F(ProfileCard, APartOfThePictureAroundTheCentreShowsWhatThePictureShows) {
    // A picture whose pixels all differ, handed whole or as the part around the centre.
    QImage picture(640, 360, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            // Blue carries what the remainders in red and green lose, so no two pixels are alike.
            // At (300, 270) the colour is 44, 14 and 64 + 16 = 80. A crop shifted by a single
            // pixel would therefore change the grab.
            picture.setPixel(x, y, qRgb(x % 256, y % 256, (x / 256) * 64 + y / 256 * 16));
        }
    }
    ObjectProfileCardInputs whole = inputs();
    whole.fullImage = picture;
    ObjectProfileCardInputs part = whole;
    // Covers x from 250 to 390 and y from 110 to 250. The largest crop, at x2, needs 256 to 385
    // and 116 to 245, so the part holds every zoom's window.
    const QRect around(250, 110, 140, 140);
    part.fullImage = picture.copy(around);
    // Centre and image size stay those of the whole picture; the origin alone tells the card where
    // the part lies in it. Without it the centre would be looked up in the wrong place.
    part.imageOrigin = around.topLeft();
    ObjectProfileCard a;
    ObjectProfileCard b;
    for (ObjectProfileCard* card : {&a, &b}) {
        card->resize(340, 640);
        card->setInputs(card == &a ? whole : part);
        card->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(card));
    }
    for (const ObjectZoom zoom : events::ObjectZooms::all()) {
        a.setZoom(zoom);
        b.setZoom(zoom);
        // Both crops are in the whole picture's coordinates, so they agree although the two images
        // differ in size.
        EXPECT_EQ(a.crop(), b.crop());
        const QImage shotA = a.findChild<QWidget*>("portrait")->grab().toImage();
        const QImage shotB = b.findChild<QWidget*>("portrait")->grab().toImage();
        EXPECT_EQ(shotA, shotB) << "zoom " << events::ObjectZooms::window(zoom);
    }
    // A part that does not hold the window shows no crop rather than a wrong one.
    part.fullImage = picture.copy(QRect(0, 0, 64, 64));
    part.imageOrigin = QPoint(0, 0);
    b.setInputs(part);
    const QImage empty = b.findChild<QWidget*>("portrait")->grab().toImage();
    EXPECT_NE(empty, a.findChild<QWidget*>("portrait")->grab().toImage());
}

TEST_F(ProfileCard, TheFirstPictureOrItsCropLeavesTheCardsHeightAlone) {
    // The review's controls lie under the card: a card that grew as the first frame came would move
    // them from under the pointer.
    ObjectProfileCard card;
    card.resize(288, 600);
    card.show();
    const auto heightWith = [&](const ObjectProfileCardInputs& in) {
        card.setInputs(in);
        // Lets pending layout requests run, so the height asked for next belongs to the new
        // inputs.
        QApplication::processEvents();
        // Wrapped text makes the height depend on the width, so the question is put for the card's
        // width of 288 where the layout can answer it, and the size hint serves otherwise.
        return card.hasHeightForWidth() ? card.heightForWidth(288) : card.sizeHint().height();
    };
    ObjectProfileCardInputs waiting = inputs();
    waiting.fullImage.reset();
    waiting.emptyMessage = QStringLiteral("Aguardando o primeiro quadro.");
    // A picture without a centre has nothing to crop around, so the card shows the empty box in
    // its place, and the box must take the same room.
    ObjectProfileCardInputs uncut = inputs();
    uncut.centerInImage.reset();
    // Measured before any picture has been set. The steps that follow put the picture in, take its
    // centre away and return to waiting, so neither growing nor shrinking goes unnoticed.
    const int before = heightWith(waiting);
    EXPECT_EQ(heightWith(inputs()), before) << "the picture with its crop";
    EXPECT_EQ(heightWith(uncut), before) << "the picture without a crop";
    EXPECT_EQ(heightWith(waiting), before) << "the picture gone again";
}

TEST_F(ProfileCard, EmptyBoxUnavailablePictureAndOptionalRows) {
    ObjectProfileCard card;
    card.resize(340, 640);
    ObjectProfileCardInputs in = inputs();
    // The picture itself is still there: a missing centre alone is enough for the empty box.
    in.centerInImage.reset();
    in.emptyMessage = "Ainda não há uma imagem medida deste objeto.";
    card.setInputs(in);
    card.show();
    EXPECT_FALSE(card.findChild<QWidget*>("picture")->isVisible());
    EXPECT_TRUE(card.findChild<QWidget*>("emptyBox")->isVisible());
    EXPECT_EQ(text(card, "emptyMessage"), "Ainda não há uma imagem medida deste objeto.");
    // Without a message of its own, the box falls back to a standard sentence and is never blank.
    in.emptyMessage.reset();
    card.setInputs(in);
    EXPECT_EQ(text(card, "emptyMessage"), "Sem recorte sincronizado para este objeto.");
    in = inputs();
    // A width of zero leaves no area to crop from and counts as having no picture.
    in.imageSize = QSizeF(0, 360);
    card.setInputs(in);
    EXPECT_TRUE(card.findChild<QWidget*>("emptyBox")->isVisible());

    // A centre outside the picture: the box says so, no caption, the zoom buttons still work.
    in = inputs();
    // The picture is 640 wide, so x = 700 lies outside it. Unlike a missing centre, this keeps the
    // picture area and leaves out only the crop and its caption.
    in.centerInImage = QPointF(700, 10);
    card.setInputs(in);
    EXPECT_TRUE(card.findChild<QWidget*>("picture")->isVisible());
    EXPECT_EQ(card.crop(), std::nullopt);
    EXPECT_FALSE(card.findChild<QWidget*>("cropCaption")->isVisible());
    QTest::mouseClick(card.findChild<QAbstractButton*>("zoom_x8"), Qt::LeftButton);
    EXPECT_EQ(card.zoom(), ObjectZoom::x8);

    // Empty size text and no limitations: no rows for them; stale: the chip.
    in = inputs();
    // An empty string is tried for one row and an empty optional for the next: both must hide the
    // row and not leave a label without a value.
    in.sizeText = QString();
    in.trajectoryText.reset();
    in.limitations.clear();
    in.isStale = true;
    in.secondary.clear();
    card.setInputs(in);
    EXPECT_FALSE(card.findChild<QWidget*>("fact:Tamanho")->isVisibleTo(&card));
    EXPECT_FALSE(card.findChild<QWidget*>("fact:Trajetória")->isVisibleTo(&card));
    EXPECT_FALSE(card.findChild<QWidget*>("limitations")->isVisibleTo(&card));
    EXPECT_TRUE(card.findChild<widgets::Chip*>("staleChip")->isVisibleTo(&card));
    EXPECT_EQ(card.findChild<widgets::Chip*>("staleChip")->text(), "Última observação");

    // The secondary measurements start closed and say when there are none.
    auto* toggle = card.findChild<QToolButton*>("secondaryToggle");
    EXPECT_FALSE(card.findChild<QWidget*>("secondaryContent")->isVisibleTo(&card));
    toggle->click();
    EXPECT_TRUE(card.findChild<QWidget*>("secondaryContent")->isVisibleTo(&card));
    EXPECT_EQ(text(card, "noSecondary"), "Sem medições secundárias.");
    // The section was opened while it was empty. New inputs must fill it with exactly their two
    // rows and leave the reader's choice to open it alone.
    card.setInputs(inputs());
    const auto rows = card.findChildren<widgets::KeyValueRow*>("secondaryRow");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]->key(), "Duração");
    EXPECT_EQ(rows[1]->value(), "12,3 px/s");
    EXPECT_TRUE(card.findChild<QWidget*>("secondaryContent")->isVisibleTo(&card)) << "stays open";
}

// While the picture loads, the empty box stands in the picture's place and the rows come under it:
// nothing of the card is drawn over the box, also with a message of several lines.
TEST_F(ProfileCard, WhileThePictureLoadsTheRowsStandUnderTheEmptyBox) {
    // The card sits in a layout as it would in a side column. At 250 pixels wide the long message
    // has to wrap, which is when a box of too little height would run into the rows below it.
    QWidget column;
    auto* layout = new QVBoxLayout(&column);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* card = new ObjectProfileCard(&column);
    ObjectProfileCardInputs loading = inputs();
    // Only the picture is missing; centre and size are still set, as when a measurement is known
    // before its image has loaded.
    loading.fullImage.reset();
    loading.statusText = QStringLiteral("Carregando imagem…");
    loading.emptyMessage = QStringLiteral(
        "Nenhuma medição deste objeto no quadro salvo. Abra a revisão para procurar no vídeo.");
    card->setInputs(loading);
    layout->addWidget(card);
    // The stretch takes the spare height of the tall column, so the card keeps its natural height
    // and has no slack to hide an overlap.
    layout->addStretch(1);
    column.resize(250, 900);
    column.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&column));
    QApplication::processEvents();
    auto* box = card->findChild<QWidget*>("emptyBox");
    ASSERT_TRUE(box && box->isVisible());
    const int boxBottom = box->geometry().bottom();
    for (const char* name : {"fact:Aparência", "fact:Forma", "hypothesisSentence"}) {
        // The names hold accented letters, so they are read as UTF-8; a Latin-1 reading would not
        // find these rows.
        auto* row = card->findChild<QWidget*>(QString::fromUtf8(name));
        ASSERT_NE(row, nullptr) << name;
        EXPECT_GT(row->mapTo(card, QPoint(0, 0)).y(), boxBottom) << name;
    }
    auto* message = card->findChild<QWidget*>("emptyMessage");
    // bottom() is the box's last pixel row, while a point at the message's full height lies one
    // past its own last row, hence the one pixel added.
    EXPECT_LE(message->mapTo(card, QPoint(0, message->height())).y(), boxBottom + 1);
}
