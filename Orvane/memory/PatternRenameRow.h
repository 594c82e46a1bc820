#pragma once
// Renames one rule in place: "Renomear" opens a name field seeded with the rule's name, "Salvar"
// sends the trimmed name (at most 120 characters) and closes at once, "Cancelar" closes without
// sending, and so does Esc while the row is open. Return in the field does not save. The name field
// takes the width its buttons leave, up to 200 points, so the row fits a narrow column.

#include "records/Pattern.h"

#include <QWidget>

class QLineEdit;
class QPushButton;

namespace orvane::platform {
class ObservationTracker;
}

namespace orvane::app {
class LinkOperations;
class MemoryOperations;
} // namespace orvane::app

namespace orvane::memory {

class PatternRenameRow : public QWidget {
    Q_OBJECT
public:
    // `link` tells whether the processor takes writes; `memory` renames the rule.
    PatternRenameRow(app::LinkOperations& link, app::MemoryOperations& memory, records::Pattern pattern,
                     QWidget* parent = nullptr);

    // The rule the row renames (the detail shown may move on to a newer copy of the same rule).
    void setPattern(records::Pattern pattern);
    bool editing() const { return editing_; }
    QString label() const;

    void beginRename();
    void save();
    void cancel();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();

    app::LinkOperations& link_;
    app::MemoryOperations& memory_;
    records::Pattern pattern_;
    bool editing_ = false;

    QPushButton* rename_;
    QLineEdit* field_;
    QPushButton* save_;
    QPushButton* cancel_;
    platform::ObservationTracker* tracker_ = nullptr;
};

} // namespace orvane::memory
