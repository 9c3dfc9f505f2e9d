// The cost of handling one data reply: reading the fields, advancing and rewriting the test
// header and the committed insert of the record (embedded engine, forced writes on). Prints the
// median over 1,000 replies for an empty test and for a test with 1,000,000 stored records
// (generated inside the database) and their ratio. Targets: median under 3 ms, ratio at most
// 1.5.
// Usage: bench_datenantwort [rows] [replies]   (defaults 1000000 and 1000)
#include "../tests/support/Pruefversuch.h"
#include "../tests/support/TempAppPath.h"
#include "../tests/support/TempDatabase.h"
#include "Messdatenfueller.h"

#include "app/Datenantwort.h"
#include "bzlib/BZInit.h"
#include "data/udm418.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double median(std::vector<double> werte) {
    std::sort(werte.begin(), werte.end());
    return werte.empty() ? 0 : werte[werte.size() / 2];
}

// A test with every position fitted, stored as a new row; its key.
qint32 neuerVersuch(TDM418 &dm, const QString &nr) {
    TVersuchskopfDaten k =
        Pruefversuchskopf(nr, QList<int>(Pruefplaetze.begin(), Pruefplaetze.end()), 0);
    return PruefversuchSpeichern(dm, k);
}

// A data reply of record n: one DUT of the 18 and its string, every value present.
QString antwort(qint32 key, int n) {
    const QDateTime t = QDateTime(QDate(2024, 5, 1), QTime(0, 0)).addSecs(n);
    return QStringLiteral("%1,%2,%3,%4,4,%5,%6,1234,567,1500,1510,600,610,3,25,15000,7,"
                          "1205,455,305,355")
        .arg(key)
        .arg(t.toString(QStringLiteral("yyMMddHHmmss")))
        .arg(n)
        .arg(n / 18 + 1)
        .arg(n % 18 + 1)
        .arg((n % 18) / 6 + 1);
}

// Median milliseconds of one data reply over the given number of replies to the test.
double messen(TDM418 &dm, qint32 key, int erster, int anzahl) {
    TVersuchskopfDaten kopf;
    TMessdatensatz satz;
    TAnlagenzustand anlage;
    // The stand holds every record the benchmark hands in (as its status replies would say).
    anlage.Datensaetze_Anlage = erster + anzahl;
    QStringList eichliste;
    dm.LadeVersuchskopf(key, kopf);
    TDatenantwort da(kopf, satz, anlage, eichliste, &dm, LeseSpooleinstellungen());
    std::vector<double> ms;
    ms.reserve(size_t(anzahl));
    QElapsedTimer uhr;
    for (int n = erster; n < erster + anzahl; ++n) {
        const QString a = antwort(key, n);
        uhr.start();
        da.Datenantwort(a);
        ms.push_back(double(uhr.nsecsElapsed()) / 1e6);
    }
    if (da.AbgewieseneAntworten() > 0)
        std::printf("WARNUNG: %lld Antworten abgewiesen\n",
                    static_cast<long long>(da.AbgewieseneAntworten()));
    if (da.SpoolWartend() > 0)
        std::printf("WARNUNG: %lld Datensätze im Zwischenspeicher\n",
                    static_cast<long long>(da.SpoolWartend()));
    return median(ms);
}

// Median milliseconds of the two database writes of a reply on their own: the header update
// and the committed insert.
void teile(TDM418 &dm, qint32 key, int anzahl) {
    TVersuchskopfDaten kopf;
    dm.LadeVersuchskopf(key, kopf);
    TMessdatensatz satz;
    satz.AUFTRAGKEY = key;
    satz.ZEITPUNKT = QDateTime::currentDateTime();
    satz.BAUTEILNR = 1;
    satz.STRANG = 1;
    std::vector<double> kopfMs;
    std::vector<double> satzMs;
    QElapsedTimer uhr;
    for (int n = 0; n < anzahl; ++n) {
        ++kopf.ANZAHLDATENSAETZE;
        uhr.start();
        dm.SpeichereVersuchskopf(kopf, false);
        kopfMs.push_back(double(uhr.nsecsElapsed()) / 1e6);
        satz.ZYKLUSNR = n;
        uhr.start();
        dm.SpeichereMessdatensatz(satz);
        satzMs.push_back(double(uhr.nsecsElapsed()) / 1e6);
    }
    std::printf("  davon SpeichereVersuchskopf:  %.3f ms, SpeichereMessdatensatz: %.3f ms\n",
                median(kopfMs), median(satzMs));
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int zeilen = argc > 1 ? std::max(0, atoi(argv[1])) : 1000000;
    const int antworten = argc > 2 ? std::max(1, atoi(argv[2])) : 1000;

    TempAppPath ordner;
    ordner.aktivieren();
    Datapath = ordner.pfad(QStringLiteral("Data"));
    QDir().mkpath(Datapath);
    TempDatabase db;
    if (!db.isValid()) {
        std::fprintf(stderr, "Datenbank: %s\n", qPrintable(db.fehler()));
        return 1;
    }
    TDM418 dm(db.zugang());
    if (!dm.DataModuleCreate()) return 1;
    const qint32 leer = neuerVersuch(dm, QStringLiteral("Leer"));
    const qint32 lang = neuerVersuch(dm, QStringLiteral("Lang"));

    QElapsedTimer uhr;
    uhr.start();
    if (!MessdatenFuellen(db.pfad(), lang, zeilen)) return 1;
    std::printf("%d Zeilen erzeugt in %.1f s\n", zeilen, double(uhr.elapsed()) / 1000.0);

    const double mLeer = messen(dm, leer, 1, antworten);
    const double mLang = messen(dm, lang, zeilen + 1, antworten);
    std::printf("Datenantwort, Median über %d Antworten:\n", antworten);
    std::printf("  leerer Versuch:             %.3f ms (Ziel < 3 ms)\n", mLeer);
    std::printf("  Versuch mit %d Zeilen: %.3f ms (Ziel < 3 ms)\n", zeilen, mLang);
    teile(dm, leer, antworten);
    std::printf("  Verhältnis:                 %.2f (Ziel <= 1.5)\n",
                mLeer > 0 ? mLang / mLeer : 0);
    return 0;
}
