// The one elider the wrapping views share: painted text and selectable text kept to some lines show
// the first lines as they wrap and cut the last one with "…", so that it fits the width.

#include "presentation/Theme.h"
#include "widgets/LineElider.h"
#include "widgets/PaintedText.h"
#include "widgets/SelectableText.h"
#include "widgets/Typography.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <gtest/gtest.h>

using orvane::presentation::Theme;
using orvane::widgets::LineElider;
using orvane::widgets::PaintedText;
using orvane::widgets::SelectableText;
using orvane::widgets::Typography;

namespace {

const QString kLong = QStringLiteral("A câmera do telhado perdeu o sinal duas vezes nesta noite e voltou "
                                     "sozinha; o motor gravou os dois trechos sem imagem como falhas.");

LineElider elider(const QFont& font) {
    return LineElider([font](QTextLayout& layout, const QString& text, qreal width, int lines) {
        layout.setText(QString(text).replace(u'\n', QChar::LineSeparator));
        layout.setFont(font);
        QTextOption option;
        option.setWrapMode(width < 0 ? QTextOption::NoWrap : QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        for (int count = 0; lines == 0 || count < lines; ++count) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) {
                break;
            }
            line.setLineWidth(width < 0 ? 1e6 : width);
        }
        layout.endLayout();
    });
}

} // namespace

TEST(LineElider, KeepsTheLinesItMayAndCutsTheLastToFitWithAnEllipsis) {
    const QFont font = Typography::callout();
    const QFontMetricsF metrics(font);
    const LineElider cut = elider(font);
    struct Case {
        const char* name;
        QString text;
        qreal width;
        int lines;
        bool cut;
    };
    const Case cases[] = {
        {"fits on one line", QStringLiteral("Ao vivo"), 200, 1, false},
        {"fits on its lines", kLong, 400, 3, false},
        {"one line, too long", kLong, 120, 1, true},
        {"two lines, too long", kLong, 160, 2, true},
        {"paragraph breaks in the cut rest", QStringLiteral("Primeira linha\nsegunda\nterceira\nquarta"), 300,
         2, true},
        {"a word wider than the line",
         QStringLiteral("https://exemplo.local/api/v1/eventos/abcdef0123456789"), 80, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LineElider::Fitted fitted = cut.fit(c.text, c.width, c.lines);
        EXPECT_EQ(fitted.cut, c.cut);
        EXPECT_LE(fitted.lines.size(), c.lines);
        if (!c.cut) {
            EXPECT_EQ(fitted.joined(), c.text);
            continue;
        }
        EXPECT_TRUE(fitted.lines.last().endsWith(LineElider::ellipsis()));
        EXPECT_FALSE(fitted.lines.last().contains(u'\n') ||
                     fitted.lines.last().contains(QChar::LineSeparator))
            << "the cut line is one line";
        EXPECT_LE(cut.naturalWidth(fitted.lines.last()), c.width + 0.01);
        // What is kept is the start of the text, in order.
        const QString kept = fitted.joined().chopped(1).replace(QChar::LineSeparator, u' ').simplified();
        EXPECT_TRUE(c.text.simplified().startsWith(kept)) << kept.toStdString();
    }
}

TEST(LineElider, CutsALineInTheMiddleKeepingBothEnds) {
    const QFont font = Typography::caption();
    const LineElider cut = elider(font);
    const QString path = QStringLiteral("/home/operador/gravacoes/2026/telhado-norte/clipe-0042.mp4");
    const QString shown = cut.fitInTheMiddle(path, 150);
    ASSERT_TRUE(shown.contains(LineElider::ellipsis()));
    EXPECT_TRUE(path.startsWith(shown.section(LineElider::ellipsis(), 0, 0)));
    EXPECT_TRUE(path.endsWith(shown.section(LineElider::ellipsis(), 1)));
    EXPECT_LE(cut.naturalWidth(shown), 150.01);
    EXPECT_EQ(cut.fitInTheMiddle(QStringLiteral("curto"), 150), QStringLiteral("curto"));
}

// Both views kept to two lines show two lines ending in "…", and the same text.
TEST(LineElider, PaintedAndSelectableTextCutTheSameWay) {
    const QFont font = Typography::callout();
    for (const int width : {120, 180, 260}) {
        SCOPED_TRACE(width);
        PaintedText painted(kLong, font, Theme::textPrimary());
        painted.setMaxLines(2);
        painted.resize(width, painted.heightForWidth(width));
        SelectableText selectable(kLong, font, Theme::textPrimary());
        selectable.setContentsMargins(0, 0, 0, 0);
        selectable.setMaxLines(2);
        selectable.resize(width, selectable.heightForWidth(width));
        painted.show();
        selectable.show();

        EXPECT_TRUE(painted.isCut());
        EXPECT_TRUE(selectable.isCut());
        EXPECT_EQ(painted.lineCount(width), 2);
        EXPECT_EQ(selectable.shownLineCount(), 2);
        EXPECT_TRUE(painted.displayedText().endsWith(LineElider::ellipsis()));
        EXPECT_TRUE(selectable.text().endsWith(LineElider::ellipsis()));
        EXPECT_EQ(selectable.text().count(u'\n'), 1);
        // The painted view keeps the text as laid out, the label the lines as shown.
        EXPECT_EQ(painted.displayedText().simplified(),
                  QString(selectable.text()).replace(u'\n', u' ').simplified());
        EXPECT_GT(selectable.naturalLineCount(width), 2);
    }
}

TEST(SelectableText, ATextOfAMegabyteAsksForTheReadingWidthAndItsLines) {
    // A title of a megabyte in one paragraph, as an engine may send one: the hint is the reading
    // width (the paragraph is measured no further than a line shows) and one line high when kept to
    // one line; the label holds no more than that line can show.
    const QFont font = Typography::caption();
    SelectableText title(QString(1 << 20, u'M'), font, Theme::textPrimary());
    title.setMaxLines(1);
    SelectableText shortTitle(QString(2048, u'M'), font, Theme::textPrimary());
    shortTitle.setMaxLines(1);
    EXPECT_EQ(title.sizeHint(), shortTitle.sizeHint());
    EXPECT_LE(title.sizeHint().width(),
              360 + title.contentsMargins().left() + title.contentsMargins().right());
    EXPECT_EQ(title.heightForWidth(title.sizeHint().width()),
              shortTitle.heightForWidth(title.sizeHint().width()));
    EXPECT_LT(title.text().size(), 4096);
    // Many paragraphs: the widest decides, up to the reading width.
    SelectableText lines(QStringLiteral("curta\n") + QString(3000, u'M') + QStringLiteral("\nfim"), font,
                         Theme::textPrimary());
    EXPECT_EQ(lines.sizeHint().width(), title.sizeHint().width());
}
