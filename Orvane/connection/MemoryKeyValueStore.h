#pragma once
// `KeyValueStore` in memory, for tests.

#include "connection/KeyValueStore.h"

#include <map>

namespace orvane::connection {

class MemoryKeyValueStore final : public KeyValueStore {
public:
    std::map<std::string, QByteArray> values;
    // While set, every write answers this error and changes nothing (a full disk, say).
    std::error_code failingWrites;

    std::optional<QByteArray> readData(const std::string& key) override;
    std::error_code writeData(const std::string& key, const std::optional<QByteArray>& data) override;
};

} // namespace orvane::connection
