#pragma once
// Plain text that the operator can select and copy, wrapped to the width it is given, optionally
// kept to a number of lines: a longer text then shows its first lines with the last one cut and
// ending in "…". The text is never read as markup; assistive technology reads it whole.

#include "widgets/AccessibleView.h"
#include "widgets/LineElider.h"

#include <QLabel>
#include <QString>

namespace orvane::widgets {

class SelectableText : public QLabel, public AccessibleView {
    Q_OBJECT

public:
    explicit SelectableText(QWidget* parent = nullptr);
    SelectableText(const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr);

    // The whole text; `QLabel::text()` is what is shown.
    void setFullText(const QString& text);
    const QString& fullText() const { return fullText_; }

    // 0: as many lines as the text needs.
    void setMaxLines(int lines);
    int maxLines() const { return maxLines_; }

    void setColor(const QColor& color);

    // Lines the whole text needs at `width`, ignoring the limit.
    int naturalLineCount(int width) const;
    // Lines shown at the current width.
    int shownLineCount() const;
    // Whether the shown text is cut.
    bool isCut() const { return cut_; }

    // Read as a static text unless told otherwise (a screen reader never reads a static text's
    // description: a text that has one to be heard is read as what it is in its place, a list item).
    void setAccessibleRole(QAccessible::Role role) { role_ = role; }
    QAccessible::Role accessibleRole() const override { return role_; }
    QString accessibleText() const override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The shown lines at `width`: the whole text, or its first lines with the last one cut.
    QStringList linesAt(int width, bool* cut = nullptr) const;
    void layOut(QTextLayout& layout, const QString& text, qreal width, int lines) const;
    void fit();
    qreal lineHeight() const;

    LineElider elider_;
    QString fullText_;
    int maxLines_ = 0;
    bool cut_ = false;
    QAccessible::Role role_ = QAccessible::StaticText;
};

} // namespace orvane::widgets
