#pragma once
// The sheet of the engine's continuous recording: the segments of all cameras or of one, how many
// hours the recording keeps and how much storage it takes, and one segment played after it was
// downloaded whole into a temporary file of the private folder.
//
// The sheet reads the model and calls the model's API client itself, with reads only; it writes
// nothing to the engine or the model. Its state is its own and starts anew with every sheet. A list
// answer applies only while the client it came through is still the model's current one and the
// camera it was asked for is still the chosen one. One download runs at a time: opening a segment
// cancels the running download and ends the playback before it. The temporary file of a segment is
// removed when its download fails, is cancelled or ends for an outdated connection, when another
// segment is opened, when the connection changes and when the sheet goes away.

#include "connection/EndpointGeneration.h"
#include "player/ReviewPlayback.h"
#include "records/ContinuousPage.h"

#include <QPointer>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

class QComboBox;
class QListView;
class QPushButton;
class QWidget;

namespace orvane::app {
class LinkOperations;
struct LinkState;
struct NavigationState;
class StationOperations;
struct StationState;
} // namespace orvane::app
namespace orvane::connection {
class APIClient;
}
namespace orvane::platform {
class ObservationTracker;
}
namespace orvane::widgets {
class PaintedText;
class SelectableText;
} // namespace orvane::widgets

namespace orvane::events {

class ContinuousHistoryPlayer;
class ContinuousSegmentListModel;

class ContinuousHistoryView : public QWidget {
    Q_OBJECT
public:
    // The link, whose client reads the history, the selected source, and the station's sources and
    // operations.
    struct Parts {
        const app::LinkState& link;
        app::LinkOperations& linkOps;
        const app::NavigationState& navigation;
        const app::StationState& station;
        app::StationOperations& stationOps;
    };

    // The two engine reads of the sheet; tests put scripted ones in their place. Each gets the
    // client to go through and keeps it while it runs.
    struct Requests {
        std::function<QCoro::Task<records::ContinuousPage>(std::shared_ptr<connection::APIClient> client,
                                                           std::string sourceID)>
            segments;
        std::function<QCoro::Task<void>(std::shared_ptr<connection::APIClient> client, std::string segmentID,
                                        std::filesystem::path destination, std::stop_token stop)>
            download;

        // Through the client's continuous-recording calls.
        static Requests engine();
    };

    // The name of every temporary segment file starts with this.
    static constexpr std::string_view temporaryPrefix = "continuous-preview-";
    // The private folder the temporary segment files are made in. Throws PrivateFolderError.
    static std::filesystem::path temporaryFolder();

    explicit ContinuousHistoryView(Parts model, QWidget* parent = nullptr);
    ContinuousHistoryView(Parts model, Requests requests, player::ReviewPlayback::DecoderFactory decoders,
                          QWidget* parent = nullptr);
    ~ContinuousHistoryView() override;

    // Reads the segment list of the chosen camera.
    void reload();
    // Downloads segment `id` and plays it.
    void open(const std::string& segmentID);
    // Stops and forgets the playback and removes its file.
    void clearPlayback();
    // The camera picker's choice ("" for all cameras).
    void chooseCamera(const std::string& sourceID);
    // The list's selection.
    void select(const std::optional<std::string>& segmentID);

    const std::vector<records::ContinuousSegment>& segments() const { return segments_; }
    const std::optional<records::ContinuousStatus>& status() const { return status_; }
    const std::string& sourceID() const { return sourceID_; }
    bool loading() const { return loading_; }
    const std::optional<std::string>& error() const { return error_; }
    const std::optional<std::string>& selectedID() const { return selectedID_; }
    player::ReviewPlayback* player() const { return player_.get(); }
    const std::optional<std::filesystem::path>& localFile() const { return localFile_; }
    const std::optional<std::string>& playingID() const { return playingID_; }

    QComboBox* cameraPicker() const { return cameraPicker_; }
    QListView* list() const { return list_; }
    ContinuousHistoryPlayer* playerView() const { return playerView_; }

signals:
    // "Fechar": the sheet should go.
    void closeRequested();

protected:
    void showEvent(QShowEvent* event) override;

private:
    static QCoro::Task<void> finishReload(QPointer<ContinuousHistoryView> self,
                                          std::shared_ptr<connection::APIClient> client,
                                          std::string requested, QCoro::Task<records::ContinuousPage> answer);
    static QCoro::Task<void> finishDownload(QPointer<ContinuousHistoryView> self,
                                            std::shared_ptr<connection::APIClient> client,
                                            std::string segmentID, std::filesystem::path destination,
                                            std::shared_ptr<std::stop_source> stop,
                                            QCoro::Task<void> transfer);

    void build();
    // Ends the running download, if any, and removes the file it was filling.
    void cancelDownload();
    // Redraws at once, unless a redraw is under way (it then shows the change) or the sheet goes.
    void changed();
    void refresh();
    void followGeneration();
    void refreshPicker();
    void refreshList();
    void refreshPlayerArea();

    const Parts model_;
    Requests requests_;
    player::ReviewPlayback::DecoderFactory decoders_;

    std::vector<records::ContinuousSegment> segments_;
    std::optional<records::ContinuousStatus> status_;
    std::string sourceID_;
    bool loading_ = false;
    std::optional<std::string> error_;
    std::optional<std::string> selectedID_;
    std::unique_ptr<player::ReviewPlayback> player_;
    std::optional<std::filesystem::path> localFile_;
    std::optional<std::string> playingID_;
    // The running download: its stop and the file it fills.
    std::shared_ptr<std::stop_source> playStop_;
    std::optional<std::filesystem::path> downloadFile_;

    std::optional<connection::EndpointGeneration> seenGeneration_;
    bool appeared_ = false;
    bool refreshing_ = false;
    bool closing_ = false;
    bool syncingSelection_ = false;
    std::vector<std::pair<std::string, std::string>> pickerEntries_;

    widgets::PaintedText* retention_ = nullptr;
    QPushButton* reload_ = nullptr;
    QComboBox* cameraPicker_ = nullptr;
    widgets::PaintedText* caption_ = nullptr;
    widgets::PaintedText* statusMessage_ = nullptr;
    widgets::SelectableText* errorLine_ = nullptr;
    ContinuousSegmentListModel* listModel_ = nullptr;
    QListView* list_ = nullptr;
    ContinuousHistoryPlayer* playerView_ = nullptr;
    QWidget* loadingRow_ = nullptr;
    widgets::PaintedText* hint_ = nullptr;
    QWidget* spaceAbove_ = nullptr;
    QWidget* spaceBelow_ = nullptr;
    QPushButton* play_ = nullptr;
    platform::ObservationTracker* tracker_ = nullptr;
};

} // namespace orvane::events
