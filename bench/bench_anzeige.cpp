// Cost of one status reply on the main window: cutting and reading the reply, then the plant
// status panel with the 18 DUT displays (CheckAnlagenanzeige with a new status), and the cost of
// an idle connection tick. Prints medians; run with QT_QPA_PLATFORM=offscreen.
#include "app/uFoMainErfassung.h"
#include "bzlib/BZInit.h"
#include "bzlib/BZLIB_INI.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// A status reply with every position fitted and plausible values, as the stand sends it.
QString Statusantwort(int n) {
    QStringList f;
    f << QStringLiteral("240131083015") << QStringLiteral("1") << QStringLiteral("3")
      << QStringLiteral("7") << QStringLiteral("0") << QStringLiteral("2")
      << QString::number(1 + n % 18) << QStringLiteral("0") << QStringLiteral("0")
      << QString(50, QLatin1Char('0')) << QStringLiteral("01111101") << QString::number(n)
      << QString::number(n / 10);
    for (int k = 0; k < 18; ++k)
        f << QString::number(900 + k + n % 7) << QStringLiteral("350") << QStringLiteral("1450")
          << QStringLiteral("1480") << QStringLiteral("512") << QStringLiteral("498")
          << QStringLiteral("1") << QStringLiteral("12") << QStringLiteral("15000");
    f << QStringLiteral("251") << QStringLiteral("249") << QStringLiteral("1500")
      << QStringLiteral("301") << QStringLiteral("302") << QStringLiteral("303");
    return QLatin1Char('Z') + f.join(QLatin1Char(',')) + QLatin1Char('#');
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QTemporaryDir tmp;
    const QString appPath = tmp.path() + QStringLiteral("/Pruefstand");
    QDir().mkpath(appPath + QStringLiteral("/Config"));
    AppPath = appPath;
    VERADAPath = tmp.path();
    Configpath = appPath + QStringLiteral("/Config");
    IniFileName = Configpath + QStringLiteral("/MORVALDE.INI");
    COM_Logging = false;

    TFoMainErfassung fenster;
    fenster.resize(1230, 866);
    fenster.show();
    TVersuchskopfDaten kopf = fenster.Kopfdaten();
    for (int p : Pruefplaetze)
        kopf.BELEGUNG_AKTUELL[p] = true;
    fenster.VersuchskopfZeigen(kopf);
    QApplication::processEvents();

    const int runden = 1000;
    std::vector<double> antwort, panel, leerlauf;
    QElapsedTimer uhr;
    for (int n = 0; n < runden; ++n) {
        const QString text = Statusantwort(n);
        fenster.Link().Sende(QStringLiteral("Z"));
        uhr.start();
        fenster.Link().Hooks.CheckAnlagenanzeige = {};
        fenster.Link().Empfangen(text);
        antwort.push_back(uhr.nsecsElapsed() / 1000.0);
        uhr.start();
        fenster.CheckAnlagenanzeige();
        panel.push_back(uhr.nsecsElapsed() / 1000.0);
        QApplication::processEvents(); // paint what changed, as the event loop would
    }
    Programmende = false;
    fenster.Link().TaktAnhalten();
    // A silence limit beyond any silence: the offline tick does not reconnect.
    TLinkeinstellungen e;
    e.Timeout = qint64(1) << 50;
    fenster.Link().Einstellen(e);
    for (int n = 0; n < runden; ++n) {
        uhr.start();
        fenster.Link().ConnTimerTimer();
        leerlauf.push_back(uhr.nsecsElapsed() / 1000.0);
        fenster.Link().TaktAnhalten();
    }
    std::printf("status reply, cut and read:          median %8.1f us\n", median(antwort));
    std::printf("panel and 18 DUT displays refreshed: median %8.1f us\n", median(panel));
    std::printf("one status reply in all:             median %8.1f us  (target < 2000 us)\n",
                median(antwort) + median(panel));
    std::printf("idle connection tick (offline, not due): median %5.1f us  (target < 50 us)\n",
                median(leerlauf));
    return 0;
}
