// The least a Qt window spends to show a live MJPEG stream: it reads the stream at URL on a thread
// of its own, decodes every picture there with TurboJPEG at full size, and paints the newest one
// with `QPainter::drawImage` at the window's size, and nothing else. The observe benchmarks run it
// beside the application on the same stream and set the application's CPU time beside its own.
// Run: bench_bare_window URL WxH [seconds, default: until ended]
// On its own it prints, at the end, the pictures it decoded and painted and its CPU time a picture.

#include "connection/PreviewPartParser.h"

#include <QApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <turbojpeg.h>

namespace {

namespace connection = orvane::connection;

// Paints the newest picture it was handed, scaled to its own size.
class BareWindow : public QWidget {
public:
    explicit BareWindow(QSize size) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        resize(size);
    }
    // Called on the reader's thread.
    void hand(QImage picture) {
        bool wasEmpty = false;
        {
            std::lock_guard lock(mutex_);
            wasEmpty = pending_.isNull();
            pending_ = std::move(picture);
        }
        if (wasEmpty) {
            QMetaObject::invokeMethod(this, [this] { update(); });
        }
    }
    std::int64_t painted() const { return painted_; }

protected:
    void paintEvent(QPaintEvent*) override {
        {
            std::lock_guard lock(mutex_);
            if (!pending_.isNull()) {
                shown_ = std::move(pending_);
                pending_ = QImage();
            }
        }
        QPainter painter(this);
        painter.drawImage(rect(), shown_);
        ++painted_;
    }

private:
    std::mutex mutex_;
    QImage pending_;
    QImage shown_;
    std::int64_t painted_ = 0;
};

// Reads the stream and decodes each part, on the thread it lives on.
class Reader : public QObject {
public:
    Reader(QUrl url, BareWindow* window)
        : url_(std::move(url))
        , window_(window)
        , decoder_(tjInitDecompress()) {}
    ~Reader() override { tjDestroy(decoder_); }
    void start() {
        manager_ = new QNetworkAccessManager(this);
        QNetworkReply* reply = manager_->get(QNetworkRequest(url_));
        connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
            for (const connection::PreviewPart& part : parser_.append(reply->readAll())) {
                decode(part.body.toByteArray());
            }
        });
    }
    std::atomic<std::int64_t> decoded{0};

private:
    void decode(const QByteArray& jpeg) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(jpeg.constData());
        const auto size = static_cast<unsigned long>(jpeg.size());
        int width = 0;
        int height = 0;
        int subsampling = 0;
        int colorspace = 0;
        if (tjDecompressHeader3(decoder_, bytes, size, &width, &height, &subsampling, &colorspace) != 0) {
            return;
        }
        QImage picture(width, height, QImage::Format_RGB32);
        if (tjDecompress2(decoder_, bytes, size, picture.bits(), width, int(picture.bytesPerLine()), height,
                          TJPF_BGRX, 0) != 0) {
            return;
        }
        ++decoded;
        window_->hand(std::move(picture));
    }
    QUrl url_;
    BareWindow* window_;
    tjhandle decoder_;
    QNetworkAccessManager* manager_ = nullptr;
    connection::PreviewPartParser parser_;
};

double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int width = 0;
    int height = 0;
    if (argc < 3 || std::sscanf(argv[2], "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0) {
        std::fprintf(stderr, "bench_bare_window URL WxH [seconds]\n");
        return 2;
    }
    const int seconds = argc > 3 ? std::atoi(argv[3]) : 0;
    BareWindow window(QSize(width, height));
    window.show();
    QThread thread;
    thread.setObjectName(QStringLiteral("reader"));
    auto* reader = new Reader(QUrl(QString::fromLocal8Bit(argv[1])), &window);
    reader->moveToThread(&thread);
    QObject::connect(&thread, &QThread::finished, reader, &QObject::deleteLater);
    thread.start();
    QMetaObject::invokeMethod(reader, [reader] { reader->start(); });
    const double start = processCpuSeconds();
    if (seconds > 0) {
        QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
    }
    const int status = app.exec();
    const double cpu = processCpuSeconds() - start;
    const std::int64_t decoded = reader->decoded;
    thread.quit();
    thread.wait();
    std::printf("bare window: decoded %lld, painted %lld, process %.3f ms a picture\n",
                static_cast<long long>(decoded), static_cast<long long>(window.painted()),
                decoded > 0 ? 1000.0 * cpu / double(decoded) : 0.0);
    return decoded > 0 ? status : 3;
}
