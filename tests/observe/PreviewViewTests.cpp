/*
 * Drives PreviewView through its Inputs and checks what comes out: the visibility and text of
 * named child widgets, the track a click selects, the rectangle the picture occupies, and rendered
 * pixels. Most tests start from live(), change a field or two, call setInputs and read the view
 * again, since the view shows what the latest Inputs say. Frames come from overlayFrame, or from
 * the real decoder where the size of the decoded picture matters. Pixel tests compare the view,
 * the region layer or a badge with a plain QPainter drawing, and paint twice where a drawn result
 * is kept for reuse.
 */
#include "connection/PreviewFrameDecoder.h"
#include "observe/OverlayCanvas.h"
#include "observe/OverlayFixtures.h"
#include "observe/PictureBadge.h"
#include "observe/PreviewView.h"
#include "platform/JpegSamples.h"
#include "presentation/Theme.h"
#include "widgets/Chip.h"
#include "widgets/FramePicture.h"
#include "widgets/PaintedText.h"
#include "widgets/Symbols.h"

#include <QAccessible>
#include <QPainter>
#include <QPainterPath>
#include <QTest>
#include <gtest/gtest.h>

using orvane::app::Selection;
using orvane::connection::PreviewFrame;
using orvane::observe::PictureBadge;
using orvane::observe::PreviewView;
using orvane::records::SceneRegion;
using orvane::testing::overlayFrame;
using orvane::testing::saveRender;
using orvane::widgets::Chip;
using orvane::widgets::PaintedText;

namespace {

using Inputs = PreviewView::Inputs;

// Connected, with an active source that is capturing and a live preview.
Inputs live() {
    // The baseline has no frame, so by itself it leads to the "Aguardando quadros…" placeholder. A
    // case then breaks one condition at a time, and any other text it gets is owed to that change.
    Inputs in;
    in.connected = true;
    in.previewConnected = true;
    in.hasEngineState = true;
    in.activeSourceId = "src_1";
    in.captureState = "live";
    return in;
}

template <typename T>
T* child(const QWidget& view, const char* name) {
    // findChild searches the whole subtree by object name and type, so the names set in the view
    // are part of what these tests rely on. A miss is recorded as a failure but null is still
    // returned, and callers use the pointer at once.
    T* found = view.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Rows of the widget's own render that hold any ink (opaque pixels).
int inkHeight(QWidget& widget) {
    // DrawChildren without the window background leaves everything unpainted transparent, which is
    // what lets alpha stand for ink. The threshold of 128 drops the faint fringe of antialiased
    // edges, so the height isn't inflated by it.
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 128) {
                // The first inked row fixes the top and every later one moves the bottom; one
                // pixel settles a row, hence the break. Ink in rows 3 to 10 gives 10 - 3 + 1 = 8,
                // and a widget with no ink gives 0.
                top = top < 0 ? y : top;
                bottom = y;
                break;
            }
        }
    }
    return top < 0 ? 0 : bottom - top + 1;
}

// What the view shows given `in`.
QImage shownWith(PreviewView& view, const Inputs& in) {
    view.setInputs(in);
    return view.grab().toImage();
}

// A picture whose every pixel differs from its neighbours, so that a blend shows wherever it lands.
QImage patterned(QSize size) {
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            // The masks wrap each channel into 0 to 255: at (60, 0) red is 300 & 255 = 44. qRgb
            // sets full alpha, so the picture is opaque like a decoded frame.
            line[x] = qRgb((x * 5 + y) & 255, (y * 3 + 40) & 255, (x ^ y) & 255);
        }
    }
    return picture;
}

bool shown(const QWidget& view, const char* name) {
    QWidget* widget = view.findChild<QWidget*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    // isHidden looks at the widget's own flag. isVisible would also ask for visible ancestors and
    // would be false throughout the tests that never show the view.
    return widget != nullptr && !widget->isHidden();
}

// Several reasons can hold at once, and the combined cases fix their order: a lost connection
// beats a pause, and a refused token beats both a pause and a missing engine state. The hint goes
// with the two "Sem fonte ativa" cases.
TEST(PreviewView, PlaceholderSaysWhyThereIsNoPicture) {
    struct Case {
        const char* name;
        std::function<void(Inputs&)> change;
        const char* text;
        const char* symbol;
        bool hint;
    };
    const std::vector<Case> cases = {
        {"disconnected wins over paused",
         [](Inputs& in) {
             in.connected = false;
             in.previewPaused = true;
         },
         "Motor não conectado", "bolt.slash", false},
        {"paused", [](Inputs& in) { in.previewPaused = true; }, "Visualização pausada", "moon.stars", false},
        {"a refused token, with no state read",
         [](Inputs& in) {
             // All three are set together on purpose: the missing state alone would say "Sem fonte
             // ativa" with the hint, and the pause alone "Visualização pausada". The token's text
             // must win over both.
             in.tokenRefused = true;
             in.hasEngineState = false;
             in.previewPaused = true;
         },
         "O processador recusou o token deste perfil", "moon.stars", false},
        {"no engine state", [](Inputs& in) { in.hasEngineState = false; }, "Sem fonte ativa", "moon.stars",
         true},
        {"no active source", [](Inputs& in) { in.activeSourceId.reset(); }, "Sem fonte ativa", "moon.stars",
         true},
        {"connecting source", [](Inputs& in) { in.captureState = "connecting"; }, "Conectando à fonte…",
         "moon.stars", false},
        {"replay ended", [](Inputs& in) { in.captureState = "ended"; }, "Reprodução concluída", "moon.stars",
         false},
        {"capture error without message", [](Inputs& in) { in.captureState = "error"; }, "Erro na captura",
         "moon.stars", false},
        {"capture error with message",
         [](Inputs& in) {
             in.captureState = "error";
             in.captureMessage = "Câmera desconectada";
         },
         "Câmera desconectada", "moon.stars", false},
        {"waiting for frames", [](Inputs&) {}, "Aguardando quadros…", "moon.stars", false},
        {"preview not yet connected", [](Inputs& in) { in.previewConnected = false; },
         "Conectando à visualização…", "moon.stars", false},
        {"no capture record",
         [](Inputs& in) {
             in.previewConnected = false;
             in.captureState.reset();
         },
         "Conectando à visualização…", "moon.stars", false},
        {"a picture whose frame number is missing",
         [](Inputs& in) { in.latestFrame = overlayFrame("", QSize(64, 36), -1); }, "Aguardando quadros…",
         "moon.stars", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new view for each case keeps a text or symbol of the case before from passing as this
        // one's.
        PreviewView view;
        Inputs in = live();
        c.change(in);
        view.setInputs(in);
        EXPECT_TRUE(shown(view, "placeholder"));
        EXPECT_EQ(child<PaintedText>(view, "placeholderText")->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(child<PaintedText>(view, "placeholderSymbol")->property("symbolName").toString(),
                  QString::fromLatin1(c.symbol));
        EXPECT_EQ(shown(view, "placeholderHint"), c.hint);
        EXPECT_FALSE(shown(view, "frameBadge"));
    }

    PreviewView view;
    Inputs in = live();
    // The same picture size as in the last case above, but with frame number 3 instead of -1: the
    // number is what turns the placeholder into a picture.
    in.latestFrame = overlayFrame("", QSize(64, 36), 3);
    view.setInputs(in);
    EXPECT_TRUE(view.hasPicture());
    EXPECT_FALSE(shown(view, "placeholder"));
}

// Pictures larger than this application decodes: the view says so while the header counts the
// frames. A picture frozen by a silent engine says how old it is, and only while it is.
TEST(PreviewView, SaysWhenThePicturesAreRefusedOrFrozen) {
    PreviewView view;
    view.resize(640, 360);
    Inputs in = live();
    PreviewFrame refused;
    // The frame carries a number and the size that was turned down, but no image. That is why the
    // frame badge counts it while hasPicture stays false.
    refused.seq = 142;
    refused.refusedSize = QSize(20'000, 12'000);
    in.latestFrame = refused;
    view.setInputs(in);
    EXPECT_FALSE(view.hasPicture());
    EXPECT_TRUE(shown(view, "placeholder"));
    EXPECT_EQ(child<PaintedText>(view, "placeholderText")->text(),
              QString::fromUtf8("Os quadros do motor têm 20000 × 12000 pixels, mais do que este aplicativo "
                                "mostra."));
    EXPECT_TRUE(shown(view, "frameBadge"));
    EXPECT_FALSE(shown(view, "frozenBadge")) << "no picture stands on screen";

    in.latestFrame = overlayFrame("", QSize(64, 36), 143);
    view.setInputs(in);
    EXPECT_FALSE(shown(view, "placeholder"));
    EXPECT_FALSE(shown(view, "frozenBadge"));
    // Asks the accessible interface again at each call, because the name follows the current
    // inputs and a stored string would go stale after setInputs.
    const auto pictureName = [&] {
        return QAccessible::queryAccessibleInterface(&view)->text(QAccessible::Name);
    };
    EXPECT_EQ(pictureName(), QStringLiteral("Imagem ao vivo do céu"));
    in.frozenPictureAge = 12.0;
    view.setInputs(in);
    ASSERT_TRUE(shown(view, "frozenBadge"));
    EXPECT_EQ(pictureName(), QStringLiteral("Imagem parada do céu")) << "a stopped picture is not live";
    EXPECT_EQ(child<PictureBadge>(view, "frozenBadge")->text(),
              QString::fromUtf8("Imagem parada há 12 s: o motor não responde."));
    // A refused token alone would bring up the placeholder when there is no picture. Here a
    // picture stands, so it stays on screen and just the reason in the badge changes.
    in.tokenRefused = true;
    view.setInputs(in);
    EXPECT_EQ(child<PictureBadge>(view, "frozenBadge")->text(),
              QString::fromUtf8("Imagem parada há 12 s: o motor recusou o token."));
    // tokenRefused is still set, yet the badge goes and the name says live again: the age by
    // itself decides whether the picture counts as frozen.
    in.frozenPictureAge.reset();
    view.setInputs(in);
    EXPECT_FALSE(shown(view, "frozenBadge"));
    EXPECT_EQ(pictureName(), QStringLiteral("Imagem ao vivo do céu"));
}

// The overlay space is 1600 x 900 in a 1000 x 450 view: the picture rectangle is 800 x 450 at
// (100, 0) and overlay (x, y) lies at (100 + x/2, y/2).
TEST(PreviewView, AClickSelectsTheNearestTrackWithin40Points) {
    // Track a at overlay (400, 300) lies at (300, 150) in the view. A click at x = 339.9 is 39.9
    // points away and selects it; one at x = 340 is exactly 40 away and doesn't, so the limit
    // itself is outside.
    const std::string one =
        R"({"w": 1600, "h": 900, "tracks": [{"id": "a", "state": "confirmed", "x": 400, "y": 300}]})";
    // Track b lies at (360, 150). From (330, 150) both tracks are 30 points away and the one
    // listed first wins; from (352, 150) b is 8 away and a is 52.
    const std::string two = R"({"w": 1600, "h": 900, "tracks": [
        {"id": "a", "state": "confirmed", "x": 400, "y": 300},
        {"id": "b", "state": "confirmed", "x": 520, "y": 300}]})";
    // In view points: cand (700, 150), ctx (700, 350), held (800, 150) and edge (100, 200). The
    // picture spans x from 100 up to 900, so a click at x = 100 is inside it, while one at x = 95
    // is on the bar and selects nothing although edge is 5 points away.
    const std::string kinds = R"({"w": 1600, "h": 900, "tracks": [
        {"id": "cand", "state": "tentative", "observed_this_frame": true, "x": 1200, "y": 300},
        {"id": "ctx", "visibility": "scene_context", "x": 1200, "y": 700},
        {"id": "held", "state": "coasting", "x": 1400, "y": 300},
        {"id": "nox", "state": "confirmed", "y": 700},
        {"id": "edge", "state": "confirmed", "x": 0, "y": 400}]})";
    // Both switches default to off, so a case that names neither runs with candidates and scene
    // context hidden and with no region editing.
    struct Case {
        const char* name;
        std::string payload;
        QPointF click;
        std::optional<std::string> selected;
        bool raw = false;
        bool editing = false;
    };
    // The last two cases come with a 1600 x 900 picture and still select nothing: a click needs a
    // usable width and height from the payload itself. Drawing is more lenient, since the canvas
    // takes a missing height from the picture.
    const std::vector<Case> cases = {
        {"39.9 points away", one, {339.9, 150}, "a"},
        {"40 points away", one, {340, 150}, std::nullopt},
        {"equal distances: the earlier wins", two, {330, 150}, "a"},
        {"the nearer wins", two, {352, 150}, "b"},
        {"a candidate is no contender with the raw layer off", kinds, {700, 150}, std::nullopt},
        {"a candidate is with the raw layer on", kinds, {700, 150}, "cand", true},
        {"scene context with the raw layer off", kinds, {700, 350}, std::nullopt},
        {"scene context with the raw layer on", kinds, {700, 350}, "ctx", true},
        {"a held track is always a contender", kinds, {790, 150}, "held"},
        {"a track without x", kinds, {600, 350}, std::nullopt, true},
        {"on the picture's left edge", kinds, {100, 200}, "edge"},
        {"on the black bar, 5 points from the mark", kinds, {95, 200}, std::nullopt},
        {"right of the picture", kinds, {900, 150}, std::nullopt, true},
        {"while regions are edited", one, {300, 150}, std::nullopt, false, true},
        {"a payload without height",
         R"({"w": 1600, "tracks": [{"id": "a", "state": "confirmed", "x": 400, "y": 300}]})",
         {300, 150},
         std::nullopt},
        {"a payload of zero width",
         R"({"w": 0, "h": 900, "tracks": [{"id": "a", "state": "confirmed", "x": 400, "y": 300}]})",
         {300, 150},
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PreviewView view;
        Inputs in = live();
        in.prefs.showRawCandidates = c.raw;
        in.regionEditing = c.editing;
        view.setInputs(in);
        // Stays empty unless the callback runs, so "nothing selected" and "not called" are the
        // same result here.
        std::optional<std::string> selected;
        view.onSelectTrack = [&](const std::string& id) { selected = id; };
        // The frame and the view size are passed in directly, so the view needs neither a picture
        // nor a resize; its inputs supply just the raw layer switch and the editing flag.
        view.selectTrack(c.click, overlayFrame(c.payload, QSize(1600, 900)), QSizeF(1000, 450));
        EXPECT_EQ(selected, c.selected);
    }
}

TEST(PreviewView, AMouseClickOnThePictureReachesTheSelection) {
    PreviewView view;
    view.resize(1000, 450);
    Inputs in = live();
    in.latestFrame = overlayFrame(
        R"({"w": 1600, "h": 900, "tracks": [{"id": "a", "state": "confirmed", "x": 400, "y": 300}]})",
        QSize(800, 450));
    view.setInputs(in);
    // A list rather than a single value, so that an extra call would show up even if it named the
    // same track.
    std::vector<std::string> selected;
    view.onSelectTrack = [&](const std::string& id) { selected.push_back(id); };
    // Goes through real mouse events. (310, 160) is about 14 points from the mark at (300, 150);
    // (600, 400) is inside the picture but some 390 points away. The picture's 800 x 450 pixels
    // differ from the overlay's 1600 x 900, and the mark is still found through the overlay size.
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(310, 160));
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(600, 400));
    EXPECT_EQ(selected, (std::vector<std::string>{"a"}));

    in.regionEditing = true;
    view.setInputs(in);
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(310, 160));
    EXPECT_EQ(selected.size(), 1u);
}

// The badges are checked over a series of frames in one view, so each setInputs must also take
// down what the frame before had put up.
TEST(PreviewView, BadgesCountTheFrameAndItsMarks) {
    PreviewView view;
    view.resize(1000, 450);
    Inputs in = live();
    // One mark each of three sorts and none measured: h is confirmed but not observed in this
    // frame, k is scene context and c is a candidate. There is no regions_version and no media
    // time, which is where "v0" and the dash come from.
    in.latestFrame =
        overlayFrame(R"({"w": 1600, "h": 900, "regions": [{"kind": "sky", "polygon": [[0,0],[1,0],[1,1]]}],
        "tracks": [{"id": "h", "state": "confirmed", "observed_this_frame": false, "x": 10, "y": 10},
                   {"id": "k", "visibility": "scene_context", "x": 20, "y": 20},
                   {"id": "c", "state": "tentative", "x": 30, "y": 30}]})",
                     QSize(160, 90), 12);
    view.setInputs(in);

    EXPECT_EQ(child<PictureBadge>(view, "frameBadge")->text(), QStringLiteral("Quadro 12 • —"));
    EXPECT_EQ(child<PictureBadge>(view, "regionsBadge")->text(),
              QStringLiteral("Regiões v0 • 1 anotação da cena"));
    // With predicted positions and no measured one, the chip says so in place of the plain held
    // badge; the two don't appear together.
    EXPECT_TRUE(shown(view, "heldOnlyChip"));
    EXPECT_EQ(child<Chip>(view, "heldOnlyChip")->text(),
              QStringLiteral("SEM MEDIÇÃO NESTE QUADRO • 1 posição prevista"));
    EXPECT_FALSE(shown(view, "heldBadge"));
    EXPECT_FALSE(shown(view, "candidateBadge")) << "raw layer off";
    EXPECT_TRUE(shown(view, "contextBadge")) << "whatever the layer switches";
    EXPECT_EQ(child<PictureBadge>(view, "contextBadge")->text(), QStringLiteral("1 de contexto"));
    // The zero stands for measured marks; h, k and c each account for one of the others. The
    // candidate is counted although its badge is hidden by the raw layer switch.
    EXPECT_EQ(PreviewView::markerCounts(in.latestFrame), (PreviewView::MarkerCounts{0, 1, 1, 1}));

    // Mixes the ways a track can be described. m1 is confirmed without an observed flag, and m2
    // and m3 are observed with no state or even a lost one; none of these counts as held. h1 is
    // coasting and h2 has neither state nor flag, which makes the two held marks, and c is the one
    // candidate.
    in.latestFrame = overlayFrame(R"({"w": 1600, "h": 900, "regions_version": 4,
        "regions": [{"kind": "sky", "polygon": [[0,0],[1,0],[1,1]]}, {"polygon": [[0,0],[1,0],[0,1]]}],
        "tracks": [{"id": "m1", "state": "confirmed", "x": 1, "y": 1},
                   {"id": "m2", "observed_this_frame": true, "x": 1, "y": 1},
                   {"id": "m3", "state": "lost", "observed_this_frame": true, "x": 1, "y": 1},
                   {"id": "h1", "state": "coasting", "x": 1, "y": 1},
                   {"id": "h2", "x": 1, "y": 1},
                   {"id": "c", "state": "tentative", "x": 1, "y": 1}]})",
                                  QSize(160, 90), 13);
    // 3725.46 s is 1 h, 2 min and 5.46 s. The badge shows 05,4, so the tenths are cut off and not
    // rounded, which would give 05,5.
    in.latestFrame->mediaPts = 3725.46;
    in.prefs.showRawCandidates = true;
    view.setInputs(in);
    EXPECT_EQ(child<PictureBadge>(view, "frameBadge")->text(), QStringLiteral("Quadro 13 • 01:02:05,4"));
    EXPECT_EQ(child<PictureBadge>(view, "regionsBadge")->text(),
              QStringLiteral("Regiões v4 • 2 anotações da cena"));
    // The same kind of held marks as before, but measured tracks now stand beside them, so the
    // count moves from the chip to the ordinary badge.
    EXPECT_FALSE(shown(view, "heldOnlyChip"));
    EXPECT_EQ(child<PictureBadge>(view, "heldBadge")->text(), QStringLiteral("2 previstas"));
    EXPECT_EQ(child<PictureBadge>(view, "candidateBadge")->text(), QStringLiteral("1 candidato"));
    EXPECT_FALSE(shown(view, "contextBadge"));

    // An empty region list, or the regions layer off: no regions badge.
    in.prefs.showRegions = false;
    view.setInputs(in);
    EXPECT_FALSE(shown(view, "regionsBadge"));
    in.prefs.showRegions = true;
    in.latestFrame = overlayFrame(R"({"w": 1600, "h": 900, "regions": []})", QSize(160, 90), 14);
    view.setInputs(in);
    EXPECT_FALSE(shown(view, "regionsBadge"));
    EXPECT_TRUE(shown(view, "frameBadge"));

    // Chips of the transport and the editor.
    EXPECT_FALSE(shown(view, "fastReplayChip") || shown(view, "editingChip"));
    // All four flags at once: the chips don't exclude one another, and the two pause chips compete
    // for one place.
    in.isFastReplay = true;
    in.regionEditing = true;
    in.previewPaused = true;
    in.isReplayPaused = true;
    view.setInputs(in);
    EXPECT_TRUE(shown(view, "fastReplayChip") && shown(view, "editingChip"));
    auto* previewChip = child<Chip>(view, "previewPausedChip");
    auto* replayChip = child<Chip>(view, "replayPausedChip");
    EXPECT_TRUE(!previewChip->isHidden() && !replayChip->isHidden());
    // Both pause chips sit at the same point, so their order among the children decides which is
    // seen: Qt paints later siblings over earlier ones.
    EXPECT_EQ(previewChip->pos(), replayChip->pos());
    const QObjectList& stack = view.children();
    EXPECT_GT(stack.indexOf(replayChip), stack.indexOf(previewChip)) << "the replay chip lies on top";
    // Twelve points in from the left and bottom edges of the 450-point-high view; the chip's own
    // height is taken off because pos is its top left corner.
    EXPECT_EQ(previewChip->pos(), QPoint(12, 450 - 12 - previewChip->height()));
    saveRender(view.grab().toImage(), "preview-badges");
}

TEST(PreviewView, StarCaptionShowsTheFramesStarsElseTheLastKnown) {
    PreviewView view;
    view.resize(640, 360);
    Inputs in = live();
    in.prefs.showStars = true;
    in.latestFrame =
        overlayFrame(R"({"w": 1600, "h": 900, "stars": {"status": "ok", "items": []}})", QSize(160, 90));
    // The frame and the last known stars disagree on purpose: "ok" in the frame, "no_site" in the
    // fallback. The caption's text then tells which of the two was read.
    in.lastStars = orvane::records::OverlayStars{};
    in.lastStars->status = "no_site";
    view.setInputs(in);
    // The pointer is fetched once and used after later setInputs calls, so the view has to update
    // this badge in place and not replace it.
    auto* caption = child<PictureBadge>(view, "starsCaption");
    EXPECT_TRUE(shown(view, "starsCaption"));
    EXPECT_EQ(caption->text(), QStringLiteral("Estrelas projetadas: aproximadas (calibração manual)"));
    EXPECT_EQ(caption->symbol()->name(), "sparkles");
    EXPECT_GE(inkHeight(*child<PaintedText>(*caption, "badgeSymbol")), 8)
        << "the symbol is drawn about as tall as the caption's text";
    EXPECT_EQ(caption->toolTip(), QStringLiteral("Projetadas (aproximadas)"));
    // QRect's bottomRight is the last pixel inside, one short of the edge, hence the added point.
    // The caption ends 12 points from the view's right and bottom edges, at (628, 348).
    EXPECT_EQ(caption->geometry().bottomRight() + QPoint(1, 1), QPoint(640 - 12, 360 - 12));

    // A payload with no star entry at all hands over to the last known stars, whose status changes
    // both the text and the symbol.
    in.latestFrame = overlayFrame(R"({"w": 1600, "h": 900})", QSize(160, 90));
    view.setInputs(in);
    EXPECT_EQ(caption->text(), QStringLiteral("Sem local da estação: estrelas não projetadas"));
    EXPECT_EQ(caption->symbol()->name(), "sparkles.slash");

    in.prefs.showStars = false;
    view.setInputs(in);
    EXPECT_FALSE(shown(view, "starsCaption"));
    in.prefs.showStars = true;
    // The switch is back on and the last known stars are still there; the lack of a picture alone
    // hides the caption.
    in.latestFrame.reset();
    view.setInputs(in);
    EXPECT_FALSE(shown(view, "starsCaption")) << "no picture";
}

TEST(PreviewView, SelectionAndFallbackRegions) {
    PreviewView view;
    Inputs in = live();
    // An event is shown through its primary track. Without one there is no selected track, and the
    // track of the event before must not linger.
    in.selection = Selection::event("evt_1");
    in.eventPrimaryTrackId = "trk_9";
    view.setInputs(in);
    EXPECT_EQ(view.selectedTrackID(), "trk_9");
    in.selection = Selection::event("evt_2");
    in.eventPrimaryTrackId = std::nullopt;
    view.setInputs(in);
    EXPECT_EQ(view.selectedTrackID(), std::nullopt);
    in.selection = Selection::track("trk_3");
    // The event's track id is deliberately left filled in while a track is selected, to show that
    // the kind of selection is looked at first.
    in.eventPrimaryTrackId = "trk_9";
    view.setInputs(in);
    EXPECT_EQ(view.selectedTrackID(), "trk_3") << "a selected track is shown, whatever an event's track was";

    auto region = [](const char* id, std::optional<bool> enabled) {
        SceneRegion r;
        r.id = id;
        r.enabled = enabled;
        r.polygon = std::vector<std::vector<double>>{{0, 0}, {1, 0}, {1, 1}};
        return r;
    };
    // A region with no enabled value counts as enabled, so of the three just b, which is switched
    // off, is dropped, and the order is kept.
    in.sceneRegions =
        std::vector<SceneRegion>{region("a", std::nullopt), region("b", false), region("c", true)};
    view.setInputs(in);
    std::vector<std::string> ids;
    for (const SceneRegion& r : view.fallbackRegions(overlayFrame(R"({"w": 10, "h": 10})"))) {
        ids.push_back(r.id);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"a", "c"}));
    // An empty list in the payload is an answer in itself: there are no regions, and the scene's
    // own don't step in. In the call above the list was absent, which is what lets them through.
    EXPECT_TRUE(view.fallbackRegions(overlayFrame(R"({"w": 10, "h": 10, "regions": []})")).empty());
}

TEST(PreviewView, NormalizeAndImageRect) {
    const QRectF r(100, 0, 800, 450);
    // The click's place within the rectangle as a fraction: (500 - 100) / 800 and 225 / 450 both
    // give 0.5. Points outside are held to 0 and 1: (950, 500) would give 1.06 and 1.11. An empty
    // rectangle gives (0, 0), as there is no size to divide by.
    EXPECT_EQ(PreviewView::normalize({500, 225}, r), QPointF(0.5, 0.5));
    EXPECT_EQ(PreviewView::normalize({50, -10}, r), QPointF(0, 0));
    EXPECT_EQ(PreviewView::normalize({950, 500}, r), QPointF(1, 1));
    EXPECT_EQ(PreviewView::normalize({500, 225}, QRectF()), QPointF(0, 0));

    const QSizeF bounds(1000, 450);
    const QRectF whole(0, 0, 1000, 450);
    EXPECT_EQ(PreviewView::imageRect(std::nullopt, bounds), whole);
    EXPECT_EQ(PreviewView::imageRect(overlayFrame(R"({"w": 1600, "h": 900})"), bounds), r);
    // With no payload the picture's own size is fitted: 900 x 900 scaled by min(1000/900, 450/900)
    // = 0.5 is 450 x 450, centred at x = (1000 - 450) / 2 = 275.
    EXPECT_EQ(PreviewView::imageRect(overlayFrame("", QSize(900, 900)), bounds), QRectF(275, 0, 450, 450));
    // A width alone, with no picture to supply the height, and a width of zero both leave nothing
    // to fit, so the whole bounds are returned. Empty bounds give an empty rectangle instead.
    EXPECT_EQ(PreviewView::imageRect(overlayFrame(R"({"w": 1600})"), bounds), whole);
    EXPECT_EQ(PreviewView::imageRect(overlayFrame(R"({"w": 0, "h": 900})"), bounds), whole);
    EXPECT_EQ(PreviewView::imageRect(overlayFrame(R"({"w": 1600, "h": 900})"), QSizeF(0, 450)), QRectF());
}

TEST(PreviewView, RendersThePictureWithItsOverlay) {
    PreviewView view;
    view.resize(960, 400);
    Inputs in = live();
    in.prefs.showStars = true;
    in.selection = Selection::track("m1");
    PreviewFrame frame = overlayFrame(R"({"w": 1600, "h": 900, "regions_version": 2,
        "regions": [{"kind": "sky", "polygon": [[0.05, 0.05], [0.95, 0.05], [0.95, 0.6], [0.05, 0.6]]},
                    {"kind": "terrain", "polygon": [[0, 1000], [1600, 1000], [1600, 900], [0, 900]]}],
        "stars": {"status": "ok", "items": [{"name": "Canopus", "mag": -0.7, "x": 1300, "y": 150}]},
        "tracks": [{"id": "m1", "label": "Satélite?", "state": "confirmed", "observed_this_frame": true,
                    "x": 800, "y": 400, "trail": [[500, 300], [650, 350], [800, 400]]}]})",
                                      QSize(1600, 900), 77);
    in.latestFrame = frame;
    view.setInputs(in);
    const QImage shot = view.grab().toImage();
    saveRender(shot, "preview-picture-with-overlay");
    // The view is 960 x 400: the picture is 711.1 x 400 at (124.4, 0); the mark of m1 (selected,
    // radius 26) is centred on (480, 177.8), the black bars stay black.
    const qreal s = 400.0 / 900.0;
    const QPointF centre(124.44 + 800 * s, 400 * s);
    // Probes the ring at its rightmost point. A grab of the view is opaque everywhere, so alpha
    // tells nothing here and the colour alone must match; the tolerance of 70 allows for cyan ink
    // blended with the picture beneath.
    EXPECT_TRUE(orvane::testing::inkNear(shot, centre + QPointF(26, 0), orvane::presentation::Theme::cyan(),
                                         2, 12, 70));
    // x = 60 lies in the left bar, which ends at about 124.
    EXPECT_EQ(shot.pixelColor(60, 200), QColor(Qt::black));
    EXPECT_TRUE(shown(view, "frameBadge"));
    EXPECT_EQ(child<PictureBadge>(view, "frameBadge")->text(), QStringLiteral("Quadro 77 • —"));
}

// The regions are drawn once and laid over frame after frame; a frame with other regions, another
// view size or the regions switched off draws what it says, never the regions of before. Switched
// off and on again over the same frame (the preview paused, or the engine silent), the next paint
// says so.
TEST(PreviewView, TheRegionsFollowEachFrameAndSize) {
    PreviewView view;
    view.resize(800, 450);
    Inputs in = live();
    // Builds a rectangle of sky from x to x + 0.2. Every frame carries the number 5 and the same
    // picture size, so a kept layer can't tell the frames apart by those: the polygon itself has
    // to be noticed.
    const auto sky = [](double x) {
        return overlayFrame(QStringLiteral(R"({"w": 1600, "h": 900, "regions": [{"kind": "sky", "polygon":
            [[%1, 0.2], [%2, 0.2], [%2, 0.8], [%1, 0.8]]}]})")
                                .arg(x)
                                .arg(x + 0.2)
                                .toStdString(),
                            QSize(1600, 900), 5);
    };
    const QColor cyan = orvane::presentation::Theme::cyan();
    struct Step {
        double left;
        QSize size;
        bool shown;
    };
    // In order: draw, reuse, move the regions, shrink the view, switch them off, switch them on
    // again. View and inputs live through all steps, so anything kept from an earlier step would
    // show up in a later one.
    for (const Step& step :
         {Step{0.1, {800, 450}, true}, Step{0.1, {800, 450}, true}, Step{0.5, {800, 450}, true},
          Step{0.5, {640, 360}, true}, Step{0.5, {640, 360}, false}, Step{0.5, {640, 360}, true}}) {
        SCOPED_TRACE(step.left * 10 + step.size.width());
        view.resize(step.size);
        in.latestFrame = sky(step.left);
        in.prefs.showRegions = step.shown;
        view.setInputs(in);
        const QImage shot = view.grab().toImage();
        const double w = step.size.width();
        const double h = step.size.height();
        // The outline's left and right edges half-way down, and its top edge half-way across; and
        // where the first frame's left edge was.
        EXPECT_EQ(orvane::testing::inkNear(shot, QPointF(step.left * w, 0.5 * h), cyan, 2, 12, 120),
                  step.shown);
        // The wide tolerance of 120 accepts an outline blended with the picture. At 800 x 450 and
        // left = 0.5 the probes are (400, 225), (560, 225) and (480, 90).
        EXPECT_EQ(orvane::testing::inkNear(shot, QPointF((step.left + 0.2) * w, 0.5 * h), cyan, 2, 12, 120),
                  step.shown);
        EXPECT_EQ(orvane::testing::inkNear(shot, QPointF((step.left + 0.1) * w, 0.2 * h), cyan, 2, 12, 120),
                  step.shown);
        if (step.left != 0.1) {
            // At left = 0.5 the rectangle covers 0.5 to 0.7 of the width, so ink at 0.1 could come
            // just from a layer kept from the first steps.
            EXPECT_FALSE(orvane::testing::inkNear(shot, QPointF(0.1 * w, 0.5 * h), cyan, 2, 12, 120));
        }
    }
}

// The region layer lays over the picture what its regions draw on a layer of their own laid over
// whole, to the pixel, when drawn and when laid over again from what was drawn.
TEST(PreviewView, TheRegionLayerLaysOverExactlyWhatItsRegionsDraw) {
    const QSize area(800, 450);
    const std::string payload = R"({"w": 1600, "h": 900, "regions": [
        {"kind": "terrain", "polygon": [[0, 560], [420, 600], [700, 520], [1600, 610], [1600, 900], [0, 900]]},
        {"kind": "sky", "polygon": [[0.02, 0.02], [0.98, 0.02], [0.98, 0.55], [0.02, 0.55]]},
        {"kind": "terrain", "polygon": [[1000, 200], [1200, 200], [1200, 330], [1000, 330]]}]})";
    PreviewFrame withRegions = overlayFrame(payload, QSize(1600, 900));
    PreviewFrame withoutRegions = overlayFrame(R"({"w": 1600, "h": 900})", QSize(1600, 900));
    SceneRegion ground;
    ground.kind = "terrain";
    ground.polygon = std::vector<std::vector<double>>{{0, 0.6}, {1, 0.65}, {1, 1}, {0, 1}};
    for (const qreal ratio : {1.0, 2.0}) {
        // Runs the comparison for regions that come with the payload and for those handed over as
        // fallback, which are drawn when the payload has no list.
        for (const bool fallback : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << "ratio " << ratio << (fallback ? ", the scene's regions" : ""));
            const PreviewFrame& frame = fallback ? withoutRegions : withRegions;
            orvane::observe::OverlayCanvas canvas{frame, QSizeF(area), true, true,         true,
                                                  false, std::nullopt, {},   std::nullopt, nullptr};
            if (fallback) {
                canvas.fallbackRegions = {ground};
            }
            const std::optional<orvane::observe::OverlayMapping> map =
                orvane::observe::OverlayMapping::of(frame, QSizeF(area));
            ASSERT_TRUE(map);
            // Sized in device pixels: at ratio 2 the image is 1600 x 900. With the ratio set on
            // it, painters go on working in the 800 x 450 points of the area, so the same mapping
            // serves both ratios.
            QImage picture = patterned((QSizeF(area) * ratio).toSize());
            picture.setDevicePixelRatio(ratio);

            QImage layer(picture.size(), QImage::Format_ARGB32_Premultiplied);
            layer.setDevicePixelRatio(ratio);
            layer.fill(Qt::transparent);
            {
                // The inner block ends this painter before the layer is read; an image must not be
                // used as a source while it is still being painted on.
                QPainter painter(&layer);
                painter.setRenderHint(QPainter::Antialiasing, true);
                canvas.drawRegions(painter, *map);
            }
            QImage expected = picture;
            // The reference result: the regions are first drawn together on a transparent layer,
            // which is then blended once. Drawing them straight onto the picture could round
            // differently where marks overlap, and the comparison below is exact.
            QPainter(&expected).drawImage(QPointF(0, 0), layer);

            // Lives across both paints, so the second can use what the first kept, and is made
            // anew for each ratio and source of regions so that nothing carries over between them.
            orvane::observe::RegionLayer regions;
            for (int paint = 0; paint < 2; ++paint) { // drawn, then laid over from what was drawn
                QImage shown = picture;
                {
                    QPainter painter(&shown);
                    painter.setRenderHint(QPainter::Antialiasing, true);
                    regions.paint(painter, canvas, *map);
                }
                // Guards the exact comparison: if no region left a mark, two untouched pictures
                // would be equal and prove nothing.
                ASSERT_NE(shown, picture);
                EXPECT_EQ(shown, expected) << "paint " << paint;
            }
        }
    }
}

// At a fractional pixel ratio and an offset that is no whole device pixel, the kept layer lands on
// the device's pixels as drawing the regions directly does (a layer at a whole point would be up to
// half a device pixel off).
TEST(PreviewView, TheRegionLayerLandsOnDevicePixelsAtFractionalRatios) {
    const QSize area(640, 360);
    const std::string payload = R"({"w": 1600, "h": 900, "regions": [
        {"kind": "terrain", "polygon": [[0, 560], [420, 600], [700, 520], [1600, 610], [1600, 900], [0, 900]]},
        {"kind": "sky", "polygon": [[0.02, 0.02], [0.98, 0.02], [0.98, 0.55], [0.02, 0.55]]}]})";
    const PreviewFrame frame = overlayFrame(payload, QSize(1600, 900));
    const orvane::observe::OverlayCanvas canvas{frame, QSizeF(area), true, true,         true,
                                                false, std::nullopt, {},   std::nullopt, nullptr};
    const std::optional<orvane::observe::OverlayMapping> map =
        orvane::observe::OverlayMapping::of(frame, QSizeF(area));
    ASSERT_TRUE(map);
    // At 1.25 the offset (3, 5) falls on device pixel (3.75, 6.25), and at 1.5 on (4.5, 7.5). The
    // zero offset is the case that starts on a whole pixel.
    for (const qreal ratio : {1.25, 1.5}) {
        for (const QPointF offset : {QPointF(0, 0), QPointF(3, 5), QPointF(7, 1)}) {
            SCOPED_TRACE(testing::Message()
                         << "ratio " << ratio << ", offset " << offset.x() << ", " << offset.y());
            // Ten points of room on each axis keep the area inside the image at the largest
            // offset, 7. At 1.25 the 650 x 370 points become 812.5 x 462.5, which toSize rounds to
            // whole pixels.
            QImage picture((QSizeF(area + QSize(10, 10)) * ratio).toSize(), QImage::Format_RGB32);
            picture.fill(QColor(40, 60, 90));
            picture.setDevicePixelRatio(ratio);
            QImage expected = picture;
            {
                QPainter painter(&expected);
                painter.translate(offset);
                painter.setRenderHint(QPainter::Antialiasing, true);
                // Here the reference is drawn directly with the painter's full transform, so the
                // outlines fall on fractional device positions exactly as the painter puts them.
                canvas.drawRegions(painter, *map);
            }
            orvane::observe::RegionLayer regions;
            for (int paint = 0; paint < 2; ++paint) { // drawn, then laid over from what was drawn
                QImage shown = picture;
                {
                    QPainter painter(&shown);
                    // The offset is set on the painter and not passed to the layer, so the layer
                    // has to read it from the painter's transform to find its device pixels.
                    painter.translate(offset);
                    painter.setRenderHint(QPainter::Antialiasing, true);
                    regions.paint(painter, canvas, *map);
                }
                // Within the device pixels the area touches (the view shows nothing beyond it).
                const QRect inArea = QRectF(offset * ratio, QSizeF(area) * ratio).toAlignedRect();
                // toAlignedRect rounds outwards, so pixels the area merely touches are compared
                // too. At 1.25 with offset (3, 5) the columns run from 3 to 803.
                int differing = 0;
                int worst = 0;
                for (int y = inArea.top(); y <= inArea.bottom(); ++y) {
                    for (int x = inArea.left(); x <= inArea.right(); ++x) {
                        const QRgb a = shown.pixel(x, y);
                        const QRgb b = expected.pixel(x, y);
                        const int delta =
                            std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                      std::abs(qBlue(a) - qBlue(b))});
                        worst = std::max(worst, delta);
                        // A channel may be off by one step, the rounding of a second blend. The
                        // count covers pixels beyond that and serves the failure message; the
                        // worst difference is what decides.
                        differing += delta > 1 ? 1 : 0;
                    }
                }
                EXPECT_LE(worst, 1) << "paint " << paint << ": " << differing << " pixels differ";
            }
        }
    }
}

// Bottom to top: the picture, the region editor, the pause chips, the star caption and the badges;
// while the regions are edited a press on a badge is the editor's.
TEST(PreviewView, TheBadgesAndChipsLieOverTheRegionEditor) {
    PreviewView view;
    view.resize(640, 360);
    // An editor that covers everything in one colour.
    class Veil : public QWidget {
    public:
        using QWidget::QWidget;

    protected:
        void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(255, 0, 0)); }
    };
    // Created without a parent: setEditorLayer takes it into the view, as childAt finding it below
    // confirms, and Qt then deletes it together with the view.
    auto* editor = new Veil;
    view.setEditorLayer(editor);
    Inputs in = live();
    in.latestFrame = overlayFrame(R"({"w": 1600, "h": 900})", QSize(1600, 900));
    // Everything that can lie over the picture is switched on at once, so that each neighbouring
    // pair in the stack can be compared in a single state.
    in.regionEditing = true;
    in.previewPaused = true;
    in.isReplayPaused = true;
    in.prefs.showStars = true;
    in.lastStars = orvane::records::OverlayStars{};
    in.lastStars->status = "ok";
    view.setInputs(in);
    // Both grab and childAt pass over hidden widgets, so the editor has to be shown before either
    // is asked.
    editor->show();

    // The chip sits inside a row widget. The row, not the chip, is a direct child of the view and
    // so has a place in the sibling order.
    QWidget* row = child<QWidget>(view, "editingChip")->parentWidget();
    QWidget* stars = child<QWidget>(view, "starsCaption");
    QWidget* previewChip = child<QWidget>(view, "previewPausedChip");
    QWidget* replayChip = child<QWidget>(view, "replayPausedChip");
    // children() lists siblings from bottom to top as Qt paints them, so a smaller index means
    // further down.
    const QObjectList order = view.children();
    EXPECT_LT(order.indexOf(editor), order.indexOf(previewChip));
    EXPECT_LT(order.indexOf(previewChip), order.indexOf(replayChip));
    EXPECT_LT(order.indexOf(replayChip), order.indexOf(stars));
    EXPECT_LT(order.indexOf(stars), order.indexOf(row));
    EXPECT_LT(order.indexOf(stars), order.indexOf(child<QWidget>(view, "heldOnlyChip")->parentWidget()));

    const QImage shot = view.grab().toImage();
    // The centre is found in view points and multiplied by the grab's pixel ratio, because the
    // image is addressed in device pixels. Pure red there means the editor covers the widget.
    const auto red = [&](QWidget* over) {
        const QPoint centre = over->mapTo(&view, over->rect().center());
        return QColor(shot.pixel(centre * shot.devicePixelRatio())) == QColor(255, 0, 0);
    };
    EXPECT_FALSE(red(child<QWidget>(view, "editingChip")));
    EXPECT_FALSE(red(child<QWidget>(view, "frameBadge")));
    EXPECT_FALSE(red(replayChip));
    EXPECT_FALSE(red(stars));
    // The counterpart to the checks above: in the middle of the view, where no badge lies, the
    // editor is seen over the picture.
    EXPECT_TRUE(QColor(shot.pixel(shot.width() / 2, shot.height() / 2)) == QColor(255, 0, 0));

    // The widget a press at the badge goes to.
    QWidget* frameBadge = child<QWidget>(view, "frameBadge");
    const QPoint onBadge = frameBadge->mapTo(&view, frameBadge->rect().center());
    // The badge is painted above the editor and yet isn't the answer. childAt skips widgets that
    // are transparent to mouse events, so what is on top for the eye need not be on top for the
    // mouse.
    EXPECT_EQ(view.childAt(onBadge), editor) << "a press on a badge while editing is the editor's";
    in.regionEditing = false;
    view.setInputs(in);
    EXPECT_NE(view.childAt(onBadge), editor);
}

// In the view, with a picture made at the size it shows it and regions laid over it, a paint of part
// of it changes that part alone, and to what a whole paint gives.
TEST(PreviewView, APaintOfPartOfTheViewGivesThePixelsOfAWholePaint) {
    const std::string payload = R"({"w": 1600, "h": 900, "regions": [
        {"kind": "terrain", "polygon": [[0, 560], [420, 600], [700, 520], [1600, 610], [1600, 900], [0, 900]]},
        {"kind": "sky", "polygon": [[0.0, 0.0], [1.0, 0.0], [1.0, 0.55], [0.0, 0.55]]},
        {"kind": "terrain", "polygon": [[1000, 200], [1200, 200], [1200, 330], [1000, 330]]}]})";
    const PreviewFrame frame = overlayFrame(payload, QSize(1600, 900));
    PreviewView view;
    Inputs in = live();
    in.latestFrame = frame;
    QImage shownPicture(640, 360, QImage::Format_RGB32);
    shownPicture.fill(QColor(20, 120, 60));
    // The image is replaced by one of exactly the view's size, while pictureSize keeps the 1600 x
    // 900 of the picture as sent. This is the state in which the picture needs no scaling when
    // painted.
    in.latestFrame->image = shownPicture;
    in.latestFrame->pictureSize = QSize(1600, 900);
    in.prefs.showRegions = true;
    view.resize(640, 360);
    view.setInputs(in);
    QImage full(view.size(), QImage::Format_RGB32);
    // Magenta marks pixels nobody painted; the test picture is green, so a pixel left alone is
    // easy to tell.
    full.fill(Qt::magenta);
    // Empty render flags leave out the child widgets, so the view's own painting is compared
    // without badges or chips.
    view.render(&full, QPoint(), QRegion(), QWidget::RenderFlags());
    QImage part(view.size(), QImage::Format_RGB32);
    part.fill(Qt::magenta);
    // Chosen to cut through the regions: at a scale of 0.4 the sky's lower edge is at y = 198 and
    // the ground's upper edge runs between y = 208 and 244, both crossing this rectangle.
    const QRect painted(100, 150, 220, 140);
    // The target offset equals the region's top left corner, so each pixel lands where the whole
    // render put it and the two images can be compared at the same coordinates.
    view.render(&part, painted.topLeft(), QRegion(painted), QWidget::RenderFlags());
    int outside = 0;
    int different = 0;
    for (int y = 0; y < part.height(); ++y) {
        for (int x = 0; x < part.width(); ++x) {
            if (!painted.contains(x, y)) {
                outside += part.pixel(x, y) != QColor(Qt::magenta).rgb() ? 1 : 0;
            } else {
                different += part.pixel(x, y) != full.pixel(x, y) ? 1 : 0;
            }
        }
    }
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(different, 0);
}

// The frame badge's capsule, filled once and laid over at each paint, gives the pixels a fill of
// its outline over the picture gives, at each paint and after its size changed.
TEST(PreviewView, TheBadgeCapsuleLaysOverWhatFillingItGives) {
    QImage picture(320, 60, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            // Neighbouring pixels differ and all are opaque, so a capsule shifted by one pixel or
            // blended twice would change the result.
            line[x] = qRgb((x * 7 + y) & 255, (y * 11 + 90) & 255, (x ^ (y * 3)) & 255);
        }
    }
    PictureBadge badge;
    const QPoint at(9, 6);
    // A text, a longer one and a much shorter one, on the same badge: a capsule kept at the size
    // of an earlier text would fail the comparison.
    for (const char* text : {"Quadro 1639 • 00:01:05,5", "Quadro 1639 • 00:01:05,5 • ao vivo", "Quadro 7"}) {
        SCOPED_TRACE(text);
        badge.setText(QString::fromUtf8(text));
        for (int paint = 0; paint < 2; ++paint) {
            QImage shown = picture;
            // Without DrawChildren the badge's symbol, a child widget, stays out, leaving the
            // capsule to be compared.
            badge.render(&shown, at, QRegion(), QWidget::RenderFlags());
            QImage expected = picture;
            {
                QPainter painter(&expected);
                painter.setRenderHint(QPainter::Antialiasing);
                QPainterPath outline;
                const QRectF capsule(at, QSizeF(badge.size()));
                // A radius of half the height turns both ends into half circles. The size is read
                // from the badge after setText, so the outline follows each text.
                outline.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
                // 0.45 * 255 = 114.75, which rounds to an alpha of 115. The comparison is exact,
                // so a neighbouring value would already fail.
                painter.fillPath(outline, QColor(0, 0, 0, qRound(0.45 * 255)));
            }
            ASSERT_NE(shown, picture);
            EXPECT_EQ(shown, expected) << "paint " << paint;
        }
    }
}

// The edges of the white square of `picture` along a row and a column through (x, y): left, right,
// top and bottom, each the first pixel past the white.
QRect whiteSpan(const QImage& picture, int x, int y) {
    // A cut at half brightness places the edge in the middle of the grey ramp that scaling leaves,
    // so the soft edges of a resized square move the result by little.
    auto white = [&](int px, int py) { return qGray(picture.pixel(px, py)) > 128; };
    int left = x;
    while (left > 0 && white(left - 1, y)) {
        --left;
    }
    int right = x;
    while (right + 1 < picture.width() && white(right + 1, y)) {
        ++right;
    }
    int top = y;
    while (top > 0 && white(x, top - 1)) {
        --top;
    }
    int bottom = y;
    while (bottom + 1 < picture.height() && white(x, bottom + 1)) {
        ++bottom;
    }
    // The walk stops on the outermost white pixels themselves, and QRect counts both corners as
    // inside. The position just past the square is therefore right() + 1 and bottom() + 1. The
    // start point must lie on white for the result to mean anything.
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// The view hands its size in device pixels to whoever makes its pictures, and nothing while hidden.
// A picture made at that size lands on the pixels where the picture as the engine sent it landed
// before, which is where the overlay maps it; the picture the crop is cut from is the one made
// before. At two window sizes, one of the picture's aspect and one with bars above and below.
TEST(PreviewView, ThePictureMadeForTheViewLandsWhereThePictureAsSentDid) {
    // A white square of 120 picture pixels centred on (900, 250) on black; the overlay measures a
    // track there.
    QImage sent(1280, 720, QImage::Format_RGB32);
    sent.fill(Qt::black);
    QPainter(&sent).fillRect(QRect(840, 190, 120, 120), Qt::white);
    const QByteArray jpeg = orvane::testing::encodeJpeg(sent, 95);
    orvane::connection::PreviewPartHeaders headers;
    headers.insert("x-frame-seq", "7");
    headers.insert("x-overlay", R"({"w": 1280, "h": 720, "tracks": [{"id": "m1", "state": "confirmed",
        "observed_this_frame": true, "frame_seq": 7, "x": 900, "y": 250, "w": 120, "h": 120}]})");
    orvane::connection::PreviewFrameDecoder decoder;
    // As wide as the picture itself, so this first decode keeps the full 1280 x 720 and can stand
    // for the picture as sent.
    decoder.setMaxWidth(1280);
    const PreviewFrame asSent = decoder.decode(headers, jpeg);
    ASSERT_TRUE(asSent.image);
    ASSERT_EQ(asSent.image->size(), QSize(1280, 720));

    PreviewView view;
    std::vector<std::optional<QSize>> handed;
    // Set before show(), because the first size is handed over when the view appears.
    view.onPictureArea = [&](std::optional<QSize> area) { handed.push_back(area); };
    view.resize(960, 540);
    view.show();
    ASSERT_FALSE(handed.empty()) << "handed when shown";
    // 960 x 540 has the picture's aspect and scales it by 0.75 with no bars. 700 x 520 is limited
    // by its width: the scale is 0.547, the picture 700 x 394, with bars of about 63 points above
    // and below.
    for (const QSize window : {QSize(960, 540), QSize(700, 520)}) {
        SCOPED_TRACE(window.width());
        view.resize(window);
        // Lets pending events run, so that the new size has been handed over before it is read.
        QCoreApplication::processEvents();
        const QSize area =
            orvane::widgets::FramePicture::deviceSize(QSizeF(window), view.devicePixelRatioF());
        ASSERT_EQ(handed.back(), area);

        decoder.setShownArea(area);
        PreviewFrame frame = orvane::connection::PreviewFrameDecoder::readHeaders(headers);
        // The shown area must be set on the decoder first. shownAndWhole asks for two pictures
        // from one JPEG: the one fitted to the area and the full one that detailedImage returns
        // below.
        decoder.decodePicture(frame, jpeg, orvane::connection::PreviewFrameDecoder::Pictures::shownAndWhole);
        ASSERT_TRUE(frame.image);
        const double s = std::min(window.width() / 1280.0, window.height() / 720.0);
        EXPECT_EQ(frame.image->size(), QSize(int(std::lround(1280 * s)), int(std::lround(720 * s))));

        Inputs in = live();
        in.latestFrame = asSent;
        // The same view and inputs show first one frame and then the other, so any difference
        // comes from the picture and not from the overlay or the layout.
        const QImage before = shownWith(view, in);
        in.latestFrame = frame;
        const QImage now = shownWith(view, in);

        // Along a row and a column through the square, clear of the track's mark and label.
        const std::optional<orvane::observe::OverlayMapping> map =
            orvane::observe::OverlayMapping::of(frame, QSizeF(window));
        ASSERT_TRUE(map);
        // Inside the square but off its centre (900, 250), where the mark is drawn: at a scale of
        // 0.75 the lines pass 15 points left of it and 22.5 below.
        const QPointF through = map->pixel(880, 280);
        const QRect spanBefore =
            whiteSpan(before, int(std::lround(through.x())), int(std::lround(through.y())));
        const QRect spanNow = whiteSpan(now, int(std::lround(through.x())), int(std::lround(through.y())));
        const QPointF topLeft = map->pixel(840, 190);
        const QPointF bottomRight = map->pixel(960, 310);
        // Both spans are held to the place the overlay mapping gives, within a pixel. In the 960 x
        // 540 window the square runs from 630 to 720 across and from 142.5 to 232.5 down.
        for (const QRect& span : {spanBefore, spanNow}) {
            EXPECT_NEAR(span.left(), topLeft.x(), 1);
            EXPECT_NEAR(span.right() + 1, bottomRight.x(), 1);
            EXPECT_NEAR(span.top(), topLeft.y(), 1);
            EXPECT_NEAR(span.bottom() + 1, bottomRight.y(), 1);
        }
        EXPECT_LE((spanNow.topLeft() - spanBefore.topLeft()).manhattanLength(), 1);
        EXPECT_LE((spanNow.bottomRight() - spanBefore.bottomRight()).manhattanLength(), 1);
        // The bars stay black and the overlay's mark is drawn the same over either picture.
        const QRectF fitted = PreviewView::imageRect(frame, QSizeF(window));
        // Skipped in the first window, where the picture fills the height and there is no bar to
        // look at.
        if (fitted.top() >= 4) {
            EXPECT_EQ(now.pixelColor(window.width() / 2, 2), QColor(Qt::black));
            EXPECT_EQ(now.pixelColor(window.width() / 2, window.height() - 3), QColor(Qt::black));
        }
        // Compares a box with 8 pixels around the square. A pixel counts when its three channels
        // together differ by more than 96, which lets small scaling and JPEG differences pass.
        int differing = 0;
        for (int y = int(topLeft.y()) - 8; y <= int(bottomRight.y()) + 8; ++y) {
            for (int x = int(topLeft.x()) - 8; x <= int(bottomRight.x()) + 8; ++x) {
                const QRgb a = before.pixel(x, y);
                const QRgb b = now.pixel(x, y);
                if (std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                        std::abs(qBlue(a) - qBlue(b)) >
                    96) {
                    ++differing;
                }
            }
        }
        // Four sides of the box, one pixel wide: at 0.75 that is 4 * (90 + 16) = 424, out of more
        // than 11,000 pixels compared. A square shifted by several pixels or a missing mark would
        // go past it.
        EXPECT_LT(differing, int(4 * (bottomRight.x() - topLeft.x() + 16)))
            << "only along the square's edges";
        saveRender(now, QStringLiteral("preview-picture-made-for-%1").arg(window.width()));

        // The crop is cut from the picture as it was made before: the same size, the square where
        // the overlay's box says.
        ASSERT_TRUE(frame.detailedImage());
        // The crop stays in the coordinates of the picture as sent, whatever the window, so the
        // track's box from the overlay can be applied to it without scaling.
        const QImage& crop = *frame.detailedImage();
        EXPECT_EQ(crop.size(), asSent.image->size());
        EXPECT_GT(qGray(crop.pixel(900, 250)), 200);
        // Two pixels inside the square's top left corner, then four pixels outside its left and
        // right edges. The limits of 200 and 60 leave room for JPEG ringing near the edge.
        EXPECT_GT(qGray(crop.pixel(842, 192)), 200);
        EXPECT_LT(qGray(crop.pixel(836, 250)), 60);
        EXPECT_LT(qGray(crop.pixel(964, 250)), 60);
    }
    view.hide();
    EXPECT_EQ(handed.back(), std::nullopt) << "no picture is shown while hidden";
    // Showing the view again must hand over the size anew, without a resize to prompt it; it is
    // still the last window of the loop, 700 x 520.
    view.show();
    EXPECT_EQ(handed.back(),
              orvane::widgets::FramePicture::deviceSize(QSizeF(700, 520), view.devicePixelRatioF()));
}

} // namespace
