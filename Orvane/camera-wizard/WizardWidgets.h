#pragma once
// Small pieces the wizard's steps are built from: wrapped plain-text labels, text updates that
// leave an unchanged widget alone, the prominent button look and the origin card.

#include "app-model/CameraWizardDraft.h"
#include "widgets/WidgetParts.h"

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>
#include <optional>
#include <string>

class QLineEdit;
class QBoxLayout;

namespace orvane::camera_wizard {

using widgets::clearLayout;
using widgets::divider;

// A plain-text label that wraps over as many lines as it needs.
QLabel* textLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent,
                  const char* objectName = nullptr, bool wrap = true);
void setLabel(QLabel* label, const std::string& text);
void setLabelColor(QLabel* label, const QColor& color);
// Puts `text` in the field only when it differs, so that typing keeps its cursor.
void setField(QLineEdit* field, const std::string& text);
void setHelp(QWidget* widget, const std::optional<std::string>& help);
// The caption-style label over a field.
QLabel* fieldLabel(const QString& text, QWidget* parent);

// One card of the origin step: symbol, title, description and an optional note.
class OriginCard : public QAbstractButton {
    Q_OBJECT
public:
    OriginCard(app::WizardSourceKind kind, QWidget* parent = nullptr);

    app::WizardSourceKind kind() const { return kind_; }
    void setSelected(bool selected);
    bool selected() const { return selected_; }
    void setNote(const std::optional<std::string>& note);
    QString noteText() const;
    void setAvailable(bool available);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void restyle();

    app::WizardSourceKind kind_;
    bool selected_ = false;
    bool available_ = true;
    QLabel* symbol_;
    QLabel* title_;
    QLabel* description_;
    QLabel* note_;
};

// A row of a list that is pressed as a whole (a camera found on the processor): a rounded ground of
// `fill` under the labels laid out in it, which draw in the colours they were given (not in the
// button's text colour, as labels inside a push button do).
class ChoiceRow : public QAbstractButton {
    Q_OBJECT
public:
    ChoiceRow(const QColor& fill, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor fill_;
};

} // namespace orvane::camera_wizard
