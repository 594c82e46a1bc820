/*
 * Splits a table width among the catalog's columns in whole pixels; from 585 pixels up the widths
 * add up to exactly the given width, because the first column takes every remainder.
 */
#include "events/EventCatalogColumns.h"

#include <algorithm>
#include <numeric>

namespace orvane::events {

const std::array<QString, EventCatalogColumns::count>& EventCatalogColumns::titles() {
    // Same order as the entries of `minimum` and `ideal`; `camera` indexes the third.
    static const std::array<QString, count> names{QStringLiteral("Evento"), QStringLiteral("Data e hora"),
                                                  QStringLiteral("Câmera"), QStringLiteral("Duração"),
                                                  QStringLiteral("Revisão")};
    return names;
}

int EventCatalogColumns::minimumWidth() {
    return std::accumulate(minimum.begin(), minimum.end(), 0) - minimum[camera];
}

std::array<int, EventCatalogColumns::count> EventCatalogColumns::widths(int available) {
    const int idealTotal = std::accumulate(ideal.begin(), ideal.end(), 0);
    const int minimumTotal = std::accumulate(minimum.begin(), minimum.end(), 0);
    std::array<int, count> result = ideal;
    if (available >= idealTotal) {
        result[0] += available - idealTotal;
        return result;
    }
    if (available < minimumTotal) {
        result = minimum;
        result[camera] = 0;
        // At 600 pixels the first column gets 290 + 15; below 585 it stays at 290.
        result[0] += std::max(0, available - minimumWidth());
        return result;
    }
    // Only widths from 685 to 954 get here, so the share stays below 1.
    const double share = double(available - minimumTotal) / double(idealTotal - minimumTotal);
    int used = 0;
    for (int i = 0; i < count; ++i) {
        result[i] = minimum[i] + int((ideal[i] - minimum[i]) * share);
        used += result[i];
    }
    // Truncation loses pixels: at 820 the share is 0.5, the columns sum to 819, and the first
    // grows from 370 to 371.
    result[0] += available - used;
    return result;
}

} // namespace orvane::events
