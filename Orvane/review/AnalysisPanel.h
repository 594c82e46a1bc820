#pragma once
// The analysis block of the review screen: asks the engine for an analysis of the event, with or
// without the configured language model, follows the job the model polls, cancels it, and shows
// the deterministic result beside the language model's unconfirmed suggestion. It holds no state:
// the screen hands it the model's values at each refresh, and its buttons call the model.

#include "records/AnalysisJob.h"
#include "records/Provider.h"

#include <QWidget>
#include <optional>
#include <string>

class QCheckBox;
class QPushButton;
class QVBoxLayout;

namespace orvane::app {
class CatalogOperations;
class NavigationOperations;
class ReviewOperations;
} // namespace orvane::app
namespace orvane::widgets {
class ActivitySpinner;
} // namespace orvane::widgets

namespace orvane::review {

struct AnalysisInputs {
    std::optional<records::AnalysisJob> job;
    std::optional<records::ProviderStatus> provider;
    bool connected = false;
    bool readOnly = false;
    bool useLLM = false;
    bool operator==(const AnalysisInputs&) const = default;
};

class AnalysisPanel : public QWidget {
    Q_OBJECT
public:
    // The catalogue's analysis operations, the review's language-model switch, and the navigation that
    // opens a related event's review.
    struct Parts {
        app::NavigationOperations& navigationOps;
        app::CatalogOperations& catalogOps;
        app::ReviewOperations& reviewOps;
    };

    AnalysisPanel(Parts model, std::string eventID, QWidget* parent = nullptr);

    void setInputs(AnalysisInputs inputs);
    const AnalysisInputs& inputs() const { return inputs_; }

    QCheckBox* llmBox() const { return llmBox_; }
    QPushButton* analyseButton() const { return analyse_; }
    QPushButton* cancelButton() const { return cancel_; }

private:
    void rebuildBody();
    QWidget* jobBlock(const records::AnalysisJob& job);
    QWidget* deterministicBox(const records::DeterministicResult& result, QWidget* parent);
    QWidget* llmBox(const records::LLMResult& result, QWidget* parent);

    const Parts model_;
    const std::string eventID_;
    AnalysisInputs inputs_;
    bool built_ = false;
    QCheckBox* llmBox_;
    QPushButton* analyse_;
    QPushButton* cancel_;
    QVBoxLayout* body_;
};

} // namespace orvane::review
