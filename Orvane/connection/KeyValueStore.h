#pragma once
// Storage of small blobs by key, behind the processor store and the client preferences. The
// application keeps them in its user defaults (`UserDefaultsStore`); tests use `MemoryKeyValueStore`.

#include <QByteArray>
#include <optional>
#include <string>
#include <system_error>

namespace orvane::connection {

class KeyValueStore {
public:
    virtual ~KeyValueStore() = default;

    // The bytes stored under `key`, or nothing.
    virtual std::optional<QByteArray> readData(const std::string& key) = 0;
    // Stores `data` under `key`; no data removes the entry. Answers no error once the change is kept
    // (on disk, for a store kept there), else the system's reason; a failed write leaves the stored
    // value as it was.
    [[nodiscard]] virtual std::error_code writeData(const std::string& key,
                                                    const std::optional<QByteArray>& data) = 0;
};

} // namespace orvane::connection
