#include "platform_signals.h"

#include "BZInit.h"
#include "BZLIB_INI.h"
#include "bzlib_Logging.h"
#include "bzlib_msg.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

std::function<void()> &beendenFunktion() {
    static std::function<void()> f;
    return f;
}

bool g_angefordert = false;

#ifdef Q_OS_UNIX

int g_pipe[2] = {-1, -1};

// Runs inside the signal: only async-signal-safe calls, no Qt.
void signalHandler(int signal) {
    const int gespeichert = errno;
    const char byte = char(signal);
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = gespeichert;
}

QString signalname(int signal) {
    return signal == SIGINT ? QStringLiteral("SIGINT") : QStringLiteral("SIGTERM");
}

// Runs in the event loop when the pipe holds the byte(s) the handler wrote.
void signalGelesen() {
    char puffer[16];
    int signal = 0;
    ssize_t n = 0;
    while ((n = ::read(g_pipe[0], puffer, sizeof puffer)) > 0)
        signal = puffer[n - 1];
    if (signal == 0) return;
    LogText(QStringLiteral("LOG"), QStringLiteral("Signal ") + signalname(signal) +
                                       QStringLiteral(": Programm wird beendet"));
    ProgrammBeenden();
}

bool pipeEinrichten() {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_pipe) != 0) return false;
    for (int fd : g_pipe) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    return true;
}

void signaleEinrichten() {
    if (g_pipe[0] >= 0 || !pipeEinrichten()) return;
    auto *notifier =
        new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, QCoreApplication::instance(),
                     signalGelesen);
    struct sigaction sa {};
    sa.sa_handler = signalHandler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

#else

void signaleEinrichten() {}

#endif

void sitzungEinrichten() {
#ifndef QT_NO_SESSIONMANAGER
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QObject::connect(app, &QGuiApplication::commitDataRequest, app,
                         [](QSessionManager &) { ProgrammBeenden(); });
#endif
    // A loop that ends some other way still stops every further send and writes the log.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                     QCoreApplication::instance(), [] {
                         Programmende = true;
                         LogFlush();
                     });
}

} // namespace

void SignaleEinrichten() {
    if (!QCoreApplication::instance()) return;
    signaleEinrichten();
    static bool sitzung = false;
    if (!sitzung) sitzungEinrichten();
    sitzung = true;
}

void SetBeendenFunktion(std::function<void()> funktion) {
    beendenFunktion() = std::move(funktion);
}

void ProgrammBeenden() {
    // A second request, or one while the program is already closing, changes nothing.
    if (g_angefordert || Programmende) return;
    g_angefordert = true;
    if (beendenFunktion()) {
        beendenFunktion()();
        return;
    }
    Programmende = true;
    LogBeenden();
    // Queued, so that a request that arrives before the loop runs still ends it.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

void ProgrammAufraeumen() {
    Programmende = true;
    MsgEnde();
    // The settings before the log: a file that cannot be written is told in the log.
    IniClose();
    LogBeenden();
    BZEnde();
}
