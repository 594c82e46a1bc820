#pragma once
// `KeyValueStore` over the application's user defaults: an INI file in the user's configuration
// folder, read and written through QSettings.
//
// QSettings rewrites the whole file at each sync, and it does not see every failed write: on a full
// disk it can put a cut-off file in the place of the whole one and still report no error. So each
// write keeps a second link to the file as it was, checks that QSettings replaced it with a whole
// file (one that ends with a line feed and has a line for every key), and puts the previous file
// back when not.

#include "connection/KeyValueStore.h"

#include <QSettings>
#include <memory>

namespace orvane::connection {

class UserDefaultsStore final : public KeyValueStore {
public:
    explicit UserDefaultsStore(std::unique_ptr<QSettings> defaults);

    // The application's own defaults file ("orvane/defaults.ini" under the user's configuration folder).
    static std::unique_ptr<QSettings> standardDefaults();

    // The data value under `key`; a missing key or a value that is not data gives nothing.
    std::optional<QByteArray> readData(const std::string& key) override;
    // Stores the data under `key`, or removes the key when there is none, and writes the file at once;
    // a write that did not reach the disk leaves the file and the value as they were.
    std::error_code writeData(const std::string& key, const std::optional<QByteArray>& data) override;

private:
    // Writes the pending change to the file, as above.
    std::error_code commit();
    std::unique_ptr<QSettings> defaults_;
};

} // namespace orvane::connection
