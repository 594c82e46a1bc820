#pragma once
// The inspector column of the review of one event: the object-profile card, the clip protection
// switch, the evidence of the primary object, the verdict form, "Registrar revisão" and "Exportar",
// the outcome of the last export and the verdict the engine holds now.
//
// The verdict being written lives in the model (`reviewDrafts`): every change of a form control
// stores the whole draft under the event id at once, so it survives leaving the review. Everything
// else is read from the model at each refresh.

#include <QWidget>
#include <optional>
#include <string>

class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QScrollArea;
class QPushButton;

namespace orvane::app {
struct BusyState;
class CatalogOperations;
struct CatalogState;
class LinkOperations;
struct LinkState;
class ReviewOperations;
struct ReviewState;
class StationOperations;
} // namespace orvane::app
namespace orvane::platform {
class ObservationTracker;
}
namespace orvane::widgets {
class Disclosure;
class PaintedText;
class SelectableText;
} // namespace orvane::widgets

namespace orvane::review {

class EvidenceSection;
class ReplayObjectProfileView;

class ReviewInspector : public QWidget {
    Q_OBJECT
public:
    // The link, whose access its controls follow, the event and its protection, the review's draft
    // and operations, the busy keys of a submission, and what its profile card takes.
    struct Parts {
        const app::LinkState& link;
        app::LinkOperations& linkOps;
        const app::CatalogState& catalog;
        app::CatalogOperations& catalogOps;
        app::StationOperations& stationOps;
        const app::ReviewState& review;
        app::ReviewOperations& reviewOps;
        const app::BusyState& busyKeys;
    };

    ReviewInspector(Parts model, std::string eventID, QWidget* parent = nullptr);

    QCheckBox* protectSwitch() const { return protect_; }
    QComboBox* classification() const { return classification_; }
    QPlainTextEdit* note() const { return note_; }
    QCheckBox* useAsExample() const { return example_; }
    QPushButton* submitButton() const { return submit_; }
    QPushButton* exportButton() const { return export_; }
    QScrollArea* scrollArea() const { return scroll_; }
    ReplayObjectProfileView* profile() const { return profile_; }
    EvidenceSection* evidences() const { return evidences_; }
    widgets::Disclosure* evidenceGroup() const { return evidenceGroup_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void storeDraft();
    void revealExportSoon();

    const Parts model_;
    const std::string eventID_;
    ReplayObjectProfileView* profile_;
    widgets::PaintedText* clipIcon_;
    widgets::PaintedText* clipLabel_;
    QCheckBox* protect_;
    widgets::Disclosure* evidenceGroup_;
    EvidenceSection* evidences_;
    QWidget* form_;
    widgets::PaintedText* primaryNotice_;
    QComboBox* classification_;
    QPlainTextEdit* note_;
    QCheckBox* example_;
    QPushButton* submit_;
    QPushButton* export_;
    widgets::SelectableText* exportResult_;
    // The export line last shown: a new one is scrolled into view.
    std::optional<std::string> shownExport_;
    bool refreshed_ = false;
    // A new export line is being brought into view.
    bool revealExport_ = false;
    QScrollArea* scroll_;
    widgets::PaintedText* currentReview_;
    platform::ObservationTracker* tracker_;
    bool updating_ = false;
};

} // namespace orvane::review
