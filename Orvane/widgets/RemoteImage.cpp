#include "widgets/RemoteImage.h"

#include "connection/APIClient.h"
#include "connection/APIError.h"
#include "connection/RemoteImageStore.h"
#include "platform/Async.h"
#include "platform/Failure.h"
#include "platform/FileError.h"
#include "platform/ObservationTracker.h"
#include "platform/SystemLog.h"
#include "presentation/Theme.h"
#include "widgets/PaintedText.h"
#include "widgets/Symbols.h"
#include "widgets/Typography.h"

#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>

namespace orvane::widgets {

using presentation::Theme;

namespace {

const QString unavailableText = QStringLiteral("Indisponível");

const platform::SystemLog& remoteImageLog() {
    static const platform::SystemLog log("app.orvane", "image");
    return log;
}

// What a failed load shows: a missing picture reads as unavailable, an engine's refusal in its words,
// a file error of the standard library (English) as our sentence, with the original in the log.
QString imageFailureText(const std::exception_ptr& failure) {
    if (const auto engine = platform::failureAs<connection::APIError>(failure)) {
        return engine->status == 404 ? unavailableText : QString::fromStdString(engine->message);
    }
    return platform::readFailure<std::exception>(
        failure,
        [](const std::exception& error) {
            const std::string told =
                platform::FileError::describe(error, "não foi possível guardar a imagem baixada");
            if (told != error.what()) {
                remoteImageLog().error(error.what());
            }
            return QString::fromStdString(told);
        },
        unavailableText);
}

// `picture` made at `size`; on a worker thread.
QImage fittedPicture(QImage picture, QSize size) {
    return picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

RemoteImage::RemoteImage(RemoteImageModel model, QString path, QString reloadKey, QWidget* parent)
    : RemoteImage(std::move(model), std::move(path), std::move(reloadKey),
                  connection::RemoteImageStore::shared(), parent) {}

RemoteImage::RemoteImage(RemoteImageModel model, QString path, QString reloadKey,
                         connection::RemoteImageStore& store, QWidget* parent)
    : QWidget(parent)
    , model_(std::move(model))
    , path_(std::move(path))
    , reloadKey_(std::move(reloadKey))
    , store_(store) {
    progress_ = new QProgressBar(this);
    progress_->setObjectName("progress");
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->setFixedSize(40, 4);

    failureView_ = new QWidget(this);
    failureView_->setObjectName("failure");
    // The symbol in the caption-2 size, like the text under it.
    const QFont caption = Typography::caption2();
    const qreal captionSize = caption.pixelSize() > 0 ? caption.pixelSize() : caption.pointSizeF();
    auto* icon = new PaintedText(Symbols::glyph("photo"_sym), Symbols::font(captionSize),
                                 Theme::textTertiary(), failureView_);
    icon->setObjectName("failureIcon");
    failureText_ = new PaintedText(QString(), caption, Theme::textTertiary(), failureView_);
    failureText_->setObjectName("failureText");
    failureText_->setMaxLines(0);
    failureText_->setTextAlignment(Qt::AlignHCenter);
    auto* column = new QVBoxLayout(failureView_);
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(4);
    column->addStretch(1);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addWidget(failureText_);
    column->addStretch(1);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(progress_, 0, Qt::AlignCenter);
    stack->addWidget(failureView_);

    tracker_ = new platform::ObservationTracker([this] { refresh(); }, this);
    tracker_->refreshNow();
}

RemoteImage::~RemoteImage() {
    cancelLoading();
}

void RemoteImage::setPath(QString path) {
    if (path != path_) {
        path_ = std::move(path);
        tracker_->refreshNow();
    }
}

void RemoteImage::setReloadKey(QString reloadKey) {
    if (reloadKey != reloadKey_) {
        reloadKey_ = std::move(reloadKey);
        tracker_->refreshNow();
    }
}

QSize RemoteImage::sizeHint() const {
    return QSize(160, 90);
}

// Reads the model's client (observed) and restarts the loading task when the image key changed.
void RemoteImage::refresh() {
    std::shared_ptr<connection::APIClient> api = model_.api ? model_.api() : nullptr;
    const QString key = api ? connection::remoteImageKey(api->generation(), path_, reloadKey_) : QString();
    const std::uint64_t returns = currentReturns();
    const bool retry = failure_.has_value() && returns != returns_;
    if (key != key_ || api != client_ || retry) {
        key_ = key;
        client_ = std::move(api);
        if (isVisible()) {
            cancelLoading();
            startLoading();
        }
    }
    showState();
}

void RemoteImage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!loading_) {
        startLoading();
    }
}

void RemoteImage::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    cancelLoading();
    // Shown again, the view loads anew (from the store's cache): the picture it showed is of no
    // further use, and at full size it is megabytes.
    image_.reset();
}

void RemoteImage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Grown past the picture kept, while the image has more pixels: the picture is made again.
    if (image_ && isVisible() && image_->size() != imageSize_) {
        const QSize wanted = shownSize(imageSize_);
        if (wanted.width() > image_->width() || wanted.height() > image_->height()) {
            cancelLoading();
            startLoading(true);
        }
    }
}

QSize RemoteImage::shownSize(QSize source) const {
    if (source.isEmpty() || size().isEmpty()) {
        return source;
    }
    const qreal ratio = devicePixelRatioF() > 0 ? devicePixelRatioF() : 1;
    const QSizeF fitted = QSizeF(source).scaled(QSizeF(size()) * ratio, Qt::KeepAspectRatio);
    const QSize whole(std::max(1, int(std::ceil(fitted.width() - 0.01))),
                      std::max(1, int(std::ceil(fitted.height() - 0.01))));
    return whole.width() >= source.width() || whole.height() >= source.height() ? source : whole;
}

void RemoteImage::startLoading(bool keepPicture) {
    if (!keepPicture) {
        image_.reset();
    }
    failure_.reset();
    returns_ = currentReturns();
    loading_ = true;
    const std::uint64_t run = ++run_;
    interest_ = std::stop_source();
    if (client_) {
        platform::detach(load(run, key_, client_, path_));
    }
    showState();
}

void RemoteImage::cancelLoading() {
    if (loading_) {
        loading_ = false;
        ++run_;
        interest_.request_stop();
    }
}

QCoro::Task<void> RemoteImage::load(std::uint64_t run, QString key,
                                    std::shared_ptr<connection::APIClient> api, QString path) {
    const connection::EndpointGeneration generation = api->generation();
    connection::RemoteImageStore& store = store_;
    // A run cancelled meanwhile changes nothing: its failure would stand over the run that replaced it.
    // Nor does an answer of an earlier connection.
    const platform::Guard current(this, [this, run, generation] {
        return run_ == run && model_.currentGeneration && generation == model_.currentGeneration();
    });
    const std::stop_token wanted = interest_.get_token();
    platform::Guarded<QImage> image =
        co_await platform::awaitGuarded(store.image(std::move(key), api, std::move(path), wanted), current);
    if (image) {
        QImage picture = std::move(*image);
        const QSize source = picture.size();
        const QSize shown = shownSize(source);
        if (shown != source) {
            QFuture<QImage> fitting = QtConcurrent::run(fittedPicture, std::move(picture), shown);
            platform::Guarded<QImage> fitted = co_await platform::awaitGuarded(std::move(fitting), current);
            if (!fitted) {
                co_return; // cancelled, out of date or gone meanwhile
            }
            picture = std::move(*fitted);
        }
        image_ = std::move(picture);
        imageSize_ = source;
        showState();
        // Grown while the picture was being made: it is made again at the new size.
        const QSize now = shownSize(source);
        if (now.width() > image_->width() || now.height() > image_->height()) {
            startLoading(true);
        }
        co_return;
    }
    if (!image.failed()) {
        co_return; // cancelled, out of date or gone meanwhile
    }
    failure_ = imageFailureText(image.failure());
    showState();
    if (currentReturns() != returns_) {
        // The engine came back while this load was failing: it starts again.
        tracker_->refreshNow();
    }
}

std::uint64_t RemoteImage::currentReturns() const {
    return model_.engineReturns ? model_.engineReturns() : 0;
}

void RemoteImage::showState() {
    progress_->setVisible(!image_ && !failure_);
    failureView_->setVisible(!image_ && failure_.has_value());
    failureText_->setText(failure_.value_or(QString()));
    update();
}

void RemoteImage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 128));
    if (image_ && !image_->isNull()) {
        QSizeF fitted = QSizeF(image_->size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
        const QRectF target((width() - fitted.width()) / 2.0, (height() - fitted.height()) / 2.0,
                            fitted.width(), fitted.height());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, *image_);
    }
}

} // namespace orvane::widgets
