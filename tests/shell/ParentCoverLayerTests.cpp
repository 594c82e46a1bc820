// The layer banners and toasts float on: it covers its parent at every size, draws and takes input
// only where it is told, and steps aside with nothing to cover.

#include "shell/ParentCoverLayer.h"

#include <QApplication>
#include <gtest/gtest.h>

using orvane::shell::ParentCoverLayer;

namespace {

// Keeps the last region and input flag it was given, so that a relayout can apply the same cover
// again, and counts relayouts so a test can tell that one happened.
class Layer : public ParentCoverLayer {
public:
    using ParentCoverLayer::ParentCoverLayer;
    // Covers `region`, taking input there when asked.
    void show(const QRegion& region, bool input) {
        region_ = region;
        input_ = input;
        cover(region_, input_);
    }
    int relayouts = 0;

protected:
    void relayout() override {
        ++relayouts;
        cover(region_, input_);
    }

private:
    QRegion region_;
    bool input_ = false;
};

TEST(ParentCoverLayer, FollowsItsParentAndCoversOnlyWhatItIsTold) {
    QWidget content;
    content.resize(400, 300);
    // The parent owns the layer through Qt's child list and deletes it when `content` leaves
    // scope.
    auto* layer = new Layer(&content);
    EXPECT_EQ(layer->geometry(), QRect(0, 0, 400, 300));
    content.show();

    layer->show(QRegion(), false);
    EXPECT_TRUE(layer->isHidden()) << "nothing to cover: out of the way";
    EXPECT_TRUE(layer->testAttribute(Qt::WA_TransparentForMouseEvents));

    layer->show(QRegion(10, 10, 100, 40), true);
    EXPECT_FALSE(layer->isHidden());
    EXPECT_EQ(layer->mask(), QRegion(10, 10, 100, 40));
    EXPECT_FALSE(layer->testAttribute(Qt::WA_TransparentForMouseEvents));
    // `childAt` passes over hidden and mouse-transparent children and respects masks, so (50, 20),
    // inside x 10 to 109 and y 10 to 49, finds the layer.
    EXPECT_EQ(content.childAt(50, 20), layer);
    EXPECT_EQ(content.childAt(200, 200), nullptr) << "outside its region the content is reached";

    // Earlier steps may already have caused relayouts, so only growth from here on counts.
    const int before = layer->relayouts;
    content.resize(640, 480);
    QApplication::processEvents();
    EXPECT_EQ(layer->geometry(), QRect(0, 0, 640, 480));
    EXPECT_GT(layer->relayouts, before) << "its children get new places at the new size";
}

TEST(ParentCoverLayer, ALayerInFrontComesBackInFront) {
    QWidget content;
    content.resize(400, 300);
    // Created before `banners`, so it starts beneath it in Qt's sibling order.
    auto* toasts = new Layer(&content, ParentCoverLayer::Stacking::frontWhenShown);
    auto* banners = new Layer(&content);
    content.show();
    banners->show(QRegion(0, 0, 400, 300), true);
    // Hiding the toasts first makes the next call a real change from hidden to shown.
    toasts->show(QRegion(), false);
    toasts->show(QRegion(300, 0, 100, 50), true);
    EXPECT_EQ(content.childAt(350, 20), toasts);
    EXPECT_EQ(content.childAt(100, 100), banners);
}

} // namespace
