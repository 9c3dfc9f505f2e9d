// Cost of the link's connection tick when nothing is due (online and while connecting) and of
// cutting and reading one status reply. Prints medians and 99th percentiles over many runs.
#include "link/StandLink.h"

#include "bzlib/BZInit.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QStringList>
#include <QTcpServer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

struct Werte {
    double median = 0;
    double p99 = 0;
};

Werte messen(int laeufe, const std::function<void()> &lauf) {
    std::vector<double> ns;
    ns.reserve(size_t(laeufe));
    for (int i = 0; i < laeufe; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        lauf();
        const auto t1 = std::chrono::steady_clock::now();
        ns.push_back(double(std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0).count()));
    }
    std::sort(ns.begin(), ns.end());
    return {ns[ns.size() / 2], ns[ns.size() * 99 / 100]};
}

void drucke(const char *was, const Werte &w) {
    std::printf("%-44s median %9.2f us   p99 %9.2f us\n", was, w.median / 1000.0, w.p99 / 1000.0);
}

// A status reply with plausible values in every field.
QString statusantwort() {
    QStringList f(181, QStringLiteral("0"));
    f[0] = QDateTime::currentDateTime().toString(QStringLiteral("yyMMddHHmmss"));
    f[1] = QStringLiteral("1");
    f[2] = QStringLiteral("3");
    f[3] = QStringLiteral("417");
    f[9] = QStringLiteral("0000000000111111111122222222223333333333+444444444");
    f[10] = QStringLiteral("01111101");
    f[11] = QStringLiteral("123456");
    f[12] = QStringLiteral("2048");
    for (int i = 13; i < 175; ++i)
        f[i] = QString::number(1000 + i * 7);
    for (int i = 175; i < 181; ++i)
        f[i] = QString::number(250 + i);
    return QLatin1Char('Z') + f.join(QLatin1Char(',')) + QLatin1Char('#');
}

void statusantwortLesen() {
    TStandLink link;
    link.Hooks.tvj = [](int, double vm) { return vm * 0.1; };
    const QString antwort = statusantwort();
    const Werte w = messen(20000, [&] {
        link.Sende(QStringLiteral("Z"));
        link.Empfangen(antwort);
    });
    std::printf("status reply: %lld characters\n", qint64(antwort.size()));
    drucke("cut and read one status reply", w);
}

// The end of the program while a reply is awaited: how long the wait goes on after the flag.
void programmende(TStandLink &link) {
    std::vector<double> ms;
    for (int i = 0; i < 10; ++i) {
        Programmende = false;
        qint64 gesetzt = 0;
        QTimer::singleShot(150 + 37 * i, [&] {
            Programmende = true;
            gesetzt = Zaehlerstand();
        });
        link.sendandwait(QStringLiteral("A;"));
        ms.push_back(double(Zaehlerstand() - gesetzt));
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%-44s median %9.0f ms   max %9.0f ms\n", "wait ends after the program's end",
                ms[ms.size() / 2], ms.back());
}

void leerlauf() {
    QTcpServer stand;
    stand.listen(QHostAddress::LocalHost, 0);
    TStandLink link;
    TLinkeinstellungen e;
    e.Port = QString::number(stand.serverPort());
    e.Frequenz_Z = 1000000000; // after the first poll nothing is due any more
    // Offline with a silence limit beyond any silence: the tick only reads the clock.
    e.Timeout = qint64(1) << 50;
    link.Einstellen(e);
    drucke("idle tick, offline within the time-out", messen(20000, [&] { link.ConnTimerTimer(); }));
    link.TaktAnhalten();

    e.Timeout = 1000000000;
    link.Einstellen(e);
    link.RestartConntimer();
    QElapsedTimer uhr;
    uhr.start();
    while ((!link.isonline() || !link.AntwortOffen()) && uhr.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    link.TaktAnhalten();
    if (!link.isonline()) {
        std::printf("idle tick, online: no connection (%s)\n",
                    qPrintable(link.Debuglisting().join(QStringLiteral(" | "))));
        return;
    }
    // Online, one poll sent and its reply outstanding, nothing else due.
    drucke("idle tick, online, nothing due", messen(20000, [&] { link.ConnTimerTimer(); }));
    programmende(link);
    link.Beenden();
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    COM_Logging = false;
    statusantwortLesen();
    leerlauf();
    return 0;
}
