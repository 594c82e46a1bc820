// The event inspector rendered offscreen from fixture events: which panel it shows, its groups and
// their open state by key, the summary sentence with its "Mais" cut, the limitation chips, the
// verdict card and tiles, and the technical groups.

#include "events/EventInspector.h"
#include "events/EventInspectorFixture.h"
#include "events/EventParts.h"
#include "events/FlowChips.h"
#include "events/InspectorGroup.h"
#include "events/ObjectProfileCard.h"
#include "presentation/Labels.h"
#include "presentation/Theme.h"
#include "records/Formatters.h"
#include "support/QuickPresses.h"
#include "support/WaitUntil.h"
#include "widgets/Chip.h"
#include "widgets/EmptyHint.h"
#include "widgets/HeadlineValue.h"
#include "widgets/KeyValueRow.h"
#include "widgets/PaintedText.h"
#include "widgets/SelectableText.h"
#include "widgets/StatTile.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace orvane;
using events::EventInspector;
using events::InspectorGroup;
using presentation::Theme;

namespace {

// Tests build an inspector on the fixture's model, change the model, call settle() and then look
// widgets up by object name. A refresh may replace widgets, so a pointer taken before settle() can
// dangle afterwards, which is why most tests call find() again instead of keeping one.
class InspectorView : public orvane::testing::InspectorModel {
protected:
    // Lets the coalesced refreshes run and the replaced widgets go.
    static void settle() { EXPECT_TRUE(orvane::testing::settle()); }
    // Searches the whole widget tree below root and returns null when no child has both the name
    // and the type. Tests use that null to assert that a part is absent, so a renamed object name
    // can make an absence check pass for the wrong reason. Names go through Latin-1, so this
    // helper suits plain ASCII names.
    template <typename T>
    static T* find(const QWidget& root, const char* name) {
        return root.findChild<T*>(QString::fromLatin1(name));
    }
    // Joins label and value into one string, such as "Trajetória: 240 px", so that one comparison
    // covers both. A missing tile records a failure with its number and yields an empty string,
    // which lets the test go on without a null dereference.
    static QString tile(const QWidget& root, int number) {
        auto* view = root.findChild<widgets::StatTile*>(QStringLiteral("tile%1").arg(number));
        EXPECT_NE(view, nullptr) << number;
        return view ? view->label() + ": " + view->value() : QString();
    }
    // Row names contain the Portuguese key itself, such as "row_Início", so the key is read as
    // UTF-8. find() would turn its accented letters into other characters and miss the row. The
    // result is null when the row is absent.
    static widgets::KeyValueRow* row(const QWidget& root, const char* key) {
        return root.findChild<widgets::KeyValueRow*>(QStringLiteral("row_") + QString::fromUtf8(key));
    }
    // A finished event with everything in place: its only track is its primary one, its clip is
    // saved, and 14.5 - 12.0 agrees with the 2.5 s duration. Tests start here and remove or
    // replace the one thing they are about, so changing a default here shifts what many of them
    // prove.
    static records::Event sample(std::string id) {
        records::Event e = event(std::move(id));
        e.label = "Luz sobre o telhado";
        e.state = "closed";
        e.primaryTrackId = "t1";
        e.trackIds = std::vector<std::string>{"t1"};
        e.start = at(12.0);
        e.end = at(14.5);
        e.durationS = 2.5;
        e.clip = records::ClipInfo{};
        e.clip->state = "saved";
        return e;
    }
};

} // namespace

TEST_F(InspectorView, WithoutSelectionTheEventsSectionShowsTheHint) {
    model->navigation.section.set(app::Section::events);
    EventInspector inspector(events::inspectorParts(model->view()));
    // A missing widget counts as not shown. isVisibleTo() asks whether the widget would be visible
    // if the inspector were, so the check works although the inspector itself is never shown.
    const auto shown = [&](const char* name) {
        auto* view = find<QWidget>(inspector, name);
        return view && view->isVisibleTo(&inspector);
    };
    // These checks run without settle(), so the constructor must already have put the panel in its
    // right state.
    auto* hint = find<widgets::EmptyHint>(inspector, "noSelectionHint");
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->title(), "Nenhum evento selecionado");
    EXPECT_EQ(hint->subtitle(), "Selecione um evento para ver suas medições e revisão.");
    EXPECT_TRUE(shown("noSelectionHint"));
    EXPECT_FALSE(shown("inspectorBody"));

    // A selection whose id is no longer loaded is no selection.
    model->navigation.selection.set(app::Selection::event("gone"));
    // No event is loaded at this point, so "gone" resolves to nothing. The inspector has to look
    // the id up and not merely test whether something is selected.
    settle();
    EXPECT_TRUE(shown("noSelectionHint"));

    show(sample("e1"));
    settle();
    EXPECT_FALSE(shown("noSelectionHint"));
    EXPECT_TRUE(shown("inspectorBody"));
    EXPECT_EQ(find<QLabel>(inspector, "inspectorTitle")->text(), "Luz sobre o telhado");
}

// The open state lives in the model as a set of group keys, not in the widgets. A click on a
// header changes the set, and the inspectors on that model follow at their next refresh. That is
// how the state survives a change of event and reaches a second inspector.
TEST_F(InspectorView, GroupsKeepTheirOpenStateByKeyAcrossEventsAndInspectors) {
    records::Event second = sample("e2");
    model->catalog.events.set({sample("e1"), second});
    model->navigation.section.set(app::Section::events);
    model->navigation.selection.set(app::Selection::event("e1"));
    EventInspector inspector(events::inspectorParts(model->view()));
    // Shares the model with the first inspector, so a click in one can be observed in the other.
    EventInspector other(events::inspectorParts(model->view()));
    auto group = [](const EventInspector& view, const char* key) {
        return view.findChild<InspectorGroup*>(QStringLiteral("group_") + QString::fromLatin1(key));
    };
    for (const char* key : {"context", "time", "measurement", "clip"}) {
        ASSERT_NE(group(inspector, key), nullptr) << key;
        EXPECT_FALSE(group(inspector, key)->isOpen()) << key; // every group starts closed
        // The content is measured against its own group, so the check does not depend on whether
        // the inspector or a parent is visible.
        EXPECT_FALSE(group(inspector, key)->content()->isVisibleTo(group(inspector, key)));
    }

    QTest::mouseClick(group(inspector, "time")->header(), Qt::LeftButton);
    // Read before settle(): the click writes the key to the model at once, while the widgets are
    // checked after the refresh has run.
    EXPECT_EQ(model->navigation.inspectorExpanded.peek(), std::set<std::string>{"time"});
    settle();
    EXPECT_TRUE(group(inspector, "time")->isOpen());
    EXPECT_TRUE(group(inspector, "time")->content()->isVisibleTo(group(inspector, "time")));
    EXPECT_TRUE(group(other, "time")->isOpen()); // the same key in another inspector
    EXPECT_FALSE(group(inspector, "clip")->isOpen());

    // The next event finds the group open.
    model->navigation.selection.set(app::Selection::event("e2"));
    settle();
    EXPECT_TRUE(group(inspector, "time")->isOpen());

    // Closing from the other inspector removes the key again. A closed group is one whose key is
    // absent, so the set ends up empty and holds no entry for "time".
    QTest::mouseClick(group(other, "time")->header(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(group(inspector, "time")->isOpen());
    EXPECT_TRUE(model->navigation.inspectorExpanded.peek().empty());
}

// Two inputs must look the same: no optional value at all, and an optional that holds an empty
// string. Testing only has_value() would let the second one show an empty summary.
TEST_F(InspectorView, AnEmptySummaryShowsNothingLikeAnAbsentOne) {
    for (const std::optional<QString>& summary :
         {std::optional<QString>(), std::optional<QString>(QString())}) {
        InspectorGroup group(events::groupParts(model->view()), "k", "Título", summary, Theme::cyan(),
                             new QWidget());
        EXPECT_FALSE(group.summaryView()->isVisibleTo(&group));
    }
    InspectorGroup shown(events::groupParts(model->view()), "k", "Título", QStringLiteral("resumo"),
                         Theme::orange(), new QWidget());
    EXPECT_TRUE(shown.summaryView()->isVisibleTo(&shown));
    EXPECT_EQ(shown.summaryView()->color(), Theme::orange());
}

// A short summary stands beside the title and a long one moves below it. In both cases neither
// text may be cut, the two may not overlap, and the summary must stay inside the header.
TEST_F(InspectorView, AGroupSummaryIsShownWholeBesideOrUnderItsTitle) {
    // At the inspector column's width less its padding.
    struct Case {
        const char* title;
        const char* summary;
        bool under;
    };
    const Case cases[] = {
        {"Clipe e gravação", "12 s", false},
        {"Contexto externo", "Não consultado", false},
        {"Tempo e procedência", "Recepção corrigida (atraso declarado)", true},
        {"Medição e qualificação", "Relógio local (ao vivo) • quadro salvo • 3 posições", true},
    };
    for (const Case& c : cases) {
        InspectorGroup group(events::groupParts(model->view()), "k", QString::fromUtf8(c.title),
                             QString::fromUtf8(c.summary), Theme::cyan(), new QWidget());
        // The first height is provisional. Once the group is shown and its events have run, its
        // layout can tell the height it needs at 284 px, and the second resize applies it.
        // Measuring after the first resize alone could report cut text that is due only to the
        // chosen 120 px.
        group.resize(284, 120);
        group.show();
        QCoreApplication::processEvents();
        group.resize(284, group.hasHeightForWidth() ? group.heightForWidth(284) : group.sizeHint().height());
        QCoreApplication::processEvents();
        const widgets::PaintedText* summary = group.summaryView();
        const widgets::PaintedText* title = group.titleView();
        EXPECT_FALSE(summary->isCut()) << c.summary;
        EXPECT_FALSE(title->isCut()) << c.title;
        // Both boxes are mapped into the group's coordinates, because positions relative to
        // different parents could not be compared.
        const QRect titleBox(title->mapTo(&group, QPoint()), title->size());
        const QRect summaryBox(summary->mapTo(&group, QPoint()), summary->size());
        EXPECT_FALSE(titleBox.intersects(summaryBox)) << c.summary;
        // QRect::bottom() is the last pixel row inside the box, so a greater top means that the
        // two share no row. The comparison with c.under checks both directions: a short summary
        // that wraps needlessly fails as well.
        EXPECT_EQ(summaryBox.top() > titleBox.bottom(), c.under) << c.summary;
        EXPECT_TRUE(
            group.header()->rect().contains(QRect(summary->mapTo(group.header(), QPoint()), summary->size())))
            << c.summary;
    }
}

// The limit counts characters as a reader sees them. With 150 of these two-part letters the string
// already holds 300 UTF-16 units, so a limit on QString::size() would offer the button too early.
// At 150 there is no button, at 151 there is one.
TEST_F(InspectorView, TheSummarySentenceOffersMoreFrom151Characters) {
    show(sample("e1"));
    EventInspector inspector(events::inspectorParts(model->view()));
    for (const int length : {150, 151}) {
        // "ç" written as c and a combining cedilla: two code points, one character.
        std::string text;
        for (int i = 0; i < length; ++i) {
            text += "c\u0327";
        }
        model->catalog.narratorByEvent.set({{"e1", text}});
        settle();
        // Looked up again in each round, since a new narrator text may have replaced the widget
        // during settle().
        auto* sentence = find<widgets::SelectableText>(inspector, "resumeText");
        ASSERT_NE(sentence, nullptr);
        // The sentence keeps the whole text even when it shows three lines, so the cut is one of
        // display and not of content.
        EXPECT_EQ(sentence->fullText(), QString::fromStdString(text));
        EXPECT_EQ(sentence->maxLines(), 3);
        auto* more = find<QPushButton>(inspector, "moreButton");
        // The button has to be absent, not just hidden, when the text is short enough.
        if (length == 150) {
            EXPECT_EQ(more, nullptr);
            continue;
        }
        ASSERT_NE(more, nullptr);
        EXPECT_EQ(more->text(), "Mais");
        // No settle() follows the click: the same button and sentence change at once and in place,
        // so both pointers are still good for the checks below. The line limit goes from 3 to 0
        // when the text is expanded.
        more->click();
        EXPECT_EQ(more->text(), "Menos");
        EXPECT_EQ(sentence->maxLines(), 0);
        EXPECT_TRUE(inspector.reasonExpanded());
    }
    // "—" and the empty text show no sentence at all.
    model->catalog.narratorByEvent.set({{"e1", "\u2014"}});
    settle();
    // The dash stands for "no text", so the whole line goes, not only the sentence in it.
    EXPECT_EQ(find<QWidget>(inspector, "reasonLine"), nullptr);
}

// Sorting happens on the keys and duplicates collapse: "compression", "blur", "compression" become
// two chips, blur first. Sorting after the translation would give the other order.
TEST_F(InspectorView, LimitationChipsAreSortedByKeyBeforeTheyBecomeLabels) {
    records::Event e = sample("e1");
    // By key "blur" comes first; by label "Compressão" would.
    e.limitations = std::vector<std::string>{"compression", "blur", "compression"};
    show(e);
    EventInspector inspector(events::inspectorParts(model->view()));
    auto* chips = find<events::FlowChips>(inspector, "flowChips");
    ASSERT_NE(chips, nullptr);
    EXPECT_EQ(chips->items(),
              (QStringList{QString::fromStdString(presentation::Labels::limitation("blur")),
                           QString::fromStdString(presentation::Labels::limitation("compression"))}));
    ASSERT_EQ(chips->chips().size(), 2u);
    EXPECT_EQ(chips->chips()[0]->color(), Theme::orange());

    // Without limitations there is no heading either.
    e.limitations.reset();
    show(e);
    settle();
    EXPECT_EQ(find<QWidget>(inspector, "limitations"), nullptr);
}

// The number of columns steps up exactly between 225 and 226 px and does not fall below one, even
// at 40 px. A result of zero columns would leave the chips no place to go.
TEST_F(InspectorView, FlowChipsUseAsManyColumnsAsFitAndAlwaysOne) {
    EXPECT_EQ(events::FlowChips::columnsFor(40), 1);
    EXPECT_EQ(events::FlowChips::columnsFor(110), 1);
    EXPECT_EQ(events::FlowChips::columnsFor(225), 1);
    EXPECT_EQ(events::FlowChips::columnsFor(226), 2);
    events::FlowChips none({}, Theme::orange());
    EXPECT_TRUE(none.chips().empty());
    // An empty list asks for no height, so it leaves no gap in the layout around it.
    EXPECT_EQ(none.heightForWidth(300), 0);
    events::FlowChips three({"a", "b", "c"}, Theme::orange());
    // Shown before it is resized, because Qt holds back the resize event of a hidden widget. Once
    // visible, the chips are placed during resize() and their positions can be read straight away.
    three.show();
    three.resize(60, three.heightForWidth(60));
    // One column: every chip starts at the leading edge, one row each.
    EXPECT_EQ(three.chips()[2]->x(), 0);
    EXPECT_GT(three.chips()[2]->y(), three.chips()[1]->y());
    // 240 px is past the 226 px step, so two columns fit: the second chip shares the first one's
    // row at a greater x, and the third wraps to the next row.
    three.resize(240, three.heightForWidth(240));
    EXPECT_EQ(three.chips()[1]->y(), three.chips()[0]->y());
    EXPECT_GT(three.chips()[1]->x(), 0);
    EXPECT_GT(three.chips()[2]->y(), three.chips()[0]->y());
}

// The same event is shown first without and then with a human classification. The classification
// takes over the headline, its colour and the button text, while the engine's own hypothesis stays
// readable in a separate line.
TEST_F(InspectorView, HeaderActionsAndVerdictOfReviewedAndOpenEvents) {
    records::Event e = sample("e1");
    e.state = "active";
    e.manual = true;
    e.transient = true;
    records::Hypothesis hyp;
    hyp.kind = "aeronave";
    hyp.strength = "moderada";
    e.hypotheses = std::vector<records::Hypothesis>{hyp};
    show(e);
    EventInspector inspector(events::inspectorParts(model->view()));
    EXPECT_NE(find<widgets::Chip>(inspector, "manualChip"), nullptr);
    EXPECT_NE(find<widgets::Chip>(inspector, "transientChip"), nullptr);
    ASSERT_NE(find<widgets::Chip>(inspector, "activeChip"), nullptr);
    EXPECT_EQ(find<widgets::Chip>(inspector, "activeChip")->color(), Theme::red());
    // Without a human classification the button offers to classify; once there is one, it offers
    // to correct the label.
    EXPECT_EQ(find<QPushButton>(inspector, "relabelEvent")->text(), "Classificar…");
    auto* headline = find<widgets::HeadlineValue>(inspector, "verdictHeadline");
    EXPECT_EQ(headline->value(), QString::fromStdString(presentation::Labels::hypothesisKind("aeronave")));
    EXPECT_EQ(headline->color(), Theme::cyan());

    records::ReviewRevision review;
    review.classification = "satelite";
    review.revision = 3;
    e.review = review;
    show(e);
    settle();
    EXPECT_EQ(find<QPushButton>(inspector, "relabelEvent")->text(), "Corrigir rótulo…");
    // Taken again because the refresh may have replaced the headline; the earlier pointer must not
    // be used after settle().
    headline = find<widgets::HeadlineValue>(inspector, "verdictHeadline");
    EXPECT_EQ(headline->label(), "Revisado como");
    EXPECT_EQ(headline->value(), QString::fromStdString(presentation::Labels::classification("satelite")));
    EXPECT_EQ(headline->color(), Theme::green());
    EXPECT_EQ(find<widgets::PaintedText>(inspector, "reviewRevision")->text(), "revisão humana, rev. 3");
    EXPECT_EQ(find<widgets::PaintedText>(inspector, "engineVerdict")->text(),
              QString::fromStdString(presentation::Labels::hypothesisKind("aeronave")));

    // "Ver evento" opens the review of the event.
    find<QPushButton>(inspector, "openEvent")->click();
    // The click only has to put the event's id into the navigation state; nothing is waited for.
    EXPECT_EQ(model->navigation.reviewEventID.peek(), "e1");
}

// In the observe section a selected track that is no longer live keeps the body, with dashes for
// what is unknown, whereas in the events section an unknown id leads back to the hint. Without an
// event the two buttons stay visible but disabled.
TEST_F(InspectorView, AGoneLiveTrackWithoutEventStillShowsTheBody) {
    model->navigation.section.set(app::Section::observe);
    model->navigation.selection.set(app::Selection::track("t_gone"));
    EventInspector inspector(events::inspectorParts(model->view()));
    ASSERT_NE(find<QWidget>(inspector, "inspectorBody"), nullptr);
    EXPECT_EQ(find<QLabel>(inspector, "inspectorTitle")->text(), "\u2014");
    EXPECT_FALSE(find<QPushButton>(inspector, "openEvent")->isEnabled());
    EXPECT_FALSE(find<QPushButton>(inspector, "relabelEvent")->isEnabled());
    EXPECT_EQ(find<widgets::HeadlineValue>(inspector, "verdictHeadline")->value(), "\u2014");
    // Called directly, past the disabled button, so the method itself must cope with having no
    // event.
    inspector.presentRelabel(); // no event: no sheet
    EXPECT_EQ(inspector.relabelSheet(), nullptr);
}

// When the shown track is not the event's primary one, the event's verdict and measurements do not
// describe it. The inspector then drops the verdict card, explains why, and takes the tiles from
// the track and the recording state.
TEST_F(InspectorView, AProfileTrackThatIsNotThePrimaryObjectGetsNoVerdictAndTilesWithoutTheEvent) {
    records::Event e = sample("e1");
    e.trackIds = std::vector<std::string>{"t1", "t2"};
    e.features = records::TrackFeatures{};
    // A decoy: if a tile read the event by mistake it would show 99 px/s instead of the track's
    // 12,3.
    e.features->meanSpeedPxS = 99;
    records::Track second = track("t2", "confirmed");
    second.label = "Luz b";
    second.firstTime = at(20.0);
    second.nObservations = 12;
    second.features = records::TrackFeatures{};
    second.features->meanSpeedPxS = 12.34;
    // A NaN must read as "Não medido", the same as the peak brightness, which is left unset here.
    second.features->pathLengthPx = std::numeric_limits<double>::quiet_NaN();
    model->catalog.events.set({e});
    model->picture.liveTracks.set({second});
    records::EngineState state;
    state.recording = records::RecordingStatus{};
    state.recording->state = "armed";
    model->link.state.set(state);
    model->navigation.section.set(app::Section::observe);
    model->navigation.selection.set(app::Selection::track("t2"));

    EventInspector inspector(events::inspectorParts(model->view()));
    EXPECT_EQ(find<QLabel>(inspector, "inspectorTitle")->text(), "Luz b"); // the track's label
    EXPECT_EQ(find<QWidget>(inspector, "verdictCard"), nullptr);
    EXPECT_NE(find<QWidget>(inspector, "notPrimaryNote"), nullptr);
    // 12.34 is shown with one decimal and a decimal comma.
    EXPECT_EQ(tile(inspector, 2), "Velocidade média: 12,3 px/s");
    EXPECT_EQ(tile(inspector, 3), "Trajetória: Não medido");
    EXPECT_EQ(tile(inspector, 4), "Brilho de pico: Não medido");
    // The time is the track's first sighting at 20.0, not the event's start at 12.0.
    EXPECT_EQ(tile(inspector, 5),
              "Início na imagem: " + QString::fromStdString(records::Formatters::mediaTime(20.0)));
    // The event has a saved clip, yet the tile shows the recording state, since the clip belongs
    // to the primary object's view.
    EXPECT_EQ(tile(inspector, 6),
              "Gravação: " + QString::fromStdString(presentation::Labels::recordingState("armed").text));
    // "Ver evento" opens the event that holds the track.
    EXPECT_TRUE(find<QPushButton>(inspector, "openEvent")->isEnabled());

    // In the events section the track chosen in the event's review decides the same way.
    model->picture.liveTracks.set({});
    model->catalog.tracksByEvent.set({{"e1", {track("t1", "confirmed"), second}}});
    model->navigation.section.set(app::Section::events);
    model->navigation.selection.set(app::Selection::event("e1"));
    settle();
    // No track has been chosen for e1 yet, so the primary one is shown and the verdict card is
    // back. This also makes sure that the absence checked below is caused by the choice.
    EXPECT_NE(find<QWidget>(inspector, "verdictCard"), nullptr) << "the primary object at first";
    // The choice is kept per event, from event id to track id, so it affects e1 alone.
    model->review.replayTrackChoice.set({{"e1", "t2"}});
    settle();
    EXPECT_EQ(find<QWidget>(inspector, "verdictCard"), nullptr);
    EXPECT_NE(find<QWidget>(inspector, "notPrimaryNote"), nullptr);
    EXPECT_EQ(tile(inspector, 2), "Velocidade média: 12,3 px/s");
    EXPECT_EQ(tile(inspector, 6),
              "Gravação: " + QString::fromStdString(presentation::Labels::recordingState("armed").text));
}

// The counterpart of the test before: for the primary object the tiles read the event's features,
// start and clip. Here too a value that is not finite counts as not measured, and the others are
// rounded to whole numbers: 240.4 to 240 and 201.6 to 202.
TEST_F(InspectorView, ThePrimaryObjectsTilesReadTheEvent) {
    records::Event e = sample("e1");
    e.features = records::TrackFeatures{};
    e.features->meanSpeedPxS = std::numeric_limits<double>::infinity();
    e.features->pathLengthPx = 240.4;
    e.features->peakBrightness = 201.6;
    show(e);
    EventInspector inspector(events::inspectorParts(model->view()));
    EXPECT_EQ(tile(inspector, 1), "Duração: " + QString::fromStdString(model->durationText(e)));
    EXPECT_EQ(tile(inspector, 2), "Velocidade média: Não medido");
    EXPECT_EQ(tile(inspector, 3), "Trajetória: 240 px");
    EXPECT_EQ(tile(inspector, 4), "Brilho de pico: 202");
    EXPECT_EQ(tile(inspector, 5),
              "Início na imagem: " + QString::fromStdString(records::Formatters::mediaTime(12.0)));
    EXPECT_EQ(tile(inspector, 6),
              "Clipe: " + QString::fromStdString(presentation::Labels::clipState("saved").text));
    EXPECT_EQ(find<widgets::StatTile>(inspector, "tile6")->dot(),
              presentation::Labels::clipState("saved").color);
}

// Follows one inspector through the states of the context group: no event, an answer with matches,
// details of the wrong type, a query that is running, and a processor that accepts no queries. The
// model is changed step by step, so the order of the blocks matters.
TEST_F(InspectorView, TheContextGroupAndItsQueryButton) {
    model->navigation.section.set(app::Section::observe);
    model->navigation.selection.set(app::Selection::track("t_live"));
    EventInspector inspector(events::inspectorParts(model->view()));
    auto* group = find<InspectorGroup>(inspector, "group_context");
    EXPECT_EQ(group->summaryView()->text(), "sem evento");
    EXPECT_EQ(find<widgets::PaintedText>(inspector, "contextStatus")->text(), "Sem evento associado");
    // With no event there is nothing to query, so the button is missing altogether. For an event
    // that cannot be queried right now it is present but disabled.
    EXPECT_EQ(find<QPushButton>(inspector, "queryContext"), nullptr);
    EXPECT_EQ(row(inspector, "Início")->value(), "\u2014");
    EXPECT_EQ(row(inspector, "Fim")->value(), "\u2014");

    records::Event e = sample("e1");
    e.context = records::EventContext{};
    e.context->status = "no_capture_time";
    e.context->details = std::map<std::string, records::JSONValue>{
        {"reason", records::JSONValue("receipt_time_only")}, {"approximate", records::JSONValue(true)}};
    records::JSONValue::Object low{{"summary", records::JSONValue("Voo baixo")},
                                   {"confidence", records::JSONValue("baixa")}};
    // A match may be a bare string or an object. The string becomes plain text without chips; the
    // object can also carry a confidence, which becomes a chip.
    e.context->matches =
        std::vector<records::JSONValue>{records::JSONValue("texto simples"), records::JSONValue(low)};
    // Loaded now because the busy check further down switches to it.
    records::Event other = sample("e2");
    model->catalog.events.set({e, other});
    model->navigation.section.set(app::Section::events);
    model->navigation.selection.set(app::Selection::event("e1"));
    settle();
    EXPECT_EQ(find<widgets::PaintedText>(inspector, "contextReason")->text(),
              QString::fromStdString(presentation::Labels::contextReason("receipt_time_only")));
    EXPECT_EQ(find<widgets::PaintedText>(inspector, "contextReason")->color(), Theme::orange());
    EXPECT_NE(find<widgets::Chip>(inspector, "approximateChip"), nullptr);
    auto* plain = find<QWidget>(inspector, "match0");
    // Searched below the match itself, since the chips of the other match or of the group would
    // otherwise be found.
    EXPECT_EQ(plain->findChild<widgets::Chip*>(), nullptr);
    EXPECT_EQ(plain->findChild<widgets::SelectableText*>("matchText")->fullText(), "texto simples");
    auto* chip = find<QWidget>(inspector, "match1")->findChild<widgets::Chip*>("confidenceChip");
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->text(), "confiança baixa");
    EXPECT_EQ(chip->color(), Theme::orange());

    // A reason that is not a string, and "approximate" as the text true, show neither.
    e.context->details = std::map<std::string, records::JSONValue>{
        {"reason", records::JSONValue(3.0)}, {"approximate", records::JSONValue("true")}};
    // Setting the list replaces it as a whole, so the second event has to be passed again or it
    // would no longer be loaded.
    model->catalog.events.set({e, other});
    settle();
    // The number 3 is not converted to text: the label is the one for a missing reason. In the
    // same way the text "true" does not count as the boolean, so the chip disappears.
    EXPECT_EQ(find<widgets::PaintedText>(inspector, "contextReason")->text(),
              QString::fromStdString(presentation::Labels::contextReason(std::nullopt)));
    EXPECT_EQ(find<widgets::Chip>(inspector, "approximateChip"), nullptr);

    // "Consultar" waits for the query of this event, not for another event's.
    EXPECT_TRUE(find<QPushButton>(inspector, "queryContext")->isEnabled());
    // The busy key contains the event's id. "context-e1" blocks the button while e1 is shown, and
    // stops blocking it as soon as e2 is selected, although the key is still in the set.
    model->busyKeys.busy.set({"context-e1"});
    settle();
    EXPECT_FALSE(find<QPushButton>(inspector, "queryContext")->isEnabled());
    model->navigation.selection.set(app::Selection::event("e2"));
    settle();
    EXPECT_TRUE(find<QPushButton>(inspector, "queryContext")->isEnabled());
    // A read-only processor cannot be asked.
    records::ProcessorIdentity identity;
    identity.access = records::ProcessorAccess{};
    identity.access->readOnly = true;
    model->link.processor.set(identity);
    settle();
    // The event shown is still e2, which has no query running, so only the read-only access can
    // have disabled the button.
    EXPECT_FALSE(find<QPushButton>(inspector, "queryContext")->isEnabled());
}

// The first click asks for the context and the answer changes the group before the second click
// arrives. If the header changed its height with the longer summary, the content would move and
// the second click could hit the header and close the group.
TEST_F(InspectorView, ADoubleClickOnConsultarLeavesTheContextGroupOpenWhenTheAnswerComesBetweenTheClicks) {
    records::Event e = sample("e1");
    show(e);
    // Opened through the model before the inspector exists, so the group is built open and the
    // button has a place on screen.
    model->setInspectorExpanded("context", true);
    EventInspector inspector(events::inspectorParts(model->view()));
    // The inspector column's width.
    inspector.resize(300, 1400);
    inspector.show();
    // The clicks go to a point in the window, so the window must be on screen and laid out before
    // that point is computed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&inspector));
    settle();
    auto* consult = find<QPushButton>(inspector, "queryContext");
    ASSERT_NE(consult, nullptr);
    // Kept as a point in the inspector's coordinates and used for both clicks. The second must
    // land where the first did, whatever is there by then; looking the button up again would hide
    // the very movement under test. The name hides the fixture's at() inside this test.
    const QPoint at = consult->mapTo(&inspector, consult->rect().center());
    const int headerHeight = find<InspectorGroup>(inspector, "group_context")->header()->height();
    orvane::testing::timedClick(&inspector, at, 6'000'000);

    // The answer comes before the second click, with a summary longer than the one it replaces.
    e.context = records::EventContext{};
    e.context->status = "matches";
    e.context->matches = std::vector<records::JSONValue>{records::JSONValue("Voo comercial")};
    model->catalog.events.set({e});
    // The changed summary is the sign that the answer has reached the widgets. The group is looked
    // up anew at each try, because the refresh may replace it.
    ASSERT_TRUE(orvane::testing::waitUntil([&] {
        return find<InspectorGroup>(inspector, "group_context")->summaryView()->text() != "Não consultado";
    }));
    settle();
    auto* group = find<InspectorGroup>(inspector, "group_context");
    EXPECT_EQ(group->header()->height(), headerHeight) << "the open group's header keeps its height";
    // The second click carries a time 150 after the first one's, which makes the two a quick pair.
    orvane::testing::timedClick(&inspector, at, 6'000'150);
    settle();
    EXPECT_TRUE(find<InspectorGroup>(inspector, "group_context")->isOpen());
    // The set must hold exactly "context": the group was not closed and no other one was opened by
    // the second click.
    EXPECT_EQ(model->navigation.inspectorExpanded.peek(), std::set<std::string>{"context"});
}

// A start time that is only the time of receipt is marked orange wherever it appears, and a note
// is added. The second half replaces the origin and gives an uncertainty, and the same rows return
// to their ordinary colours.
TEST_F(InspectorView, TimeGroupOfAWallClockStart) {
    records::Event e = sample("e1");
    e.start->timeOrigin = "wallclock_receipt";
    e.start->captureUtc = "2026-05-01T03:00:00Z";
    // The event keeps the state "closed", so a missing end is shown as a dash.
    e.end.reset();
    show(e);
    EventInspector inspector(events::inspectorParts(model->view()));
    auto* group = find<InspectorGroup>(inspector, "group_time");
    EXPECT_EQ(group->summaryView()->color(), Theme::orange());
    EXPECT_EQ(group->summaryView()->text(),
              QString::fromStdString(presentation::Labels::timeOrigin("wallclock_receipt")));
    EXPECT_EQ(find<widgets::KeyValueRow>(inspector, "captureRow")->valueColor(), Theme::orange());
    EXPECT_EQ(row(inspector, "Incerteza")->valueColor(), Theme::orange()); // no uncertainty given
    EXPECT_EQ(row(inspector, "Origem da hora")->valueColor(), Theme::orange());
    EXPECT_NE(find<QWidget>(inspector, "receiptNote"), nullptr);
    // A finished event without an end and without a track.
    EXPECT_EQ(row(inspector, "Fim")->value(), "\u2014");

    e.start->timeOrigin = "source_metadata";
    // Needed together with the new origin: the uncertainty row was orange because no value was
    // given, and it turns neutral now that there is one.
    e.start->captureUtcUncertaintyS = 0.2;
    show(e);
    settle();
    EXPECT_EQ(find<InspectorGroup>(inspector, "group_time")->summaryView()->color(), Theme::textSecondary());
    EXPECT_EQ(find<widgets::KeyValueRow>(inspector, "captureRow")->valueColor(), Theme::textPrimary());
    EXPECT_EQ(row(inspector, "Incerteza")->valueColor(), Theme::textSecondary());
    EXPECT_EQ(find<QWidget>(inspector, "receiptNote"), nullptr);
}

// Covers the warnings of both groups and the wording that depends on how many tracks there are.
// The recording is degraded from the start, so the clip group turns orange even though the event's
// own clip is saved.
TEST_F(InspectorView, MeasurementAndClipGroups) {
    records::Event e = sample("e1");
    e.trackIds = std::vector<std::string>{"a", "b"};
    // With no primary track and no recorded tracks loaded yet, the ids listed below can come only
    // from the event.
    e.primaryTrackId.reset();
    e.qualification = records::Qualification{};
    e.qualification->kind = "transient";
    e.qualification->regionsContext =
        std::vector<records::RegionContext>{{"r1", "sky", std::nullopt}, {"r2", "terrain", std::nullopt}};
    e.regionsVersion = 4;
    e.clip->timeFaithful = "original";
    e.clip->protected_ = true;
    records::EngineState state;
    state.recording = records::RecordingStatus{};
    state.recording->state = "degraded";
    model->link.state.set(state);
    show(e);
    EventInspector inspector(events::inspectorParts(model->view()));
    auto* measurement = find<InspectorGroup>(inspector, "group_measurement");
    EXPECT_EQ(measurement->summaryView()->color(), Theme::orange());
    EXPECT_EQ(row(inspector, "Qualificação")->valueColor(), Theme::orange());
    // The regions keep the order of the list, are joined by a comma and end with the version, here
    // " (v4)".
    EXPECT_EQ(row(inspector, "Região da cena")->value(),
              QString::fromStdString(presentation::Labels::regionKind("sky") + ", " +
                                     presentation::Labels::regionKind("terrain") + " (v4)"));
    auto* ids = find<QWidget>(inspector, "trackIDs");
    EXPECT_NE(ids->findChild<widgets::PaintedText*>(), nullptr);
    EXPECT_EQ(ids->findChild<widgets::PaintedText*>()->text(), "Identificadores das trilhas");
    EXPECT_EQ(find<widgets::SelectableText>(inspector, "trackIDList")->fullText(), "a, b");

    EXPECT_EQ(row(inspector, "Cadência")->valueColor(), Theme::textSecondary());
    EXPECT_NE(find<widgets::Chip>(inspector, "protectedChip"), nullptr);
    EXPECT_EQ(find<InspectorGroup>(inspector, "group_clip")->summaryView()->color(), Theme::orange());
    EXPECT_EQ(find<QWidget>(inspector, "degradedNote")->findChild<widgets::PaintedText*>("noteText")->text(),
              "Gravação degradada: novos clipes recusados; a captura continua.");

    // A recorded track's quality rows, and one id.
    records::Track measured = track("a", "lost");
    measured.observedRatio = 0.873;
    measured.nEvaluated = 120;
    measured.windowTruncated = true;
    // Once recorded tracks are loaded they decide the list of ids. The event still names "a" and
    // "b", but one loaded track is enough to turn the heading below into the singular.
    model->catalog.tracksByEvent.set({{"e1", {measured}}});
    e.clip->timeFaithful = "resampled_cfr";
    show(e);
    settle();
    // The ratio 0.873 is shown as a whole percentage, 87%, with the number of evaluated frames in
    // brackets.
    EXPECT_EQ(row(inspector, "Observada")->value(), "87% dos quadros avaliados (120)");
    EXPECT_NE(find<QWidget>(inspector, "truncatedNote"), nullptr);
    EXPECT_EQ(find<QWidget>(inspector, "trackIDs")->findChild<widgets::PaintedText*>()->text(),
              "Identificador da trilha");
    // Only the clip's timeFaithful value was changed: "original" keeps the row neutral, while
    // "resampled_cfr" marks it.
    EXPECT_EQ(row(inspector, "Cadência")->valueColor(), Theme::orange());

    // A degraded recording without an event says the same.
    model->navigation.selection.set(app::Selection::none());
    model->navigation.section.set(app::Section::observe);
    model->picture.liveTracks.set({track("live", "confirmed")});
    model->navigation.selection.set(app::Selection::track("live"));
    settle();
    EXPECT_NE(find<QWidget>(inspector, "degradedNote"), nullptr);
    EXPECT_EQ(row(inspector, "Status")->value(),
              QString::fromStdString(presentation::Labels::recordingState("degraded").text));
}

// Messages arrive all the time, so the inspector compares what it would show and leaves its
// widgets alone when nothing differs. The test measures this by the rebuild count, by how often
// the injected factories run, and by the open parts and the scroll position.
TEST_F(InspectorView, AStreamOfMessagesLeavesTheInspectorWhereTheOperatorLeftIt) {
    records::Event e = sample("e1");
    e.keyframes = std::vector<records::Keyframe>{keyframe("edge", 12.5)};
    e.limitations = std::vector<std::string>{"low_fps"};
    show(e);
    records::Track recorded = track("t1", "confirmed");
    recorded.observedRatio = 0.5;
    model->catalog.tracksByEvent.set({{"e1", {recorded}}});
    // The parts of other screens, counted: each is made once for the event.
    int profiles = 0;
    int thumbnails = 0;
    events::EventInspectorParts parts;
    // Stands in for the real card. The widget gets the parent it is handed, so Qt deletes it with
    // that parent, and each call means that the part was built once more.
    parts.savedProfile = [&](const std::string&, QWidget* parent) {
        ++profiles;
        return new QWidget(parent);
    };
    parts.thumbnail = [&](const records::Event&, QWidget* parent) {
        ++thumbnails;
        return new QWidget(parent);
    };
    EventInspector inspector(events::inspectorParts(model->view()), parts);
    inspector.resize(320, 400);
    inspector.show();
    settle();
    // The operator opens the evidence and a group, and scrolls down.
    QTest::mouseClick(find<QAbstractButton>(inspector, "evidenceToggle"), Qt::LeftButton);
    model->setInspectorExpanded("measurement", true);
    settle();
    auto* bar = find<QScrollArea>(inspector, "inspectorScroll")->verticalScrollBar();
    // The test means something only if there is enough to scroll. With a short range the position
    // could end up at zero and would then stay the same for free.
    ASSERT_GT(bar->maximum(), 100);
    // Stopping 40 px before the end leaves some slack. At the very end, content that became
    // slightly shorter would make Qt clamp the value and move the position.
    bar->setValue(bar->maximum() - 40);
    const int scrolled = bar->value();
    // Taken after the operator's actions have settled, so anything they caused is not charged to
    // the messages.
    const std::size_t built = inspector.rebuildCount();

    // State and track messages, and the event sent again with what the inspector does not show.
    for (int i = 0; i < 20; ++i) {
        records::EngineState state;
        state.uptimeS = 100 + i;
        state.activeTracks = i % 3;
        state.recording = records::RecordingStatus{};
        state.recording->state = "recording";
        state.recording->activeEventId = "e" + std::to_string(i);
        state.recording->continuous = records::ContinuousStatus{};
        state.recording->continuous->usedMb = 10.0 + i;
        model->link.state.set(state);
        records::Track live = track("t_live", "confirmed");
        live.lastTime = at(30.0 + i);
        // The trail gets one point longer per round, from 1 to 20, as it would for a track that is
        // still being followed.
        live.trail = std::vector<std::vector<double>>(static_cast<std::size_t>(i + 1), {1.0, 2.0});
        model->picture.liveTracks.set({live});
        records::Event again = e;
        // The seconds run from 10 to 29, so they always have two digits and the timestamp keeps
        // its form.
        again.updatedAt = "2024-05-01T00:00:" + std::to_string(10 + i) + "Z";
        model->upsert(again);
        settle();
    }
    EXPECT_EQ(inspector.rebuildCount(), built);
    EXPECT_EQ(profiles, 1);
    EXPECT_EQ(thumbnails, 1);
    EXPECT_TRUE(inspector.evidenceOpen());
    EXPECT_TRUE(find<InspectorGroup>(inspector, "group_measurement")->isOpen());
    EXPECT_EQ(bar->value(), scrolled);

    // What the inspector does show changes in its place, and only there.
    records::EngineState degraded;
    degraded.recording = records::RecordingStatus{};
    degraded.recording->state = "degraded";
    // Now two things that are shown do change, the recording state and the event's classification.
    // The note and the button text have to follow, while the profile and the thumbnail are not
    // made again and the scroll position holds.
    model->link.state.set(degraded);
    records::Event reviewed = e;
    reviewed.review = records::ReviewRevision{};
    reviewed.review->classification = "aeronave";
    model->upsert(reviewed);
    settle();
    EXPECT_NE(find<QWidget>(inspector, "degradedNote"), nullptr);
    EXPECT_EQ(find<QPushButton>(inspector, "relabelEvent")->text(), "Corrigir rótulo…");
    EXPECT_EQ(profiles, 1);
    EXPECT_EQ(thumbnails, 1);
    EXPECT_EQ(bar->value(), scrolled);
    // Another event makes the event's parts again.
    model->catalog.events.mutate(
        [](auto& held) { held.rewrite([&](auto& all) { all.push_back(sample("e2")); }); });
    model->navigation.selection.set(app::Selection::event("e2"));
    settle();
    // The saved profile and the thumbnail belong to one event, so a new selection calls both
    // factories once more. The opened evidence is a state of the inspector and carries over.
    EXPECT_EQ(profiles, 2);
    EXPECT_EQ(thumbnails, 2);
    EXPECT_TRUE(inspector.evidenceOpen());
}

// Three changes that leave the contents alone are made first: an unrelated busy key, a group's
// open state and the uptime. The narrator text is then changed to show that the counter does move,
// and by exactly one.
TEST_F(InspectorView, AChangeThatTheInspectorDoesNotShowRebuildsNothing) {
    show(sample("e1"));
    EventInspector inspector(events::inspectorParts(model->view()));
    const std::size_t built = inspector.rebuildCount();
    model->busyKeys.busy.set({"settings"});
    // Opening a group changes what is visible but must be done on the existing widgets, without
    // counting as a rebuild.
    model->navigation.inspectorExpanded.set({"clip"});
    records::EngineState state; // an engine state that changes nothing shown
    state.uptimeS = 12;
    model->link.state.set(state);
    settle();
    EXPECT_EQ(inspector.rebuildCount(), built);
    model->catalog.narratorByEvent.set({{"e1", "Nova linha."}});
    settle();
    EXPECT_EQ(inspector.rebuildCount(), built + 1);
}

TEST_F(InspectorView, WithNothingSelectedTheEventsSectionFollowsTheNewestEvent) {
    records::Event older = sample("e1");
    records::Event newer = sample("e2");
    newer.label = "Luz mais recente";
    // The list has the newest event first, and the inspector follows its head. The order here
    // matters: the other way round "e1" would be shown.
    model->catalog.events.set({newer, older});
    model->navigation.section.set(app::Section::events);
    model->navigation.selection.set(app::Selection::none());
    model->navigation.inspectorPinnedToRecent.set(true);
    EventInspector inspector(events::inspectorParts(model->view()));
    // Settles first, so each call sees the model's latest state. It returns an empty string when
    // the body is hidden, because a hidden body may still hold the title of the event shown
    // before.
    const auto title = [&] {
        settle();
        auto* body = find<QWidget>(inspector, "inspectorBody");
        auto* label = find<widgets::SelectableText>(inspector, "inspectorTitle");
        return body && body->isVisibleTo(&inspector) && label ? label->fullText() : QString();
    };
    EXPECT_EQ(title(), "Luz mais recente");
    // A new event heads the list: the inspector moves on to it.
    records::Event newest = sample("e3");
    newest.label = "Luz que acabou de chegar";
    model->upsert(newest);
    EXPECT_EQ(title(), "Luz que acabou de chegar");
    // A chosen event holds it; choosing stops the following.
    model->select(app::Selection::event("e1"));
    model->upsert([&] {
        records::Event later = sample("e4");
        later.label = "Outra luz";
        return later;
    }());
    // The label is that of e1, so the event that has just arrived did not take over.
    EXPECT_EQ(title(), "Luz sobre o telhado");
    // Nothing chosen and not following: the hint; the observe section keeps its own panel.
    model->navigation.selection.set(app::Selection::none());
    EXPECT_EQ(title(), QString());
    EXPECT_TRUE(find<QWidget>(inspector, "noSelectionHint")->isVisibleTo(&inspector));
    // Following is switched on again so that only the section can be the reason why no event is
    // shown below.
    model->navigation.inspectorPinnedToRecent.set(true);
    model->navigation.section.set(app::Section::observe);
    EXPECT_EQ(title(), QString());
}

// A rebuild destroys the button that has the focus, and Qt would then leave the keyboard user
// somewhere else or nowhere. The inspector has to give the focus to the new widget with the same
// object name.
TEST_F(InspectorView, TheFocusStaysOnItsControlWhenANewEventRebuildsTheParts) {
    model->catalog.events.set({sample("e1")});
    model->navigation.section.set(app::Section::events);
    model->navigation.selection.set(app::Selection::none());
    model->navigation.inspectorPinnedToRecent.set(true);
    EventInspector inspector(events::inspectorParts(model->view()));
    inspector.resize(320, 900);
    inspector.show();
    inspector.activateWindow();
    // QApplication::focusWidget() is tied to the active window, so without this wait the focus
    // checks could fail for a reason outside the inspector.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&inspector));
    settle();
    for (const char* name : {"relabelEvent", "openEvent"}) {
        SCOPED_TRACE(name);
        // The QPointer turns null when the old button is deleted. With a raw pointer, a new button
        // placed at the same address would look like the old one and make the comparison below
        // fail.
        QPointer<QPushButton> before = find<QPushButton>(inspector, name);
        ASSERT_NE(before, nullptr);
        before->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), before.data());
        // A new event heads the list: the parts are built again for it.
        model->upsert(sample(std::string("new-") + name));
        settle();
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        EXPECT_NE(focused, before.data()) << "the part was built again";
        EXPECT_EQ(focused->objectName(), QString::fromLatin1(name));
        EXPECT_TRUE(focused->isVisible());
    }
}

// Puts the widest contents into a narrow column: all the header chips, long context texts, and
// every group open. Nothing may extend past the viewport, because the inspector scrolls vertically
// and a part beyond the right edge would be cut off.
TEST_F(InspectorView, NoContentMakesTheInspectorWiderThanItsColumn) {
    records::Event e = sample("e1");
    e.manual = true;
    e.transient = true;
    e.state = "active";
    e.limitations = std::vector<std::string>{"low_snr", "short_track", "clouds_possible"};
    e.context = records::EventContext{};
    e.context->status = "matched";
    e.context->details = std::map<std::string, records::JSONValue>{{"approximate", records::JSONValue(true)}};
    // The long confidence and the match's own "approximate" flag give this match two chips, next
    // to the one that the group shows for the details.
    records::JSONValue::Object match{{"summary", records::JSONValue("Voo comercial a 11 km")},
                                     {"confidence", records::JSONValue("moderada-por-calibração-aproximada")},
                                     {"approximate", records::JSONValue(true)}};
    e.context->matches = std::vector<records::JSONValue>{records::JSONValue(match)};
    e.clip->protected_ = true;
    show(e);
    // Closed groups hide their contents, so the chips inside them would not be laid out and
    // measured.
    model->navigation.inspectorExpanded.set({"context", "clip", "time", "measurement"});
    // The main window's inspector column.
    QWidget column;
    column.setFixedWidth(316);
    // The column owns the inspector as its child and deletes it, so there is no explicit delete.
    auto* inspector = new EventInspector(events::inspectorParts(model->view()), {}, &column);
    inspector->setGeometry(0, 0, 316, 900);
    column.resize(316, 900);
    column.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&column));
    find<QAbstractButton>(*inspector, "evidenceToggle")->click();
    settle();
    auto* scroll = find<QScrollArea>(*inspector, "inspectorScroll");
    ASSERT_NE(scroll, nullptr);
    // The room is the viewport's width, not the column's 316 px, because a visible scroll bar can
    // take a part of it.
    const int room = scroll->viewport()->width();
    EXPECT_LE(scroll->widget()->width(), room);
    EXPECT_LE(scroll->widget()->minimumSizeHint().width(), 316);
    for (const char* name : {"approximateChip", "confidenceChip", "approxChip", "protectedChip", "manualChip",
                             "transientChip", "activeChip"}) {
        auto* chip = find<widgets::Chip>(*inspector, name);
        ASSERT_NE(chip, nullptr) << name;
        // The point at x = width lies one pixel past the chip, so it may equal the room but not
        // exceed it. Mapping it to the viewport includes the indents of all the parents in
        // between.
        EXPECT_LE(chip->mapTo(scroll->viewport(), QPoint(chip->width(), 0)).x(), room) << name;
    }
    // A chip cut to its column ends in an ellipsis and tells its whole text on hover.
    auto* approximate = find<widgets::Chip>(*inspector, "approximateChip");
    // Makes sure that this chip really is narrower than its text needs. Otherwise the ellipsis and
    // the tooltip would be checked on a chip that was never cut.
    EXPECT_LT(approximate->width(), approximate->sizeHint().width());
    EXPECT_TRUE(approximate->shownText().endsWith(u'…')) << approximate->shownText().toStdString();
    EXPECT_EQ(approximate->toolTip(), "Correspondências aproximadas (calibração aproximada)");
    // One that fits shows its text whole and needs no tooltip.
    auto* manual = find<widgets::Chip>(*inspector, "manualChip");
    EXPECT_EQ(manual->shownText(), "Manual");
    EXPECT_TRUE(manual->toolTip().isEmpty());
}

// A profile card made for the next event (its picture still loading) is laid out at the size its
// slot gives it from the moment it shows: its rows never stand over its empty picture box, even in
// the frames painted before the inspector's own layout runs.
TEST_F(InspectorView, ANewProfileCardShowsWithItsRowsUnderItsPictureBox) {
    model->catalog.events.set({sample("e1"), sample("e2")});
    model->navigation.section.set(app::Section::events);
    model->navigation.selection.set(app::Selection::event("e1"));
    std::vector<std::string> overlaps;
    // Looks at a card at the moment it receives its Show event. An event filter runs before the
    // widget handles the event, so it catches a bad layout that a check after settle() would find
    // already corrected.
    class AtShow : public QObject {
    public:
        explicit AtShow(std::vector<std::string>& out)
            : out_(out) {}
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Show) {
                // The cast holds because the filter is installed on cards alone, in the factory
                // below.
                auto* card = static_cast<QWidget*>(watched);
                const QWidget* box = card->findChild<QWidget*>("emptyBox");
                const QWidget* row = card->findChild<QWidget*>(QStringLiteral("fact:Aparência"));
                // The row overlaps when its top is at or above the box's last pixel row; it must
                // start at least one pixel lower. Cards without a box or without this row are
                // skipped.
                if (box && row && row->mapTo(card, QPoint(0, 0)).y() <= box->geometry().bottom()) {
                    out_.push_back("rows over the box at " + std::to_string(card->height()) + " px");
                }
            }
            // Returning false passes the event on, so the card is shown as usual and the filter
            // merely observes.
            return false;
        }

    private:
        std::vector<std::string>& out_;
    } atShow(overlaps);
    events::EventInspectorParts parts;
    // Called for each event's card. The inputs describe a picture that is still loading, which is
    // the state in which the empty box with its message is shown above the rows.
    parts.savedProfile = [&](const std::string& id, QWidget* parent) -> QWidget* {
        auto* card = new events::ObjectProfileCard(parent);
        events::ObjectProfileCardInputs loading;
        loading.identifier = QString::fromStdString(id);
        loading.statusText = QStringLiteral("Carregando imagem…");
        loading.emptyMessage = QStringLiteral(
            "Nenhuma medição deste objeto no quadro salvo. Abra a revisão para procurar no vídeo.");
        loading.appearance = QStringLiteral("Ponto claro compacto");
        loading.shape = QStringLiteral("ponto");
        loading.hypothesisSentence = QStringLiteral("Pode ser uma aeronave: trajetória retilínea.");
        card->setInputs(loading);
        // Installed before the card is handed over, so its first Show event cannot be missed.
        card->installEventFilter(&atShow);
        return card;
    };
    EventInspector inspector(events::inspectorParts(model->view()), parts);
    inspector.resize(300, 700);
    inspector.show();
    settle();
    // The inspector is already on screen, so the card for e2 is made and shown inside a visible
    // window, where a wrong first layout could be painted.
    model->navigation.selection.set(app::Selection::event("e2"));
    settle();
    // Compared with an empty list instead of testing empty(), so a failure prints the recorded
    // messages with the card's height.
    EXPECT_EQ(overlaps, std::vector<std::string>{});
}
