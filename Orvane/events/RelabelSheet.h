#pragma once
// The sheet in which the operator records a verdict on one event: a classification from the fixed
// list, an optional note and whether the event should teach the scene's learning. Each showing starts
// from the event's latest review (or "indeterminado", no note, off); "Registrar revisão" writes the
// values as the event's review draft, hands it to the model's submission and closes at once.

#include <QDialog>
#include <string>

class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QPushButton;

namespace orvane::app {
class CatalogOperations;
struct CatalogState;
class LinkOperations;
class ReviewOperations;
} // namespace orvane::app
namespace orvane::platform {
class ObservationTracker;
}
namespace orvane::widgets {
class PaintedText;
} // namespace orvane::widgets

namespace orvane::events {

class RelabelSheet : public QDialog {
    Q_OBJECT
public:
    // The link's access, the event with its reviews, and the review's operations that send the new
    // label.
    struct Parts {
        app::LinkOperations& linkOps;
        const app::CatalogState& catalog;
        app::CatalogOperations& catalogOps;
        app::ReviewOperations& reviewOps;
    };

    RelabelSheet(Parts model, std::string eventID, QWidget* parent = nullptr);

    const std::string& eventID() const { return eventID_; }
    // The chosen classification key (kept as the review had it when it is not one of the list's).
    const std::string& classification() const { return classification_; }
    QString note() const;
    bool useAsExample() const;

    QComboBox* picker() const { return picker_; }
    QPlainTextEdit* noteEditor() const { return noteEditor_; }
    QCheckBox* exampleToggle() const { return exampleToggle_; }
    QPushButton* submitButton() const { return submit_; }
    QPushButton* cancelButton() const { return cancel_; }
    widgets::PaintedText* titleView() const { return title_; }

    // Stores the draft, submits it and closes.
    void submitReview();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void loadCurrentVerdict();
    void showClassification();
    void refresh();

    const Parts model_;
    std::string eventID_;
    std::string classification_ = "indeterminado";
    widgets::PaintedText* title_;
    QComboBox* picker_;
    QPlainTextEdit* noteEditor_;
    QCheckBox* exampleToggle_;
    QPushButton* cancel_;
    QPushButton* submit_;
    platform::ObservationTracker* tracker_;
};

} // namespace orvane::events
