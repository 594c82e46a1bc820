// The keyframe evidence views of an event: the three-column gallery and the still shown in place of
// a clip that cannot play, with their relative times, fallbacks and reload keys.

#include "events/EventInspectorFixture.h"
#include "events/EvidenceGallery.h"
#include "events/EvidenceGalleryStill.h"
#include "events/StillFocusView.h"
#include "playback/PlaybackTexts.h"
#include "presentation/Labels.h"
#include "records/Formatters.h"
#include "support/WaitUntil.h"
#include "widgets/PaintedText.h"
#include "widgets/RemoteImage.h"

#include <QApplication>
#include <QRegularExpression>

using namespace orvane;
using events::EventEvidenceGallery;
using events::EventStillFocusView;
using events::EvidenceStill;
namespace Formatters = records::Formatters;

namespace {

// What each screen under test takes of the model.
events::EventEvidenceGallery::Parts galleryParts(const app::ModelView& v) {
    // The gallery takes only the link and its operations from the model view. The event itself is
    // handed over separately, so one gallery can be given another event through setEvent.
    return {v.link, v.linkOps};
}

events::EventStillFocusView::Parts stillParts(const app::ModelView& v) {
    return {v.link, v.linkOps};
}

// Builds events with chosen keyframes and reads back the text the widgets paint. Widgets are found
// by object name, so renaming one in the views breaks these lookups.
class Evidence : public orvane::testing::InspectorModel {
protected:
    // The id holds a space and a slash on purpose: both must be escaped before it can stand in a
    // still's path. The default start of 12.0 s is what the expected relative times below are
    // counted from.
    static records::Event withKeyframes(std::vector<records::Keyframe> keyframes,
                                        std::optional<double> start = 12.0) {
        records::Event e = event("evt 1/a");
        // Passing nullopt leaves the start as event() made it.
        if (start) {
            e.start = at(*start);
        }
        e.keyframes = std::move(keyframes);
        return e;
    }
    // Reads the text of one painted child in the column called "column_" plus name. A missing
    // column fails the test and gives an empty string. A missing child only gives the empty
    // string, so it shows up when the caller compares it with a real text.
    static QString columnText(const QWidget& gallery, const char* name, const char* child) {
        auto* column = gallery.findChild<QWidget*>(QStringLiteral("column_") + QString::fromLatin1(name));
        EXPECT_NE(column, nullptr) << name;
        auto* view = column ? column->findChild<widgets::PaintedText*>(QString::fromLatin1(child)) : nullptr;
        return view ? view->text() : QString();
    }
    // Callers run this after setEvent or setInputs and before looking up children again. The
    // qualified name is required: a plain settle() here would find this member and call itself
    // without end.
    static void settle() { EXPECT_TRUE(orvane::testing::settle()); }
};

// A keyframe's place in the clip as the gallery writes it: a position in the video.
std::string shortTime(double seconds) {
    // The plus sign is what marks the time as an offset into the video. For example, 17000.0 gives
    // "+04:43:20".
    return "+" + Formatters::mediaTimeShort(seconds);
}

} // namespace

TEST_F(Evidence, RelativeTimesOfAKeyframe) {
    // The gallery and the still differ only in the label at the start itself, "No início" against
    // "início". 12.049 is 0.049 s past the start and still counts as the start, while 10.5 is 1.5
    // s early and reads "1,5 s antes". A whole difference drops its decimal, as in "2 s depois".
    // Without a keyframe time there is only a dash, even though the start is known.
    const struct {
        std::optional<double> keyframe;
        std::optional<double> start;
        std::string gallery;
        std::string still;
    } rows[] = {
        {12.02, 12.0, "No início \u2022 " + shortTime(12.02), "início \u2022 " + shortTime(12.02)},
        {12.049, 12.0, "No início \u2022 " + shortTime(12.049), "início \u2022 " + shortTime(12.049)},
        {10.5, 12.0, "1,5 s antes \u2022 " + shortTime(10.5), "1,5 s antes \u2022 " + shortTime(10.5)},
        {14.0, 12.0, "2 s depois \u2022 " + shortTime(14.0), "2 s depois \u2022 " + shortTime(14.0)},
        // A difference of 0.05 s already counts as one.
        {12.05, 12.0, "0,1 s depois \u2022 " + shortTime(12.05), "0,1 s depois \u2022 " + shortTime(12.05)},
        {14.0, std::nullopt, shortTime(14.0), shortTime(14.0)},
        {std::nullopt, 12.0, "\u2014", "\u2014"},
    };
    for (const auto& row : rows) {
        records::Event e = event("e");
        // A row without a start expects the short time alone, with no "antes" or "depois", as
        // there is nothing to measure from.
        if (row.start) {
            e.start = at(*row.start);
        }
        const records::Keyframe frame{"edge", row.keyframe};
        EXPECT_EQ(EventEvidenceGallery::relativeTime(e, frame), row.gallery);
        EXPECT_EQ(EventStillFocusView::relativeTime(e, frame), row.still);
    }
    // A start without a media time gives the short time alone.
    records::Event noTime = event("e");
    // Here the start is present but empty, unlike the nullopt row above, so testing only whether a
    // start exists would not be enough.
    noTime.start = records::TimeRef{};
    EXPECT_EQ(EventEvidenceGallery::relativeTime(noTime, {"edge", 14.0}), shortTime(14.0));
}

// An event 17,000 s into its clip, captured at 03:45:13: no badge or line of its gallery reads as a
// clock time (04:43:20) beside that capture time; each says it is a position in the video.
TEST_F(Evidence, PositionsDeepInAClipReadAsPositionsInTheVideo) {
    // 17000 s is 4 h (14400), 43 min (2580) and 20 s, which looks just like a time of day once
    // written as 04:43:20.
    records::Event e = withKeyframes(
        {keyframe("before", 16999.0), keyframe("edge", 17000.0), keyframe("after", 17001.5)}, 17000.0);
    e.start->captureUtc = "2025-06-15T06:45:13Z";
    EventEvidenceGallery gallery(galleryParts(model->view()), e);
    // Matches hh:mm:ss at the beginning of a text or after a character other than a plus, digit or
    // colon. Excluding digits and colons stops a match from starting partway through a longer
    // time: in "+104:43:20" the part after the 1 must not count as bare.
    const QRegularExpression bareClock(QStringLiteral("(^|[^+\\d:])\\d\\d:\\d\\d:\\d\\d"));
    QStringList texts;
    for (const widgets::PaintedText* text : gallery.findChildren<widgets::PaintedText*>()) {
        texts << text->text();
    }
    // Accessible descriptions are not painted text, so the loop above misses them. A screen reader
    // would speak them, and they must follow the same rule.
    for (const char* name : {"before", "edge", "after"}) {
        texts << gallery.findChild<QWidget*>(QStringLiteral("still_") + QString::fromLatin1(name))
                     ->accessibleDescription();
    }
    for (const QString& text : texts) {
        EXPECT_FALSE(bareClock.match(text).hasMatch()) << text.toStdString();
    }
    EXPECT_EQ(
        gallery.findChild<QWidget*>("column_edge")->findChild<widgets::PaintedText*>("badgeText")->text(),
        QStringLiteral("+04:43:20"));
    // 16999.0 is 1 s before the start. 17001.5 is 1.5 s after it, but its position drops the half
    // second and reads 04:43:21.
    EXPECT_EQ(columnText(gallery, "before", "relativeTime"), QStringLiteral("1 s antes \u2022 +04:43:19"));
    EXPECT_EQ(columnText(gallery, "after", "relativeTime"), QStringLiteral("1,5 s depois \u2022 +04:43:21"));
    EXPECT_EQ(EventStillFocusView::relativeTime(e, {"edge", 17000.0}), "início \u2022 +04:43:20");
    // The playback text keeps tenths, so its position ends in ",0". Without an instant it puts a
    // dash in place of the time.
    EXPECT_EQ(playback::PlaybackTexts::recordingInstantText(17000.0), "• instante da gravação +04:43:20,0");
    EXPECT_EQ(playback::PlaybackTexts::recordingInstantText(std::nullopt), "• instante da gravação \u2014");
}

TEST_F(Evidence, StillPathsAreOneSegmentEach) {
    // The space becomes %20 and the slash %2F. An unescaped slash would split the id into two path
    // segments and name another resource.
    EXPECT_EQ(EvidenceStill::keyframePath("evt 1/a", "edge"), "/events/evt%201%2Fa/keyframes/edge.jpg");
    // Escaping leaves dots as they are, so ".." would still mean the parent directory. No path is
    // given instead.
    EXPECT_EQ(EvidenceStill::keyframePath("..", "edge"), std::nullopt);
    // An empty id would leave an empty segment between two slashes, so it gets no path either.
    EXPECT_EQ(EvidenceStill::keyframePath("", "edge"), std::nullopt);
}

TEST_F(Evidence, TheGalleryShowsThreeColumnsWithPlaceholders) {
    // Only "edge", twice: the first one is shown; a name outside the three is never shown.
    EventEvidenceGallery gallery(galleryParts(model->view()),
                                 withKeyframes({keyframe("edge", 12.02), keyframe("edge", 30.0),
                                                keyframe("thumb", 1.0), keyframe(std::nullopt, 2.0)}));
    EXPECT_EQ(columnText(gallery, "before", "columnCaption"), "Antes");
    EXPECT_EQ(columnText(gallery, "edge", "columnCaption"), "Na borda");
    EXPECT_EQ(columnText(gallery, "after", "columnCaption"), "Após");
    auto* before = gallery.findChild<QWidget*>("column_before");
    EXPECT_NE(before->findChild<QWidget*>("notRecorded"), nullptr);
    EXPECT_NE(gallery.findChild<QWidget*>("column_after")->findChild<QWidget*>("notRecorded"), nullptr);
    auto* edge = gallery.findChild<QWidget*>("column_edge");
    EXPECT_EQ(edge->findChild<QWidget*>("notRecorded"), nullptr);
    EXPECT_EQ(columnText(gallery, "edge", "relativeTime"),
              QString::fromStdString("No início \u2022 " + shortTime(12.02)));
    // The badge shows 12.02 and not 30.0, which proves that the first of two "edge" keyframes
    // wins.
    EXPECT_EQ(edge->findChild<widgets::PaintedText*>("badgeText")->text(),
              QString::fromStdString(shortTime(12.02)));
    auto* image = edge->findChild<widgets::RemoteImage*>();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->path(), "/events/evt%201%2Fa/keyframes/edge.jpg");
    // The event has no clip state, so the reload key is empty.
    EXPECT_EQ(image->reloadKey(), "");

    // Only unknown names: three placeholders.
    gallery.setEvent(withKeyframes({keyframe("thumb", 1.0)}));
    settle();
    // A list holding only unknown names still lays out the three columns. This differs from an
    // event with no keyframes, which gets a single row.
    EXPECT_EQ(gallery.findChildren<QWidget*>("notRecorded").size(), 3);
    EXPECT_EQ(gallery.findChild<widgets::RemoteImage*>(), nullptr);
}

TEST_F(Evidence, AKeyframeWithoutTimeReadsDash) {
    // The event does have a start, yet with no keyframe time both the badge and the relative time
    // fall back to a dash.
    EventEvidenceGallery gallery(galleryParts(model->view()),
                                 withKeyframes({keyframe("after", std::nullopt)}));
    auto* after = gallery.findChild<QWidget*>("column_after");
    EXPECT_EQ(after->findChild<widgets::PaintedText*>("badgeText")->text(), "\u2014");
    EXPECT_EQ(columnText(gallery, "after", "relativeTime"), "\u2014");
}

TEST_F(Evidence, WithoutKeyframesTheGallerySaysSoInOneRow) {
    // The first pass leaves the keyframes as event() made them and the second sets an empty list.
    // Both must end in the same single row, without columns.
    for (const bool emptyList : {false, true}) {
        records::Event e = event("e");
        if (emptyList) {
            e.keyframes = std::vector<records::Keyframe>{};
        }
        EventEvidenceGallery gallery(galleryParts(model->view()), e);
        auto* row = gallery.findChild<QWidget*>("noKeyframes");
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->findChild<widgets::PaintedText*>("rowText")->text(),
                  "Nenhum quadro-chave foi armazenado para este evento.");
        EXPECT_EQ(gallery.findChild<QWidget*>("column_edge"), nullptr);
    }
}

TEST_F(Evidence, AChangedClipStateFetchesTheStillsAgain) {
    records::Event e = withKeyframes({keyframe("edge", 12.0)});
    e.clip = records::ClipInfo{};
    e.clip->state = "preparing";
    EventEvidenceGallery gallery(galleryParts(model->view()), e);
    // The key is copied out before the event changes, because the image widget may be replaced and
    // is looked up again afterwards.
    const QString before = gallery.findChild<widgets::RemoteImage*>()->imageKey();
    EXPECT_EQ(gallery.findChild<widgets::RemoteImage*>()->reloadKey(), "preparing");
    e.clip->state = "saved";
    gallery.setEvent(e);
    settle();
    auto* image = gallery.findChild<widgets::RemoteImage*>();
    EXPECT_EQ(image->reloadKey(), "saved");
    // The still's path is the same in both states, so the changed reload key is what gives the
    // image a new key.
    EXPECT_NE(image->imageKey(), before);
}

TEST_F(Evidence, TheStillChoiceAndTheReasonForNoVideo) {
    using Choice = EventStillFocusView::Choice;
    // The order of preference is edge, before, after, whatever the order in the list: "after"
    // comes first here and "before" is still chosen.
    EXPECT_EQ(EventStillFocusView::selected(withKeyframes({keyframe("after", 1), keyframe("before", 2)})),
              (Choice{"before", "Antes"}));
    EXPECT_EQ(EventStillFocusView::selected(
                  withKeyframes({keyframe("after", 1), keyframe("before", 2), keyframe("edge", 3)})),
              (Choice{"edge", "Na borda"}));
    EXPECT_EQ(EventStillFocusView::selected(withKeyframes({keyframe("after", 1)})),
              (Choice{"after", "Após"}));
    EXPECT_EQ(EventStillFocusView::selected(withKeyframes({keyframe("thumb", 1), keyframe(std::nullopt, 2)})),
              std::nullopt);
    EXPECT_EQ(EventStillFocusView::selected(event("e")), std::nullopt);

    auto clip = [](std::optional<std::string> state, std::optional<std::string> message) {
        records::Event e = event("e");
        e.clip = records::ClipInfo{};
        e.clip->state = std::move(state);
        e.clip->message = std::move(message);
        return e;
    };
    // A failed attempt says its own cause, a full stop added when it has none.
    const std::string stalled = "A transferência do clipe parou: nada chegou em 60 s. Os quadros-chave "
                                "disponíveis continuam preservados.";
    const std::string preserved = "O motor preservou este evento por meio dos quadros-chave disponíveis.";
    // A playback failure comes before the clip's own state and message: the first row ignores
    // "mensagem". An empty failure counts as none, so "Disco cheio." shows through, and an empty
    // message gives the same general text as a missing one. State "none" and an event without a
    // clip share the last text.
    const struct {
        records::Event event;
        std::optional<std::string> failure;
        std::string reason;
    } rows[] = {
        {clip("saved", "mensagem"), "A transferência do clipe parou: nada chegou em 60 s.", stalled},
        {clip("saved", std::nullopt), "A transferência do clipe parou: nada chegou em 60 s", stalled},
        {clip("failed", "Disco cheio."), std::string(), "Disco cheio."},
        {clip("failed", std::nullopt), std::nullopt, "O motor informou uma falha ao gravar o vídeo."},
        {clip("failed", std::string()), std::nullopt, "O motor informou uma falha ao gravar o vídeo."},
        {clip("preparing", std::nullopt), std::nullopt, "O vídeo ainda está sendo preparado."},
        {clip("vetoed_by_zone", std::nullopt), std::nullopt,
         "A zona de ação preservou o evento sem gravar um clipe."},
        {clip("none", std::nullopt), std::nullopt, preserved},
        {event("e"), std::nullopt, preserved},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(EventStillFocusView::reason(row.event, row.failure), row.reason);
    }
}

TEST_F(Evidence, TheStillFocusViewShowsTheChosenStillOrThePlaceholder) {
    records::Event e = withKeyframes({keyframe("before", 10.5), keyframe("after", 15.0)});
    // The last argument asks for the replay note, which appears only when a still is shown too.
    EventStillFocusView view(stillParts(model->view()), e, std::nullopt, true);
    EXPECT_EQ(view.stateView()->text(),
              QString::fromStdString(presentation::Labels::clipState(std::nullopt).text));
    EXPECT_EQ(view.reasonView()->text(),
              "O motor preservou este evento por meio dos quadros-chave disponíveis.");
    auto* still = view.findChild<QWidget*>("chosenStill");
    ASSERT_NE(still, nullptr);
    // The badge joins the column caption to the relative time: 10.5 against a start of 12.0 gives
    // "1,5 s antes".
    EXPECT_EQ(still->findChild<widgets::PaintedText*>("badgeText")->text(),
              QString::fromStdString("Antes \u2022 1,5 s antes \u2022 " + shortTime(10.5)));
    EXPECT_EQ(still->findChild<widgets::RemoteImage*>()->path(), "/events/evt%201%2Fa/keyframes/before.jpg");
    EXPECT_NE(view.findChild<QWidget*>("replayNote"), nullptr);

    view.setInputs(e, std::nullopt, false);
    settle();
    EXPECT_EQ(view.findChild<QWidget*>("replayNote"), nullptr);

    // Without a usable keyframe: the placeholder, and never the replay note.
    view.setInputs(withKeyframes({keyframe("thumb", 1.0)}), std::string("falhou"), true);
    settle();
    EXPECT_NE(view.findChild<QWidget*>("noStill"), nullptr);
    EXPECT_EQ(view.findChild<QWidget*>("chosenStill"), nullptr);
    EXPECT_EQ(view.findChild<QWidget*>("replayNote"), nullptr);
    // "falhou" has no full stop, so one is added before the sentence about the keyframes. That
    // sentence follows even when no still can be shown.
    EXPECT_EQ(view.reasonView()->text(), "falhou. Os quadros-chave disponíveis continuam preservados.");
}
