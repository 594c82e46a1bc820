// Screenshots for a person to look at (among the tests' pictures, screenshots/): the inspector of a
// demo event with keyframes, hypotheses and context with every section open, and of an event
// recorded without video, with its still focus view and evidence gallery. Run under Xvfb with
// QT_QPA_PLATFORM=xcb to see what a desktop shows; offscreen they are drawn the same way.

#include "events/EventInspector.h"
#include "events/EventInspectorEngineFixture.h"
#include "events/EventParts.h"
#include "events/EvidenceGallery.h"
#include "events/InspectorGroup.h"
#include "events/StillFocusView.h"
#include "support/Screenshots.h"
#include "support/TestPaths.h"
#include "widgets/PaintedText.h"
#include "widgets/RemoteImage.h"

#include <QDir>
#include <QToolButton>
#include <QVBoxLayout>

using namespace orvane;
using orvane::testing::waitUntil;

namespace {

// What each screen under test takes of the model.
events::EventEvidenceGallery::Parts screenshotGalleryParts(const app::ModelView& v) {
    return {v.link, v.linkOps};
}

events::EventStillFocusView::Parts screenshotStillParts(const app::ModelView& v) {
    return {v.link, v.linkOps};
}

class InspectorShots : public orvane::testing::InspectorOnEngine {
protected:
    // Saves `widget`, down to the bottom of `last` when given.
    static QString save(QWidget& widget, const QString& name, const QWidget* last = nullptr) {
        const QString folder = orvane::testing::picturesDir(QStringLiteral("screenshots"));
        const QString path = folder + "/" + name + ".png";
        QRect area = widget.rect();
        if (last) {
            area.setBottom(last->mapTo(&widget, QPoint(0, last->height())).y() + 14);
        }
        EXPECT_TRUE(widget.grab(area).save(path)) << path.toStdString();
        return path;
    }
    // Every still shown has loaded (or failed) its picture.
    static bool stillsSettled(const QWidget& root) {
        const auto images = root.findChildren<widgets::RemoteImage*>();
        return std::all_of(images.begin(), images.end(), [](const widgets::RemoteImage* image) {
            return !image->isVisible() || image->image() || image->failure();
        });
    }
    // Every group open before the inspector is shown, so no chevron is caught turning.
    void openGroups() {
        for (const char* key : {"context", "time", "measurement", "clip"}) {
            model->setInspectorExpanded(key, true);
        }
    }
    void openEvidence(events::EventInspector& inspector) {
        auto* toggle = inspector.findChild<QToolButton*>("evidenceToggle");
        ASSERT_NE(toggle, nullptr);
        toggle->click();
        QApplication::processEvents();
    }
};

} // namespace

TEST_F(InspectorShots, AnEventWithKeyframesHypothesesAndContext) {
    const std::optional<records::Event> shown = model->event(std::string("evt_0006"));
    ASSERT_TRUE(shown && shown->keyframes && shown->hypotheses && shown->context);
    model->navigation.section.set(app::Section::events);
    model->navigation.selection.set(app::Selection::event("evt_0006"));
    openGroups();
    events::EventInspector inspector(events::inspectorParts(model->view()));
    inspector.resize(316, 2400);
    inspector.show();
    openEvidence(inspector);
    ASSERT_TRUE(waitUntil([&] { return stillsSettled(inspector); }));
    const auto images = inspector.findChildren<widgets::RemoteImage*>();
    ASSERT_FALSE(images.empty());
    EXPECT_TRUE(images.front()->image().has_value()); // the thumbnail came from the engine
    QWidget* body = inspector.findChild<QWidget*>("inspectorBody");
    ASSERT_NE(body, nullptr);
    save(*body, "event-inspector", body->findChild<QWidget*>("technicalSection"));
}

TEST_F(InspectorShots, AnEventRecordedWithoutVideo) {
    const std::optional<records::Event> shown = model->event(std::string("evt_0007"));
    ASSERT_TRUE(shown && shown->clip && shown->clip->state == "none");
    model->navigation.section.set(app::Section::events);
    model->navigation.selection.set(app::Selection::event("evt_0007"));
    openGroups();
    events::EventInspector inspector(events::inspectorParts(model->view()));
    inspector.resize(316, 2400);
    inspector.show();
    openEvidence(inspector);
    ASSERT_TRUE(waitUntil([&] { return stillsSettled(inspector); }));
    QWidget* body = inspector.findChild<QWidget*>("inspectorBody");
    save(*body, "event-inspector-no-video", body->findChild<QWidget*>("technicalSection"));

    QWidget page;
    page.setObjectName("reviewEvidence");
    auto* column = new QVBoxLayout(&page);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    auto* still = new events::EventStillFocusView(screenshotStillParts(model->view()), *shown, std::nullopt,
                                                  false, &page);
    column->addWidget(still);
    auto* gallery = new events::EventEvidenceGallery(screenshotGalleryParts(model->view()), *shown, &page);
    column->addWidget(gallery);
    page.resize(900, 820);
    page.show();
    ASSERT_TRUE(waitUntil([&] { return stillsSettled(page); }));
    EXPECT_EQ(still->reasonView()->text(), QString::fromStdString(*shown->clip->message));
    const auto images = page.findChildren<widgets::RemoteImage*>();
    EXPECT_EQ(images.size(), 4u); // the chosen still and the three columns
    for (const widgets::RemoteImage* image : images) {
        EXPECT_TRUE(image->image().has_value()) << image->path().toStdString();
    }
    save(page, "still-focus-and-gallery");
}
