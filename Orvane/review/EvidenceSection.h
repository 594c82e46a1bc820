#pragma once
// The evidence of the event's primary object in the review inspector: qualification and scene
// regions, the engine's and a finished language-model analysis's hypotheses, the measurements, the
// time reference, the limitations, what the scene memory recognised and the public-context check
// with its matches. States facts with their provenance; its one action is "Consultar".

#include "records/AnalysisJob.h"
#include "records/Event.h"
#include "records/Track.h"

#include <QWidget>
#include <optional>
#include <string>
#include <vector>

class QPushButton;
class QVBoxLayout;

namespace orvane::app {
class ReviewOperations;
}
namespace orvane::widgets {
class Disclosure;
}

namespace orvane::review {

struct EvidenceInputs {
    std::optional<records::Event> event;
    std::optional<std::vector<records::Track>> tracks;
    std::optional<records::AnalysisJob> job;
    bool readOnly = false;
    bool operator==(const EvidenceInputs&) const = default;
};

class EvidenceSection : public QWidget {
    Q_OBJECT
public:
    // It takes the review operations, whose public-context check "Consultar" calls.
    EvidenceSection(app::ReviewOperations& reviews, std::string eventID, QWidget* parent = nullptr);

    void setInputs(EvidenceInputs inputs);
    QPushButton* consultButton() const { return consult_; }

private:
    void rebuild();
    void addMeasurements(const records::Event& event);

    app::ReviewOperations& reviews_;
    const std::string eventID_;
    EvidenceInputs inputs_;
    bool built_ = false;
    QVBoxLayout* body_;
    QPushButton* consult_ = nullptr;
    widgets::Disclosure* measurements_ = nullptr;
    bool measurementsOpen_ = false;
};

} // namespace orvane::review
