// The database's own floor, measured on the Firebird C API (ibase.h) with nothing of Qt or of the
// program between: what one stored record costs at least (the insert procedure, alone and with
// the header's counters in the same transaction, one commit each, forced writes on as at a
// station), and what reading a large test costs at least (the chart select's 18 columns, every
// value touched once). The program's own database paths are held against these figures.
//   bench_boden [ROWS] [RECORDS]     defaults 1000000 rows, 2000 records
#include "../tests/support/TempDatabase.h"
#include "Firebirdboden.h"
#include "Messdatenfueller.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr qint32 langerTest = 1;
constexpr qint32 neuerTest = 2;

double median(std::vector<double> werte) {
    std::sort(werte.begin(), werte.end());
    return werte.empty() ? 0 : werte[werte.size() / 2];
}

bool gfix(const QString &datei, const char *modus) {
    QProcess p;
    p.start(QStringLiteral("gfix"), {QStringLiteral("-user"), QStringLiteral("SYSDBA"),
                                     QStringLiteral("-write"), QLatin1String(modus), datei});
    return p.waitForFinished(120000) && p.exitCode() == 0;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int zeilen = argc > 1 ? std::max(1, atoi(argv[1])) : 1000000;
    const int saetze = argc > 2 ? std::max(10, atoi(argv[2])) : 2000;
    TempDatabase db;
    if (!db.isValid()) {
        std::fprintf(stderr, "database: %s\n", qPrintable(db.fehler()));
        return 1;
    }
    db.ausfuehren(QStringLiteral("INSERT INTO AUFTRAEGE (AUFTRAGKEY, VERSUCHSNR) VALUES (1, 'B')"));
    db.ausfuehren(QStringLiteral("INSERT INTO AUFTRAEGE (AUFTRAGKEY, VERSUCHSNR) VALUES (2, 'N')"));
    db.trennen();
    QElapsedTimer uhr;
    uhr.start();
    // Filled without forced writes; measured with them, as a station's database runs.
    if (!MessdatenFuellen(db.pfad(), langerTest, zeilen) || !gfix(db.pfad(), "sync")) return 1;
    std::printf("filled %d rows in %.1f s\n", zeilen, double(uhr.elapsed()) / 1000.0);

    TBoden boden;
    if (!boden.verbinden(QFile::encodeName(db.pfad())) || !boden.vorbereiten()) return 1;

    std::printf("Firebird C API floor (embedded engine, forced writes on), test of %d rows:\n",
                zeilen);
    for (const bool kopf : {false, true}) {
        std::vector<double> ms;
        ms.reserve(size_t(saetze));
        for (int i = 0; i < saetze; ++i) {
            QElapsedTimer t;
            t.start();
            if (!boden.speichern(neuerTest, (kopf ? saetze : 0) + i, kopf)) return 1;
            ms.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        const double m = median(ms);
        std::printf("  %-46s median %.3f ms, min %.3f, max %.3f = %.0f records/s\n",
                    kopf ? "insert + header counters, one transaction:"
                         : "insert (INS_MESSDATENSATZ), one transaction:",
                    m, *std::min_element(ms.begin(), ms.end()),
                    *std::max_element(ms.begin(), ms.end()), m > 0 ? 1000.0 / m : 0.0);
    }
    double best = 1e9;
    for (int runde = 0; runde < 2; ++runde) {
        qint64 n = 0;
        double summe = 0;
        QElapsedTimer t;
        t.start();
        if (!boden.lesen(langerTest, n, summe)) return 1;
        const double s = double(t.nsecsElapsed()) / 1e9;
        best = std::min(best, s);
        std::printf("  fetch of the chart select, round %d:            %.3f s, %lld rows "
                    "(checksum %.0f)\n",
                    runde + 1, s, static_cast<long long>(n), summe);
    }
    std::printf("  fetch floor (better round):                    %.3f s = %.0f rows/s\n", best,
                best > 0 ? zeilen / best : 0.0);
    return 0;
}
