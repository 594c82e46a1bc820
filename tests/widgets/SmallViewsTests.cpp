// Each small view is rendered on the dark background into a PNG among the tests' pictures
// (small-views/), so a person can look at it, and its sizes and colours are checked.

#include "presentation/Theme.h"
#include "support/PaintCounter.h"
#include "support/Screenshots.h"
#include "support/TestPaths.h"
#include "support/WindowPixels.h"
#include "widgets/Chip.h"
#include "widgets/EmptyHint.h"
#include "widgets/GroupLabel.h"
#include "widgets/HeadlineValue.h"
#include "widgets/InfoCaption.h"
#include "widgets/KeyValueRow.h"
#include "widgets/PaintedText.h"
#include "widgets/PanelModifier.h"
#include "widgets/RoundedFill.h"
#include "widgets/StatTile.h"
#include "widgets/StatusDot.h"
#include "widgets/StrengthMeter.h"
#include "widgets/Symbols.h"
#include "widgets/Typography.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTextEdit>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace fs = std::filesystem;
using namespace orvane::widgets;
using orvane::presentation::Theme;

namespace {

// Lays `view` out on the dark background at `width` (its own width when 0) and renders it.
class Stage {
public:
    explicit Stage(QWidget* view, int width = 0, int margin = 10)
        : view_(view) {
        host_.setAutoFillBackground(true);
        host_.setPalette(Theme::darkPalette());
        auto* layout = new QVBoxLayout(&host_);
        layout->setContentsMargins(margin, margin, margin, margin);
        layout->addWidget(view);
        layout->addStretch(1);
        if (width > 0) {
            host_.setFixedWidth(width + 2 * margin);
        }
        host_.adjustSize();
        host_.show();
        QApplication::processEvents();
        layout->activate();
        image_ = host_.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    void save(const std::string& name) const {
        image_.save(orvane::testing::picturesDir(QStringLiteral("small-views")) + "/" +
                    QString::fromStdString(name) + ".png");
    }

    // The pixel at `point` of `widget` (a part of the staged view).
    QColor at(const QWidget* widget, QPoint point) const {
        return QColor(image_.pixel(widget->mapTo(&host_, point)));
    }
    QColor at(QPoint point) const { return at(view_, point); }
    QRect rectOf(const QWidget* widget) const {
        return QRect(widget->mapTo(view_, QPoint(0, 0)), widget->size());
    }

private:
    QWidget host_;
    QWidget* view_;
    QImage image_;
};

// `color` drawn over the background.
QColor over(const QColor& color, const QColor& below = Theme::background()) {
    const double a = color.alphaF();
    auto mix = [a](double top, double bottom) {
        return static_cast<int>(std::lround((top * a + bottom * (1 - a)) * 255));
    };
    return QColor(mix(color.redF(), below.redF()), mix(color.greenF(), below.greenF()),
                  mix(color.blueF(), below.blueF()));
}

::testing::AssertionResult near(const QColor& actual, const QColor& expected, int tolerance = 3) {
    if (std::abs(actual.red() - expected.red()) <= tolerance &&
        std::abs(actual.green() - expected.green()) <= tolerance &&
        std::abs(actual.blue() - expected.blue()) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << actual.name().toStdString() << " is not near " << expected.name().toStdString();
}

// Counts the layout requests that reach the object it filters.
struct LayoutRequests : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        count += event->type() == QEvent::LayoutRequest;
        return false;
    }
};

bool hasInk(const Stage& stage, const QWidget* widget) {
    const QColor bg = stage.at(widget, QPoint(0, 0));
    for (int y = 0; y < widget->height(); ++y) {
        for (int x = 0; x < widget->width(); ++x) {
            if (!near(stage.at(widget, QPoint(x, y)), bg, 12)) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

TEST(SmallViews, StatusDotIsItsSizeInItsColourWithAGlow) {
    for (qreal size : {6.0, 8.0, 14.0}) {
        auto* dot = new StatusDot(Theme::green(), size);
        Stage stage(dot);
        stage.save("status-dot-" + std::to_string(static_cast<int>(size)));
        EXPECT_EQ(dot->size(), QSize(int(size), int(size)));
        const int c = int(size) / 2;
        EXPECT_TRUE(near(stage.at(QPoint(c, c)), Theme::green()));
        // The glow tints the background just outside the dot.
        const QColor beside = stage.at(QPoint(c, -1));
        EXPECT_GT(beside.green(), over(Theme::background()).green() + 8);
    }
}

TEST(SmallViews, ChipIsACapsuleOfItsColour) {
    auto* chip = new Chip("Ao vivo", Theme::green());
    Stage stage(chip);
    stage.save("chip");
    const QSize text = QFontMetrics(Chip::chipFont()).size(Qt::TextSingleLine, "Ao vivo");
    EXPECT_NEAR(chip->width(), text.width() + 16, 1);
    EXPECT_NEAR(chip->height(), text.height() + 6, 1);
    EXPECT_EQ(Chip::chipFont().weight(), QFont::Medium);
    const int middle = chip->height() / 2;
    EXPECT_TRUE(near(stage.at(QPoint(4, middle)), over(Theme::withOpacity(Theme::green(), 0.12))));
    // Top edge of the capsule: the outline; the corners stay background.
    EXPECT_TRUE(
        near(stage.at(QPoint(chip->width() / 2, 0)),
             over(Theme::withOpacity(Theme::green(), 0.35), over(Theme::withOpacity(Theme::green(), 0.12)))));
    EXPECT_TRUE(near(stage.at(QPoint(0, 0)), Theme::background()));

    // The size follows each new text (it is measured once for each).
    for (const char* next : {"Gravação pausada pelo operador", "Ao", "Ao vivo"}) {
        chip->setText(QString::fromUtf8(next));
        EXPECT_EQ(chip->sizeHint(), Chip::sizeFor(QString::fromUtf8(next))) << next;
    }
}

TEST(SmallViews, PanelFillsPanelOrRaisedWithTheSameBorder) {
    for (bool raised : {false, true}) {
        SCOPED_TRACE(raised);
        auto* content = new QWidget;
        content->setFixedSize(120, 40);
        PanelModifier* view = panel(content, 10, raised);
        Stage stage(view);
        stage.save(raised ? "panel-raised" : "panel");
        EXPECT_EQ(view->size(), QSize(140, 60));
        EXPECT_EQ(stage.rectOf(content).topLeft(), QPoint(10, 10));
        const QColor fill = raised ? Theme::panelRaised() : Theme::panel();
        EXPECT_TRUE(near(stage.at(QPoint(5, 30)), fill));
        EXPECT_TRUE(near(stage.at(QPoint(0, 30)), over(Theme::border(), fill), 4));
        EXPECT_TRUE(near(stage.at(QPoint(70, 59)), over(Theme::border(), fill), 4));
        EXPECT_TRUE(near(stage.at(QPoint(0, 0)), Theme::background())) << "rounded corner";
    }
}

// A part of a rounded fill painted on its own (a readout in a bar changed) gives the pixels the
// whole fill gives there: inside, along the outline and across a rounded corner, with an outline or
// without, over a picture of every colour, at a whole and a fractional pixel ratio. Nothing else is
// painted.
TEST(SmallViews, APartOfARoundedFillPaintsWhatTheWholeFillDoesThere) {
    const QPoint at(6, 4);
    const QRect parts[] = {{100, 14, 9, 12}, {30, 1, 40, 6}, {60, 0, 20, 5},  {0, 20, 4, 8},
                           {0, 0, 14, 14},   {1, 9, 10, 30}, {215, 30, 9, 18}};
    for (const qreal ratio : {1.0, 1.5}) {
        QImage under((QSizeF(240, 60) * ratio).toSize(), QImage::Format_RGB32);
        for (int y = 0; y < under.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(under.scanLine(y));
            for (int x = 0; x < under.width(); ++x) {
                line[x] = qRgb((x * 7 + y) & 255, (y * 11 + 90) & 255, (x ^ (y * 3)) & 255);
            }
        }
        under.setDevicePixelRatio(ratio);
        for (const bool outlined : {false, true}) {
            RoundedFill fill(Theme::withOpacity(Theme::cyan(), 0.35), 8);
            if (outlined) {
                fill.setOutline(Theme::border());
            }
            fill.resize(224, 48);
            // The shape filled whole, as a painter fills it.
            QImage whole = under;
            {
                QPainter painter(&whole);
                painter.setRenderHint(QPainter::Antialiasing);
                painter.translate(at);
                const qreal in = outlined ? 0.5 : 0;
                QPainterPath shape;
                shape.addRoundedRect(QRectF(fill.rect()).adjusted(in, in, -in, -in), 8, 8);
                painter.fillPath(shape, Theme::withOpacity(Theme::cyan(), 0.35));
                if (outlined) {
                    painter.setPen(QPen(Theme::border(), 1));
                    painter.drawPath(shape);
                }
            }
            QImage shown = under;
            fill.render(&shown, at, QRegion(), QWidget::RenderFlags());
            ASSERT_EQ(shown, whole) << "ratio " << ratio;
            for (const QRect& part : parts) {
                SCOPED_TRACE(::testing::Message() << "ratio " << ratio << ", outline " << outlined
                                                  << ", part " << part.x() << "," << part.y());
                QImage alone = under;
                // The part's corner lands on the offset.
                fill.render(&alone, at + part.topLeft(), QRegion(part), QWidget::RenderFlags());
                // The device pixels wholly inside the part.
                const QRectF onDevice(QPointF(part.translated(at).topLeft()) * ratio,
                                      QSizeF(part.size()) * ratio);
                const QRect inside(
                    QPoint(int(std::ceil(onDevice.left())), int(std::ceil(onDevice.top()))),
                    QPoint(int(std::floor(onDevice.right())) - 1, int(std::floor(onDevice.bottom())) - 1));
                int wrong = 0;
                for (int y = 0; y < alone.height(); ++y) {
                    for (int x = 0; x < alone.width(); ++x) {
                        const bool painted = alone.pixel(x, y) != under.pixel(x, y);
                        if ((painted || inside.contains(x, y)) && alone.pixel(x, y) != whole.pixel(x, y)) {
                            ++wrong;
                        }
                    }
                }
                EXPECT_EQ(wrong, 0);
            }
        }
    }
}

TEST(SmallViews, StrengthMeterLightsSegmentsByExactKey) {
    struct Case {
        std::optional<std::string> strength;
        int lit;
        QColor color;
        QString caption;
    };
    const Case cases[] = {
        {"forte", 3, Theme::green(), "confiança forte"},
        {"moderada", 2, Theme::cyan(), "confiança moderada"},
        {"fraca", 1, Theme::yellow(), "confiança fraca"},
        {std::nullopt, 0, Theme::textTertiary(), "sem hipótese calculada"},
        {"Fraca", 0, Theme::textTertiary(), "sem hipótese calculada"},
        {"alta", 0, Theme::textTertiary(), "sem hipótese calculada"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strength.value_or("(absent)"));
        auto* meter = new StrengthMeter(c.strength);
        Stage stage(meter);
        stage.save("strength-" + c.strength.value_or("absent"));
        EXPECT_EQ(StrengthMeter::level(c.strength), c.lit);
        EXPECT_EQ(meter->captionView()->text(), c.caption);
        EXPECT_EQ(meter->captionView()->color(), c.color);
        EXPECT_EQ(meter->toolTip(), "Escala qualitativa do motor: fraca ou moderada. Não é probabilidade.");

        const QWidget* segments = meter->segmentsView();
        EXPECT_EQ(segments->size(), QSize(3 * 16 + 2 * 3, 4));
        EXPECT_EQ(stage.rectOf(meter->captionView()).left(), segments->width() + 7);
        for (int i = 0; i < 3; ++i) {
            const QColor pixel = stage.at(segments, QPoint(i * 19 + 8, 2));
            EXPECT_TRUE(near(pixel, i < c.lit ? c.color : over(Theme::border()))) << "segment " << i;
        }
        EXPECT_TRUE(near(stage.at(segments, QPoint(17, 2)), Theme::background())) << "gap between segments";
    }
}

TEST(SmallViews, KeyValueRowKeepsItsColumnAndShowsOnlyWhatItHas) {
    auto* plain = new KeyValueRow("Captura", "Ao vivo", Theme::green(), std::nullopt, QString());
    Stage plainStage(plain, 360);
    plainStage.save("key-value-plain");
    EXPECT_EQ(plain->keyView()->width(), 118);
    EXPECT_FALSE(plain->dotView()->isVisible());
    EXPECT_FALSE(plain->captionView()->isVisible()) << "an empty caption draws no line";
    EXPECT_EQ(plainStage.rectOf(plain->valueView()).left(), 118 + 8) << "no dot, no gap";
    EXPECT_EQ(plainStage.rectOf(plain->valueView()).top(), plainStage.rectOf(plain->keyView()).top());
    EXPECT_FALSE(plain->valueView()->acceptRichText());
    EXPECT_TRUE(plain->valueView()->textInteractionFlags() & Qt::TextSelectableByMouse);

    auto* full = new KeyValueRow("Fonte", "<b>rtsp://câmera</b>", Theme::cyan(), Theme::orange(),
                                 QString("src_01HZX"));
    Stage fullStage(full, 360);
    fullStage.save("key-value-dot-caption");
    EXPECT_TRUE(full->dotView()->isVisible());
    EXPECT_EQ(full->dotView()->size(), QSize(8, 8));
    EXPECT_EQ(fullStage.rectOf(full->valueView()).left(), 118 + 8 + 8 + 6);
    EXPECT_TRUE(full->captionView()->isVisible());
    EXPECT_EQ(fullStage.rectOf(full->captionView()).top(),
              fullStage.rectOf(full->valueView()).bottom() + 1 + 1);
    EXPECT_TRUE(QFontInfo(full->captionView()->font()).fixedPitch());
    EXPECT_EQ(full->valueView()->toPlainText(), "<b>rtsp://câmera</b>") << "engine text is never markup";
    EXPECT_EQ(full->valueView()->palette().color(QPalette::Text), Theme::cyan());
}

TEST(SmallViews, KeyValueRowBreaksALongAddressAnywhereInsteadOfWideningItsColumn) {
    const QString address =
        QStringLiteral("rtsp://operador:••••@camera-do-telhado-norte.observatorio.local:8554/"
                       "stream/principal/h264/1920x1080/canal_01_sem_audio_perfil_alto");
    const QString caption = QStringLiteral("valid_until:2025-06-10T12:00:00.000000+00:00_fonte_src_01HZXW9Q");
    // An inspector column: 316 wide, scrolling only up and down, its rows inset by 12.
    QScrollArea column;
    column.setPalette(Theme::darkPalette());
    column.setWidgetResizable(true);
    column.setFrameShape(QFrame::NoFrame);
    column.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column.resize(316, 500);
    auto* content = new QWidget();
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(12, 12, 12, 12);
    auto* row = new KeyValueRow("Origem", address, Theme::textSecondary(), std::nullopt, caption);
    stack->addWidget(row);
    stack->addStretch(1);
    column.setWidget(content);
    column.show();
    QApplication::processEvents();
    column.grab().save(orvane::testing::picturesDir(QStringLiteral("small-views")) +
                       "/key-value-long-address.png");

    EXPECT_EQ(row->width(), 316 - 24) << "a long word does not widen the column";
    for (const QTextEdit* part : {row->valueView(), row->captionView()}) {
        EXPECT_LE(part->mapTo(row, QPoint(part->width(), 0)).x(), row->width());
        EXPECT_GE(part->height(), 2 * QFontMetrics(part->font()).height()) << "wrapped onto more lines";
        EXPECT_EQ(part->height(), part->heightForWidth(part->width())) << "as tall as its lines";
    }
    EXPECT_EQ(row->valueView()->toPlainText(), address) << "copied as it was given";
    EXPECT_EQ(row->captionView()->mapTo(row, QPoint()).y(),
              row->valueView()->mapTo(row, QPoint(0, row->valueView()->height())).y() + 1);

    // The wheel over the value scrolls whatever the row stands in.
    QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(row->valueView()->viewport(), &wheel);
    EXPECT_FALSE(wheel.isAccepted());
}

TEST(SmallViews, StatTileWrapsItsValueToTwoLinesAndCutsItsLabel) {
    auto* tile =
        new StatTile("Eventos hoje", "12", Theme::cyan(), Theme::green(), QString("Eventos desde 0h"));
    Stage stage(tile, 160);
    stage.save("stat-tile");
    EXPECT_EQ(tile->labelView()->displayedText(), "EVENTOS HOJE");
    EXPECT_EQ(tile->toolTip(), "Eventos desde 0h");
    EXPECT_EQ(stage.rectOf(tile->labelView()).topLeft(), QPoint(9, 8));
    EXPECT_EQ(stage.rectOf(tile->valueView()).top(), stage.rectOf(tile->labelView()).bottom() + 1 + 3);
    EXPECT_EQ(tile->dotView()->size(), QSize(6, 6));
    EXPECT_EQ(stage.rectOf(tile->valueView()).left(), 9 + 6 + 5);
    EXPECT_EQ(tile->width(), 160) << "takes the full width offered";
    EXPECT_TRUE(near(stage.at(QPoint(4, tile->height() / 2)), Theme::panel()));

    auto* crowded = new StatTile("Armazenamento restante no disco do motor",
                                 "Sem espaço: gravação parada desde ontem à noite por falta de disco",
                                 Theme::orange(), std::nullopt, std::nullopt);
    Stage crowdedStage(crowded, 160);
    crowdedStage.save("stat-tile-crowded");
    const int valueWidth = crowded->valueView()->width();
    EXPECT_EQ(crowded->valueView()->lineCount(valueWidth), 2);
    EXPECT_TRUE(crowded->valueView()->displayedText().endsWith(u'…'));
    EXPECT_EQ(crowded->valueView()->height(), crowded->valueView()->heightForWidth(valueWidth))
        << "given the height of its two lines";
    EXPECT_EQ(crowded->labelView()->lineCount(crowded->labelView()->width()), 1);
    EXPECT_TRUE(crowded->labelView()->displayedText().endsWith(u'…'));
    EXPECT_FALSE(crowded->dotView()->isVisible());
    EXPECT_EQ(crowded->toolTip(), "");
}

TEST(SmallViews, LabelsAreUpperCaseWhateverTheyAreGiven) {
    auto* group = new GroupLabel("Fontes ativas", QString("3/12"));
    Stage groupStage(group, 240);
    groupStage.save("group-label");
    EXPECT_EQ(group->textView()->displayedText(), "FONTES ATIVAS");
    EXPECT_EQ(group->trailingView()->displayedText(), "3/12");
    EXPECT_EQ(groupStage.rectOf(group->trailingView()).right(), 239) << "trailing text at the far end";
    EXPECT_NEAR(group->textView()->font().letterSpacing(), 1.1, 0.02);
    EXPECT_EQ(group->textView()->font().pixelSize(), 10);

    auto* bare = new GroupLabel("sem contagem");
    Stage bareStage(bare, 240);
    EXPECT_FALSE(bare->trailingView()->isVisible());

    auto* headline =
        new HeadlineValue("Último evento", "Meteoro possível às 21:04:33 sobre a serra", Theme::cyan());
    Stage headlineStage(headline, 200);
    headlineStage.save("headline-value");
    EXPECT_EQ(headline->labelView()->displayedText(), "ÚLTIMO EVENTO");
    EXPECT_EQ(headline->valueView()->font().pixelSize(), 21);
    EXPECT_GE(headline->valueView()->height(), 2 * QFontMetrics(headline->valueView()->font()).height())
        << "the value wraps and is never cut";
    EXPECT_TRUE(headline->valueView()->textInteractionFlags() & Qt::TextSelectableByMouse);
}

TEST(SmallViews, EmptyHintAndInfoCaption) {
    auto* hint =
        new EmptyHint("Nenhum evento", QString("Os eventos gravados pelo motor aparecem aqui."), "film"_sym);
    hint->setMinimumSize(320, 200);
    Stage stage(hint);
    stage.save("empty-hint");
    EXPECT_EQ(hint->iconView()->text(), Symbols::glyph("film"_sym));
    EXPECT_NEAR(stage.rectOf(hint->titleView()).center().x(), hint->width() / 2, 1);
    EXPECT_TRUE(hint->subtitleView()->isVisible());
    EXPECT_EQ(stage.rectOf(hint->titleView()).top(), stage.rectOf(hint->iconView()).bottom() + 1 + 8);
    EXPECT_TRUE(hasInk(stage, hint->iconView()));

    auto* bare = new EmptyHint("Sem fontes", std::nullopt, "video.fill"_sym);
    Stage bareStage(bare);
    EXPECT_FALSE(bare->subtitleView()->isVisible());
    EXPECT_EQ(bare->subtitle(), std::nullopt);

    auto* caption = new InfoCaption("A calibração usa as estrelas do catálogo visíveis na cena.");
    Stage captionStage(caption, 220);
    captionStage.save("info-caption");
    EXPECT_EQ(caption->iconView()->text(), Symbols::glyph("info.circle"_sym));
    EXPECT_EQ(caption->iconView()->color(), Theme::textTertiary());
    EXPECT_EQ(caption->textView()->color(), Theme::textSecondary());
    EXPECT_EQ(captionStage.rectOf(caption->textView()).left(), caption->iconView()->width() + 6);
    EXPECT_GT(caption->textView()->lineCount(caption->textView()->width()), 1) << "long captions wrap";
    EXPECT_TRUE(hasInk(captionStage, caption->iconView()));
}

TEST(PaintedText, CutsAtGraphemesAndKeepsDigitsEvenlySpaced) {
    PaintedText text("Observação", Typography::systemFont(13), Theme::textPrimary());
    text.resize(QFontMetrics(text.font()).horizontalAdvance("Observa") + 2, 20);
    const QString shown = text.displayedText();
    EXPECT_TRUE(shown.endsWith(u'…'));
    EXPECT_TRUE(QString("Observação").startsWith(shown.chopped(1)));

    // A combining accent is never split from its letter.
    PaintedText combining(QString::fromUtf8("Sa\u0303o Sa\u0303o Sa\u0303o"), Typography::systemFont(13),
                          Theme::textPrimary());
    for (int width = 10; width < 80; ++width) {
        combining.resize(width, 20);
        const QString cut = combining.displayedText();
        if (cut.endsWith(u'…')) {
            EXPECT_FALSE(cut.chopped(1).endsWith(u'a')) << cut.toStdString() << " at " << width;
        }
    }

    PaintedText ones("111", Typography::systemFont(13), Theme::textPrimary());
    PaintedText eights("888", Typography::systemFont(13), Theme::textPrimary());
    ones.setTabularDigits(true);
    eights.setTabularDigits(true);
    EXPECT_NEAR(ones.sizeHint().width(), eights.sizeHint().width(), 1);
}

// A left-aligned line that fits is drawn from the text's own layout: on the pixels the text laid
// out at the view's width gives. A line that does not fit is cut, and one that fits again after a
// text or width change is drawn whole, never as it was before the change.
TEST(PaintedText, ALineIsDrawnOnThePixelsOfTheTextLaidOutAtItsWidthAndFollowsItsChanges) {
    const auto render = [](QWidget& view) {
        QImage out(view.size(), QImage::Format_ARGB32_Premultiplied);
        out.fill(Qt::transparent);
        view.render(&out, QPoint(), QRegion(), QWidget::DrawChildren);
        return out;
    };
    const auto reference = [](const QString& text, const QFont& font, const QColor& color, QSize size) {
        QImage out(size, QImage::Format_ARGB32_Premultiplied);
        out.fill(Qt::transparent);
        QTextLayout layout(text, font);
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        option.setAlignment(Qt::AlignLeft);
        layout.setTextOption(option);
        layout.beginLayout();
        layout.createLine().setLineWidth(size.width());
        layout.endLayout();
        QPainter painter(&out);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setPen(color);
        layout.draw(&painter, QPointF(0, 0));
        return out;
    };
    const QFont font = Typography::systemFont(11);
    PaintedText view(QString(), font, Theme::textSecondary());
    view.resize(260, 20);
    view.show();
    for (const QString& text :
         {QStringLiteral("Quadro 1958 • 00:01:18,3"), QStringLiteral("Quadro 1959 • 00:01:18,4"),
          QStringLiteral("Luz em movimento"), QStringLiteral("Câmera Norte • Ao vivo")}) {
        SCOPED_TRACE(text.toStdString());
        view.setText(text);
        EXPECT_EQ(render(view), reference(text, font, Theme::textSecondary(), view.size()));
    }
    // Narrower than the text: cut; as wide again: whole.
    view.resize(60, 20);
    EXPECT_TRUE(view.isCut());
    EXPECT_TRUE(view.displayedText().endsWith(u'…'));
    EXPECT_EQ(render(view), reference(view.displayedText(), font, Theme::textSecondary(), view.size()));
    view.resize(260, 20);
    EXPECT_FALSE(view.isCut());
    EXPECT_EQ(render(view), reference(view.text(), font, Theme::textSecondary(), view.size()));
    // A longer text in the same width is cut, a short one after it drawn whole.
    view.setText(QStringLiteral("Câmera Norte • Ao vivo • gravação contínua de todo o céu visível"));
    EXPECT_TRUE(view.isCut());
    EXPECT_EQ(render(view), reference(view.displayedText(), font, Theme::textSecondary(), view.size()));
    view.setText(QStringLiteral("Ao vivo"));
    EXPECT_EQ(render(view), reference(QStringLiteral("Ao vivo"), font, Theme::textSecondary(), view.size()));
}

// A shown line whose size stays the same asks its neighbours for no new layout; one that grows does.
TEST(PaintedText, ALineThatKeepsItsSizeAsksForNoNewLayout) {
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* text =
        new PaintedText(QStringLiteral("Quadro 1958"), Typography::caption(), Theme::textSecondary());
    text->setTabularDigits(true);
    row->addWidget(text);
    window.show();
    QApplication::processEvents();
    LayoutRequests requests;
    window.installEventFilter(&requests);
    const QSize before = text->sizeHint();
    text->setText(QStringLiteral("Quadro 1959"));
    QApplication::processEvents();
    EXPECT_EQ(text->sizeHint(), before);
    EXPECT_EQ(requests.count, 0);
    text->setText(QStringLiteral("Quadro 19590"));
    QApplication::processEvents();
    EXPECT_GT(text->sizeHint().width(), before.width());
    EXPECT_EQ(requests.count, 1);
}

// A wrapped text with equal digits whose digits alone change (a frame's time under a picture)
// takes the same room at every width and asks for no new layout; one whose words change does. At
// every width it is as high as a view made with the new text.
TEST(PaintedText, AWrappedTextWhoseDigitsAloneChangeAsksForNoNewLayout) {
    const QString first = QStringLiteral("Recorte do vídeo • 00:00:01,2 do quadro 11 de 1958");
    const QString digits = QStringLiteral("Recorte do vídeo • 00:00:07,8 do quadro 41 de 1958");
    const QString words = QStringLiteral("Recorte da imagem • 00:00:07,8 do quadro 41 de 1958");
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* text = new PaintedText(first, Typography::caption(), Theme::textSecondary());
    text->setMaxLines(0);
    text->setTabularDigits(true);
    column->addWidget(text);
    window.resize(120, 200);
    window.show();
    QApplication::processEvents();
    LayoutRequests requests;
    window.installEventFilter(&requests);
    text->setText(digits);
    QApplication::processEvents();
    EXPECT_EQ(requests.count, 0);
    PaintedText fresh(digits, Typography::caption(), Theme::textSecondary());
    fresh.setMaxLines(0);
    fresh.setTabularDigits(true);
    for (const int width : {60, 90, 120, 200, 400}) {
        EXPECT_EQ(text->heightForWidth(width), fresh.heightForWidth(width)) << width;
    }
    text->setText(words);
    QApplication::processEvents();
    EXPECT_EQ(requests.count, 1);
}

namespace {

// A text with equal digits laid out whole at `width` on one line, each digit widened to the widest
// digit's advance: what it looks like, whichever way it is drawn.
std::unique_ptr<QTextLayout> tabularLayout(const QString& text, const QFont& font, qreal width) {
    auto layout = std::make_unique<QTextLayout>(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setAlignment(Qt::AlignLeft);
    layout->setTextOption(option);
    const QFontMetricsF metrics(font);
    qreal widest = 0;
    for (char digit = '0'; digit <= '9'; ++digit) {
        widest = std::max(widest, metrics.horizontalAdvance(QChar(digit)));
    }
    const qreal tracking = font.letterSpacingType() == QFont::AbsoluteSpacing ? font.letterSpacing() : 0;
    QList<QTextLayout::FormatRange> formats;
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i).isDigit() && text.at(i).unicode() < 128) {
            QTextLayout::FormatRange range;
            range.start = i;
            range.length = 1;
            range.format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
            range.format.setFontLetterSpacing(tracking + widest - metrics.horizontalAdvance(text.at(i)));
            formats.append(range);
        }
    }
    layout->setFormats(formats);
    layout->beginLayout();
    layout->createLine().setLineWidth(width);
    layout->endLayout();
    return layout;
}

QImage tabularReference(const QString& text, const QFont& font, const QColor& color, QSize size,
                        qreal ratio) {
    QImage out(size * ratio, QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(ratio);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(color);
    tabularLayout(text, font, size.width())->draw(&painter, QPointF(0, 0));
    return out;
}

QImage renderedAt(QWidget& view, qreal ratio) {
    QImage out(view.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(ratio);
    out.fill(Qt::transparent);
    view.render(&out, QPoint(), QRegion(), QWidget::DrawChildren);
    return out;
}

} // namespace

// A text with equal digits that changes with each frame is drawn on the pixels of the text laid out
// whole, at every device pixel ratio: digits anywhere, glyphs from a fallback font, letters after
// digits, upper case, a cut text, right-to-left text, and after its font changes.
TEST(PaintedText, ANumberWithEqualDigitsIsDrawnOnThePixelsOfItsWholeLayout) {
    const QColor color = Theme::textSecondary();
    PaintedText view(QString(), Typography::caption(), color);
    view.setTabularDigits(true);
    view.resize(240, 16);
    view.show();
    struct Case {
        QString text;
        QFont font = Typography::caption();
        int width = 240;
        bool upperCase = false;
    };
    const QFont tracked = Typography::systemFont(13, QFont::DemiBold, 0.6);
    const Case cases[] = {
        {QStringLiteral("Quadro 1639 • 00:01:05,5")},
        {QStringLiteral("Quadro 1640 • 00:01:05,6")},
        {QStringLiteral("Quadro 1641 • 00:01:05,7")},
        {QStringLiteral("Quadro 99999 • 01:59:59,9")},
        {QStringLiteral("Quadro 1642 • 00:01:05,8")},
        {QStringLiteral("7 trilhas • 12 candidatos")},
        {QStringLiteral("3,5 q/s")},
        {QStringLiteral("1234567890")},
        {QStringLiteral("\u263a 12 \u263a 48 ok")},
        {QStringLiteral("\u263a 97 \u263a 03 ok")},
        {QStringLiteral("Luz em movimento")},
        {QStringLiteral("v2.14 • ativo há 3 min"), Typography::caption(), 240, true},
        {QStringLiteral("Quadro 1643 • 00:01:05,9"), Typography::caption(), 60},
        {QStringLiteral("Canal \u0642\u0646\u0627\u0629 12")},
        {QStringLiteral("\u0642\u0646\u0627\u0629 12 \u2022 34")},
        {QStringLiteral("Quadro 1644 • 00:01:06,0"), tracked},
        {QStringLiteral("Quadro 1645 • 00:01:06,1"), tracked},
        {QStringLiteral("Quadro 1646 • 00:01:06,2"), Symbols::font(10), 400},
        {QStringLiteral("Quadro 1647 • 00:01:06,3")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        view.setFont(c.font);
        view.setUpperCase(c.upperCase);
        view.resize(c.width, 16);
        view.setText(c.text);
        const QString shown = c.upperCase ? c.text.toUpper() : c.text;
        EXPECT_EQ(view.isCut(), c.width < 100);
        EXPECT_EQ(view.displayedText() == shown, c.width >= 100);
        for (qreal ratio : {1.0, 2.0, 1.5}) {
            SCOPED_TRACE(ratio);
            EXPECT_EQ(renderedAt(view, ratio),
                      tabularReference(view.displayedText(), c.font, color, view.size(), ratio));
        }
    }
}

// The size a text with equal digits asks for is that of the text laid out whole. One that keeps its
// size while only its digits change asks its neighbours for no new layout; one whose shape changes
// does, and so does each change of its font.
TEST(PaintedText, ANumberKeepsItsSizeWhileOnlyItsDigitsChange) {
    struct Case {
        QString before;
        QString after;
        bool sameSize;
    };
    const Case cases[] = {
        {QStringLiteral("Quadro 1111 • 00:00:00,0"), QStringLiteral("Quadro 8888 • 59:59:59,9"), true},
        {QStringLiteral("\u263a 12 ok"), QStringLiteral("\u263a 90 ok"), true},
        {QStringLiteral("Quadro 999"), QStringLiteral("Quadro 1000"), false},
        {QStringLiteral("Quadro 1639"), QStringLiteral("Quadro l639"), false},
        {QStringLiteral("12 trilhas"), QStringLiteral("12 trilha"), false},
        {QStringLiteral("Quadro 1639"), QStringLiteral("QUADRO 1639"), false},
        {QStringLiteral("1639 quadros"), QStringLiteral("1639, quadros"), false},
    };
    const auto whole = [](const QString& text, const QFont& font) {
        return int(std::ceil(tabularLayout(text, font, 1e6)->lineAt(0).naturalTextWidth()));
    };
    const QFont font = Typography::caption();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before.toStdString() + " -> " + c.after.toStdString());
        QWidget window;
        auto* row = new QHBoxLayout(&window);
        auto* text = new PaintedText(c.before, font, Theme::textSecondary());
        text->setTabularDigits(true);
        row->addWidget(text);
        window.show();
        QApplication::processEvents();
        EXPECT_EQ(text->sizeHint().width(), whole(c.before, font));
        LayoutRequests requests;
        window.installEventFilter(&requests);
        const QSize before = text->sizeHint();
        text->setText(c.after);
        QApplication::processEvents();
        EXPECT_EQ(text->sizeHint().width(), whole(c.after, font));
        EXPECT_EQ(text->sizeHint() == before, c.sameSize);
        EXPECT_EQ(requests.count, c.sameSize ? 0 : 1);

        const QFont larger = Typography::systemFont(15);
        text->setFont(larger);
        QApplication::processEvents();
        EXPECT_EQ(text->sizeHint().width(), whole(c.after, larger));
        EXPECT_EQ(requests.count, c.sameSize ? 1 : 2);
        window.removeEventFilter(&requests);
    }
}

// A painted text and a chip keep what they drew for the next paint; whatever changes them is drawn
// at the next paint exactly as a view made with the change draws it.
TEST(PaintedText, WhatChangesAfterAPaintIsDrawnAtTheNext) {
    const auto drawn = [](QWidget& view) {
        view.ensurePolished();
        return view.grab().toImage();
    };
    struct Case {
        const char* what;
        std::function<void(PaintedText&)> change;
    };
    const Case cases[] = {
        {"text", [](PaintedText& t) { t.setText("REPLAY 00:00:04"); }},
        {"upper case", [](PaintedText& t) { t.setUpperCase(true); }},
        {"digits", [](PaintedText& t) { t.setTabularDigits(true); }},
        {"lines", [](PaintedText& t) { t.setMaxLines(2); }},
        {"cut in the middle", [](PaintedText& t) { t.setElideMiddle(true); }},
        {"alignment", [](PaintedText& t) { t.setTextAlignment(Qt::AlignRight); }},
        {"font", [](PaintedText& t) { t.setFont(Typography::systemFont(15)); }},
        {"colour", [](PaintedText& t) { t.setColor(Theme::orange()); }},
        {"width", [](PaintedText& t) { t.resize(70, t.height()); }},
    };
    for (const Case& c : cases) {
        const auto make = [] {
            auto text = std::make_unique<PaintedText>("Replay 00:00:03 de 00:00:13",
                                                      Typography::systemFont(13), Theme::textPrimary());
            text->resize(120, 40);
            return text;
        };
        std::unique_ptr<PaintedText> painted = make();
        const QImage before = drawn(*painted);
        c.change(*painted);
        std::unique_ptr<PaintedText> fresh = make();
        c.change(*fresh);
        const QImage after = drawn(*painted);
        EXPECT_NE(after, before) << c.what << ": the change shows";
        EXPECT_EQ(after, drawn(*fresh)) << c.what;
    }

    const auto chip = [](const QString& text, const QColor& color) {
        auto out = std::make_unique<Chip>(text, color);
        out->resize(out->sizeHint());
        return out;
    };
    std::unique_ptr<Chip> painted = chip("REPLAY PAUSADO", Theme::cyan());
    const QImage paused = drawn(*painted);
    painted->setText("REPLAY REPRODUZINDO");
    painted->resize(painted->sizeHint());
    EXPECT_EQ(drawn(*painted), drawn(*chip("REPLAY REPRODUZINDO", Theme::cyan())));
    painted->setColor(Theme::orange());
    EXPECT_EQ(drawn(*painted), drawn(*chip("REPLAY REPRODUZINDO", Theme::orange())));
    EXPECT_NE(drawn(*painted), paused);
}

// A shown line drawn from its template paints, when its new text changes only digits, no more than
// those digits; what the window shows then is what a whole repaint shows. A text of another shape
// (a number with a digit more) is painted whole.
TEST(PaintedText, ANumberOfTheSameShapePaintsOnlyTheDigitsThatChange) {
    QWidget window;
    window.resize(460, 40);
    auto* text = new PaintedText(QStringLiteral("1.015 carregados aqui, 1.015 no catálogo."),
                                 Typography::callout(), Theme::textSecondary(), &window);
    text->setTabularDigits(true);
    text->move(12, 10);
    text->resize(text->sizeHint());
    window.show();
    QApplication::processEvents();
    const auto shown = [&] { return orvane::testing::shownPixels(*text); };
    const qreal digit = QFontMetricsF(text->font()).horizontalAdvance(u'8');
    struct Case {
        QString text;
        // Digits that change: 0 paints the whole line.
        int changed;
    };
    const Case cases[] = {
        {QStringLiteral("1.016 carregados aqui, 1.016 no catálogo."), 2},
        {QStringLiteral("1.016 carregados aqui, 1.017 no catálogo."), 1},
        {QStringLiteral("1.020 carregados aqui, 1.021 no catálogo."), 4},
        {QStringLiteral("10.020 carregados aqui, 10.021 no catálogo."), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        orvane::testing::PaintCounter paints(text);
        text->setText(c.text);
        text->resize(text->sizeHint());
        QApplication::processEvents();
        ASSERT_GT(paints.count, 0);
        if (c.changed == 0) {
            EXPECT_EQ(paints.painted, QRegion(text->rect()));
        } else {
            EXPECT_LE(paints.painted.boundingRect().height(), text->height());
            qint64 area = 0;
            for (const QRect& part : paints.painted) {
                area += qint64(part.width()) * part.height();
                EXPECT_LE(part.width(), 2 * digit + 4) << "a part wider than two digits";
            }
            EXPECT_LE(area, qint64(c.changed * (digit + 4) * text->height()))
                << "more than the changed digits";
        }
        EXPECT_EQ(text->displayedText(), c.text);
        const QImage partly = shown();
        text->repaint();
        EXPECT_EQ(partly, shown()) << "the window differs from a whole repaint";
    }
}
