// The data module with a long test: 1,000,000 MESSDATEN rows of one test (18 DUT rows per
// cycle, generated inside the database). Prints the time of LadeChartdaten and its ratio to a
// bare query that fetches the same rows and columns (target <= 1.5), the memory the chart data
// hold afterwards (target < 200 MB), and the median cost of one committed SpeichereMessdatensatz
// on an empty test and on the test with 1,000,000 rows.
// Usage: bench_database [rows]   (default 1000000)
#include "../tests/support/TempDatabase.h"
#include "Firebirdboden.h"
#include "Messdatenfueller.h"

#include "data/udm418.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr qint32 langerTest = 1;
constexpr qint32 leererTest = 2;

// Column list and order of the data module's own chart select.
const char *const sqlRoh =
    "SELECT BAUTEILNR, STRANG, EREIGNIS, FUNKTION, TEMP_MAX, TEMP_MIN, VF_ANFANG, VF_ENDE, "
    "VM_ANFANG, VM_ENDE, TVM_ANFANG, TVM_ENDE, IG, VG, ZEITPUNKT, ZYKLUSNR, SUMMENSTROM, "
    "TEMPERATUR FROM MESSDATEN WHERE AUFTRAGKEY = ? ORDER BY ZEITPUNKT, ZYKLUSNR";

double mb(qint64 kb) {
    return double(kb) / 1024.0;
}

// A line of /proc/self/status in kB ("VmRSS", "VmHWM").
qint64 statusKb(const char *feld) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &zeile : f.readAll().split('\n'))
        if (zeile.startsWith(feld))
            return zeile.mid(qstrlen(feld) + 1).trimmed().split(' ').first().toLongLong();
    return -1;
}

double median(std::vector<double> werte) {
    std::sort(werte.begin(), werte.end());
    return werte.empty() ? 0 : werte[werte.size() / 2];
}

// CPU seconds of the whole process (the embedded engine runs in it): unlike the wall clock,
// not stretched by other work on a busy machine.
double cpuSekunden() {
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
           double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

struct TZeit {
    double wand = 0;
    double cpu = 0;
};

// Bytes the value arrays of the chart data occupy (their capacity).
double arrayMb(TChartDaten &c) {
    qint64 bytes = 0;
    for (const TKanaldaten &k : c.Kanal)
        for (const TChartValues *a :
             {&k.ZEITPUNKT, &k.TEMP_MAX, &k.TEMP_MIN, &k.VF_ANFANG, &k.VF_ENDE, &k.VF_PROZENT,
              &k.VM_ANFANG, &k.VM_ENDE, &k.TVM_ANFANG, &k.TVM_ENDE, &k.IG, &k.VG, &k.ZYKLUSNR,
              &k.FUNKTION})
            bytes += a->capacity() * qint64(sizeof(double));
    for (const TStrangDaten &s : c.Strang)
        for (const TChartValues *a : {&s.ZEITPUNKT, &s.SUMMENSTROM, &s.TEMPERATUR, &s.ZYKLUSNR})
            bytes += a->capacity() * qint64(sizeof(double));
    return double(bytes) / 1048576.0;
}

bool gfix(const QString &datei, const char *modus) {
    QProcess p;
    p.start(QStringLiteral("gfix"), {QStringLiteral("-user"), QStringLiteral("SYSDBA"),
                                     QStringLiteral("-write"), QLatin1String(modus), datei});
    return p.waitForFinished(60000) && p.exitCode() == 0;
}

// Fills the long test inside the database with forced writes off; on again afterwards.
bool fuellen(const QString &datei, int zeilen) {
    QElapsedTimer uhr;
    uhr.start();
    const bool ok =
        gfix(datei, "async") && MessdatenFuellen(datei, langerTest, zeilen) && gfix(datei, "sync");
    std::printf("filled %d rows in %.1f s\n", zeilen, double(uhr.elapsed()) / 1000.0);
    return ok;
}

// Wall and CPU time of a call.
template <typename F> TZeit messen(F f) {
    QElapsedTimer uhr;
    uhr.start();
    const double cpu0 = cpuSekunden();
    f();
    return {double(uhr.nsecsElapsed()) / 1e9, cpuSekunden() - cpu0};
}

// The same rows and columns as LadeChartdaten, each value read once.
TZeit rohAbfrage(QSqlDatabase &c) {
    double summe = 0;
    qint64 zeilen = 0;
    const TZeit t = messen([&] {
        c.transaction();
        {
            QSqlQuery q(c);
            q.setForwardOnly(true);
            q.prepare(QLatin1String(sqlRoh));
            q.addBindValue(langerTest);
            q.exec();
            while (q.next()) {
                for (int i = 0; i < 18; ++i)
                    summe += i == 14 ? ChartZeit(q.value(i).toDateTime()) : q.value(i).toDouble();
                ++zeilen;
            }
        }
        c.commit();
    });
    std::printf("  bare query:     %.3f s wall, %.3f s CPU, %lld rows (checksum %.0f)\n", t.wand,
                t.cpu, zeilen, summe);
    return t;
}

TZeit ladeChartdaten(TDM418 &dm, TChartDaten &c) {
    bool ok = false;
    const TZeit t = messen([&] { ok = dm.LadeChartdaten(langerTest, c); });
    qint64 punkte = 0;
    for (int p : Pruefplaetze)
        punkte += c.Kanal[p].Anzahl;
    std::printf("  LadeChartdaten: %.3f s wall, %.3f s CPU, %lld DUT points, %d string points%s\n",
                t.wand, t.cpu, punkte, c.Strang[1].Anzahl + c.Strang[2].Anzahl + c.Strang[3].Anzahl,
                ok ? "" : " (FAILED)");
    return t;
}

// The floor of a committed insert: one synchronous 8 KB write to a file next to the database
// (a commit with forced writes needs several).
double syncSchreibenMedian(const QString &ordner) {
    const QByteArray datei = QFile::encodeName(ordner + QStringLiteral("/sync.tmp"));
    const int fd = ::open(datei.constData(), O_WRONLY | O_CREAT | O_DSYNC, 0600);
    std::vector<double> ms;
    std::array<char, 8192> seite{};
    for (int i = 0; fd >= 0 && i < 100; ++i) {
        QElapsedTimer uhr;
        uhr.start();
        if (::pwrite(fd, seite.data(), seite.size(), 0) != ssize_t(seite.size())) break;
        ms.push_back(double(uhr.nsecsElapsed()) / 1e6);
    }
    if (fd >= 0) ::close(fd);
    ::unlink(datei.constData());
    return median(ms);
}

double speichernMedian(TDM418 &dm, qint32 key, int anzahl) {
    std::vector<double> ms;
    TMessdatensatz s;
    s.AUFTRAGKEY = key;
    s.ZEITPUNKT = QDateTime(QDate(2030, 1, 1), QTime(0, 0));
    s.BAUTEILNR = 5;
    s.STRANG = 1;
    s.EREIGNISNR = 4;
    s.EREIGNISTEXT = QStringLiteral("Zyklus");
    for (int i = 0; i < anzahl; ++i) {
        s.ZYKLUSNR = i;
        QElapsedTimer uhr;
        uhr.start();
        if (dm.SpeichereMessdatensatz(s) != SpeichernErfolgreich)
            std::printf("  insert failed: %s\n", qPrintable(dm.LetzterFehler()));
        ms.push_back(double(uhr.nsecsElapsed()) / 1e6);
    }
    return median(ms);
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const int zeilen = argc > 1 ? std::max(1, atoi(argv[1])) : 1000000;
    QTemporaryDir ordner;
    const QString datei = ordner.path() + QStringLiteral("/ZYR418.FDB");
    QString fehler;
    if (!ordner.isValid() || !TempDatabase::kopieren(datei, &fehler)) {
        std::printf("no database: %s\n", qPrintable(fehler));
        return 1;
    }
    if (!fuellen(datei, zeilen)) return 1;

    TDatenbankZugang zugang;
    zugang.Datenbank = datei;
    zugang.Benutzer = QStringLiteral("SYSDBA");
    TDM418 dm(zugang);
    if (!dm.DataModuleCreate()) return 1;
    QSqlDatabase roh = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("roh"));
    roh.setDatabaseName(datei);
    roh.setUserName(QStringLiteral("SYSDBA"));
    roh.open();
    TBoden boden;
    if (!boden.verbinden(QFile::encodeName(datei)) || !boden.vorbereiten()) return 1;

    std::printf("Loading the test with %d rows (3 rounds):\n", zeilen);
    const qint64 rssVorher = statusKb("VmRSS");
    std::vector<double> ladeWand, ladeCpu, rohWand, rohCpu, bodenWand, bodenCpu;
    TChartDaten c;
    for (int runde = 0; runde < 3; ++runde) {
        qint64 n = 0;
        double summe = 0;
        const TZeit b = messen([&] { boden.lesen(langerTest, n, summe); });
        bodenWand.push_back(b.wand);
        bodenCpu.push_back(b.cpu);
        std::printf("  C API fetch:    %.3f s wall, %.3f s CPU, %lld rows\n", b.wand, b.cpu,
                    static_cast<long long>(n));
        const TZeit r = rohAbfrage(roh);
        const TZeit l = ladeChartdaten(dm, c);
        rohWand.push_back(r.wand);
        rohCpu.push_back(r.cpu);
        ladeWand.push_back(l.wand);
        ladeCpu.push_back(l.cpu);
    }
    const qint64 rssNachher = statusKb("VmRSS");
    std::printf("LadeChartdaten median %.3f s wall / %.3f s CPU; bare query %.3f s / %.3f s; "
                "ratio %.2f wall, %.2f CPU (target <= 1.5)\n",
                median(ladeWand), median(ladeCpu), median(rohWand), median(rohCpu),
                median(ladeWand) / median(rohWand), median(ladeCpu) / median(rohCpu));
    std::printf("against the floor: LadeChartdaten %.3f s / C API fetch %.3f s = %.2f wall, "
                "%.2f CPU (target <= 1.5)\n",
                median(ladeWand), median(bodenWand), median(ladeWand) / median(bodenWand),
                median(ladeCpu) / median(bodenCpu));
    std::printf("memory held after loading: %.1f MB (VmRSS %.1f -> %.1f MB; target < 200 MB), "
                "of it the chart arrays %.1f MB; VmHWM %.1f MB\n",
                mb(rssNachher - rssVorher), mb(rssVorher), mb(rssNachher), arrayMb(c),
                mb(statusKb("VmHWM")));
    roh.close();
    roh = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("roh"));

    // The fill's pages are written back first, so that the commits do not queue behind them.
    ::sync();
    std::printf("SpeichereMessdatensatz, committed, forced writes on (one synchronous 8 KB "
                "write here: median %.3f ms):\n",
                syncSchreibenMedian(ordner.path()));
    std::printf("  empty test:             median %.3f ms\n", speichernMedian(dm, leererTest, 200));
    const double programm = speichernMedian(dm, langerTest, 200);
    std::printf("  test with %d rows: median %.3f ms\n", zeilen, programm);
    std::vector<double> ms;
    for (int i = 0; i < 200; ++i) {
        QElapsedTimer uhr;
        uhr.start();
        if (!boden.speichern(leererTest, i, false)) return 1;
        ms.push_back(double(uhr.nsecsElapsed()) / 1e6);
    }
    std::printf("  C API floor, same insert: median %.3f ms; ratio %.2f\n", median(ms),
                programm / median(ms));
    return 0;
}
