// Event-stream framing throughput: streams of small messages framed with LF LF and with CR LF CR LF
// (no LF LF anywhere), 256 KB and 4 MB of each, fed in network-sized reads. Framing is linear when
// the rate is about the same at both sizes. Run: build/tests/benchmarks/bench_framing

#include "connection/SSEFraming.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using orvane::connection::SSEFrameBuffer;

namespace {

using Clock = std::chrono::steady_clock;

QByteArray smallMessages(qsizetype bytes, const QByteArray& lineEnd) {
    QByteArray stream;
    for (int n = 0; stream.size() < bytes; ++n) {
        stream += "event: tracks" + lineEnd + "data: {\"frame_seq\":" + QByteArray::number(n) +
                  ",\"tracks\":[]}" + lineEnd + lineEnd;
    }
    return stream.first(bytes);
}

// Seconds to frame `stream` once, in reads of `chunk` bytes, and the messages it gave.
std::pair<double, std::size_t> frameOnce(const QByteArray& stream, qsizetype chunk) {
    SSEFrameBuffer buffer;
    std::size_t messages = 0;
    const auto start = Clock::now();
    for (qsizetype at = 0; at < stream.size(); at += chunk) {
        messages +=
            buffer.append(QByteArrayView(stream).sliced(at, std::min(chunk, stream.size() - at))).size();
    }
    return {std::chrono::duration<double>(Clock::now() - start).count(), messages};
}

} // namespace

int main() {
    std::printf("event-stream framing, reads of 64 KiB (median of the rounds)\n");
    for (const auto& [name, lineEnd] :
         {std::pair{"LF LF", QByteArray("\n")}, std::pair{"CR LF CR LF", QByteArray("\r\n")}}) {
        for (const qsizetype size : {qsizetype{256'000}, qsizetype{4'000'000}}) {
            const QByteArray stream = smallMessages(size, lineEnd);
            std::vector<double> times;
            std::size_t messages = 0;
            const auto until = Clock::now() + std::chrono::seconds(2);
            while (times.size() < 3 || (Clock::now() < until && times.size() < 500)) {
                const auto [seconds, count] = frameOnce(stream, 65'536);
                times.push_back(seconds);
                messages = count;
            }
            std::sort(times.begin(), times.end());
            const double median = times[times.size() / 2];
            std::printf("%-12s %5lld KB  %7zu messages  %8.2f ms  %8.1f MB/s\n", name,
                        static_cast<long long>(size / 1000), messages, median * 1e3,
                        static_cast<double>(size) / 1e6 / median);
        }
    }
    return 0;
}
