/*
 * Builds plain-text labels, titled panels and row lists with shared fonts, colors and spacings,
 * and keeps windows with wrapped text tall enough. The builders put their widgets into the layout
 * they are given and return the inner label or column for the caller to fill. fitSheetHeight()
 * depends on runNestedLayouts() for current measurements, so it belongs after the last change of
 * text or visibility.
 */
#include "settings/ProcessorsWidgets.h"

#include "presentation/Theme.h"
#include "settings/SettingsForm.h"
#include "widgets/PanelModifier.h"
#include "widgets/ProminentButton.h"
#include "widgets/Typography.h"
#include "widgets/WidgetParts.h"

#include <QLayoutItem>
#include <QList>
#include <QPalette>
#include <QPushButton>
#include <QWidget>
#include <algorithm>

namespace orvane::settings {

using presentation::Theme;

void setTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

QLabel* textLine(const QString& text, const QFont& font, const QColor& color, QLayout* into, const char* name,
                 bool wraps) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wraps);
    label->setFont(font);
    setTextColor(label, color);
    if (name != nullptr) {
        label->setObjectName(QString::fromLatin1(name));
    }
    // Without a layout the label has no parent yet, so the caller has to place it or delete it.
    if (into != nullptr) {
        into->addWidget(label);
    }
    return label;
}

QVBoxLayout* titledSection(const QString& title, QVBoxLayout* into, const char* name, QLabel** titleLabel) {
    auto* section = new QWidget();
    if (name != nullptr) {
        section->setObjectName(QString::fromLatin1(name));
    }
    auto* stack = widgets::stack(section, 6);
    auto* heading = new QLabel(title, section);
    heading->setObjectName("sectionTitle");
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(widgets::Typography::systemFont(13, QFont::DemiBold));
    stack->addWidget(heading);
    if (titleLabel != nullptr) {
        *titleLabel = heading;
    }
    auto* content = new QWidget();
    auto* layout = widgets::stack(content, 8);
    stack->addWidget(widgets::panel(content, 12));
    into->addWidget(section);
    return layout;
}

QVBoxLayout* rowList(QVBoxLayout* into, const char* name) {
    auto* list = new QWidget();
    list->setObjectName(QString::fromLatin1(name));
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(8);
    into->addWidget(list);
    return rows;
}

void makeDestructive(QPushButton* button) {
    QPalette palette = button->palette();
    // The disabled group keeps its usual color, so a disabled button does not look ready to
    // destroy anything.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::ButtonText, Theme::red());
    }
    button->setPalette(palette);
    button->setProperty("destructive", true);
}

void fitWrapped(QLabel* label, int width) {
    // Zero for an empty text also lifts the minimum that an earlier, longer text left behind.
    label->setMinimumHeight(label->text().isEmpty() ? 0 : label->heightForWidth(width));
}

void runNestedLayouts(QWidget* widget) {
    const QList<QWidget*> nested = widget->findChildren<QWidget*>();
    // findChildren() lists a parent before its descendants, so walking the list backwards reaches
    // the inner layouts first.
    for (auto inner = nested.crbegin(); inner != nested.crend(); ++inner) {
        if (QLayout* own = (*inner)->layout(); own != nullptr && !(*inner)->isWindow()) {
            own->activate();
        }
    }
    if (QLayout* own = widget->layout()) {
        own->activate();
    }
}

void fitSheetHeight(QWidget* sheet) {
    QLayout* layout = sheet->layout();
    if (layout == nullptr) {
        return;
    }
    // Text just set or a body just shown counts with its wrapped height.
    runNestedLayouts(sheet);
    int needed = layout->totalMinimumSize().height();
    if (layout->hasHeightForWidth()) {
        // Wrapped text can need more than the plain minimum: with a minimum of 300 and 340 at the
        // current width, the sheet gets 340.
        needed = std::max(needed, layout->totalHeightForWidth(sheet->width()));
    }
    sheet->setMinimumHeight(needed);
    // A sheet that is already taller keeps its height; nothing here shrinks it.
    if (sheet->height() < needed) {
        sheet->resize(sheet->width(), needed);
    }
}

} // namespace orvane::settings
