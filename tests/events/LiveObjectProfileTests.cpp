// The live object's profile card: the status table on the manual clock, the crop that belongs to
// another selection being ignored, the name and the empty texts, and the view's one-second ageing.

#include "app-model/AppModel.h"
#include "connection/MemoryKeyValueStore.h"
#include "connection/MemoryTokenStore.h"
#include "connection/ProcessorStore.h"
#include "events/EventParts.h"
#include "events/LiveObjectProfile.h"
#include "platform/Clock.h"
#include "presentation/Theme.h"
#include "records/Equality.h"
#include "support/WaitUntil.h"
#include "widgets/PaintedText.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace orvane;
using events::LiveObjectProfile;
using presentation::Theme;

namespace {

// What a case sets up around a followed live track "t1" with a crop at media time 12.34 s.
struct LiveScene {
    // An empty value leaves the engine state without any capture record, which is a different case
    // from a record that says "ended" or "error".
    std::optional<std::string> capture = "live";
    app::Connection connection = app::Connection::connected();
    bool previewPaused = false;
    bool stale = false;
    // Counts only while `crop` is true, as does `stale`: build() sets both inside its crop branch,
    // so a scene without a crop ignores them.
    bool overlaySize = true;
    bool crop = true;
    // The crop that build() makes belongs to "t1" whatever stands here, so selecting "t2" gives a
    // scene whose crop is another track's.
    std::string selected = "t1";
    // Age of the newest preview frame on the manual clock. The default of 1500 ms still reads as
    // fresh, 2000 ms no longer does, and an empty value means that no frame has arrived.
    std::optional<std::chrono::milliseconds> frameAge = 1500ms;
};

class LiveProfile : public ::testing::Test {
protected:
    // Writes the scene straight into the model's observable state, so a case needs no running
    // engine. Each call gives a separate model on the fixture's shared clock and stores, and an
    // untouched LiveScene yields the fresh "Observado" card that the other cases depart from.
    std::unique_ptr<app::AppModel> build(const LiveScene& setup) {
        auto store = std::make_unique<connection::ProcessorStore>(defaults, tokens, "http://127.0.0.1:9");
        auto model =
            std::make_unique<app::AppModel>(std::move(store), app::AppModel::Services{&clock, defaults});
        model->link.connection.set(setup.connection);
        records::EngineState state;
        state.activeSourceId = "src_norte";
        if (setup.capture) {
            state.capture = records::CaptureStatus{};
            state.capture->state = setup.capture;
        }
        model->link.state.set(state);
        model->navigation.selection.set(app::Selection::track(setup.selected));
        // The live list always holds "t1" alone. Its label differs from the crop's overlay label,
        // so a card's name tells which of the two it was taken from.
        records::Track live;
        live.id = "t1";
        live.label = "Trilha 1";
        model->picture.liveTracks.set({live});
        if (setup.crop) {
            app::LiveCrop crop;
            crop.trackID = "t1";
            crop.sourceID = "src_norte";
            // Profile and generation come from the epoch the model holds now, and the source
            // equals the active one above. That leaves the track id as the only thing that can
            // make this crop foreign to the selection.
            crop.profileID = model->epochs.current.profileID;
            crop.generation = model->epochs.current.counter;
            crop.overlayTrack.id = "t1";
            crop.overlayTrack.label = "Luz 7";
            crop.overlayTrack.polarity = "escuro";
            crop.overlayTrack.w = 4;
            crop.overlayTrack.h = 9;
            crop.mediaPts = 12.34;
            model->picture.liveCrop.set(crop);
            // The picture is twice the overlay size of 200 × 100 in both directions, so a box left
            // in overlay coordinates would give a visibly wrong centre.
            QImage image(400, 200, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::darkGray);
            model->picture.liveCropImage.set(image);
            model->picture.liveCropBox.set(QRectF(90, 40, 20, 20));
            if (setup.overlaySize) {
                model->picture.liveCropOverlaySize.set(QSizeF(200, 100));
            }
            model->picture.liveCropStale.set(setup.stale);
        }
        model->picture.previewPaused.set(setup.previewPaused);
        if (setup.frameAge) {
            connection::PreviewFrame frame;
            frame.seq = 10;
            // The frame is dated back from the manual clock instead of the clock being moved
            // forward, so cases that build several models keep one common "now".
            frame.receivedAt = clock.now() - *setup.frameAge;
            model->picture.latestFrame.set(frame);
        }
        return model;
    }

    // Models receive this clock by address. They are locals of the test bodies and so are
    // destroyed before the fixture and its clock.
    platform::ManualClock clock;
    std::shared_ptr<connection::MemoryKeyValueStore> defaults =
        std::make_shared<connection::MemoryKeyValueStore>();
    std::shared_ptr<connection::MemoryTokenStore> tokens = std::make_shared<connection::MemoryTokenStore>();
};

} // namespace

// Each row changes as little as possible from the fresh scene, so a wrong status points at one
// input. Together they fix the precedence: no usable picture comes first, then a stale crop, then
// a pause, and the frame's age decides only when none of these applies.
TEST_F(LiveProfile, StatusTable) {
    struct Case {
        const char* name;
        LiveScene setup;
        QString status;
        QColor color;
        bool stale;
    };
    // The crop's media time of 12.34 s, cut to one decimal. It follows the status whenever the
    // crop is used and is absent when there is no picture to date.
    const QString suffix = QStringLiteral(" • 00:00:12,3");
    // Applies one change to a default scene and returns the result, so the table can state a case
    // as its difference alone.
    const auto with = [](auto change) {
        LiveScene s;
        change(s);
        return s;
    };
    const std::vector<Case> cases{
        {"fresh", {}, "Observado" + suffix, Theme::cyan(), false},
        {"two seconds old", with([](LiveScene& s) { s.frameAge = 2000ms; }), "Última observação" + suffix,
         Theme::orange(), true},
        {"no frame yet", with([](LiveScene& s) { s.frameAge.reset(); }), "Última observação" + suffix,
         Theme::orange(), true},
        {"preview paused, old frame", with([](LiveScene& s) {
             // The frame is far beyond the two-second limit, yet the pause explains its age, so
             // the status is not a stale one.
             s.previewPaused = true;
             s.frameAge = 60s;
         }),
         "Quadro pausado" + suffix, Theme::textSecondary(), false},
        {"engine paused", with([](LiveScene& s) { s.capture = "paused"; }), "Quadro pausado" + suffix,
         Theme::textSecondary(), false},
        {"capture ended", with([](LiveScene& s) { s.capture = "ended"; }), "Última observação" + suffix,
         Theme::orange(), true},
        {"capture error", with([](LiveScene& s) { s.capture = "error"; }), "Última observação" + suffix,
         Theme::orange(), true},
        {"no capture record", with([](LiveScene& s) { s.capture.reset(); }), "Última observação" + suffix,
         Theme::orange(), true},
        {"disconnected", with([](LiveScene& s) { s.connection = app::Connection::connecting(); }),
         "Última observação" + suffix, Theme::orange(), true},
        {"stale outranks a pause", with([](LiveScene& s) {
             // Both conditions hold at once here: a pause excuses an old frame but not a crop
             // already marked stale.
             s.stale = true;
             s.previewPaused = true;
         }),
         "Última observação" + suffix, Theme::orange(), true},
        {"no overlay size", with([](LiveScene& s) { s.overlaySize = false; }), "Sem imagem do objeto",
         Theme::textTertiary(), false},
        {"no crop", with([](LiveScene& s) { s.crop = false; }), "Sem imagem do objeto", Theme::textTertiary(),
         false},
        {"crop of another track", with([](LiveScene& s) { s.selected = "t2"; }), "Sem imagem do objeto",
         Theme::textTertiary(), false},
    };
    // A new model for each row keeps one case's state out of the next. The clock stands still
    // throughout, so the ages are exact and 2000 ms lies right on the limit.
    for (const Case& c : cases) {
        const auto model = build(c.setup);
        const events::ObjectProfileCardInputs card =
            LiveObjectProfile::card(events::liveProfileParts(model->view()), clock.now());
        EXPECT_EQ(card.statusText, c.status) << c.name;
        EXPECT_EQ(card.statusColor, c.color) << c.name;
        EXPECT_EQ(card.isStale, c.stale) << c.name;
    }
}

// Follows one crop through to every text and coordinate of the card, then takes away the crop's
// owner, the crop and the selection in turn to show what each text falls back to.
TEST_F(LiveProfile, CropImageCentreNameAndTexts) {
    const auto model = build({});
    const events::ObjectProfileCardInputs card =
        LiveObjectProfile::card(events::liveProfileParts(model->view()), clock.now());
    EXPECT_EQ(card.identifier, "Luz 7") << "the overlay's label first";
    // Stops the test here if a value is missing, since the lines below dereference the optionals.
    ASSERT_TRUE(card.fullImage && card.centerInImage && card.imageSize);
    EXPECT_EQ(*card.imageSize, QSizeF(400, 200));
    // The box (90, 40, 20, 20) in a 200 × 100 overlay, scaled by 2 into the 400 × 200 picture.
    EXPECT_EQ(*card.centerInImage, QPointF(200, 100));
    // No features are set for the track, so the appearance comes from the overlay's polarity,
    // "escuro".
    EXPECT_EQ(card.appearance, "silhueta escura");
    // The overlay box is 4 wide and 9 high, and the text gives the square root of its area: √(4 ×
    // 9) = 6.
    EXPECT_EQ(card.sizeText, "6 px (caixa medida)");
    EXPECT_EQ(card.originNote, "Ampliação do preview. A resolução disponível limita os detalhes.");
    // The message is filled in even though a picture is present; it is the picture's absence that
    // makes the card show it.
    EXPECT_EQ(card.emptyMessage, "Ainda não há uma imagem medida deste objeto.");

    // Another track's crop is ignored entirely: no picture, no suffix, no overlay name.
    LiveScene other;
    other.selected = "t2";
    const auto elsewhere = build(other);
    const events::ObjectProfileCardInputs ignored =
        LiveObjectProfile::card(events::liveProfileParts(elsewhere->view()), clock.now());
    EXPECT_FALSE(ignored.fullImage);
    // "t2" is neither in the live list nor in an event, so the raw id is the last resort for a
    // name.
    EXPECT_EQ(ignored.identifier, "t2");
    EXPECT_EQ(ignored.statusText, "Sem imagem do objeto");

    // A followed live track without a crop is named from the live list.
    LiveScene noCrop;
    noCrop.crop = false;
    // The model is a temporary that lives to the end of this full expression, long enough for the
    // card to be computed from its view.
    EXPECT_EQ(
        LiveObjectProfile::card(events::liveProfileParts(build(noCrop)->view()), clock.now()).identifier,
        "Trilha 1");

    const auto nothing = build({});
    // The crop and its picture stay in the model; without a selection they belong to nobody and
    // must not show.
    nothing->navigation.selection.set(app::Selection::none());
    const events::ObjectProfileCardInputs empty =
        LiveObjectProfile::card(events::liveProfileParts(nothing->view()), clock.now());
    EXPECT_EQ(empty.identifier, "Nenhum objeto");
    EXPECT_EQ(empty.statusText, "Sem imagem do objeto");
    EXPECT_FALSE(empty.fullImage);
    EXPECT_EQ(empty.emptyMessage, "Selecione um objeto no vídeo.");
}

// The selected "t1" belongs to the event but "t0" is its primary object. The card must say that
// the hypothesis is not this track's, while the limitations still come from the event.
TEST_F(LiveProfile, SecondaryTrackOfAnEventHasNoHypothesisOfItsOwn) {
    const auto model = build({});
    records::Event event;
    event.id = "evt_1";
    event.primaryTrackId = "t0";
    event.trackIds = std::vector<std::string>{"t0", "t1"};
    event.limitations = std::vector<std::string>{"low_resolution"};
    model->catalog.events.set({event});
    const events::ObjectProfileCardInputs card =
        LiveObjectProfile::card(events::liveProfileParts(model->view()), clock.now());
    EXPECT_EQ(card.hypothesisSentence,
              "Sem hipótese individual para esta trilha: a hipótese do evento pertence ao objeto principal.");
    EXPECT_EQ(card.limitations, std::vector<std::string>{"low_resolution"});
}

// Nothing in the model changes after the view is built, so only the view's own refresh can turn
// the status. The frame starts 1.5 s old and is 2.5 s old after the advance, past the two-second
// limit.
TEST_F(LiveProfile, TheViewAgesEverySecond) {
    const auto model = build({});
    events::LiveObjectProfileView view(events::liveProfileParts(model->view()), clock);
    auto* status = view.findChild<widgets::PaintedText*>("statusText");
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->text().startsWith("Observado"));
    clock.advance(1s);
    // Waits instead of checking at once, so the test does not depend on whether the refresh runs
    // inside the clock's advance or on a later turn of the event loop.
    EXPECT_TRUE(orvane::testing::waitUntil([&] { return status->text().startsWith("Última observação"); }));
    EXPECT_EQ(status->color(), Theme::orange());
}

// A followed track that is no longer in the live picture (an event chosen in the catalogue, then
// back to the observe section) is named and shown as the event it belongs to, with its saved
// picture; its track back in the picture brings the live card back.
TEST_F(LiveProfile, AFollowedTrackGoneFromThePictureShowsItsEvent) {
    LiveScene gone;
    // With a crop of "t1" out of the way, the names below can come only from the event, the live
    // list or the raw id.
    gone.crop = false;
    const auto model = build(gone);
    records::Event event;
    event.id = "evt_luz";
    event.label = "Luz em movimento";
    event.primaryTrackId = "trk_live_1_1";
    event.trackIds = std::vector<std::string>{"trk_live_1_1"};
    model->catalog.events.set({event});
    struct Case {
        const char* what;
        app::Selection selection;
        const char* identifier;
        bool saved;
    };
    // The order matters because one view goes through all rows: the first two need the same saved
    // profile, the third must hide it, and the last returns to a live track.
    const Case cases[] = {
        {"the event chosen, its track gone", app::Selection::event("evt_luz"), "Luz em movimento", true},
        {"the track chosen, gone, its event known", app::Selection::track("trk_live_1_1"), "Luz em movimento",
         true},
        {"a track of no event, gone", app::Selection::track("trk_live_9_9"), "trk_live_9_9", false},
        {"the live track", app::Selection::track("t1"), "Trilha 1", false},
    };
    std::vector<std::string> made;
    events::LiveObjectProfileView view(
        events::liveProfileParts(model->view()),
        [&](const std::string& eventID, QWidget* parent) {
            // Records every call, so the test can tell a reused profile from one built again. A
            // plain widget is enough, as only its visibility is checked.
            made.push_back(eventID);
            return new QWidget(parent);
        },
        nullptr);
    // isVisible() is false for a child whose window is hidden, so the checks below would mean
    // nothing without this.
    view.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        model->navigation.selection.set(c.selection);
        // The view reacts to the selection through the event loop; settling first keeps the
        // previous row's state out of the checks.
        ASSERT_TRUE(orvane::testing::settle());
        EXPECT_EQ(LiveObjectProfile::card(events::liveProfileParts(model->view()), clock.now()).identifier,
                  c.identifier);
        // No saved profile at all and a hidden one both count as not shown. With the next check
        // this demands that exactly one of the saved profile and the live card is visible.
        EXPECT_EQ(view.savedProfile() != nullptr && view.savedProfile()->isVisible(), c.saved);
        EXPECT_EQ(view.card()->isVisible(), !c.saved);
    }
    // Two rows show the event, so a second entry would mean that the profile was rebuilt when the
    // selection moved from the event to its own track.
    EXPECT_EQ(made, std::vector<std::string>({"evt_luz"})) << "one saved profile for the one event";
}
