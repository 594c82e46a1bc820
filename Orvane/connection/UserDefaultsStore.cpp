#include "connection/UserDefaultsStore.h"

#include <QStandardPaths>

namespace orvane::connection {

UserDefaultsStore::UserDefaultsStore(std::unique_ptr<QSettings> defaults)
    : defaults_(std::move(defaults)) {}

std::unique_ptr<QSettings> UserDefaultsStore::standardDefaults() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return std::make_unique<QSettings>(folder + "/orvane/defaults.ini", QSettings::IniFormat);
}

std::optional<QByteArray> UserDefaultsStore::readData(const std::string& key) {
    const QVariant value = defaults_->value(QString::fromStdString(key));
    if (value.typeId() != QMetaType::QByteArray) {
        return std::nullopt;
    }
    return value.toByteArray();
}

void UserDefaultsStore::writeData(const std::string& key, const std::optional<QByteArray>& data) {
    const QString name = QString::fromStdString(key);
    if (data) {
        defaults_->setValue(name, *data);
    } else {
        defaults_->remove(name);
    }
    defaults_->sync();
}

} // namespace orvane::connection
