#pragma once
// The catalog's list over the model's loaded events, newest first: one row per event, one role that
// carries the whole record. The list follows the model's told changes: an event put first, changed
// in place, removed or appended becomes the matching row span; only a replaced list resets it. The
// list never asks for more events itself (scrolling to its end loads nothing): pages come only when
// the operator asks for them. Main thread only.

#include "app-model/KeyedList.h"
#include "records/Event.h"

#include <QAbstractListModel>
#include <memory>
#include <string>
#include <vector>

namespace orvane::app {
class CatalogOperations;
struct CatalogState;
struct EventListChange;
struct StationState;
} // namespace orvane::app

namespace orvane::events {

class EventListModel : public QAbstractListModel {
    Q_OBJECT
public:
    // The catalogue's events and their told changes, and the station's sources the rows name.
    struct Parts {
        const app::CatalogState& catalog;
        app::CatalogOperations& catalogOps;
        const app::StationState& station;
    };

    // The whole record, as a `const records::Event*` valid until the model's list next changes.
    static constexpr int EventRole = Qt::UserRole + 1;
    // The event's id as text.
    static constexpr int IdRole = Qt::UserRole + 2;

    explicit EventListModel(Parts model, QObject* parent = nullptr);
    ~EventListModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The record of a row of this list (or of a proxy over it), or none.
    static const records::Event* event(const QModelIndex& index);
    const records::Event* eventAt(int row) const;
    // The row of an event id, or -1; one lookup.
    int rowOf(const std::string& id) const;

private:
    void apply(const app::EventListChange& change);
    void insertFirst(const std::string& id);
    void replace(const std::vector<std::string>& ids);
    void remove(const std::vector<std::string>& ids);
    void append(const std::vector<std::string>& ids);
    void resetToModel();
    // After a change of the model's list that nobody told: the rows still match it, else they are
    // rebuilt.
    void checkSoon();
    bool matchesModel() const;

    struct SameID {
        const std::string& operator()(const std::string& id) const { return id; }
    };

    const Parts model_;
    // The rows' event ids, with their rows by id.
    app::KeyedList<std::string, SameID> ids_;
    std::shared_ptr<void> changesToken_;
    std::shared_ptr<void> watch_;
    bool checkPending_ = false;
    // The last change of the model's list was not told.
    bool untold_ = false;
};

} // namespace orvane::events

Q_DECLARE_METATYPE(const orvane::records::Event*)
