// Catching up a backlog end to end: the stand simulator runs as a process of its own and holds a
// few thousand records of a stopped recording; the operator program then runs in this process
// (started through TProgramm as main() starts it, offscreen) and fetches them all. Printed:
// records/s, the longest gap between two status polls, the longest stall of the event loop and
// the split of the time per record (waiting for the reply, storing it, the rest), each beside
// its goal. The database writes with forced writes on, as in production. Arguments: the number
// of records (default 3000), then "async" for forced writes off.
#include "app/Programm.h"
#include "app/uFoMainErfassung.h"
#include "data/udm418.h"
#include "link/Parametertelegramm.h"
#include "link/StandLink.h"

#include "Benchausgabe.h"
#include "Pruefversuch.h"
#include "StandProzess.h"
#include "TempAppPath.h"
#include "TempDatabase.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <memory>

namespace {

void warten(int ms) {
    QElapsedTimer uhr;
    uhr.start();
    while (uhr.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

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

QString ziel(bool erreicht) {
    return erreicht ? QStringLiteral("reached") : QStringLiteral("MISSED");
}

} // namespace

int main(int argc, char *argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication anwendung(argc, argv);
    const int anzahl = argc > 1 ? qMax(100, atoi(argv[1])) : 3000;

    TempAppPath app;
    TempDatabase db;
    if (!db.isValid()) {
        ausgabe(QStringLiteral("database: ") + db.fehler());
        return 1;
    }
    TVersuchskopfDaten kopf = Pruefversuchskopf(QStringLiteral("CATCHUP"), {1, 2, 11, 21}, 0);
    const qint32 key = PruefversuchAnlegen(db.zugang(), kopf);
    db.trennen();
    // Forced writes on, as the program's database runs: every commit waits for the disk. The
    // second argument "async" leaves them off, to tell the program's part from the disk's.
    const bool async = argc > 2 && QByteArray(argv[2]) == "async";
    ausgabe(async ? QStringLiteral("forced writes off") : QStringLiteral("forced writes on"));
    QString gfix;
    if (!async && !TempDatabase::werkzeug(
                      QStringLiteral("gfix"),
                      {QStringLiteral("-write"), QStringLiteral("sync"), db.pfad()}, &gfix))
        ausgabe(QStringLiteral("forced writes not switched on: ") + gfix);
    if (key <= 0) {
        ausgabe(QStringLiteral("cannot store the test"));
        return 1;
    }
    kopf.AUFTRAGKEY = key;

    // A record of each of the four DUTs every cycle, produced far faster than real time.
    StandProzess stand;
    if (!stand.starten({"--speed", "20000", "--seed", "3", "--failing", "0", "--record-every", "1",
                        "--control-port", "0"})) {
        ausgabe(stand.ausgabe());
        return 1;
    }
    const quint16 port = stand.port();
    if (!standBefehle(port, {Parametertelegramm(kopf, TEichkurvenEinstellungen{}),
                             QStringLiteral("V;"), QStringLiteral("S;")})) {
        ausgabe(QStringLiteral("the stand does not take the test"));
        return 1;
    }
    QElapsedTimer aufbau;
    aufbau.start();
    while (stand.zustand(QStringLiteral("records")).toInt() < anzahl && aufbau.elapsed() < 300000)
        warten(50);
    standBefehle(port, {QStringLiteral("A;")});
    warten(200);
    const int gehalten = stand.zustand(QStringLiteral("records")).toInt();
    ausgabe(QStringLiteral("stand holds %1 records of test %2").arg(gehalten).arg(key));

    app.schreibeIni("[ZYR418]\r\nIPAdresse=127.0.0.1\r\nPort=" + QByteArray::number(port) +
                    "\r\n[PATH]\r\nZYR418DB=" + db.pfad().toLocal8Bit() +
                    "\r\n[PROGRAMM]\r\nShowMaximized=nein\r\n");
    app.aktivieren();
    app.alsArbeitsordner();
    auto programm = std::make_unique<TProgramm>();
    if (!programm->DatenmodulBereit()) {
        ausgabe(QStringLiteral("data module: ") + programm->Datenmodul().LetzterFehler());
        return 1;
    }
    TFoMainErfassung &fenster = programm->Fenster();
    TStandLink &link = fenster.Link();

    // The event loop's stalls: a 5 ms timer in the program's thread, the longest gap between
    // two of its ticks less its period.
    qint64 letzterTakt = -1, stall = 0;
    QTimer takt;
    takt.setTimerType(Qt::PreciseTimer);
    QObject::connect(&takt, &QTimer::timeout, [&] {
        const qint64 t = jetzt();
        if (letzterTakt >= 0) stall = qMax(stall, t - letzterTakt - 5);
        letzterTakt = t;
    });

    // The link's lines as they are logged: when "Z;" and "D;" go out and data replies come in.
    qint64 letzteAbfrage = -1, abfrageluecke = 0, gesendet = -1, erster = -1, letzter = -1;
    double wartenMs = 0, speichernMs = 0;
    int geholt = 0;
    QObject::connect(&link, &TStandLink::DebuglistingGeaendert, [&] {
        const QString zeile =
            link.Debuglisting().isEmpty() ? QString() : link.Debuglisting().last();
        const qint64 t = jetzt();
        if (zeile == QLatin1String("Z;")) {
            if (letzteAbfrage >= 0 && erster >= 0 && letzter < 0)
                abfrageluecke = qMax(abfrageluecke, t - letzteAbfrage);
            letzteAbfrage = t;
        } else if (zeile == QLatin1String("D;")) {
            gesendet = t;
        }
    });
    const auto datenantwort = link.Hooks.Datenantwort;
    QElapsedTimer uhr;
    uhr.start();
    link.Hooks.Datenantwort = [&](const QString &p) {
        const qint64 an = uhr.nsecsElapsed();
        if (erster < 0) erster = jetzt();
        if (gesendet >= 0) wartenMs += double(jetzt() - gesendet);
        datenantwort(p);
        speichernMs += double(uhr.nsecsElapsed() - an) / 1e6;
        ++geholt;
        if (geholt == gehalten) letzter = jetzt();
    };

    takt.start(5);
    QElapsedTimer frist;
    frist.start();
    qint64 gemeldet = 0;
    while (geholt < gehalten && frist.elapsed() < 1800000) {
        warten(100);
        if (frist.elapsed() - gemeldet >= 10000) {
            gemeldet = frist.elapsed();
            ausgabe(QStringLiteral("  %1 s: %2 records fetched, header counts %3")
                        .arg(gemeldet / 1000)
                        .arg(geholt)
                        .arg(link.Hooks.VersuchskopfDatensaetze()));
        }
    }
    takt.stop();
    const qint64 dauer = (letzter > erster ? letzter : jetzt()) - erster;
    const double proSekunde = dauer > 0 ? 1000.0 * (geholt - 1) / double(dauer) : 0;
    const double jeSatz = geholt > 0 ? double(dauer) / geholt : 0;
    const double warten_ = geholt > 0 ? wartenMs / geholt : 0;
    const double speichern = geholt > 0 ? speichernMs / geholt : 0;

#ifdef NDEBUG
    const double zielRate = 500;
    const QString bau = QStringLiteral("Release");
#else
    const double zielRate = 100;
    const QString bau = QStringLiteral("Debug/sanitizer");
#endif
    ausgabe(QStringLiteral("build: %1").arg(bau));
    ausgabe(QStringLiteral("records fetched: %1 of %2 in %3 s")
                .arg(geholt)
                .arg(gehalten)
                .arg(double(dauer) / 1000.0, 0, 'f', 2));
    ausgabe(QStringLiteral("catch-up: %1 records/s (goal: >= %2) %3")
                .arg(proSekunde, 0, 'f', 1)
                .arg(zielRate)
                .arg(ziel(proSekunde >= zielRate)));
    ausgabe(QStringLiteral("longest gap between status polls: %1 ms (goal: <= 2500) %2")
                .arg(abfrageluecke)
                .arg(ziel(abfrageluecke <= 2500)));
    ausgabe(QStringLiteral("longest event-loop stall: %1 ms (goal: <= 100) %2")
                .arg(stall)
                .arg(ziel(stall <= 100)));
    ausgabe(QStringLiteral("time per record: %1 ms = wait for reply %2 ms + store %3 ms + "
                           "other %4 ms")
                .arg(jeSatz, 0, 'f', 3)
                .arg(warten_, 0, 'f', 3)
                .arg(speichern, 0, 'f', 3)
                .arg(qMax(0.0, jeSatz - warten_ - speichern), 0, 'f', 3));
    const qint64 zeilen =
        db.wert(QStringLiteral("SELECT COUNT(*) FROM MESSDATEN WHERE AUFTRAGKEY = ?"), {key})
            .toLongLong();
    ausgabe(QStringLiteral("rows stored: %1 (stand handed out %2)")
                .arg(zeilen)
                .arg(stand.zustand(QStringLiteral("handed"))));
    db.trennen();
    programm.reset();
    stand.beenden();
    return 0;
}
