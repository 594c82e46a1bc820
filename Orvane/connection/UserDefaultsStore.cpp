#include "connection/UserDefaultsStore.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace orvane::connection {

namespace {

std::error_code lastSystemError() {
    return {errno, std::generic_category()};
}

// Why the file in `folder` could not be written, when the writer did not say: a read-only disk, a
// folder this user may not write to, a disk without room for the file, else an input/output error.
std::error_code reasonOfFailedWrite(const QByteArray& folder, qint64 fileSize) {
    struct statvfs disk {};
    if (::statvfs(folder.constData(), &disk) == 0) {
        if ((disk.f_flag & ST_RDONLY) != 0) {
            return {EROFS, std::generic_category()};
        }
        const auto room = static_cast<qint64>(disk.f_bavail) * static_cast<qint64>(disk.f_frsize);
        if (room < fileSize + 4096) {
            return {ENOSPC, std::generic_category()};
        }
    }
    if (::access(folder.constData(), W_OK) != 0) {
        return lastSystemError();
    }
    return {EIO, std::generic_category()};
}

// Whether `written` is the whole file QSettings meant to write: it ends with a line feed, and every
// key starts a line of its own. Raw line feeds come only between entries (a value's are escaped), so
// a file cut anywhere misses one or the other.
bool isWholeFile(const QByteArray& written, const QStringList& keys) {
    if (keys.isEmpty()) {
        return true;
    }
    if (!written.endsWith('\n')) {
        return false;
    }
    for (const QString& key : keys) {
        // The keys of the "General" group that the INI file writes as they are (the application's:
        // letters, digits and dots); another key's line is not looked for.
        const bool plain = std::all_of(key.begin(), key.end(), [](QChar c) {
            return c.unicode() < 128 && (c.isLetterOrNumber() || c == u'.' || c == u'_' || c == u'-');
        });
        if (!plain) {
            continue;
        }
        const QByteArray line = '\n' + key.toUtf8() + '=';
        if (!written.contains(line)) {
            return false;
        }
    }
    return true;
}

} // namespace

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

std::error_code UserDefaultsStore::writeData(const std::string& key, const std::optional<QByteArray>& data) {
    const QString name = QString::fromStdString(key);
    const QVariant before = defaults_->value(name);
    const QVariant after = data ? QVariant(*data) : QVariant();
    if (before == after && before.isValid() == after.isValid()) {
        return {}; // nothing changes on disk
    }
    if (data) {
        defaults_->setValue(name, *data);
    } else {
        defaults_->remove(name);
    }
    const std::error_code failed = commit();
    if (failed) {
        // The value not kept is not read either, nor written by a later sync: the file's is kept.
        if (before.isValid()) {
            defaults_->setValue(name, before);
        } else {
            defaults_->remove(name);
        }
    }
    return failed;
}

std::error_code UserDefaultsStore::commit() {
    const QString fileName = defaults_->fileName();
    const QByteArray path = QFile::encodeName(fileName);
    const QByteArray folder = QFile::encodeName(QFileInfo(fileName).absolutePath());
    const QByteArray previous = path + ".previous";
    // The file as it was stays reachable under a second name while the new one is written (QSettings
    // writes a new file and renames it over the old one, so the old one's contents stay intact).
    ::unlink(previous.constData());
    bool kept = false;
    std::error_code refused;
    if (::link(path.constData(), previous.constData()) == 0) {
        kept = true;
    } else if (errno != ENOENT) {
        refused = lastSystemError();
        // A folder that cannot be written to fails QSettings the same way: nothing is written.
        if (QFileInfo::exists(fileName)) {
            return refused;
        }
    }

    // A QSettings reports the first error it met at every later sync, so only an error that appears
    // now counts; whether the file was replaced by a whole one decides the rest.
    const bool failedBefore = defaults_->status() != QSettings::NoError;
    defaults_->sync();
    const bool failedNow = !failedBefore && defaults_->status() != QSettings::NoError;
    struct stat written {};
    struct stat kept_ {};
    const bool replaced =
        ::stat(path.constData(), &written) == 0 &&
        (!kept || (::stat(previous.constData(), &kept_) == 0 && kept_.st_ino != written.st_ino));
    QFile file(fileName);
    const bool wrote = !failedNow && replaced && file.open(QIODevice::ReadOnly) &&
                       isWholeFile(file.readAll(), defaults_->allKeys());
    const qint64 size = file.size();
    file.close();
    if (wrote) {
        if (kept) {
            ::unlink(previous.constData());
        }
        return {};
    }
    const std::error_code failed = refused ? refused : reasonOfFailedWrite(folder, size);
    if (kept) {
        // When QSettings replaced nothing, both names are links to the same file, and rename(2)
        // leaves both: the second one goes then.
        ::rename(previous.constData(), path.constData());
        ::unlink(previous.constData());
    } else if (QFileInfo::exists(fileName)) {
        // There was no file before: a cut-off one is no better than none.
        ::unlink(path.constData());
    }
    return failed;
}

} // namespace orvane::connection
