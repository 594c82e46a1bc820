#pragma once
// The review screen's history of the operator's verdicts on the event, newest revision first: which
// were reverted, which were given to the scene memory as examples, and a "Reverter" button for each
// revision that can still be reverted. The screen hands it the model's list at each refresh.
//
// The list is built anew when it changes; a "Reverter" that held the focus hands it to the same
// revision's button, else to the one now in its place, else to the control before the list. A
// revision that comes back reverted is said as it shows.

#include "records/ReviewRevision.h"

#include <QWidget>
#include <string>
#include <vector>

class QVBoxLayout;

namespace orvane::app {
class ReviewOperations;
}
namespace orvane::review {

struct HistoryInputs {
    std::vector<records::ReviewRevision> revisions; // as the model holds them
    bool readOnly = false;
    bool operator==(const HistoryInputs&) const = default;
};

class RevisionHistory : public QWidget {
    Q_OBJECT
public:
    // It takes the review operations, whose revert its "Reverter" buttons call.
    RevisionHistory(app::ReviewOperations& reviews, std::string eventID, QWidget* parent = nullptr);

    void setInputs(HistoryInputs inputs);

private:
    void rebuild();
    QWidget* row(const records::ReviewRevision& revision);
    // Where the focus goes from a "Reverter" of the list built before.
    QWidget* focusAfterRebuild(const QVariant& revision, int place) const;

    app::ReviewOperations& reviews_;
    const std::string eventID_;
    HistoryInputs inputs_;
    bool built_ = false;
    QVBoxLayout* rows_;
};

} // namespace orvane::review
