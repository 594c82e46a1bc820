/*
 * Keeps blobs in an ordered map, with a switch that makes writes fail.
 */
#include "connection/MemoryKeyValueStore.h"

namespace orvane::connection {

std::optional<QByteArray> MemoryKeyValueStore::readData(const std::string& key) {
    const auto found = values.find(key);
    if (found == values.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::error_code MemoryKeyValueStore::writeData(const std::string& key,
                                               const std::optional<QByteArray>& data) {
    if (failingWrites) {
        return failingWrites;
    }
    // Present but empty data is still stored as an entry; only an absent value removes one.
    if (data) {
        values[key] = *data;
    } else {
        values.erase(key);
    }
    return {};
}

} // namespace orvane::connection
