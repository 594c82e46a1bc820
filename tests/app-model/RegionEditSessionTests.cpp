// The region editing model without widgets or engine: grabbing, the drag threshold, vertex
// insertion, moves at the border, hit tests, undo, and the list a save sends.

#include "app-model/RegionEditRegions.h"
#include "app-model/RegionEditSession.h"
#include "records/Equality.h"

#include <gtest/gtest.h>

namespace orvane::app {
namespace {

// 1000 x 500 points: 0.001 of the width is one point, 0.002 of the height is one point.
const ViewScale scale{1000, 500};

EditablePolygon square(std::string id, double left, double top, double side, std::string kind = "sky") {
    EditablePolygon p;
    p.id = std::move(id);
    p.kind = std::move(kind);
    p.label = "area";
    p.vertices = {{left, top}, {left + side, top}, {left + side, top + side}, {left, top + side}};
    return p;
}

RegionEditSession sessionOf(std::vector<EditablePolygon> polygons) {
    RegionEditSession session;
    session.polygons = std::move(polygons);
    return session;
}

TEST(RegionEditGeometry, NearestVertexTakesTheCloserAndTheEarlierOnATie) {
    EditablePolygon p;
    p.vertices = {{0.100, 0.1}, {0.110, 0.1}, {0.090, 0.1}};
    // 4 points from vertex 1, 6 from vertex 0: the nearer wins.
    EXPECT_EQ(p.nearestVertexIndex({0.106, 0.1}, scale, 9), 1u);
    // Nothing within the radius.
    EXPECT_EQ(p.nearestVertexIndex({0.5, 0.5}, scale, 9), std::nullopt);
    // The radius is in view points along y as well: 8 points is in, 10 is out.
    EXPECT_EQ(p.nearestVertexIndex({0.100, 0.116}, scale, 9), 0u);
    EXPECT_EQ(p.nearestVertexIndex({0.100, 0.12}, scale, 9), std::nullopt);

    // Exactly equal distances (binary fractions): the earlier vertex wins.
    EditablePolygon tie;
    tie.vertices = {{0.5, 0.5}, {0.625, 0.5}, {0.375, 0.5}};
    EXPECT_EQ(tie.nearestVertexIndex({0.5625, 0.5}, ViewScale{100, 100}, 9), 0u);
}

TEST(RegionEditGeometry, InsertionPutsTheMidpointOfTheNearestEdgeAndTheClosingEdgeAtTheEnd) {
    const EditablePolygon p = square("a", 0.2, 0.2, 0.4);
    struct Case {
        QPointF at;
        std::optional<std::size_t> index;
        QPointF inserted;
    };
    const Case cases[] = {
        {{0.35, 0.205}, 1, {0.4, 0.2}}, // near the top edge (2.5 points)
        {{0.601, 0.5}, 2, {0.6, 0.4}},  // right edge
        {{0.195, 0.3}, 4, {0.2, 0.4}},  // the closing edge, left side: appended
        {{0.4, 0.4}, std::nullopt, {}}, // the middle: farther than 10 points from every edge
    };
    for (const Case& c : cases) {
        const auto result = p.insertingVertexOnNearestEdge(c.at, scale, 10);
        ASSERT_EQ(result.has_value(), c.index.has_value()) << c.at.x() << "," << c.at.y();
        if (!result) {
            continue;
        }
        EXPECT_EQ(result->insertedIndex, *c.index);
        ASSERT_EQ(result->polygon.vertices.size(), 5u);
        EXPECT_EQ(result->polygon.vertices[*c.index], c.inserted);
    }
}

TEST(RegionEditGeometry, MovesStopAtTheBorderAndDraggedVerticesArePinned) {
    const EditablePolygon p = square("a", 0.7, 0.1, 0.2);
    const EditablePolygon moved = p.translated({0.5, -0.5});
    // The bounding box touches 1 on the right and 0 at the top; the shape is the same.
    EXPECT_DOUBLE_EQ(moved.vertices[1].x(), 1.0);
    EXPECT_DOUBLE_EQ(moved.vertices[0].y(), 0.0);
    EXPECT_NEAR(moved.vertices[1].x() - moved.vertices[0].x(), 0.2, 1e-12);
    EXPECT_NEAR(moved.vertices[3].y() - moved.vertices[0].y(), 0.2, 1e-12);

    const EditablePolygon dragged = p.draggingVertex(2, {1.4, -0.2});
    EXPECT_EQ(dragged.vertices[2], QPointF(1, 0));
    EXPECT_EQ(p.draggingVertex(9, {0.5, 0.5}), p);
}

TEST(RegionEditGeometry, HitsTakeTheTopmostPolygonAndSkipShortOnes) {
    EditablePolygon line;
    line.id = "line";
    line.vertices = {{0, 0}, {1, 1}};
    EditablePolygon off = square("off", 0.3, 0.3, 0.3);
    off.enabled = false;
    RegionEditSession session = sessionOf({square("below", 0.1, 0.1, 0.5), off, line});
    EXPECT_EQ(session.polygonID({0.4, 0.4}), "off"); // later in the list, and disabled ones count
    EXPECT_EQ(session.polygonID({0.15, 0.15}), "below");
    EXPECT_EQ(session.polygonID({0.9, 0.9}), std::nullopt);
}

TEST(RegionPointer, APressGrabsAVertexAndADragUnderThreePointsChangesNothing) {
    RegionEditSession session = sessionOf({square("a", 0.2, 0.2, 0.4)});
    session.selectPolygon("a");
    RegionPointerMachine machine;
    machine.pointerDown(session, {0.203, 0.2}, 1, scale);
    EXPECT_EQ(machine.gesture, RegionPointerMachine::Gesture::dragVertex);
    EXPECT_EQ(session.selectedVertexIndex, 0u);

    const RegionEditSession before = session;
    // Many small moves, all within 3 points of the press.
    for (double dx : {0.001, 0.002, 0.0025, 0.0029}) {
        machine.pointerDragged(session, {0.203 + dx, 0.2}, scale);
    }
    EXPECT_EQ(session, before);
    EXPECT_FALSE(machine.committed);

    // The first move past the threshold takes one snapshot; the rest of the drag takes none.
    machine.pointerDragged(session, {0.25, 0.25}, scale);
    machine.pointerDragged(session, {0.26, 0.27}, scale);
    EXPECT_TRUE(machine.committed);
    EXPECT_EQ(session.undoStack.size(), 1u);
    EXPECT_EQ(session.polygons[0].vertices[0], QPointF(0.26, 0.27));

    ASSERT_TRUE(session.undo());
    EXPECT_EQ(session.polygons, before.polygons);
    EXPECT_EQ(session.selectedVertexIndex, 0u);
}

TEST(RegionPointer, APressInsideMovesThePolygonAndAPressAwayClearsTheSelection) {
    RegionEditSession session = sessionOf({square("a", 0.2, 0.2, 0.4), square("b", 0.7, 0.7, 0.2)});
    RegionPointerMachine machine;
    machine.pointerDown(session, {0.4, 0.4}, 1, scale);
    EXPECT_EQ(session.selectedPolygonID, "a");
    EXPECT_EQ(machine.gesture, RegionPointerMachine::Gesture::movePolygon);
    machine.pointerDragged(session, {0.45, 0.42}, scale);
    EXPECT_NEAR(session.polygons[0].vertices[0].x(), 0.25, 1e-12);
    EXPECT_NEAR(session.polygons[0].vertices[0].y(), 0.22, 1e-12);
    EXPECT_EQ(session.polygons[1], square("b", 0.7, 0.7, 0.2));

    // Just outside the selected outline (within 10 points) the selection stays, with no gesture.
    machine.pointerDown(session, {0.45, 0.215}, 1, scale);
    EXPECT_EQ(session.selectedPolygonID, "a");
    EXPECT_FALSE(machine.gesture);
    // Far away it is cleared.
    machine.pointerDown(session, {0.05, 0.9}, 1, scale);
    EXPECT_EQ(session.selectedPolygonID, std::nullopt);
    EXPECT_EQ(session.selectedVertexIndex, std::nullopt);
}

TEST(RegionPointer, ADoubleClickOnTheOutlineInsertsOneUndoableVertexAndElsewhereLeavesNoStep) {
    RegionEditSession session = sessionOf({square("a", 0.2, 0.2, 0.4)});
    session.selectPolygon("a");
    RegionPointerMachine machine;
    // Away from any outline: nothing, and no undo step left behind.
    machine.pointerDown(session, {0.4, 0.4}, 2, scale);
    EXPECT_TRUE(session.undoStack.empty());
    EXPECT_EQ(session.polygons[0].vertices.size(), 4u);

    // The two presses of a double click on the top edge.
    machine.pointerDown(session, {0.3, 0.198}, 1, scale);
    EXPECT_EQ(session.selectedPolygonID, "a");
    machine.pointerDown(session, {0.3, 0.198}, 2, scale);
    ASSERT_EQ(session.polygons[0].vertices.size(), 5u);
    EXPECT_EQ(session.polygons[0].vertices[1], QPointF(0.4, 0.2));
    EXPECT_EQ(session.selectedVertexIndex, 1u);
    EXPECT_EQ(session.undoStack.size(), 1u);

    ASSERT_TRUE(session.undo());
    EXPECT_EQ(session.polygons[0], square("a", 0.2, 0.2, 0.4));
    EXPECT_EQ(session.selectedPolygonID, "a");
    EXPECT_EQ(session.selectedVertexIndex, std::nullopt);

    // Without a selection a double click changes nothing.
    session.selectPolygon(std::nullopt);
    machine.pointerDown(session, {0.3, 0.198}, 2, scale);
    EXPECT_EQ(session.polygons[0].vertices.size(), 4u);
    EXPECT_TRUE(session.undoStack.empty());
}

TEST(RegionSessionEdits, RemovalsSwitchesAndRenamesRecordUndoOnlyWhenTheyChangeSomething) {
    RegionEditSession session = sessionOf({square("a", 0.1, 0.1, 0.2)});
    EditablePolygon triangle;
    triangle.id = "t";
    triangle.vertices = {{0.5, 0.5}, {0.6, 0.5}, {0.55, 0.6}};
    session.polygons.push_back(triangle);

    session.selectPolygon("t");
    session.selectedVertexIndex = 0;
    EXPECT_FALSE(session.removeSelectedVertex()); // a region keeps at least 3
    EXPECT_EQ(session.polygons[1].vertices.size(), 3u);

    session.setEnabled("a", true); // already on
    session.removePolygon("missing");
    session.renameSelectedPolygon(" roof ");
    EXPECT_TRUE(session.undoStack.empty());
    EXPECT_EQ(session.polygons[1].label, " roof ");

    session.setEnabled("a", false);
    session.removePolygon("t");
    EXPECT_EQ(session.undoStack.size(), 2u);
    EXPECT_EQ(session.selectedPolygonID, std::nullopt);
    ASSERT_TRUE(session.undo());
    EXPECT_EQ(session.polygons.size(), 2u);
    EXPECT_EQ(session.selectedPolygonID, "t");
    // The snapshot holds the label as it was when it was taken.
    EXPECT_EQ(session.polygons[1].label, " roof ");
}

TEST(RegionSaveList, UntouchedRegionsGoBackExactlyAsTheEngineGaveThem) {
    records::SceneRegion shortOne{.id = "short",
                                  .kind = std::nullopt,
                                  .label = std::nullopt,
                                  .enabled = std::nullopt,
                                  .polygon = std::vector<std::vector<double>>{{0.1, 0.1}}};
    records::SceneRegion noPolygon{
        .id = "bare", .kind = "terrain", .label = "x", .enabled = false, .polygon = std::nullopt};
    // Kindless, with a third number per point: the editor reads it as ground.
    records::SceneRegion kindless{.id = "k",
                                  .kind = std::nullopt,
                                  .label = std::nullopt,
                                  .enabled = std::nullopt,
                                  .polygon =
                                      std::vector<std::vector<double>>{{0, 0, 7}, {1, 0, 7}, {1, 1, 7}}};
    records::SceneRegion edited{.id = "e",
                                .kind = "sky",
                                .label = "Céu",
                                .enabled = true,
                                .polygon = std::vector<std::vector<double>>{{0, 0}, {0.5, 0}, {0.5, 0.5}}};
    records::SceneRegion removed{.id = "r",
                                 .kind = "sky",
                                 .label = "gone",
                                 .enabled = true,
                                 .polygon = std::vector<std::vector<double>>{{0, 0}, {0.2, 0}, {0.2, 0.2}}};
    const std::vector<records::SceneRegion> engine{shortOne, kindless, edited, noPolygon, removed};

    std::vector<EditablePolygon> polygons;
    for (const records::SceneRegion& region : engine) {
        if (std::optional<EditablePolygon> p = editablePolygon(region)) {
            polygons.push_back(*p);
        }
    }
    ASSERT_EQ(polygons.size(), 3u);
    EXPECT_EQ(polygons[0].kind, "terrain");
    EXPECT_TRUE(polygons[0].enabled);
    polygons[1].vertices[0] = QPointF(0.05, 0.05); // the operator moved a vertex of "e"
    polygons.erase(polygons.begin() + 2);          // and deleted "r"
    EditablePolygon drawn = square("new", 0.6, 0.6, 0.1, "terrain");
    polygons.push_back(drawn);

    const std::vector<records::SceneRegion> sent = regionsToSave(engine, polygons);
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent[0], shortOne);
    EXPECT_EQ(sent[1], kindless);
    EXPECT_EQ(sent[2].id, "e");
    EXPECT_EQ(sent[2].polygon, (std::vector<std::vector<double>>{{0.05, 0.05}, {0.5, 0}, {0.5, 0.5}}));
    EXPECT_EQ(sent[3], noPolygon);
    EXPECT_EQ(sent[4], sceneRegion(drawn));
    EXPECT_EQ(sent[4].kind, "terrain");
    EXPECT_EQ(sent[4].enabled, true);
}

} // namespace
} // namespace orvane::app
