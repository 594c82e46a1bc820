// The picture of a scrolled page leaves the controls under it on screen: with the page at its top,
// the bottom of the controls stands inside the viewport at every height the picture can give up.

#include "playback/PictureFit.h"
#include "playback/PlaybackPicture.h"

#include <QApplication>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// A widget of one fixed height, as the heading and the controls are.
QWidget* block(int height, QWidget* parent) {
    auto* widget = new QWidget(parent);
    widget->setFixedHeight(height);
    return widget;
}

// A picture that keeps 16:9 as the player's does.
class WidePicture final : public QWidget {
public:
    using QWidget::QWidget;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width * 9 / 16; }
    QSize sizeHint() const override { return {640, 360}; }
};

TEST(PictureFit, TheControlsUnderThePictureStayInTheViewport) {
    struct Case {
        QSize page;
        bool controlsShown; // false where the picture is already at its smallest
    };
    const Case cases[] = {
        {{1100, 760}, true}, {{1100, 520}, true}, {{1100, 2000}, true}, {{600, 200}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page.height());
        QScrollArea scroll;
        scroll.setWidgetResizable(true);
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(12, 12, 12, 12);
        column->addWidget(block(90, content));
        auto* player = new QWidget(content);
        auto* stack = new QVBoxLayout(player);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(8);
        auto* picture = new WidePicture(player);
        picture->setMinimumSize(160, 90);
        stack->addWidget(picture);
        QWidget* controls = block(110, player);
        stack->addWidget(controls);
        stack->addWidget(block(300, player)); // what lies under the controls may scroll
        column->addWidget(player);
        column->addStretch(1);
        scroll.setWidget(content);
        new orvane::playback::PictureFit(picture, controls);
        scroll.resize(c.page);
        scroll.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&scroll));
        QApplication::processEvents();
        QApplication::processEvents();
        const int bottom = controls->mapTo(content, QPoint(0, controls->height())).y();
        EXPECT_EQ(bottom <= scroll.viewport()->height(), c.controlsShown)
            << bottom << " in " << scroll.viewport()->height();
        EXPECT_GE(picture->height(), 90);
        if (c.page.height() == 2000) {
            EXPECT_EQ(picture->height(), picture->width() * 9 / 16) << "room enough: the whole picture";
        }
    }
}

} // namespace
