// The measurement table with a long test: N MESSDATEN rows of one test (default 100,000, that is
// about 5,500 cycles of 18 DUTs), generated inside the database. Prints the time of one refresh
// (all rows read again, the newest selected) and its ratio to the floor, a read of the same rows
// and columns through the data module's query that only touches each value; the time to sort
// by a number and by a text column; and the memory the table holds.
// Usage: bench_messtabelle [rows]   (default 100000)
#include "../tests/support/TempDatabase.h"
#include "Messdatenfueller.h"

#include "data/udm418.h"
#include "forms/Messtabelle.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

qint64 rssKb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &zeile : f.readAll().split('\n'))
        if (zeile.startsWith("VmRSS:"))
            return zeile.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

double median(std::vector<double> werte) {
    std::sort(werte.begin(), werte.end());
    return werte.empty() ? 0 : werte[werte.size() / 2];
}

template <typename F> double sekunden(F &&f) {
    QElapsedTimer uhr;
    uhr.start();
    f();
    return double(uhr.nsecsElapsed()) / 1e9;
}

// The floor: every row and column of the query, each value fetched once.
double boden(TDM418 &dm) {
    qint64 zeilen = 0;
    const double s = sekunden([&] {
        dm.QueryMessungLesen([&zeilen](const QSqlQuery &q) {
            for (int c = 0; c < Messung::Spaltenzahl; ++c)
                q.value(c);
            ++zeilen;
            return true;
        });
    });
    std::printf("  bare read:  %.3f s, %lld rows\n", s, zeilen);
    return s;
}

} // namespace

int main(int argc, char *argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int zeilen = argc > 1 ? std::max(1, atoi(argv[1])) : 100000;
    TempDatabase db;
    if (!db.isValid()) {
        std::printf("no database: %s\n", qPrintable(db.fehler()));
        return 1;
    }
    TDM418 dm(db.zugang());
    if (!dm.DataModuleCreate()) return 1;
    TVersuchskopfDaten kopf;
    InitVersuchskopf(kopf, true);
    kopf.VERSUCHSNR = QStringLiteral("LANG");
    dm.SpeichereVersuchskopf(kopf, true);
    dm.LadeAuftragsliste();
    const qint32 key = dm.Auftragsliste.value(0).AUFTRAGKEY;
    if (key == 0 || !MessdatenFuellen(db.pfad(), key, zeilen)) return 1;
    auto chart = std::make_unique<TChartDaten>();
    dm.LadeChartdaten(key, *chart); // makes the key the query's parameter

    TMesstabelle tabelle(dm);
    tabelle.resize(1400, 600);
    tabelle.show();
    const qint64 rssVorher = rssKb();
    std::vector<double> b, r;
    for (int i = 0; i < 3; ++i) {
        b.push_back(boden(dm));
        r.push_back(sekunden([&] { tabelle.Refreshmessdatengrid(); }));
        std::printf("  refresh:    %.3f s, %d rows\n", r.back(), tabelle.Modell->rowCount());
    }
    const double mb = median(b);
    const double mr = median(r);
    std::printf("median refresh %.3f s, bare read %.3f s, ratio %.2f\n", mr, mb,
                mb > 0 ? mr / mb : 0.0);
    std::printf("table memory: %.1f MB\n", double(rssKb() - rssVorher) / 1024.0);
    const double sortZahl =
        sekunden([&] { tabelle.Gridmessungen->sortByColumn(2, Qt::DescendingOrder); });
    const double sortText =
        sekunden([&] { tabelle.Gridmessungen->sortByColumn(4, Qt::AscendingOrder); });
    std::printf("sort by Zyklus: %.3f s, by Ereignis: %.3f s\n", sortZahl, sortText);
    return 0;
}
