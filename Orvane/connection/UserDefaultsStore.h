#pragma once
// `KeyValueStore` over the application's user defaults: an INI file in the user's configuration
// folder, read and written through QSettings.

#include "connection/KeyValueStore.h"

#include <QSettings>
#include <memory>

namespace orvane::connection {

class UserDefaultsStore final : public KeyValueStore {
public:
    explicit UserDefaultsStore(std::unique_ptr<QSettings> defaults);

    // The application's own defaults file ("orvane/defaults.ini" under the user's configuration folder).
    static std::unique_ptr<QSettings> standardDefaults();

    QSettings& defaults() const { return *defaults_; }

    // The data value under `key`; a missing key or a value that is not data gives nothing.
    std::optional<QByteArray> readData(const std::string& key) override;
    // Stores the data under `key`, or removes the key when there is none, and writes the file at once.
    void writeData(const std::string& key, const std::optional<QByteArray>& data) override;

private:
    std::unique_ptr<QSettings> defaults_;
};

} // namespace orvane::connection
