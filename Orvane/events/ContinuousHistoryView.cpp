/*
 * Lists the recorded segments of a camera, downloads the chosen one into a temporary file and
 * plays it. User actions and finished requests change plain fields and then call changed(), which
 * has refresh() bring the widgets in line with those fields and the observed models. Requests run
 * as detached coroutines that hold the view by QPointer and pass a guard before they touch it. One
 * download or one player is held at a time: open() drops the previous ones first. Once closing_ is
 * set, redraws and late answers are ignored.
 */
#include "events/ContinuousHistoryView.h"

#include "app-model/LinkState.h"
#include "app-model/NavigationState.h"
#include "app-model/StationState.h"
#include "connection/ContinuousRecordings.h"
#include "events/ContinuousHistoryList.h"
#include "events/ContinuousHistoryPlayer.h"
#include "events/ContinuousHistoryTexts.h"
#include "platform/Async.h"
#include "platform/Failure.h"
#include "platform/ObservationTracker.h"
#include "platform/PrivateFolder.h"
#include "presentation/Theme.h"
#include "records/Formatters.h"
#include "records/Source.h"
#include "widgets/ActivitySpinner.h"
#include "widgets/PaintedText.h"
#include "widgets/SelectableText.h"
#include "widgets/Typography.h"
#include "widgets/WidgetParts.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QListView>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <stdexcept>
#include <system_error>

namespace orvane::events {

using presentation::Theme;
using widgets::PaintedText;
using widgets::Typography;
namespace Texts = ContinuousHistoryTexts;

namespace {

// The error_code overload reports failures without throwing, so this can run in the destructor. A
// missing file is no error either, which matters because the same path may be removed from more
// than one place.
void removeQuietly(const std::filesystem::path& file) {
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
}

} // namespace

ContinuousHistoryView::Requests ContinuousHistoryView::Requests::engine() {
    Requests requests;
    // Both lambdas are coroutines and capture nothing; their parameters are taken by value. The
    // client and the strings therefore live in the coroutine's own frame for the whole request,
    // whatever becomes of `requests_` or the caller's variables.
    requests.segments = [](std::shared_ptr<connection::APIClient> client,
                           std::string sourceID) -> QCoro::Task<records::ContinuousPage> {
        co_return co_await connection::continuousSegments(*client, std::move(sourceID));
    };
    requests.download = [](std::shared_ptr<connection::APIClient> client, std::string segmentID,
                           std::filesystem::path destination, std::stop_token stop) -> QCoro::Task<void> {
        co_await connection::downloadContinuousSegment(*client, std::move(segmentID), std::move(destination),
                                                       std::move(stop));
    };
    return requests;
}

std::filesystem::path ContinuousHistoryView::temporaryFolder() {
    return platform::PrivateFolder::root();
}

ContinuousHistoryView::ContinuousHistoryView(Parts model, QWidget* parent)
    : ContinuousHistoryView(model, Requests::engine(), player::ReviewPlayback::ffmpegDecoders(), parent) {}

ContinuousHistoryView::ContinuousHistoryView(Parts model, Requests requests,
                                             player::ReviewPlayback::DecoderFactory decoders, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , requests_(std::move(requests))
    , decoders_(std::move(decoders)) {
    setObjectName("continuousHistory");
    build();
    // Only after build(), since refresh() writes to the widgets made there.
    tracker_ = new platform::ObservationTracker([this] { refresh(); }, this);
    tracker_->refreshNow();
}

ContinuousHistoryView::~ContinuousHistoryView() {
    // However the sheet goes, the player stops and no file of it stays behind.
    closing_ = true;
    cancelDownload();
    clearPlayback();
}

void ContinuousHistoryView::build() {
    setMinimumSize(960, 620);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);

    auto* header = new QHBoxLayout();
    auto* titles = new QVBoxLayout();
    titles->setSpacing(2);
    titles->addWidget(new PaintedText(QStringLiteral("Histórico contínuo"),
                                      Typography::systemFont(17, QFont::Bold), Theme::textPrimary(), this));
    retention_ = new PaintedText(QString(), Typography::body(), Theme::textSecondary(), this);
    retention_->setObjectName("retentionLine");
    titles->addWidget(retention_);
    header->addLayout(titles);
    header->addStretch(1);
    reload_ = new QPushButton(QStringLiteral("Atualizar"), this);
    reload_->setObjectName("reloadSegments");
    connect(reload_, &QPushButton::clicked, this, [this] { reload(); });
    header->addWidget(reload_, 0, Qt::AlignVCenter);
    auto* close = new QPushButton(QStringLiteral("Fechar"), this);
    close->setObjectName("closeHistory");
    connect(close, &QPushButton::clicked, this, [this] { emit closeRequested(); });
    header->addWidget(close, 0, Qt::AlignVCenter);
    column->addLayout(header);

    auto* cameraRow = new QHBoxLayout();
    cameraRow->setSpacing(8);
    cameraRow->addWidget(
        new PaintedText(QStringLiteral("Câmera"), Typography::body(), Theme::textPrimary(), this), 0,
        Qt::AlignVCenter);
    cameraPicker_ = new QComboBox(this);
    cameraPicker_->setObjectName("cameraPicker");
    cameraPicker_->setFixedWidth(330);
    // `activated` is sent for the user's choices only, so refreshPicker() can set the index
    // without starting a reload. The item data holds the source id, empty for all cameras.
    connect(cameraPicker_, &QComboBox::activated, this,
            [this](int index) { chooseCamera(cameraPicker_->itemData(index).toString().toStdString()); });
    cameraRow->addWidget(cameraPicker_, 0, Qt::AlignVCenter);
    cameraRow->addStretch(1);
    caption_ = new PaintedText(QString(), Typography::caption(), Theme::textSecondary(), this);
    caption_->setObjectName("segmentsCaption");
    caption_->setTabularDigits(true);
    cameraRow->addWidget(caption_, 0, Qt::AlignVCenter);
    column->addLayout(cameraRow);

    statusMessage_ = new PaintedText(QString(), Typography::callout(), Theme::orange(), this);
    statusMessage_->setObjectName("recorderMessage");
    statusMessage_->setMaxLines(0);
    column->addWidget(statusMessage_);
    errorLine_ = new widgets::SelectableText(QString(), Typography::body(), Theme::orange(), this);
    errorLine_->setObjectName("historyError");
    column->addWidget(errorLine_);

    auto* content = new QHBoxLayout();
    content->setSpacing(14);
    listModel_ = new ContinuousSegmentListModel(this);
    list_ = new QListView(this);
    list_->setObjectName("segmentList");
    list_->setFixedWidth(290);
    list_->setModel(listModel_);
    // A view does not take ownership of its delegate, so the list is made its parent to have it
    // deleted.
    list_->setItemDelegate(new ContinuousSegmentDelegate(list_));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setMouseTracking(true);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // refreshList() changes the selection itself. Without this check, its clearing of the
        // selection would come back here as the user choosing nothing.
        if (syncingSelection_) {
            return;
        }
        const QModelIndexList rows = list_->selectionModel()->selectedIndexes();
        select(rows.isEmpty()
                   ? std::nullopt
                   : std::optional<std::string>(
                         rows.front().data(ContinuousSegmentListModel::IDRole).toString().toStdString()));
    });
    content->addWidget(list_);

    auto* area = new QWidget(this);
    area->setObjectName("playerArea");
    auto* areaColumn = widgets::stack(area, 10);
    // This filler and spaceBelow_ expand alike and so keep the hint and the button in the middle
    // of the area. refreshPlayerArea() hides both while a player needs the room.
    spaceAbove_ = new QWidget(area);
    spaceAbove_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    areaColumn->addWidget(spaceAbove_);
    playerView_ = new ContinuousHistoryPlayer(area);
    playerView_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    areaColumn->addWidget(playerView_, 1);
    loadingRow_ = new QWidget(area);
    loadingRow_->setObjectName("segmentLoading");
    auto* loadingLine = new QHBoxLayout(loadingRow_);
    loadingLine->setContentsMargins(0, 0, 0, 0);
    loadingLine->setSpacing(7);
    loadingLine->addStretch(1);
    loadingLine->addWidget(new widgets::ActivitySpinner(loadingRow_, 16));
    loadingLine->addWidget(new PaintedText(QStringLiteral("Carregando vídeo…"), Typography::body(),
                                           Theme::textSecondary(), loadingRow_));
    loadingLine->addStretch(1);
    areaColumn->addWidget(loadingRow_);
    hint_ = new PaintedText(QString(), Typography::body(), Theme::textSecondary(), area);
    hint_->setObjectName("playerHint");
    hint_->setMaxLines(0);
    hint_->setTextAlignment(Qt::AlignHCenter);
    hint_->setContentsMargins(16, 8, 16, 8);
    areaColumn->addWidget(hint_);
    play_ = new QPushButton(QStringLiteral("Reproduzir trecho"), area);
    play_->setObjectName("playSegment");
    play_->setDefault(true);
    {
        // The prominent look: the accent colour with dark text, and the usual look while disabled.
        QPalette palette = play_->palette();
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            palette.setColor(group, QPalette::Button, Theme::cyan());
            palette.setColor(group, QPalette::ButtonText, Theme::background());
        }
        play_->setPalette(palette);
        QFont font = play_->font();
        font.setWeight(QFont::DemiBold);
        play_->setFont(font);
    }
    connect(play_, &QPushButton::clicked, this, [this] {
        if (selectedID_) {
            open(*selectedID_);
        }
    });
    areaColumn->addWidget(play_, 0, Qt::AlignHCenter);
    spaceBelow_ = new QWidget(area);
    spaceBelow_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    areaColumn->addWidget(spaceBelow_);
    content->addWidget(area, 1);
    column->addLayout(content, 1);

    auto* footnote = new PaintedText(QString::fromUtf8(Texts::footnote), Typography::caption(),
                                     Theme::textTertiary(), this);
    footnote->setObjectName("historyFootnote");
    footnote->setMaxLines(0);
    column->addWidget(footnote);
}

void ContinuousHistoryView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (appeared_) {
        return;
    }
    // Once per sheet: open on the camera the catalog is filtered by.
    appeared_ = true;
    // Set before reload(), which asks for the segments of sourceID_. No filter becomes the empty
    // id, the value of the picker's first entry.
    sourceID_ = model_.navigation.eventsSourceFilter.peek().value_or(std::string());
    reload();
}

// Requests the segments of the chosen camera; finishReload() takes the answer in. Without a client
// it returns with the list and `loading_` as they were. Until the answer arrives the previous rows
// stay on screen.
void ContinuousHistoryView::reload() {
    const std::shared_ptr<connection::APIClient> client = model_.link.api.peek();
    if (!client) {
        return;
    }
    // A copy of what is asked for now: sourceID_ may change before the answer comes, and
    // finishReload() compares the two.
    const std::string requested = sourceID_;
    loading_ = true;
    QCoro::Task<records::ContinuousPage> answer = requests_.segments(client, requested);
    platform::detach(
        finishReload(QPointer<ContinuousHistoryView>(this), client, requested, std::move(answer)));
    changed();
}

// Waits for the page and puts it into the view. The parameters are taken by value so that they
// outlast the wait, while the view is only watched and may be gone by then. A page replaces the
// rows and clears the error; a failure sets the error line and leaves the rows alone.
QCoro::Task<void> ContinuousHistoryView::finishReload(QPointer<ContinuousHistoryView> self,
                                                      std::shared_ptr<connection::APIClient> client,
                                                      std::string requested,
                                                      QCoro::Task<records::ContinuousPage> answer) {
    // An older connection's answer changes nothing, not even `loading`.
    const platform::Guard current(
        self, [self, client] { return !self->closing_ && self->model_.linkOps.isCurrent(*client); });
    platform::Guarded<records::ContinuousPage> page =
        co_await platform::awaitGuarded(std::move(answer), current);
    // Without an answer the view may no longer exist, so this must return before `self` is
    // dereferenced.
    if (!page.answered()) {
        co_return;
    }
    ContinuousHistoryView& view = *self;
    // If the user went from "cam1" to "cam2" during the wait, the page for "cam1" arrives with
    // sourceID_ at "cam2" and is dropped; the request for "cam2" brings its own.
    if (view.sourceID_ == requested) {
        if (page) {
            view.segments_ = std::move(page->items);
            view.status_ = std::move(page->status);
            view.error_.reset();
            // A selected segment that is not in the new page is deselected, which also hides the
            // play button. A download or a playback under way is not affected.
            if (view.selectedID_) {
                const bool kept = std::any_of(
                    view.segments_.begin(), view.segments_.end(),
                    [&](const records::ContinuousSegment& s) { return s.id == *view.selectedID_; });
                if (!kept) {
                    view.selectedID_.reset();
                }
            }
        } else {
            view.error_ = Texts::listFailure(platform::failureWhat(page.failure()));
        }
    }
    view.loading_ = false;
    view.changed();
}

// Starts the download of a segment in place of whatever was downloading or playing.
// finishDownload() makes the player once the file is complete; until then playingID_ marks the
// segment as loading.
void ContinuousHistoryView::open(const std::string& segmentID) {
    cancelDownload();
    clearPlayback();
    // Only after clearPlayback(), which resets this field.
    playingID_ = segmentID;
    error_.reset();
    const std::shared_ptr<connection::APIClient> client = model_.link.api.peek();
    std::filesystem::path destination;
    try {
        // Thrown so that a missing connection takes the same way out as a file that can't be
        // created: the loading mark is taken back and the reason shows in the error line.
        if (!client) {
            throw std::runtime_error("sem conexão com o motor.");
        }
        // Made exclusively, so that nothing planted under the same name is ever written or played.
        destination = platform::PrivateFolder::createFile(temporaryFolder(), temporaryPrefix, ".mp4").path();
    } catch (const std::exception& failure) {
        playingID_.reset();
        error_ = Texts::videoFailure(failure.what());
        changed();
        return;
    }
    // Each download has a stop source of its own, shared with its coroutine. The coroutine can
    // thus still see the request after cancelDownload() has let go of playStop_, and a newer
    // download does not hide it.
    auto stop = std::make_shared<std::stop_source>();
    playStop_ = stop;
    // Noted so that cancelDownload() can delete the partly written file.
    downloadFile_ = destination;
    QCoro::Task<void> transfer = requests_.download(client, segmentID, destination, stop->get_token());
    platform::detach(finishDownload(QPointer<ContinuousHistoryView>(this), client, segmentID, destination,
                                    stop, std::move(transfer)));
    changed();
}

// Waits for the transfer, then hands the file to a new player or deletes it. The guard lets the
// result through only while the sheet is open, the download has not been stopped and the
// connection is the same. Otherwise no field of the view is touched, since by then they may
// describe a newer download.
QCoro::Task<void> ContinuousHistoryView::finishDownload(QPointer<ContinuousHistoryView> self,
                                                        std::shared_ptr<connection::APIClient> client,
                                                        std::string segmentID,
                                                        std::filesystem::path destination,
                                                        std::shared_ptr<std::stop_source> stop,
                                                        QCoro::Task<void> transfer) {
    const platform::Guard current(self, [self, stop, client] {
        return !self->closing_ && !stop->stop_requested() && self->model_.linkOps.isCurrent(*client);
    });
    const platform::Guarded<void> copied = co_await platform::awaitGuarded(std::move(transfer), current);
    if (!copied) {
        // A failed or unwanted copy is no file of ours.
        removeQuietly(destination);
        if (!copied.answered()) {
            co_return;
        }
    }
    ContinuousHistoryView& view = *self;
    // The guard has passed, so these three fields still belong to this transfer. downloadFile_ has
    // to be emptied before playback, or the next cancelDownload() would delete the file being
    // played.
    view.playStop_.reset();
    view.downloadFile_.reset();
    view.playingID_.reset();
    if (copied.failed()) {
        view.error_ = Texts::videoFailure(platform::failureWhat(copied.failure()));
        view.changed();
        co_return;
    }

    // From here on clearPlayback() is the one to delete the file.
    view.localFile_ = destination;
    // The player owns the file too: it removes it when it shuts down.
    view.player_ = std::make_unique<player::ReviewPlayback>(
        segmentID, QUrl::fromLocalFile(QString::fromStdString(destination.string())),
        player::ReviewPlayback::HeaderMap{}, destination, view.decoders_);
    view.player_->togglePlay();
    view.changed();
}

// Stops the running download, if there is one, and deletes its file. playingID_ is left set; the
// callers go on to clearPlayback(), which resets it.
void ContinuousHistoryView::cancelDownload() {
    if (playStop_) {
        // Asked for before the file goes, so that finishDownload() finds its guard closed and
        // makes no player for a deleted file.
        playStop_->request_stop();
        playStop_.reset();
    }
    if (downloadFile_) {
        removeQuietly(*downloadFile_);
        downloadFile_.reset();
    }
}

// Ends playback in a fixed order: the picture lets go of the player, the player shuts down and is
// destroyed, and the file goes last, when the player no longer needs it. With nothing playing it
// still resets playingID_ and redraws.
void ContinuousHistoryView::clearPlayback() {
    if (player_) {
        if (!closing_) {
            playerView_->setPlayer(nullptr);
        }
        player_->shutdown();
        player_.reset();
    }
    playingID_.reset();
    // shutdown() may have removed the file already; a second removal then finds nothing to do.
    if (localFile_) {
        removeQuietly(*localFile_);
        localFile_.reset();
    }
    changed();
}

void ContinuousHistoryView::chooseCamera(const std::string& sourceID) {
    // The picker also reports a choice of the entry that is already current; that should not ask
    // the engine again.
    if (sourceID == sourceID_) {
        return;
    }
    // The selection is not cleared here: finishReload() drops it if the new camera's page lacks
    // the segment.
    sourceID_ = sourceID;
    reload();
}

// Only marks the segment. Playback starts with the play button, so moving through the list leaves
// a running video alone.
void ContinuousHistoryView::select(const std::optional<std::string>& segmentID) {
    if (segmentID == selectedID_) {
        return;
    }
    selectedID_ = segmentID;
    changed();
}

// To be called after a change to the fields that refresh() draws. During a refresh it does
// nothing: followGeneration() gets here through reload() and clearPlayback(), and a nested pass
// would start refresh() again from within itself. The change still shows, because the steps after
// followGeneration() in the same pass draw it.
void ContinuousHistoryView::changed() {
    if (refreshing_ || closing_) {
        return;
    }
    tracker_->refreshNow();
}

void ContinuousHistoryView::refresh() {
    refreshing_ = true;
    // Has to be the first step, as it may empty the segments and the selection that the steps
    // below draw.
    followGeneration();
    refreshPicker();
    refreshList();

    retention_->setText(widgets::qs(Texts::retentionLine(status_)));
    reload_->setEnabled(!loading_);
    caption_->setText(widgets::qs(Texts::segmentsCaption(segments_.size(), status_)));
    const std::optional<std::string> message = Texts::statusMessage(status_);
    statusMessage_->setVisible(message.has_value());
    statusMessage_->setText(widgets::qs(message.value_or(std::string())));
    errorLine_->setVisible(error_.has_value());
    errorLine_->setFullText(widgets::qs(error_.value_or(std::string())));
    refreshPlayerArea();
    refreshing_ = false;
}

void ContinuousHistoryView::followGeneration() {
    // Read through the observed client, so that a new connection redraws the sheet.
    const std::shared_ptr<connection::APIClient>& client = model_.link.api.get();
    (void)client;
    const connection::EndpointGeneration current = model_.linkOps.currentGeneration();
    // The first pass has nothing to compare with and only records the generation, so opening the
    // sheet does not count as a reconnection.
    const bool changedNow = seenGeneration_ && *seenGeneration_ != current;
    seenGeneration_ = current;
    if (!changedNow) {
        return;
    }
    // Another processor or a reconnection: nothing of the old one stays on screen or on disk.
    cancelDownload();
    clearPlayback();
    segments_.clear();
    selectedID_.reset();
    // Before the sheet is first shown there is no camera to ask for yet; showEvent() sets it and
    // does the first load.
    if (appeared_) {
        reload();
    }
}

void ContinuousHistoryView::refreshPicker() {
    // The first entry has the empty id, the same value sourceID_ has when no camera is chosen, so
    // the search below finds it like any other.
    std::vector<std::pair<std::string, std::string>> entries{{std::string(), "Todas as câmeras"}};
    for (const records::Source& source : model_.station.sources.get()) {
        entries.emplace_back(source.id, Texts::sourceChoice(source));
    }
    // Compared with the entries last put in, so that an ordinary redraw does not empty and refill
    // the box, perhaps while the user has it open.
    if (entries != pickerEntries_) {
        pickerEntries_ = entries;
        QSignalBlocker quiet(cameraPicker_);
        cameraPicker_->clear();
        for (const auto& [value, text] : entries) {
            cameraPicker_->addItem(widgets::qs(text), widgets::qs(value));
        }
    }
    // A camera that is no longer among the sources matches no entry.
    int index = -1;
    for (std::size_t i = 0; i < pickerEntries_.size(); ++i) {
        if (pickerEntries_[i].first == sourceID_) {
            index = static_cast<int>(i);
            break;
        }
    }
    QSignalBlocker quiet(cameraPicker_);
    // An index of -1 leaves the box blank. sourceID_ keeps its value, so a reload still asks for
    // that camera.
    cameraPicker_->setCurrentIndex(index);
}

// Builds one row for each segment, in the order of segments_, and then makes the list's selection
// follow selectedID_. The field is the authority here: the list is corrected to match it, never
// the reverse.
void ContinuousHistoryView::refreshList() {
    std::vector<ContinuousSegmentRow> rows;
    rows.reserve(segments_.size());
    for (const records::ContinuousSegment& segment : segments_) {
        rows.push_back(ContinuousSegmentRow{
            segment.id, widgets::qs(records::Formatters::utcShort(segment.startUtc)),
            widgets::qs(Texts::segmentCamera(model_.stationOps.source(segment.sourceId))),
            Texts::hasDiscontinuity(segment)});
    }
    // Covers the selection calls below as well as the new rows, so that the handler in build()
    // takes none of it for a choice by the user.
    syncingSelection_ = true;
    listModel_->setRows(std::move(rows));
    // A selected id that is in no row gives an invalid index, and the list then shows no
    // selection.
    const std::optional<int> row = selectedID_ ? listModel_->rowOf(*selectedID_) : std::nullopt;
    const QModelIndex wanted = row ? listModel_->index(*row, 0) : QModelIndex();
    const QModelIndexList shown = list_->selectionModel()->selectedIndexes();
    if (!wanted.isValid()) {
        list_->selectionModel()->clearSelection();
    } else if (shown.size() != 1 || shown.front() != wanted) {
        // Needed after a reset, which drops the selection, and when selectedID_ has changed. If a
        // new segment comes in above the selected one in row 0, rowOf() now gives 1 and the mark
        // moves there. The next call moves the keyboard's row along without touching the selection
        // again.
        list_->selectionModel()->select(wanted, QItemSelectionModel::ClearAndSelect);
        list_->selectionModel()->setCurrentIndex(wanted, QItemSelectionModel::NoUpdate);
    }
    syncingSelection_ = false;
}

// Shows one of three states: the picture when there is a player, the loading row while playingID_
// is set, else the hint. finishDownload() resets playingID_ before it makes the player, so loading
// passes straight into the picture.
void ContinuousHistoryView::refreshPlayerArea() {
    const bool playing = player_ != nullptr;
    playerView_->setPlayer(player_.get());
    playerView_->setVisible(playing);
    spaceAbove_->setVisible(!playing);
    spaceBelow_->setVisible(!playing);
    loadingRow_->setVisible(!playing && playingID_.has_value());
    hint_->setVisible(!playing && !playingID_);
    hint_->setText(widgets::qs(Texts::playerHint(segments_.empty())));
    // selectedID_ alone is not enough: the button appears only for a segment that is in the
    // current list.
    const bool listed =
        selectedID_ && std::any_of(segments_.begin(), segments_.end(),
                                   [&](const records::ContinuousSegment& s) { return s.id == *selectedID_; });
    play_->setVisible(listed);
    // Disabled only during a download. While a video plays playingID_ is empty, so the button can
    // start another segment, and open() then replaces the player.
    play_->setEnabled(!playingID_);
}

} // namespace orvane::events
