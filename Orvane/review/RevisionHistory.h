#pragma once
// The review screen's history of the operator's verdicts on the event, newest revision first: which
// were reverted, which were given to the scene memory as examples, and a "Reverter" button for each
// revision that can still be reverted. The screen hands it the model's list at each refresh.

#include "app-model/ModelView.h"
#include "records/ReviewRevision.h"

#include <QWidget>
#include <string>
#include <vector>

class QVBoxLayout;

namespace orvane::review {

struct HistoryInputs {
    std::vector<records::ReviewRevision> revisions; // as the model holds them
    bool readOnly = false;
    bool operator==(const HistoryInputs&) const = default;
};

class RevisionHistory : public QWidget {
    Q_OBJECT
public:
    RevisionHistory(app::ModelView model, std::string eventID, QWidget* parent = nullptr);

    void setInputs(HistoryInputs inputs);

private:
    void rebuild();
    QWidget* row(const records::ReviewRevision& revision);

    const app::ModelView model_;
    const std::string eventID_;
    HistoryInputs inputs_;
    bool built_ = false;
    QVBoxLayout* rows_;
};

} // namespace orvane::review
