#include "shell/QtTexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstring>

namespace orvane::shell::QtTexts {

namespace {

struct Line {
    const char* context;
    const char* source;
    const char* text;
};

// Texts Qt's dialogs show that the pt_BR catalogue of Qt 6 does not translate (the kind column of
// the file dialog names every folder "Folder").
constexpr Line kLines[] = {
    {"QAbstractFileIconProvider", "Folder", "Pasta"},
    {"QAbstractFileIconProvider", "Drive", "Unidade"},
    {"QAbstractFileIconProvider", "Unknown", "Desconhecido"},
    {"QAbstractFileIconProvider", "Shortcut", "Atalho"},
    {"QAbstractFileIconProvider", "File", "Arquivo"},
    {"QAbstractFileIconProvider", "%1 File", "Arquivo %1"},
};

class MissingTexts final : public QTranslator {
public:
    using QTranslator::QTranslator;

    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        return missingText(context, sourceText);
    }
    bool isEmpty() const override { return false; }
};

} // namespace

QString missingText(const char* context, const char* sourceText) {
    if (context == nullptr || sourceText == nullptr) {
        return {};
    }
    for (const Line& line : kLines) {
        if (std::strcmp(line.context, context) == 0 && std::strcmp(line.source, sourceText) == 0) {
            return QString::fromUtf8(line.text);
        }
    }
    return {};
}

bool install(QCoreApplication& application) {
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    // Installed first, so that Qt's catalogue, installed after it, is asked first.
    QCoreApplication::installTranslator(new MissingTexts(&application));
    auto* catalogue = new QTranslator(&application);
    if (!catalogue->load(QStringLiteral("qtbase_pt_BR"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete catalogue;
        return false;
    }
    QCoreApplication::installTranslator(catalogue);
    return true;
}

} // namespace orvane::shell::QtTexts
