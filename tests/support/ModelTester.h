#pragma once
// Qt's item model tester on the application's own models: after every signal of a model it checks
// the begin/end pairs, the indexes, parents and row counts, and ends the test program at the first
// broken rule (fatal mode), naming it.

#include <QAbstractItemModel>
#include <QAbstractItemModelTester>
#include <QObject>
#include <cstring>

namespace orvane::testing {

// Checks `model` for as long as it lives.
inline void checkModel(QAbstractItemModel& model) {
    new QAbstractItemModelTester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal, &model);
}

// Checks every model of the application's own (not Qt's) under `root`; answers how many.
inline int checkModels(const QObject& root) {
    int count = 0;
    for (QAbstractItemModel* model : root.findChildren<QAbstractItemModel*>()) {
        if (std::strncmp(model->metaObject()->className(), "orvane::", 8) == 0) {
            checkModel(*model);
            ++count;
        }
    }
    return count;
}

} // namespace orvane::testing
