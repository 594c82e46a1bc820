// Orvane: supervises a sky-watching detection engine.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("Orvane");
    const QString bundle = QDir(QCoreApplication::applicationDirPath() + "/../..").canonicalPath();
    QTextStream(stdout) << "Orvane: pacote do aplicativo em " << bundle << "\n";
    return 0;
}
