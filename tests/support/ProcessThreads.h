#pragma once
// The CPU time of this process and of each of its threads, for the benchmarks that tell how the work
// of a run is spread over the threads.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <ctime>
#include <vector>

namespace orvane::testing {

struct ThreadTime {
    QString id;      // the thread's id
    QByteArray name; // as the kernel keeps it: its first 15 characters
    double seconds = 0;
};

// Every thread of the process with the CPU time the kernel's scheduler counted for it.
inline std::vector<ThreadTime> processThreadTimes() {
    std::vector<ThreadTime> out;
    QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        QFile sched(tasks.filePath(tid + QStringLiteral("/schedstat")));
        if (!comm.open(QIODevice::ReadOnly) || !sched.open(QIODevice::ReadOnly)) {
            continue;
        }
        out.push_back({tid, comm.readAll().trimmed(), sched.readAll().split(' ').value(0).toDouble() / 1e9});
    }
    return out;
}

inline double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

} // namespace orvane::testing
