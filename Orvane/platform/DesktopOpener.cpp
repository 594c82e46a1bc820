/*
 * Runs xdg-open as a child process and reduces several possible endings to one answer: program not
 * found, start failed, process ended, or patience run out. Each ending calls a copy of the same
 * closure, which lets the first one through and ignores the rest.
 */
#include "platform/DesktopOpener.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <memory>

namespace orvane::platform::DesktopOpener {

std::optional<std::string> problemOfExit(int exitCode) {
    switch (exitCode) {
    case 0:
        return std::nullopt;
    case 2:
        return "O endereço não foi aberto: o arquivo não existe.";
    case 3:
        return "O endereço não foi aberto: nenhum programa para abri-lo foi encontrado neste computador "
               "(um navegador, por exemplo).";
    default:
        return "O endereço não foi aberto: o programa que o abriria falhou (xdg-open terminou com o código " +
               std::to_string(exitCode) + ").";
    }
}

void open(const QUrl& address, QObject* context, Done done) {
    QPointer<QObject> alive(context);
    // Shared by pointer because the closure is copied into several handlers; a plain bool would
    // give each copy its own flag.
    auto answered = std::make_shared<bool>(false);
    auto answer = [alive, answered, done = std::move(done)](std::optional<std::string> problem) {
        if (*answered) {
            return;
        }
        *answered = true;
        if (alive && done) {
            done(std::move(problem));
        }
    };

    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (program.isEmpty()) {
        static const std::string missing = "O endereço não foi aberto: este computador não tem o xdg-open, "
                                           "que entrega endereços ao navegador.";
        // Posted to the event loop, so `done` does not run before `open` has returned.
        QTimer::singleShot(0, context, [answer] { answer(missing); });
        return;
    }
    // The process belongs to the application, not to the asker: a window closed meanwhile neither
    // kills it nor waits for it.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(program);
    process->setArguments({address.toString(QUrl::FullyEncoded)});
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process,
                     [process, answer](int exitCode, QProcess::ExitStatus status) {
                         // A crashed process has no meaningful exit code; -1 leads to the general
                         // failure sentence.
                         answer(status == QProcess::NormalExit ? problemOfExit(exitCode) : problemOfExit(-1));
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, answer](QProcess::ProcessError error) {
                         static const std::string notStarted =
                             "O endereço não foi aberto: o xdg-open não pôde ser iniciado.";
                         // After a failed start `finished` is not emitted, so the answer and the
                         // cleanup happen here. A crash is left to `finished`, which handles both.
                         if (error == QProcess::FailedToStart) {
                             answer(notStarted);
                             process->deleteLater();
                         }
                     });
    // Running out of patience does not stop the process. When it ends later, `finished` still
    // deletes it, but its answer is ignored. If the process object goes first, this shot is
    // dropped with it.
    QTimer::singleShot(patience, process, [answer] { answer(std::nullopt); });
    process->start();
}

} // namespace orvane::platform::DesktopOpener
