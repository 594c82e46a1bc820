/*
 * Presents the catalogue's loaded events as a flat Qt list that stores only their ids; the records
 * stay in the catalogue and are looked up when a row is read. Changes arrive on two paths: a told
 * change goes to apply(), which edits the ids and signals the matching rows, while the plain
 * change watch schedules a check for changes that came without a telling. The paths meet in
 * untold_, which the watch sets and apply() clears. After construction, edits to ids_ sit between
 * Qt's begin and end calls, and resetToModel() is the fallback when ids and catalogue disagree.
 */
#include "events/EventListModel.h"

#include "app-model/CatalogState.h"
#include "app-model/StationState.h"
#include "events/CatalogRowTexts.h"
#include "events/EventThumbnail.h"
#include "records/Event.h"

#include <QTimer>
#include <algorithm>
#include <unordered_set>

namespace orvane::events {

EventListModel::EventListModel(Parts model, QObject* parent)
    : QAbstractListModel(parent)
    , model_(model) {
    // The ids are copied before either subscription starts, so the first told change already finds
    // rows to work on.
    for (const records::Event& event : model_.catalog.events.peek()) {
        ids_.pushBack(event.id);
    }
    changesToken_ =
        model_.catalog.eventChanges.listen([this](const app::EventListChange& change) { apply(change); });
    auto subscription =
        std::make_shared<platform::Subscription>(model_.catalog.events.onChange([this] { checkSoon(); }));
    watch_ = subscription;
}

EventListModel::~EventListModel() = default;

int EventListModel::rowCount(const QModelIndex& parent) const {
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(ids_.size());
}

const records::Event* EventListModel::eventAt(int row) const {
    if (row < 0 || row >= static_cast<int>(ids_.size())) {
        return nullptr;
    }
    const app::EventList& events = model_.catalog.events.peek();
    const auto index = static_cast<std::size_t>(row);
    // Rows and records normally share positions, so comparing one id spares the lookup.
    if (index < events.size() && events[index].id == ids_[index]) {
        return &events[index];
    }
    // Between a change and its telling the rows may be out of step; find the event by its id.
    return events.find(ids_[index]);
}

int EventListModel::rowOf(const std::string& id) const {
    const std::optional<std::size_t> row = ids_.position(id);
    return row ? static_cast<int>(*row) : -1;
}

QVariant EventListModel::data(const QModelIndex& index, int role) const {
    // An index of another model, such as a proxy over this list, is refused here because its row
    // number would mean a different event.
    if (!index.isValid() || index.model() != this) {
        return {};
    }
    const records::Event* event = eventAt(index.row());
    if (!event) {
        return {};
    }
    switch (role) {
    case EventRole:
        // The pointer leads into the catalogue's own list; no record is copied for a row.
        return QVariant::fromValue(event);
    case IdRole:
        return QString::fromStdString(event->id);
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return QString::fromStdString(CatalogRowTexts::title(*event));
    case Qt::AccessibleDescriptionRole: {
        // The rest of what the row shows of the event itself, as a screen reader reads it after the
        // title: its thumbnail (with the keyframe's tag drawn on it) first.
        const std::optional<std::string> keyframe = EventThumbnail::keyframeName(*event);
        const std::string picture =
            keyframe ? EventThumbnail::accessibilityLabel(true) + ": " + EventThumbnail::tagText(*keyframe)
                     : EventThumbnail::accessibilityLabel(false);
        const CatalogRowTexts::Time time = CatalogRowTexts::time(*event);
        const std::string said =
            picture + " · " + CatalogRowTexts::description(*event) + " · " +
            CatalogRowTexts::mediaSummary(*event) + " · " + time.line + " " + time.caption + " · " +
            CatalogRowTexts::camera(*event, model_.station.sources.peek()) + " · " +
            model_.catalogOps.durationText(*event) + " · " + CatalogRowTexts::review(*event).text;
        return QString::fromStdString(said);
    }
    default:
        return {};
    }
}

QHash<int, QByteArray> EventListModel::roleNames() const {
    return {{EventRole, "event"}, {IdRole, "eventId"}, {Qt::DisplayRole, "display"}};
}

const records::Event* EventListModel::event(const QModelIndex& index) {
    // Going through index.data() instead of eventAt() lets a proxy translate its row first. An
    // invalid index yields an invalid value and so a null pointer.
    const QVariant value = index.data(EventRole);
    return value.isValid() ? value.value<const records::Event*>() : nullptr;
}

void EventListModel::apply(const app::EventListChange& change) {
    using Kind = app::EventListChange::Kind;
    // The change just made is told: the list follows it here.
    untold_ = false;
    switch (change.kind) {
    case Kind::replacedAll:
        resetToModel();
        return;
    case Kind::insertedFirst:
        // Each id goes in at row 0 in turn, so of several new ids the last one ends on top.
        for (const std::string& id : change.ids) {
            insertFirst(id);
        }
        break;
    case Kind::replaced:
        replace(change.ids);
        break;
    case Kind::removed:
        remove(change.ids);
        break;
    case Kind::appended:
        append(change.ids);
        break;
    }
    // If following the change row by row left a different number of rows than the catalogue holds,
    // the rows are rebuilt from it.
    if (ids_.size() != model_.catalog.events.peek().size()) {
        resetToModel();
    }
}

void EventListModel::insertFirst(const std::string& id) {
    // An id already listed keeps its row and is only signalled as changed, so it does not get a
    // second row.
    if (rowOf(id) >= 0) {
        replace({id});
        return;
    }
    beginInsertRows(QModelIndex(), 0, 0);
    ids_.pushFront(id);
    endInsertRows();
}

void EventListModel::replace(const std::vector<std::string>& ids) {
    std::vector<int> rows;
    for (const std::string& id : ids) {
        if (const int row = rowOf(id); row >= 0) {
            rows.push_back(row);
        }
    }
    // Sorting brings neighbours together. Rows 2, 3, 3, 5 give two signals, 2 to 3 and 5 to 5; the
    // <= in the loop lets a repeated row fall into the same run.
    std::ranges::sort(rows);
    // One signal per run of neighbouring rows.
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] <= rows[j] + 1) {
            ++j;
        }
        emit dataChanged(index(rows[i]), index(rows[j]));
        i = j + 1;
    }
}

void EventListModel::remove(const std::vector<std::string>& ids) {
    const std::unordered_set<std::string> gone(ids.begin(), ids.end());
    // From the end, so earlier rows keep their numbers; one signal per run of neighbouring rows.
    int row = static_cast<int>(ids_.size()) - 1;
    while (row >= 0) {
        if (!gone.contains(ids_[static_cast<std::size_t>(row)])) {
            --row;
            continue;
        }
        int first = row;
        while (first > 0 && gone.contains(ids_[static_cast<std::size_t>(first - 1)])) {
            --first;
        }
        // Qt takes an inclusive last row, while erase() gets an end one past it. With rows 1, 2
        // and 4 of five gone, row 4 is removed first, then 1 to 2 in one step.
        beginRemoveRows(QModelIndex(), first, row);
        ids_.erase(static_cast<std::size_t>(first), static_cast<std::size_t>(row) + 1);
        endRemoveRows();
        row = first - 1;
    }
}

void EventListModel::append(const std::vector<std::string>& ids) {
    std::vector<std::string> fresh;
    for (const std::string& id : ids) {
        if (!ids_.contains(id)) {
            fresh.push_back(id);
        }
    }
    // Without new ids the last row passed to beginInsertRows() would lie before the first, which
    // Qt does not accept.
    if (fresh.empty()) {
        return;
    }
    const int first = static_cast<int>(ids_.size());
    // The span is computed from the size before insertion: ten rows and three new ids announce
    // rows 10 to 12.
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(fresh.size()) - 1);
    for (std::string& id : fresh) {
        ids_.pushBack(std::move(id));
    }
    endInsertRows();
}

void EventListModel::resetToModel() {
    beginResetModel();
    std::vector<std::string> ids;
    ids.reserve(model_.catalog.events.peek().size());
    for (const records::Event& event : model_.catalog.events.peek()) {
        ids.push_back(event.id);
    }
    ids_ = app::KeyedList<std::string, SameID>(std::move(ids));
    endResetModel();
}

// Compares ids and their order only; a record whose contents changed still matches, which is why
// checkSoon() signals all rows after a match.
bool EventListModel::matchesModel() const {
    const app::EventList& events = model_.catalog.events.peek();
    if (events.size() != ids_.size()) {
        return false;
    }
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (events[i].id != ids_[i]) {
            return false;
        }
    }
    return true;
}

void EventListModel::checkSoon() {
    // Every change is untold until its telling (which comes right after it) says otherwise.
    untold_ = true;
    // Several changes before the timer fires share one check.
    if (checkPending_) {
        return;
    }
    checkPending_ = true;
    // The zero delay lets the telling run first and clear untold_. With this as context, the call
    // is dropped if the list is destroyed meanwhile.
    QTimer::singleShot(0, this, [this] {
        checkPending_ = false;
        const bool untold = untold_;
        untold_ = false;
        // A told change was followed row by row already (and its length checked); only an untold
        // one needs the walk over every row.
        if (!untold) {
            return;
        }
        if (!matchesModel()) {
            resetToModel();
        } else if (!ids_.empty()) {
            // A change nobody told: the same events, some of them changed somewhere.
            emit dataChanged(index(0), index(static_cast<int>(ids_.size()) - 1));
        }
    });
}

} // namespace orvane::events
