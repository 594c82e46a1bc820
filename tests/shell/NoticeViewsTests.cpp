// The toasts, the bell and the notice center over a real model: what they show for the model's
// notices and toasts, and what their controls do to them.

#include "ShellFixture.h"
#include "records/Formatters.h"
#include "shell/NoticeCenterButton.h"
#include "shell/NoticeCenterPopover.h"
#include "shell/NoticeCenterRow.h"
#include "shell/NoticeToast.h"
#include "shell/NoticeToastLayer.h"
#include "support/AccessibilityEvents.h"
#include "widgets/PaintedText.h"
#include "widgets/PlainSymbolButton.h"
#include "widgets/RepeatBadge.h"
#include "widgets/SelectableText.h"

#include <QAccessible>
#include <QPushButton>
#include <QTest>
#include <chrono>

using namespace std::chrono_literals;
using namespace orvane::shell;
using orvane::notices::NoticeLevel;
using orvane::presentation::Theme;

namespace {

// Creates the toast layer and the bell only when a test first asks for them. A test can therefore
// post notices before either exists and check that they are picked up at creation, or call layer()
// first to see them arrive.
class NoticeViews : public fixtures::ShellFixture {
protected:
    NoticeToastLayer& layer() {
        if (layer_ == nullptr) {
            // The stage becomes the parent and so the owner of the layer; the member pointer only
            // remembers it.
            layer_ = new NoticeToastLayer({model->view().noticeBoard, model->view().noticesOps}, &stage());
        }
        return *layer_;
    }

    // The layer once every toast has reached its place.
    NoticeToastLayer& settledLayer() {
        // settle() comes first so that model changes reach the layer and start their movement.
        // Waiting for the animation alone could end before it had begun, and positions would then
        // be read too early.
        settle();
        EXPECT_TRUE(orvane::testing::waitUntil([&] { return !layer().animating(); }));
        return layer();
    }

    // Lists the texts in the layer's order, which starts with the newest toast. It waits for the
    // stack to come to rest first.
    std::vector<std::string> toastTexts() {
        std::vector<std::string> texts;
        for (NoticeToast* toast : settledLayer().toasts()) {
            texts.push_back(toast->item().text);
        }
        return texts;
    }

    NoticeCenterButton& bell() {
        if (bell_ == nullptr) {
            // Called for its effect: the stage has to be set up before the window that holds it is
            // used as the bell's parent.
            stage();
            bell_ =
                new NoticeCenterButton({model->view().noticeBoard, model->view().noticesOps}, views.get());
            // The bell is placed and sized by hand, as no layout does it here.
            bell_->move(800, 10);
            bell_->resize(bell_->sizeHint());
            bell_->show();
            settle();
        }
        return *bell_;
    }

    // Moves the clock on by one second after each notice, so successive notices have different
    // times. The step is far below the 120 s within which repeats count as following each other,
    // so three equal posts in a row make a recurring notice.
    void post(const std::string& text, NoticeLevel level = NoticeLevel::info) {
        model->notify(text, level);
        clock.advance(1s);
    }

    NoticeToastLayer* layer_ = nullptr;
    NoticeCenterButton* bell_ = nullptr;
};

TEST_F(NoticeViews, ToastsFollowTheModelsListNewestOnTopAndSkipIdsWithoutNotice) {
    // Four notices for a stack of three: the oldest, "primeira", loses its toast.
    for (const char* text : {"primeira", "segunda", "terceira", "quarta"}) {
        post(text);
    }
    EXPECT_EQ(toastTexts(), (std::vector<std::string>{"quarta", "terceira", "segunda"}));

    // Stacked in the bottom trailing corner, away from the controls along the top, 14 in, 8 apart,
    // the newest in the corner.
    const auto toasts = layer().toasts();
    // QRect::bottomRight() is the last pixel inside the rectangle, hence the extra 1. In a layer
    // 1000 wide, a margin of 14 puts that pixel at 1000 - 14 - 1 = 985.
    EXPECT_EQ(toasts[0]->geometry().bottomRight(),
              QPoint(layer().width() - 14 - 1, layer().height() - 14 - 1));
    // bottom() + 1 is the first row below a toast, and 8 more gives the top of the next one down.
    // Index 0 is the lowest toast, so the stack grows upwards.
    EXPECT_EQ(toasts[1]->geometry().bottom() + 1 + 8, toasts[0]->y());
    EXPECT_EQ(toasts[2]->geometry().bottom() + 1 + 8, toasts[1]->y());
    EXPECT_EQ(toasts[0]->width(), 340);

    // An id that names no notice shows nothing; the others keep their order.
    std::vector<QUuid> ids = model->noticeBoard.toastIDs.peek();
    // The unknown id goes between two valid ones, so the test fails if the layer stops at it or
    // leaves a gap in the order.
    ids.insert(ids.begin() + 1, QUuid::createUuid());
    model->noticeBoard.toastIDs = ids;
    EXPECT_EQ(toastTexts(), (std::vector<std::string>{"quarta", "terceira", "segunda"}));

    // A raise of a notice whose toast was pushed out brings it back on top.
    model->notify("primeira");
    // The model is told of a text it already keeps, and the toast returns at index 0.
    EXPECT_EQ(toastTexts().front(), "primeira");
}

TEST_F(NoticeViews, ToastShowsItsLevelAndTheRepeatBadgeFromTheSecondCopy) {
    struct Case {
        NoticeLevel level;
        QString word;
        QColor color;
    };
    const Case cases[] = {{NoticeLevel::info, "INFORMAÇÃO", Theme::cyan()},
                          {NoticeLevel::warning, "ATENÇÃO", Theme::orange()},
                          {NoticeLevel::error, "ERRO", Theme::red()}};
    for (const Case& c : cases) {
        // All three levels use the same text, so the history is emptied to make each count start
        // again at one.
        model->clearNotices();
        post("Motor reiniciado", c.level);
        NoticeToast* toast = settledLayer().toasts().at(0);
        auto* level = toast->findChild<orvane::widgets::PaintedText*>("level");
        EXPECT_EQ(level->displayedText(), c.word);
        EXPECT_EQ(level->color(), c.color);
        EXPECT_EQ(toast->findChild<orvane::widgets::PaintedText*>("icon")->color(), c.color);
        // The badge is part of the toast from the start and only hidden, so it can be found even
        // for a single copy.
        EXPECT_TRUE(toast->findChild<orvane::widgets::RepeatBadge*>("repeatBadge")->isHidden())
            << "one copy, no badge";

        post("Motor reiniciado", c.level);
        // A repeat raises the count of the toast that is there and adds no second one. The toast
        // is looked up again rather than reached through the earlier pointer.
        ASSERT_EQ(settledLayer().toasts().size(), 1u);
        auto* badge = settledLayer().toasts().at(0)->findChild<orvane::widgets::RepeatBadge*>("repeatBadge");
        EXPECT_FALSE(badge->isHidden());
        EXPECT_EQ(badge->text(), "×2");
        EXPECT_EQ(badge->color(), c.color);
        EXPECT_EQ(badge->toolTip(), "Esta mensagem se repetiu 2 vezes.");
    }
}

TEST_F(NoticeViews, AToastIsAnnouncedOnceAsItShowsAndAgainAtEachRepeat) {
    // The layer has to exist before the notices, so that they arrive at a layer already in use.
    layer();
    settle();
    // Remembered to prove at the end that announcing a toast does not move the focus.
    QWidget* focused = QApplication::focusWidget();
    const auto announced = [&] {
        return orvane::testing::announcementsIn(views.get()).join(" | ").toStdString();
    };
    // Two that come together are said in the order they came.
    post("Evento marcado.");
    // Nothing is settled between the two posts, so the layer meets both at once. Its list runs
    // from newest to oldest, but they must be spoken from oldest to newest.
    post("Ajustes salvos no motor.");
    settledLayer();
    EXPECT_EQ(announced(), "Evento marcado. | Ajustes salvos no motor.");

    // A repeat is said again; a toast that only moves in the stack is not.
    for (const auto& [text, level] : {std::pair{"Evento marcado.", NoticeLevel::info},
                                      std::pair{"Falha ao salvar: tempo esgotado", NoticeLevel::error},
                                      std::pair{"Disco quase cheio", NoticeLevel::warning}}) {
        // Each round settles before the next. The stack becomes "Evento" over "Ajustes", then the
        // error comes on top, then the warning comes on top and pushes "Ajustes" out.
        post(text, level);
        settledLayer();
    }
    // Five announcements for five posts: the toasts that moved meanwhile added none. An error is
    // spoken with "Erro: " before it and a warning with "Atenção: ", while information has no
    // prefix.
    EXPECT_EQ(announced(), "Evento marcado. | Ajustes salvos no motor. | Evento marcado. | Erro: Falha ao "
                           "salvar: tempo esgotado | Atenção: Disco quase cheio");
    EXPECT_EQ(QApplication::focusWidget(), focused) << "the focus stayed where it was";
}

TEST_F(NoticeViews, ClosingAToastKeepsTheNoticeInTheHistory) {
    post("Fonte ativada", NoticeLevel::warning);
    post("Fonte ativada", NoticeLevel::warning);
    post("Outra mensagem");
    // Index 1, because "Outra mensagem" is newer. The two equal posts share this one toast.
    NoticeToast* toast = settledLayer().toasts().at(1);
    // Copied before the click, since the toast should not be asked for it once it has been closed.
    const QUuid id = toast->item().id;
    auto* close = toast->findChild<orvane::widgets::PlainSymbolButton*>("close");
    EXPECT_EQ(close->toolTip(), "Ocultar. A mensagem continua no histórico.");

    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_EQ(toastTexts(), (std::vector<std::string>{"Outra mensagem"}));
    // The notice is found by id in the history with its count of 2. It is still unread, so closing
    // a toast does not count as having read it.
    const auto kept = model->noticeBoard.notices.peek().item(id);
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->count, 2);
    EXPECT_FALSE(kept->read);
}

TEST_F(NoticeViews, ALongToastTextIsCutAfterThreeLinesButShownWholeInTheCenter) {
    std::string text;
    for (int i = 0; i < 12; ++i) {
        text += "O processador respondeu com um erro que se estende por várias linhas. ";
    }
    post(text);
    auto* shown = settledLayer().toasts().at(0)->findChild<orvane::widgets::SelectableText*>("text");
    // Measures how many lines the text would need at this width. Without this the three lines
    // below might just be the whole text.
    EXPECT_GT(shown->naturalLineCount(shown->contentsRect().width()), 3);
    EXPECT_EQ(shown->shownLineCount(), 3);
    EXPECT_TRUE(shown->isCut());
    // The shown text itself ends in an ellipsis, so the cut is visible to the reader.
    EXPECT_TRUE(shown->text().endsWith(u'…'));
    EXPECT_EQ(shown->textFormat(), Qt::PlainText);

    // The same notice in the center has no line limit, which is where a text cut in the toast can
    // be read in full.
    QTest::mouseClick(&bell(), Qt::LeftButton);
    settle();
    ASSERT_NE(bell().popover(), nullptr);
    auto* row = bell().popover()->rows().at(0)->findChild<orvane::widgets::SelectableText*>("text");
    EXPECT_FALSE(row->isCut());
    EXPECT_EQ(row->text().toStdString(), text);
}

// Notices may carry text from the engine, which must appear character by character. The plain
// format stops Qt from guessing rich text from the tags, and the second check shows that nothing
// was stripped or escaped on the way.
TEST_F(NoticeViews, EngineTextsAreNeverReadAsMarkup) {
    const std::string markup = "<b>negrito</b> & <a href='x'>link</a>";
    post(markup, NoticeLevel::error);
    auto* toastText = settledLayer().toasts().at(0)->findChild<orvane::widgets::SelectableText*>("text");
    EXPECT_EQ(toastText->textFormat(), Qt::PlainText);
    EXPECT_EQ(toastText->text().toStdString(), markup);
}

TEST_F(NoticeViews, ClicksReachTheContentWhereNoToastIsDrawn) {
    // The layer must already lie over the content before the first click, or that click would
    // prove nothing.
    NoticeToastLayer& overlay = layer();
    settle();
    clickStage(QPoint(850, 30));
    EXPECT_EQ(contentClicks, 1) << "no toast: the layer lets every click through";

    post("Gravação ligada");
    NoticeToast* toast = settledLayer().toasts().at(0);
    // On the toast's own padding, where none of its parts lies.
    const QPoint onToast = toast->geometry().topLeft() + QPoint(6, 4);
    // Qt hands a mouse press that a widget ignores on to its parent, so the toast has to accept
    // presses even on its bare padding.
    clickStage(onToast);
    EXPECT_EQ(contentClicks, 1) << "a click on a toast stays on it";
    EXPECT_EQ(pressesOnStage.count, 0) << "and is not handed on to the content area";
    clickStage(QPoint(40, 300));
    EXPECT_EQ(contentClicks, 2) << "away from the toasts clicks reach the content";
    // This point lies within the toast's own column but above it, so the layer must let clicks
    // through by the toasts' real shapes and not by the whole strip they stand in.
    clickStage(QPoint(toast->x() + 20, toast->y() - 60));
    EXPECT_EQ(contentClicks, 3) << "above the stack too";
    (void)overlay;
}

TEST_F(NoticeViews, AToastShowsInTheWindowWhereItAroseAndLeavesWithThatWindow) {
    NoticeToastLayer& main = layer();
    QWidget settings;
    settings.resize(600, 400);
    // A second layer over another window, fed by the same notice board. Its role makes it take
    // toasts only while its window is the active one.
    auto* own = new NoticeToastLayer({model->view().noticeBoard, model->view().noticesOps}, &settings,
                                     NoticeToastLayer::Role::auxiliary);
    settings.show();
    settings.activateWindow();
    // The window must really be active before the post, because that decides which layer gets the
    // toast.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&settings));

    post("Salvar ajustes: recusado", NoticeLevel::error);
    settle();
    // Waits for both layers, so that an empty main layer means no toast came and not that one is
    // still on its way.
    ASSERT_TRUE(orvane::testing::waitUntil([&] { return !own->animating() && !main.animating(); }));
    ASSERT_EQ(own->toasts().size(), 1u);
    EXPECT_EQ(own->toasts()[0]->item().text, "Salvar ajustes: recusado");
    EXPECT_TRUE(main.toasts().empty()) << "not behind, on the main window";

    // An error stays until closed, but not over another window: it leaves the screen with its window
    // and stays in the history.
    settings.hide();
    EXPECT_TRUE(toastTexts().empty()) << "not moved onto the main window";
    EXPECT_TRUE(own->toasts().empty());
    // The id has left the shared list too, so no layer would bring the toast back later.
    EXPECT_TRUE(model->noticeBoard.toastIDs.peek().empty());
    // Only the toast is gone; the notice itself is kept.
    ASSERT_EQ(model->noticeBoard.notices.peek().items.size(), 1u);
    EXPECT_EQ(model->noticeBoard.notices.peek().items[0].text, "Salvar ajustes: recusado");

    // With no auxiliary window active, new toasts go to the main window.
    post("Gravação ligada");
    // Only the new notice appears: the earlier error does not return with it.
    EXPECT_EQ(toastTexts(), (std::vector<std::string>{"Gravação ligada"}));
}

TEST_F(NoticeViews, BellShowsTheUnreadCountAndTheWorstUnreadLevel) {
    struct Case {
        const char* name;
        std::vector<NoticeLevel> unread;
        const char* symbol;
        QColor color;
        // Empty when nothing is unread, as there is then no badge at all rather than a zero.
        std::optional<QString> badge;
        QString help;
    };
    // Nine and ten stand on either side of the badge's limit: nine shows "9", ten shows "9+". The
    // tooltip goes on giving the exact number, as in "10 mensagens novas".
    const std::vector<NoticeLevel> nineInfos(9, NoticeLevel::info);
    const std::vector<NoticeLevel> tenInfos(10, NoticeLevel::info);
    const std::vector<NoticeLevel> twelveInfos(12, NoticeLevel::info);
    const Case cases[] = {
        {"nothing unread", {}, "bell", Theme::textSecondary(), std::nullopt, "Histórico de mensagens"},
        {"one warning", {NoticeLevel::warning}, "bell.badge", Theme::orange(), "1", "1 mensagem nova"},
        {"nine", nineInfos, "bell.badge", Theme::cyan(), "9", "9 mensagens novas"},
        {"ten", tenInfos, "bell.badge", Theme::cyan(), "9+", "10 mensagens novas"},
        {"twelve", twelveInfos, "bell.badge", Theme::cyan(), "9+", "12 mensagens novas"},
        {"an error among infos",
         {NoticeLevel::info, NoticeLevel::error, NoticeLevel::info},
         "bell.badge",
         Theme::red(),
         "3",
         "3 mensagens novas"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model->clearNotices();
        // A read error does not colour the bell.
        post("lida antes", NoticeLevel::error);
        // Leaves one read error in the history for each case, so the colour must come from the
        // unread notices alone. With one unread warning the bell is orange, not red.
        model->markNoticesRead();
        int n = 0;
        for (NoticeLevel level : c.unread) {
            // The number makes each text different. Equal texts would be grouped into one notice
            // and count once.
            post("mensagem " + std::to_string(n++), level);
        }
        settle();
        EXPECT_EQ(bell().symbol().name(), c.symbol);
        EXPECT_EQ(bell().symbolColor(), c.color);
        EXPECT_EQ(bell().badgeText(), c.badge);
        EXPECT_EQ(bell().toolTip(), c.help);
        // The badge's colour is checked only where there is a badge; it must match the symbol's.
        if (c.badge) {
            EXPECT_EQ(bell().badgeColor(), c.color);
        }
    }
}

// Follows the read marks through two rounds of opening and closing. The mark is set at the moment
// of opening and at no other step here.
TEST_F(NoticeViews, OpeningTheCenterMarksEverythingReadAndClosingMarksNothing) {
    post("antes", NoticeLevel::warning);
    post("também antes");
    QTest::mouseClick(&bell(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(model->noticeBoard.showNoticeCenter.peek());
    ASSERT_NE(bell().popover(), nullptr);
    EXPECT_TRUE(bell().popover()->isVisible());
    // No unread level at all, so both earlier notices were marked, the warning included.
    EXPECT_FALSE(model->noticeBoard.notices.peek().unreadWorstLevel().has_value());
    EXPECT_EQ(bell().symbol().name(), "bell");

    // Arrivals while it is open stay unread.
    post("durante", NoticeLevel::error);
    settle();
    // The bell counts the arrival although the center showing it is open.
    EXPECT_EQ(bell().badgeText(), "1");

    // Closing by the bell.
    QTest::mouseClick(&bell(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(model->noticeBoard.showNoticeCenter.peek());
    // The popover is gone, not only hidden: the bell no longer has one.
    EXPECT_EQ(bell().popover(), nullptr);
    EXPECT_EQ(model->noticeBoard.notices.peek().unreadWorstLevel(), NoticeLevel::error);

    // Opening again marks it; closing by the platform (a click elsewhere) writes the flag back.
    QTest::mouseClick(&bell(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(model->noticeBoard.notices.peek().unreadWorstLevel().has_value());
    post("depois");
    // Closes the popover without going through the bell. The flag in the model has to follow, or
    // it would go on saying that the center is open.
    bell().popover()->close();
    settle();
    EXPECT_FALSE(model->noticeBoard.showNoticeCenter.peek());
    EXPECT_EQ(bell().popover(), nullptr);
    // Information and not error: the second opening marked "durante" as read, so only "depois",
    // posted while the center was open, is left.
    EXPECT_EQ(model->noticeBoard.notices.peek().unreadWorstLevel(), NoticeLevel::info)
        << "closing marks nothing";
}

// Opened from the keyboard, the center takes the focus where the operator reads: the newest notice,
// read with its level and time; or, with nothing kept, the center itself, read by its title and
// the line that says so. Escape closes it and gives the focus back to the bell.
TEST_F(NoticeViews, OpeningTheCenterPutsTheFocusOnTheNewestNotice) {
    post("antes", NoticeLevel::warning);
    post("depois");
    QWidget* window = bell().window();
    window->activateWindow();
    // Focus and keys need an active window, so the test stops here if the platform does not give
    // one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    bell().setFocus(Qt::TabFocusReason);
    // Space presses the focused button, which is how the center is opened without the mouse.
    QTest::keyClick(&bell(), Qt::Key_Space);
    settle();
    NoticeCenterPopover* center = bell().popover();
    ASSERT_NE(center, nullptr);
    ASSERT_FALSE(center->rows().empty());
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    // The focus is on something inside the first row, not on the row as a whole.
    EXPECT_TRUE(center->rows().front()->isAncestorOf(focus));
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(focus);
    EXPECT_EQ(read->text(QAccessible::Name).toStdString(), "depois");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(center)->text(QAccessible::Name).toStdString(),
              "Mensagens")
        << "a window named by its title";
    EXPECT_EQ(QAccessible::queryAccessibleInterface(center)->role(), QAccessible::Window);
    // The last announcement is taken, as others may have come before it. It joins the title and
    // the number of notices kept.
    EXPECT_EQ(orvane::testing::announcementsIn(window).back().toStdString(), "Mensagens: 2 mensagens.")
        << "its opening is said";
    // Each row's remove button names the notice it removes.
    std::vector<std::string> removes;
    for (NoticeCenterRow* row : center->rows()) {
        QWidget* remove = row->findChild<QWidget*>("remove");
        ASSERT_NE(remove, nullptr);
        removes.push_back(
            QAccessible::queryAccessibleInterface(remove)->text(QAccessible::Name).toStdString());
    }
    // A bare "remove" would sound the same on each row, so the name includes the text, in the
    // order of the rows.
    EXPECT_EQ(removes,
              (std::vector<std::string>{"Apagar do histórico: depois", "Apagar do histórico: antes"}));

    // The key goes to the text that has the focus, so Escape must work from inside a row.
    QTest::keyClick(focus, Qt::Key_Escape);
    settle();
    EXPECT_EQ(bell().popover(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), &bell());

    model->clearNotices();
    // Escape gave the focus back to the bell, so Space opens the center again, this time with an
    // empty history.
    QTest::keyClick(&bell(), Qt::Key_Space);
    settle();
    center = bell().popover();
    ASSERT_NE(center, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), center);
    read = QAccessible::queryAccessibleInterface(center);
    EXPECT_EQ(read->text(QAccessible::Name).toStdString(), "Mensagens");
    EXPECT_EQ(read->text(QAccessible::Description).toStdString(), "Nada registrado nesta sessão.");
    EXPECT_EQ(orvane::testing::announcementsIn(center), QStringList{"Nada registrado nesta sessão."})
        << "a window's focus is not read: its line is said";
}

// A row removed from the keyboard hands the focus to the row now in its place, or to the one above
// the last; "Limpar" leaves it on the notice center itself rather than on nothing.
TEST_F(NoticeViews, RemovingARowKeepsTheFocusInTheCenter) {
    // Posted in reverse, so that "primeira" ends up as the top row.
    for (const char* text : {"terceira", "segunda", "primeira"}) {
        post(text);
    }
    // The flag is set before bell() creates the bell for the first time, so the bell must also
    // open the center when it finds the flag already on.
    model->noticeBoard.showNoticeCenter = true;
    settle();
    NoticeCenterPopover* center = bell().popover();
    ASSERT_NE(center, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(center));
    // Finds the button by row number at each call, since the rows shift after a removal.
    const auto removeOf = [&](std::size_t row) {
        return center->rows().at(row)->findChild<orvane::widgets::PlainSymbolButton*>("remove");
    };
    // Names the place of the focus: the text of the row that holds it, the center itself, or
    // somewhere else.
    const auto focusedRow = [&]() -> std::string {
        for (NoticeCenterRow* row : center->rows()) {
            if (row->isAncestorOf(QApplication::focusWidget())) {
                return row->item().text;
            }
        }
        return QApplication::focusWidget() == center ? "center" : "elsewhere";
    };

    removeOf(0)->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(focusedRow(), "primeira");
    QTest::keyClick(removeOf(0), Qt::Key_Space);
    settle();
    // The rows were "primeira", "segunda", "terceira". With the first gone, "segunda" is at index
    // 0 and takes over the focus.
    EXPECT_EQ(focusedRow(), "segunda");

    // Now the last of two rows is removed. Nothing moves into its place, so the focus goes up to
    // "segunda".
    removeOf(1)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(removeOf(1), Qt::Key_Space);
    settle();
    EXPECT_EQ(focusedRow(), "segunda");

    auto* clear = center->findChild<QPushButton*>("clear");
    // The button is disabled once the history is empty, so it cannot keep the focus it has when
    // pressed.
    clear->setFocus(Qt::TabFocusReason);
    QTest::keyClick(clear, Qt::Key_Space);
    settle();
    EXPECT_TRUE(center->rows().empty());
    EXPECT_EQ(focusedRow(), "center");
}

// A toast that goes while the operator is on its button hands the focus on: to the same button of
// the toast now in its place, and with none left to the control before the toasts in the window's
// reading order (here the content under them); left to Qt it went to the window's first stop.
TEST_F(NoticeViews, AToastThatGoesWithTheFocusHandsItOn) {
    post("primeira");
    post("segunda");
    std::vector<NoticeToast*> toasts = settledLayer().toasts();
    ASSERT_EQ(toasts.size(), 2u);
    QWidget* window = layer().window();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    const auto closeOf = [](NoticeToast* toast) { return toast->findChild<QWidget*>("close"); };
    closeOf(toasts[0])->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), closeOf(toasts[0]));

    // Hidden through the model and not by pressing the button, as when a toast goes by itself
    // while the operator is on it.
    model->hideToast(toasts[0]->item().id);
    // The list is read again, because the pointer to the hidden toast must no longer be used.
    toasts = settledLayer().toasts();
    ASSERT_EQ(toasts.size(), 1u);
    // The focus is on the close button of the toast that remains, so the next press acts on that
    // one.
    EXPECT_EQ(QApplication::focusWidget(), closeOf(toasts[0]));

    model->hideToast(toasts[0]->item().id);
    EXPECT_TRUE(settledLayer().toasts().empty());
    // With no toast left, the focus falls to the content under the layer.
    EXPECT_EQ(QApplication::focusWidget(), content);
}

// The empty message and the list take turns: one is hidden whenever the other shows, and the note
// about grouping goes with the list.
TEST_F(NoticeViews, EmptyCenterSaysSoAndOffersNothingToClear) {
    model->noticeBoard.showNoticeCenter = true;
    settle();
    NoticeCenterPopover* center = bell().popover();
    ASSERT_NE(center, nullptr);
    EXPECT_FALSE(center->findChild<QWidget*>("empty")->isHidden());
    EXPECT_EQ(center->findChild<orvane::widgets::PaintedText*>("emptyText")->text(),
              "Nada registrado nesta sessão.");
    EXPECT_FALSE(center->findChild<QPushButton*>("clear")->isEnabled());
    EXPECT_TRUE(center->findChild<QWidget*>("list")->isHidden());
    EXPECT_TRUE(center->findChild<QWidget*>("groupingNote")->isHidden());
    EXPECT_EQ(center->width(), 380);
    save(*center, "notice-center-empty");
}

TEST_F(NoticeViews, CenterListsEveryNoticeNewestFirstAndItsControlsAct) {
    post("Falha ao salvar ajustes: tempo esgotado", NoticeLevel::error);
    // Three equal warnings one second apart reach the limit of three repeats with gaps under 120
    // s, so this notice becomes recurring.
    for (int i = 0; i < 3; ++i) {
        post("Sinal fraco na câmera", NoticeLevel::warning);
    }
    post("Fonte ativada");
    model->noticeBoard.showNoticeCenter = true;
    settle();
    NoticeCenterPopover* center = bell().popover();
    ASSERT_NE(center, nullptr);
    const auto rows = center->rows();
    // Five posts give three rows, as the warnings share one. The check stops the test, because the
    // rows are indexed next.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]->item().text, "Fonte ativada");
    EXPECT_EQ(rows[1]->item().text, "Sinal fraco na câmera");
    EXPECT_EQ(center->findChild<orvane::widgets::PaintedText*>("groupingNote")->text(),
              "Mensagens repetidas são agrupadas. Depois de 3 vezes seguidas com menos de 120 s entre uma e "
              "a próxima, param de aparecer sobre o vídeo e continuam sendo contadas aqui.");

    // The routine warning: its time, its count and "recorrente".
    NoticeCenterRow* routine = rows[1];
    // The time shown is that of the latest repeat, not of the first.
    EXPECT_EQ(routine->findChild<orvane::widgets::PaintedText*>("time")->text().toStdString(),
              orvane::records::Formatters::clock(routine->item().lastAt));
    EXPECT_EQ(routine->findChild<orvane::widgets::RepeatBadge*>("repeatBadge")->text(), "×3");
    auto* word = routine->findChild<orvane::widgets::PaintedText*>("routine");
    EXPECT_FALSE(word->isHidden());
    EXPECT_EQ(word->text(), "recorrente");
    EXPECT_EQ(word->toolTip(), "Repetiu o bastante para ser tratada como ruído de fundo: fica registrada "
                               "aqui e não interrompe mais a visualização.");
    // Read aloud with its level, time and repeats, as an item whose description a screen reader
    // speaks (it never speaks that of a static text).
    QAccessibleInterface* read =
        QAccessible::queryAccessibleInterface(routine->findChild<orvane::widgets::SelectableText*>("text"));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->role(), QAccessible::ListItem);
    EXPECT_EQ(read->text(QAccessible::Name).toStdString(), "Sinal fraco na câmera");
    // The description puts level, time, count and the recurring mark in one line, since a listener
    // cannot see the colour or the badge.
    EXPECT_EQ(read->text(QAccessible::Description).toStdString(),
              "Atenção, " + orvane::records::Formatters::clock(routine->item().lastAt) +
                  ", 3 vezes, recorrente");
    // The newest notice came once, so it has neither the mark nor the badge, although both parts
    // exist in its row.
    EXPECT_TRUE(rows[0]->findChild<orvane::widgets::PaintedText*>("routine")->isHidden());
    EXPECT_TRUE(rows[0]->findChild<orvane::widgets::RepeatBadge*>("repeatBadge")->isHidden());

    // A repeat moves its row to the top and raises its badge.
    post("Falha ao salvar ajustes: tempo esgotado", NoticeLevel::error);
    settle();
    // The error was the oldest row, at index 2, and its repeat brings it to index 0. The rows are
    // fetched anew from here on, because their order has changed.
    ASSERT_EQ(center->rows().at(0)->item().level, NoticeLevel::error);
    EXPECT_EQ(center->rows().at(0)->findChild<orvane::widgets::RepeatBadge*>("repeatBadge")->text(), "×2");

    // Remove: the notice leaves the history and its toast goes with it.
    const QUuid removed = center->rows().at(0)->item().id;
    QTest::mouseClick(center->rows().at(0)->findChild<orvane::widgets::PlainSymbolButton*>("remove"),
                      Qt::LeftButton);
    settle();
    EXPECT_FALSE(model->noticeBoard.notices.peek().item(removed).has_value());
    // The id must not stay in the list of toasts, where it would name a notice that no longer
    // exists.
    EXPECT_EQ(std::count(model->noticeBoard.toastIDs.peek().begin(), model->noticeBoard.toastIDs.peek().end(),
                         removed),
              0);
    // Only the chosen row went; the other two notices are untouched.
    EXPECT_EQ(center->rows().size(), 2u);

    // "Limpar" empties the history and the toasts at once; the bell falls back to "bell".
    QTest::mouseClick(center->findChild<QPushButton*>("clear"), Qt::LeftButton);
    settle();
    EXPECT_TRUE(model->noticeBoard.notices.peek().items.empty());
    EXPECT_TRUE(model->noticeBoard.toastIDs.peek().empty());
    EXPECT_TRUE(center->rows().empty());
    EXPECT_FALSE(center->findChild<QWidget*>("empty")->isHidden());
    // The bell shares the model with the center, so emptying the history must show on it without a
    // click there.
    EXPECT_EQ(bell().symbol().name(), "bell");
    EXPECT_FALSE(bell().badgeText().has_value());
}

TEST_F(NoticeViews, ALongHistoryScrollsWithinItsCap) {
    // The number keeps the texts different, so that forty posts make forty rows and are not
    // grouped.
    for (int i = 0; i < 40; ++i) {
        post("Mensagem número " + std::to_string(i));
    }
    model->noticeBoard.showNoticeCenter = true;
    settle();
    auto* list = bell().popover()->findChild<QWidget*>("list");
    // The list stops growing at 420 and scrolls beyond that. The rows are all still there, so the
    // cap limits the height and not the history.
    EXPECT_EQ(list->height(), 420);
    EXPECT_EQ(bell().popover()->rows().size(), 40u);
}

// Sets up typical appearances and passes the widgets to save(). Apart from the popover being
// there, nothing is asserted about them.
TEST_F(NoticeViews, Screenshots) {
    // Four posts for a stack of three toasts: information, a warning with its badge, and an error
    // long enough to be cut.
    post("Fonte ativada: Câmera do telhado. Use \"Ativar\" para começar a capturar.");
    post("Sinal fraco na câmera", NoticeLevel::warning);
    post("Sinal fraco na câmera", NoticeLevel::warning);
    post("Falha ao salvar ajustes: o motor recusou o valor de sensibilidade porque está fora do intervalo "
         "permitido para esta fonte. Verifique os ajustes de detecção e tente de novo; se o erro continuar, "
         "reinicie o motor.",
         NoticeLevel::error);
    settledLayer();
    save(*views, "toast-stack");

    post("Processador: Observatório. O processador anterior continua funcionando.");
    // Three repeats, so that the center's picture includes a recurring notice.
    for (int i = 0; i < 3; ++i) {
        post("Quadro atrasado", NoticeLevel::warning);
    }
    QTest::mouseClick(&bell(), Qt::LeftButton);
    settle();
    ASSERT_NE(bell().popover(), nullptr);
    save(*bell().popover(), "notice-center");
    // Opening the center has just marked everything as read, so the bell is plain here. The next
    // post arrives while the center is open and stays unread, which gives the other picture.
    save(bell(), "bell-read");
    post("Nova mensagem", NoticeLevel::warning);
    settle();
    save(bell(), "bell-unread");
}

} // namespace
