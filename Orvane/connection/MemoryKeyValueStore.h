#pragma once
// `KeyValueStore` in memory, for tests.

#include "connection/KeyValueStore.h"

#include <map>

namespace orvane::connection {

class MemoryKeyValueStore final : public KeyValueStore {
public:
    std::map<std::string, QByteArray> values;

    std::optional<QByteArray> readData(const std::string& key) override;
    void writeData(const std::string& key, const std::optional<QByteArray>& data) override;
};

} // namespace orvane::connection
