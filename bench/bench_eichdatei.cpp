// Loading a test's calibration file in the main thread: the time of Eichdaten_Laden_und_Anzeigen
// for the longest calibration curve the header allows (191 steps of 18 points), for a file with
// a bad line in every second line, and for the files it refuses (over 3600 lines, over 4 MB).
// Median of 21 loads each.
#include "bzlib/BZInit.h"
#include "bzlib/BZLIB_STR.h"
#include "model/Eichdaten.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

QByteArray kurve(int schritte, bool kaputt) {
    QByteArray b;
    for (int s = 0; s < schritte; ++s)
        for (int p : Pruefplaetze) {
            b += Eichzeile(p, 10 + s, 900 - 2 * s).toLatin1() + "\r\n";
            if (kaputt) b += QByteArray::number(p) + ";1e308;" + QByteArray::number(s) + "\r\n";
        }
    return b;
}

double medianMs(const QString &datei) {
    std::vector<double> zeiten;
    auto kopf = std::make_unique<TVersuchskopfDaten>();
    kopf->VERSUCHSNR = QStringLiteral("BENCH");
    QStringList liste;
    for (int i = 0; i < 21; ++i) {
        QElapsedTimer uhr;
        uhr.start();
        Eichdaten_Laden_und_Anzeigen(*kopf, liste, datei);
        zeiten.push_back(uhr.nsecsElapsed() / 1e6);
    }
    std::sort(zeiten.begin(), zeiten.end());
    return zeiten[zeiten.size() / 2];
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir tmp;
    Datapath = tmp.path();
    struct TFall {
        const char *name;
        QByteArray inhalt;
    };
    QByteArray riesig = kurve(3, false);
    riesig += QByteArray(MaxEichdateigroesse, 'x');
    QByteArray zeilen;
    for (int i = 0; i < 200000; ++i)
        zeilen +=
            "1;" + QByteArray::number(20 + i % 100) + ",0;" + QByteArray::number(400 + i) + "\r\n";
    const TFall faelle[] = {
        {"longest calibration curve (3438 lines)", kurve(191, false)},
        {"100 steps, every second line bad (3600 lines)", kurve(100, true)},
        {"200000 lines (refused)", zeilen},
        {"over 4 MB (refused)", riesig},
    };
    std::printf("%-48s %10s %10s %8s\n", "calibration file", "bytes", "ms/load", "points");
    for (const TFall &f : faelle) {
        const QString datei = tmp.filePath(QStringLiteral("BENCH_Eichdaten.csv"));
        QFile d(datei);
        if (!d.open(QIODevice::WriteOnly | QIODevice::Truncate) || d.write(f.inhalt) < 0) return 1;
        d.close();
        auto kopf = std::make_unique<TVersuchskopfDaten>();
        QStringList liste;
        const TEichlesung e = Eichdaten_Laden_und_Anzeigen(*kopf, liste, datei);
        std::printf("%-48s %10lld %10.2f %8d\n", f.name, static_cast<long long>(f.inhalt.size()),
                    medianMs(datei), e.Punkte);
    }
    return 0;
}
