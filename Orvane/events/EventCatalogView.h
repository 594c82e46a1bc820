#pragma once
// The "Eventos" screen: the loaded events in a table with a thumbnail per row, narrowed by camera,
// review state and a search; selecting a row shows the event in the inspector, a double click opens
// its review, and the row menu asks for its context or deletes it after a confirmation. Paging,
// reloads and every action go through the model; the screen keeps only its search text, review
// filter and whether the history sheet is open.

#include "events/CatalogFilter.h"

#include <QPersistentModelIndex>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QLineEdit;
class QAbstractItemView;
class QMenu;
class QModelIndex;
class QPushButton;
class QStackedWidget;
class QLabel;

namespace orvane::app {
class CatalogOperations;
struct CatalogState;
class LinkOperations;
struct LinkState;
class NavigationOperations;
struct NavigationState;
class ReviewOperations;
class StationOperations;
struct StationState;
} // namespace orvane::app
namespace orvane::connection {
class RemoteImageStore;
}
namespace orvane::platform {
class ObservationTracker;
}
namespace orvane::widgets {
class EmptyHint;
class PaintedText;
class PlainSymbolButton;
} // namespace orvane::widgets

namespace orvane::events {

class CatalogFilterProxy;
class EventCatalogDelegate;
class EventListModel;
class EventThumbnailLoader;

class EventCatalogView : public QWidget {
    Q_OBJECT
public:
    // The link, the selection and its navigation, the catalogue and its operations, the station's
    // sources, the review's operations its rows open, and what its list, delegate and history take.
    struct Parts {
        const app::LinkState& link;
        app::LinkOperations& linkOps;
        const app::NavigationState& navigation;
        app::NavigationOperations& navigationOps;
        const app::CatalogState& catalog;
        app::CatalogOperations& catalogOps;
        const app::StationState& station;
        app::StationOperations& stationOps;
        app::ReviewOperations& reviewOps;
    };

    // Asks the operator to confirm a deletion: the message and the informative text; true for "Excluir".
    using ConfirmDelete = std::function<bool(const QString& message, const QString& informative)>;
    // Makes the content of the continuous-history sheet.
    using HistorySheet = std::function<QWidget*(QWidget* parent)>;

    explicit EventCatalogView(Parts model, QWidget* parent = nullptr);
    EventCatalogView(Parts model, connection::RemoteImageStore& store, QWidget* parent = nullptr);
    ~EventCatalogView() override;

    void setConfirmDelete(ConfirmDelete confirm) { confirmDelete_ = std::move(confirm); }
    void setHistorySheet(HistorySheet sheet) { historySheet_ = std::move(sheet); }

    // The filter the screen asks for (applied after its pause).
    CatalogFilterState filterState() const;
    // The events the table shows now, in order.
    std::vector<std::string> shownIDs() const;
    // The header's count line.
    QString countText() const;

    // The row menu of event `id`, as the table's secondary click shows it.
    QMenu* rowMenu(const std::string& id, QWidget* parent);
    // "Excluir evento…" of the row menu: the confirmation, then the deletion.
    void confirmDelete(const std::string& id);
    // Writes the camera filter, as a choice in the camera picker does ("" for all cameras).
    void chooseCamera(const std::string& value);

    QAbstractItemView* list() const { return list_; }
    CatalogFilterProxy* proxy() const { return proxy_; }
    EventListModel* listModel() const { return listModel_; }
    EventThumbnailLoader* thumbnails() const { return thumbnails_; }
    EventCatalogDelegate* delegate() const { return delegate_; }
    bool showHistory() const { return showHistory_; }

private:
    void build();
    void refresh();
    void refreshSoon();
    void refreshPickers();
    void refreshSelection();
    void refreshEmptyState();
    void requestFilter(bool typing);
    void chosenByOperator(const QModelIndex& index);
    void clearedByOperator();
    void openHistory();

    const Parts model_;
    connection::RemoteImageStore& store_;
    ConfirmDelete confirmDelete_;
    HistorySheet historySheet_;

    QString searchText_;
    std::string reviewFilter_ = "all";
    bool showHistory_ = false;
    std::optional<CatalogFilterState> requested_;
    std::vector<records::Source> pickerSources_;
    // A camera filter for a source that is not listed, shown as an entry of its own.
    std::optional<std::string> pickerUnlisted_;
    bool updating_ = false;
    // The row whose menu is open: the marked one until the menu closes, whatever the selection is.
    QPersistentModelIndex menuRow_;
    bool refreshPending_ = false;

    EventListModel* listModel_ = nullptr;
    CatalogFilterProxy* proxy_ = nullptr;
    EventThumbnailLoader* thumbnails_ = nullptr;
    EventCatalogDelegate* delegate_ = nullptr;

    widgets::PaintedText* count_ = nullptr;
    QPushButton* history_ = nullptr;
    QPushButton* more_ = nullptr;
    widgets::PlainSymbolButton* reload_ = nullptr;
    QLineEdit* search_ = nullptr;
    QComboBox* reviewPicker_ = nullptr;
    QComboBox* cameraPicker_ = nullptr;
    QStackedWidget* content_ = nullptr;
    QWidget* table_ = nullptr;
    QAbstractItemView* list_ = nullptr;
    QStackedWidget* empty_ = nullptr;
    QWidget* loadingState_ = nullptr;
    QWidget* emptyState_ = nullptr;
    QWidget* failedState_ = nullptr;
    widgets::PaintedText* failedText_ = nullptr;
    // The failure of the last page asked for, above the rows when there are rows to show.
    QWidget* failedBanner_ = nullptr;
    widgets::PaintedText* failedBannerText_ = nullptr;
    platform::ObservationTracker* tracker_ = nullptr;
};

} // namespace orvane::events
