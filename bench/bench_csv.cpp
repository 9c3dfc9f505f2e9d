// "CSV Export" of a test with 1,000,000 records on the embedded database: the time of the export
// and its ratio to the floor, a bare walk over the same rows of QueryMessung that writes the same
// bytes in one go (target: at most 1.5).
#include "bzlib/BZInit.h"
#include "bzlib/BZLIB_STR.h"
#include "exchange/CsvExport.h"

#include "../tests/support/TempDatabase.h"
#include "Firebirdboden.h"
#include "Messdatenfueller.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <cstdio>

namespace {

constexpr int Zeilen = 1000000;

double sekunden(const QElapsedTimer &uhr) {
    return uhr.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    TempDatabase db;
    if (!db.isValid()) {
        std::fprintf(stderr, "database: %s\n", qPrintable(db.fehler()));
        return 1;
    }
    db.ausfuehren(QStringLiteral("INSERT INTO AUFTRAEGE (AUFTRAGKEY, VERSUCHSNR) VALUES (1, 'B')"));
    // 18 DUT rows and a string record per cycle.
    if (!MessdatenFuellen(db.pfad(), 1, Zeilen, true)) return 1;
    TDM418 dm(db.zugang());
    if (!dm.DataModuleCreate()) return 1;
    TChartDaten daten;
    dm.LadeChartdaten(1, daten);
    InitChartdaten(daten);
    const QString datei = db.ordner() + QStringLiteral("/B_Daten.csv");

    TBoden cApi;
    if (!cApi.verbinden(QFile::encodeName(db.pfad())) || !cApi.vorbereiten(sqlAlleSpalten))
        return 1;

    // Two rounds of each, the better one counts.
    double export_ = 1e9;
    double boden = 1e9;
    double cBoden = 1e9;
    TExportStatus s;
    qint64 zeilen = 0;
    double summe = 0;
    QByteArray inhalt;
    for (int runde = 0; runde < 2; ++runde) {
        QElapsedTimer uhr;
        uhr.start();
        s = ExportiereMessdaten(dm, datei);
        export_ = qMin(export_, sekunden(uhr));
        QFile f(datei);
        f.open(QIODevice::ReadOnly);
        inhalt = f.readAll();
        f.close();

        uhr.restart();
        zeilen = 0;
        dm.QueryMessungLesen([&](const QSqlQuery &q) {
            ++zeilen;
            summe += q.value(Messung::ZYKLUSNR).toDouble();
            return true;
        });
        QFile roh(db.ordner() + QStringLiteral("/roh.csv"));
        roh.open(QIODevice::WriteOnly);
        roh.write(inhalt);
        roh.close();
        boden = qMin(boden, sekunden(uhr));

        // The same rows on the engine's C API, and the same bytes written.
        uhr.restart();
        qint64 cZeilen = 0;
        double cSumme = 0;
        if (!cApi.lesen(1, cZeilen, cSumme)) return 1;
        QFile cRoh(db.ordner() + QStringLiteral("/roh.csv"));
        cRoh.open(QIODevice::WriteOnly);
        cRoh.write(inhalt);
        cRoh.close();
        cBoden = qMin(cBoden, sekunden(uhr));
        inhalt.clear();
    }
    const double groesse = QFileInfo(datei).size() / 1e6;

    std::printf("rows exported: %lld (%lld fetched bare), file %.1f MB\n",
                static_cast<long long>(s.Zeilen), static_cast<long long>(zeilen), groesse);
    std::printf("CSV export:                  %7.2f s\n", export_);
    std::printf("bare fetch + write of bytes: %7.2f s\n", boden);
    std::printf("ratio: %.2f\n", export_ / boden);
    std::printf("C API fetch + write of bytes: %6.2f s\n", cBoden);
    std::printf("against the floor: %.2f (target <= 1.5)\n", export_ / cBoden);
    return s.Ergebnis == TExportErgebnis::Geschrieben && summe > 0 ? 0 : 1;
}
