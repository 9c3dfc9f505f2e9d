// Soak run: the built operator program against the stand simulator at high speed for a long
// time (default 30 minutes; `scripts/soak MINUTES`), with a random fault every 15 to 40 s:
// connection cut, late, dropped and lost replies, replies in single bytes, garbage, "#", the
// stand killed and started again with its record memory, the operator program killed and
// started again. At the end the stand's records are compared with the database, and the
// program's peak memory (VmHWM, largest of its runs) and mean CPU load are printed.
// Not part of CI.
#include "link/Parametertelegramm.h"

#include "Bedienprogramm.h"
#include "Benchausgabe.h"
#include "Pruefversuch.h"
#include "Satzbilanz.h"
#include "StandProzess.h"
#include "TempAppPath.h"
#include "TempDatabase.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMap>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QThread>

#include <cstdio>
#include <numeric>

namespace {

// Lets events run for a while (the stand process's output is read by its object).
void warten(int ms) {
    QElapsedTimer uhr;
    uhr.start();
    while (uhr.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
}

// Commands sent to the stand by a connection of their own (the operator program's connection
// is replaced meanwhile and comes back by itself). True when every reply is an acknowledgement.
bool standBefehle(quint16 port, const QStringList &befehle) {
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!s.waitForConnected(5000)) return false;
    bool ok = true;
    for (const QString &b : befehle) {
        s.write(b.toLatin1());
        QByteArray antwort;
        while (!antwort.endsWith('#') && s.waitForReadyRead(5000))
            antwort += s.readAll();
        ok = ok && antwort.size() >= 2 && antwort.at(1) == '0';
    }
    s.disconnectFromHost();
    return ok;
}

} // namespace

int main(int argc, char *argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication anwendung(argc, argv);
    const int minuten = argc > 1 ? qMax(1, atoi(argv[1])) : 30;
    auto *zufall = QRandomGenerator::global();

    TempAppPath app;
    TempDatabase db;
    if (!db.isValid() || !Satzbilanz::reihenfolgeMerken(db)) {
        ausgabe(QStringLiteral("database: ") + db.fehler());
        return 1;
    }
    // An open-ended test; the run ends it with "B".
    TVersuchskopfDaten kopf = Pruefversuchskopf(QStringLiteral("SOAK"), {1, 2, 11, 21}, 0);
    qint32 key = PruefversuchAnlegen(db.zugang(), kopf);
    db.trennen();
    if (key <= 0) {
        ausgabe(QStringLiteral("cannot store the test"));
        return 1;
    }
    kopf.AUFTRAGKEY = key;

    const QString standlog = app.pfad(QStringLiteral("stand.log"));
    // A record round of the four DUTs every 80 cycles: about 3 records a second at speed 200.
    // The program fetches one record per tick, about 5 a second with the status poll and the
    // insert in each tick; below that the run measures the faults and not a growing backlog.
    const QStringList optionen = {
        "--speed",        "200",    "--seed",         "9",
        "--failing",      "0",      "--record-every", "80",
        "--log",          standlog, "--memory",       app.pfad(QStringLiteral("stand.mem")),
        "--control-port", "0"};
    StandProzess stand;
    if (!stand.starten(optionen)) {
        ausgabe(stand.ausgabe());
        return 1;
    }
    const quint16 port = stand.port();
    const QString telegramm = Parametertelegramm(kopf, TEichkurvenEinstellungen{});
    if (!standBefehle(port, {telegramm, QStringLiteral("V;"), QStringLiteral("S;")})) {
        ausgabe(QStringLiteral("the stand does not take the test"));
        return 1;
    }
    app.schreibeIni("[ZYR418]\r\nIPAdresse=127.0.0.1\r\nPort=" + QByteArray::number(port) +
                    "\r\nFrequenz_Z=100\r\nTimeout=1500\r\n[PATH]\r\nZYR418DB=" +
                    db.pfad().toLocal8Bit() + "\r\n[PROGRAMM]\r\nShowMaximized=nein\r\n");
    Bedienprogramm programm(app.appPath());
    if (!programm.starten({QStringLiteral("soak")})) return 1;

    // A fault: what it switches on, how long it lasts, and what switches it off.
    struct Stoerung {
        QString name;
        QStringList an;
        int dauerMs;
        QStringList aus;
    };
    const QList<Stoerung> stoerungen = {
        {"connection cut by the stand", {"drop"}, 0, {}},
        {"replies later than Timeout", {"delay 2500"}, 5000, {"delay 0"}},
        {"replies dropped", {"no-reply 3"}, 0, {}},
        {"data replies lost", {"lose-data 2"}, 0, {}},
        {"data reply cut off by a dropped connection", {"cut-data 1"}, 0, {}},
        {"replies in 1-byte pieces", {"chunk 1 2"}, 5000, {"chunk 0"}},
        {"garbage before replies", {"garbage 40"}, 5000, {"garbage 0"}},
        {"'#' before replies", {"hash-prefix on"}, 5000, {"hash-prefix off"}},
        {"stand killed and started again", {}, 0, {}},
        {"operator program killed and started again", {}, 0, {}},
    };
    QMap<QString, int> anzahl;
    QElapsedTimer uhr;
    uhr.start();
    const qint64 endeMs = qint64(minuten) * 60000;
    const auto laufen = [&](int ms) {
        for (int i = 0; i < ms / 1000; ++i) {
            warten(1000);
            programm.messen();
        }
    };
    ausgabe(QStringLiteral("soak: %1 min, stand on port %2").arg(minuten).arg(port));
    while (uhr.elapsed() < endeMs) {
        laufen(int(
            qMin<qint64>(zufall->bounded(15000, 40000), qMax<qint64>(0, endeMs - uhr.elapsed()))));
        if (uhr.elapsed() >= endeMs) break;
        const Stoerung &s = stoerungen[int(zufall->bounded(stoerungen.size()))];
        ++anzahl[s.name];
        if (s.name.startsWith(QLatin1String("stand killed"))) {
            stand.abschiessen();
            warten(3000);
            if (!stand.starten(optionen, port)) break;
            // The stand comes back inactive; the operator starts the recording again.
            standBefehle(port, {QStringLiteral("V;"), QStringLiteral("S;")});
        } else if (s.name.startsWith(QLatin1String("operator program"))) {
            programm.abschiessen();
            warten(1000);
            programm.starten({QStringLiteral("soak")});
        } else {
            for (const QString &b : s.an)
                stand.steuern(b);
            laufen(s.dauerMs);
            for (const QString &b : s.aus)
                stand.steuern(b);
        }
    }

    // The operator ends the test; the program fetches what is left and ends in order.
    standBefehle(port, {QStringLiteral("B;")});
    QElapsedTimer nachlauf;
    nachlauf.start();
    const auto alleAbgeholt = [&] {
        const QString abgeholt = stand.zustand(QStringLiteral("handed"));
        return !abgeholt.isEmpty() && abgeholt == stand.zustand(QStringLiteral("records"));
    };
    while (nachlauf.elapsed() < 900000 && !alleAbgeholt())
        laufen(1000);
    ausgabe(QStringLiteral("stand: %1").arg(stand.steuern(QStringLiteral("status"))));
    laufen(2000);
    const int code = programm.beenden();
    stand.beenden();

    const QDir logs(app.root() + QStringLiteral("/Gemeinsame Dateien/ZYR418"));
    QStringList logdateien;
    for (const QString &n : logs.entryList({QStringLiteral("*.Log")}, QDir::Files))
        logdateien << logs.filePath(n);
    Satzbilanz b =
        Satzbilanz::erstellen(QStringLiteral("soak %1 min, %2 random faults")
                                  .arg(minuten)
                                  .arg(std::accumulate(anzahl.cbegin(), anzahl.cend(), 0)),
                              standlog, db, key, logdateien);
    ausgabe(QStringLiteral("\nfaults brought in:"));
    for (auto it = anzahl.cbegin(); it != anzahl.cend(); ++it)
        ausgabe(QStringLiteral("  %1 %2").arg(it.key(), -44).arg(it.value(), 4));
    Satzbilanz::tabelleDrucken({b});
    ausgabe(QStringLiteral("operator program: peak memory %1 MB (VmHWM), mean CPU %2 %, exit "
                           "code %3")
                .arg(programm.spitzeMb())
                .arg(programm.cpuProzent(), 0, 'f', 1)
                .arg(code));
    return b.einwandfrei() ? 0 : 1;
}
