// The built operator program against a hostile stand on 127.0.0.1: a peer of this benchmark
// that answers every command like a stand recording a test, and on top of that sends 60 s of
// junk at 4 MB/s, or cuts every reply into single bytes. The database is a file on a Firebird
// server of the run's own, so that the benchmark sees each record the moment it is stored.
// Printed beside the goals:
//  - memory growth (VmRSS) of the program over the flood;
//  - status polls the peer saw before, during and after the flood;
//  - how long a valid record offered after the flood takes to reach the database;
//  - CPU load while every reply arrives one byte per TCP segment, and with whole replies.
// `bench_flut [FLOOD_SECONDS] [MB_PER_SECOND]` (defaults 60 and 4).
#include "Antwortumgebung.h"
#include "Bedienprogramm.h"
#include "Benchausgabe.h"
#include "FirebirdServer.h"
#include "Pruefversuch.h"
#include "ServerDatenbank.h"
#include "Statusantwort.h"
#include "TempAppPath.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

// Lets the peer and the measurement run for a while, the program measured every second.
void laufen(int ms, Bedienprogramm &programm, const std::function<void()> &jedeSekunde = {}) {
    const qint64 ende = jetzt() + ms;
    qint64 naechste = jetzt() + 1000;
    while (jetzt() < ende) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::usleep(500);
        if (jetzt() >= naechste) {
            naechste += 1000;
            programm.messen();
            if (jedeSekunde) jedeSekunde();
        }
    }
}

// Waits for a condition while the peer runs, testing it every 20 ms (a database query must not
// compete with the program for the processor); false after the time.
bool warten(int ms, const std::function<bool()> &bedingung) {
    const qint64 ende = jetzt() + ms;
    qint64 naechste = 0;
    while (jetzt() < ende) {
        if (jetzt() >= naechste) {
            if (bedingung()) return true;
            naechste = jetzt() + 20;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::usleep(500);
    }
    return bedingung();
}

// A stand recording one test: status replies with the test's key and the number of records it
// holds, each "D;" answered with the next record, every other command acknowledged. On top:
// junk at a given rate, or every reply in single bytes.
class Muellstand : public QObject {
public:
    qint32 key = 0;
    int angeboten = 0;      // records the stand holds
    int ausgegeben = 0;     // records handed out
    bool byteweise = false; // replies one byte per write, a byte a millisecond
    bool flut = false;      // junk at bytesProSekunde
    qint64 bytesProSekunde = 4 << 20;
    QList<qint64> abfragen;    // when each "Z;" arrived
    QList<QByteArray> befehle; // every command, in order
    qint64 letzteDatenantwort = 0;
    qint64 muellGesendet = 0; // junk bytes handed to the socket

    Muellstand() {
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = server_.nextPendingConnection()) {
                if (client_) client_->abort();
                client_ = s;
                eingang_.clear();
                ausstehend_.clear();
                connect(s, &QTcpSocket::readyRead, this, [this, s] { lesen(s); });
            }
        });
        QByteArray muell(1 << 20, Qt::Uninitialized);
        QRandomGenerator zufall(418);
        for (char &c : muell)
            c = char(zufall.bounded(256));
        muell_ = muell;
        pumpe_.setTimerType(Qt::PreciseTimer);
        connect(&pumpe_, &QTimer::timeout, this, [this] { einByte(); });
        pumpe_.start(1);
        flutTakt_.setTimerType(Qt::PreciseTimer);
        connect(&flutTakt_, &QTimer::timeout, this, [this] { muellSenden(); });
        flutTakt_.start(10);
    }

    quint16 port() const { return server_.serverPort(); }
    bool verbunden() const { return client_ && client_->state() == QTcpSocket::ConnectedState; }
    qint64 rueckstau() const { return client_ ? client_->bytesToWrite() : 0; }

    int abfragenZwischen(qint64 von, qint64 bis) const {
        int n = 0;
        for (qint64 t : abfragen)
            n += t >= von && t < bis ? 1 : 0;
        return n;
    }

private:
    void lesen(QTcpSocket *s) {
        if (s != client_) return;
        eingang_ += s->readAll();
        for (qsizetype ende; (ende = eingang_.indexOf(';')) >= 0;) {
            const QByteArray befehl = eingang_.left(ende + 1);
            eingang_.remove(0, ende + 1);
            beantworten(befehl);
        }
        if (eingang_.size() > 4096) eingang_.clear();
    }

    void beantworten(const QByteArray &befehl) {
        befehle << befehl.left(40);
        if (befehl == "Z;") {
            abfragen << jetzt();
            senden(Statusantwort()
                       .setze(3, 3)
                       .setze(4, key)
                       .setze(12, int(abfragen.size()))
                       .setze(13, angeboten)
                       .bytes());
        } else if (befehl == "D;" && ausgegeben < angeboten) {
            ++ausgegeben;
            letzteDatenantwort = jetzt();
            senden("D" +
                   daten(ausgegeben, 770000 + ausgegeben, 0, 1, 1, dutA, strA, QString::number(key))
                       .toLatin1() +
                   "#");
        } else {
            senden(befehl.left(1) + "0#");
        }
    }

    void senden(const QByteArray &antwort) {
        if (!client_) return;
        if (byteweise)
            ausstehend_ += antwort;
        else
            client_->write(antwort);
    }

    void einByte() {
        if (!client_ || ausstehend_.isEmpty()) return;
        client_->write(ausstehend_.left(1));
        client_->flush();
        ausstehend_.remove(0, 1);
    }

    // Every 10 ms a hundredth of the rate; a program that does not read holds the junk back
    // (at most a megabyte waits in this socket).
    void muellSenden() {
        if (!flut || !client_ || client_->bytesToWrite() > (1 << 20)) return;
        const qint64 n = bytesProSekunde / 100;
        QByteArray stueck;
        stueck.reserve(n);
        while (stueck.size() < n) {
            const qsizetype teil = qMin<qsizetype>(n - stueck.size(), muell_.size() - muellPos_);
            stueck += muell_.mid(muellPos_, teil);
            muellPos_ = (muellPos_ + teil) % muell_.size();
        }
        client_->write(stueck);
        muellGesendet += stueck.size();
    }

    QTcpServer server_;
    QPointer<QTcpSocket> client_;
    QByteArray eingang_;
    QByteArray ausstehend_;
    QByteArray muell_;
    qsizetype muellPos_ = 0;
    QTimer pumpe_;
    QTimer flutTakt_;
};

QString ziel(bool erreicht) {
    return erreicht ? QStringLiteral("ok") : QStringLiteral("MISSED");
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication anwendung(argc, argv);
    const int flutSekunden = argc > 1 ? qMax(1, atoi(argv[1])) : 60;
    const int mbProSekunde = argc > 2 ? qMax(1, atoi(argv[2])) : 4;

    TempAppPath app;
    FirebirdServer server;
    if (!server.isValid()) {
        ausgabe(QStringLiteral("Firebird server: ") + server.fehler());
        return 1;
    }
    const QString datei = server.ordner() + QStringLiteral("/ZYR418.FDB");
    QString fehler;
    if (!TempDatabase::kopieren(datei, &fehler)) {
        ausgabe(QStringLiteral("database: ") + fehler);
        return 1;
    }
    TDatenbankZugang zugang;
    zugang.Datenbank = server.adresse(datei);
    zugang.Benutzer = QStringLiteral("SYSDBA");
    zugang.Passwort = server.passwort();
    TVersuchskopfDaten kopf = Pruefversuchskopf(QStringLiteral("FLUT"), {1, 2, 11, 21}, 0);
    qint32 key = PruefversuchAnlegen(zugang, kopf);
    if (key <= 0) {
        ausgabe(QStringLiteral("cannot store the test"));
        return 1;
    }
    ServerDatenbank admin(zugang.Datenbank, zugang.Benutzer, zugang.Passwort);
    const auto gespeichert = [&](int nummer) {
        return admin
            .wert(QStringLiteral("SELECT COUNT(*) FROM MESSDATEN WHERE AUFTRAGKEY = ? AND "
                                 "ZYKLUSNR = ?"),
                  {key, 770000 + nummer})
            .toInt();
    };

    Muellstand stand;
    stand.key = key;
    stand.bytesProSekunde = qint64(mbProSekunde) << 20;
    app.schreibeIni("[ZYR418]\r\nIPAdresse=127.0.0.1\r\nPort=" + QByteArray::number(stand.port()) +
                    "\r\nFrequenz_Z=200\r\nTimeout=2000\r\nDB_Benutzer=SYSDBA\r\nDB_Passwort=" +
                    server.passwort().toLatin1() + "\r\n[PATH]\r\nZYR418DB=" +
                    zugang.Datenbank.toLocal8Bit() + "\r\n[PROGRAMM]\r\nShowMaximized=nein\r\n");
    Bedienprogramm programm(app.appPath());
    if (!programm.starten()) {
        ausgabe(QStringLiteral("the operator program does not start"));
        return 1;
    }

    // The program connects, loads the test and stores the first record.
    stand.angeboten = 1;
    if (!warten(60000, [&] { return gespeichert(1) == 1; })) {
        ausgabe(QStringLiteral("the first record was not stored"));
        return 1;
    }
    ausgabe(QStringLiteral("flood benchmark: operator program (Release) against a peer on "
                           "127.0.0.1, Frequenz_Z 200 ms, database on a Firebird server"));

    // Whole replies, then single bytes: the CPU load of each.
    const auto cpuLast = [&](int ms) {
        programm.messen();
        const qint64 cpu0 = programm.cpuMs(), t0 = jetzt();
        const int abfragen0 = int(stand.abfragen.size());
        laufen(ms, programm);
        programm.messen();
        return std::make_pair(100.0 * double(programm.cpuMs() - cpu0) / double(jetzt() - t0),
                              int(stand.abfragen.size()) - abfragen0);
    };
    laufen(3000, programm);
    const auto [cpuGanz, antwortenGanz] = cpuLast(15000);
    stand.byteweise = true;
    const auto [cpuByte, antwortenByte] = cpuLast(30000);
    stand.byteweise = false;
    laufen(10000, programm); // whole replies again: the polls before the flood count these

    // The flood.
    programm.messen();
    const long rssVorher = programm.rssKb();
    const qint64 cpuVorFlut = programm.cpuMs();
    long rssSpitze = rssVorher;
    const qint64 flutStart = jetzt();
    const int vorFlut = stand.abfragenZwischen(flutStart - 10000, flutStart);
    stand.flut = true;
    laufen(flutSekunden * 1000, programm, [&] { rssSpitze = qMax(rssSpitze, programm.rssKb()); });
    stand.flut = false;
    const qint64 flutEnde = jetzt();
    programm.messen();
    const long rssNachher = programm.rssKb();
    const double cpuFlut =
        100.0 * double(programm.cpuMs() - cpuVorFlut) / double(flutEnde - flutStart);
    rssSpitze = qMax(rssSpitze, rssNachher);
    const double muellMb = double(stand.muellGesendet) / double(1 << 20);
    warten(30000, [&] { return stand.rueckstau() == 0; });
    const qint64 abgeflossen = jetzt() - flutEnde;

    // A valid record after the flood.
    const qint64 angebot = jetzt();
    stand.angeboten = 2;
    const bool satzDa = warten(30000, [&] { return gespeichert(2) == 1; });
    const qint64 satzMs = jetzt() - angebot;
    const qint64 abAntwortMs = jetzt() - stand.letzteDatenantwort;
    laufen(10000, programm);
    const int nachFlut = stand.abfragenZwischen(jetzt() - 10000, jetzt());
    const int befehleNachAngebot = int(stand.befehle.size());
    const int exitcode = programm.beenden();
    qint64 logBytes = 0;
    const QDir logs(app.root() + QStringLiteral("/Gemeinsame Dateien/ZYR418"));
    for (const QFileInfo &f : logs.entryInfoList({QStringLiteral("*.Log")}, QDir::Files))
        logBytes += f.size();

    const int imFlut = stand.abfragenZwischen(flutStart, flutEnde);
    const int flutLetzte = stand.abfragenZwischen(flutEnde - 10000, flutEnde);
    const long wachstum = qMax(rssSpitze, rssNachher) - rssVorher;
    ausgabe(QStringLiteral("\n%1 %2 %3")
                .arg(QStringLiteral("figure"), -58)
                .arg(QStringLiteral("measured"), -26)
                .arg(QStringLiteral("goal")));
    if (!satzDa) {
        // What the program did instead: its commands and the day log's faults.
        QStringList letzte;
        for (int i = qMax(0, befehleNachAngebot - 30); i < befehleNachAngebot; ++i)
            letzte << QString::fromLatin1(stand.befehle[i]);
        ausgabe(QStringLiteral("last commands: ") + letzte.join(QLatin1Char(' ')));

        for (const QFileInfo &f : logs.entryInfoList({QStringLiteral("*.Log")}, QDir::Files)) {
            QFile d(f.filePath());
            if (!d.open(QIODevice::ReadOnly)) continue;
            for (const QByteArray &z : d.readAll().split('\n'))
                if (!z.contains(";I         ;") && !z.contains(";O         ;") &&
                    !z.contains(";S         ;"))
                    ausgabe(QString::fromLatin1(z.trimmed().left(300)));
        }
    }
    const auto zeile = [](const QString &was, const QString &wert, const QString &goal) {
        ausgabe(QStringLiteral("%1 %2 %3").arg(was, -58).arg(wert, -26).arg(goal));
    };
    zeile(QStringLiteral("junk sent by the peer"),
          QStringLiteral("%1 MB in %2 s (%3 MB/s)")
              .arg(muellMb, 0, 'f', 0)
              .arg(flutSekunden)
              .arg(muellMb / flutSekunden, 0, 'f', 2),
          QStringLiteral("%1 MB/s offered").arg(mbProSekunde));
    zeile(QStringLiteral("memory (VmRSS) before the flood"), mb(rssVorher), QString());
    zeile(QStringLiteral("memory growth over the flood (peak - before)"), mb(wachstum),
          QStringLiteral("< 50 MB  ") + ziel(wachstum < 50 * 1024));
    zeile(QStringLiteral("memory growth at the flood's end"), mb(rssNachher - rssVorher),
          QString());
    zeile(QStringLiteral("status polls in the 10 s before the flood"), QString::number(vorFlut),
          QString());
    zeile(QStringLiteral("status polls during the flood (its last 10 s)"),
          QStringLiteral("%1 (%2)").arg(imFlut).arg(flutLetzte),
          QStringLiteral("polling goes on  ") + ziel(flutLetzte > 0));
    zeile(QStringLiteral("status polls in the 10 s after the flood"), QString::number(nachFlut),
          QStringLiteral("polling goes on  ") + ziel(nachFlut > 0));
    zeile(QStringLiteral("CPU during the flood"),
          QStringLiteral("%1 % of a core").arg(cpuFlut, 0, 'f', 1), QString());
    zeile(QStringLiteral("junk still in the peer's socket, drained after"),
          QStringLiteral("%1 ms").arg(abgeflossen), QString());
    zeile(QStringLiteral("record offered after the flood: in the database after"),
          satzDa ? QStringLiteral("%1 ms (%2 ms after its reply)").arg(satzMs).arg(abAntwortMs)
                 : QStringLiteral("not stored in 30 s"),
          QStringLiteral("< 2000 ms  ") + ziel(satzDa && satzMs < 2000));
    zeile(QStringLiteral("CPU, whole replies (status replies in 15 s)"),
          QStringLiteral("%1 % of a core (%2)").arg(cpuGanz, 0, 'f', 1).arg(antwortenGanz),
          QString());
    zeile(QStringLiteral("CPU, replies one byte per segment (replies in 30 s)"),
          QStringLiteral("%1 % of a core (%2)").arg(cpuByte, 0, 'f', 1).arg(antwortenByte),
          QStringLiteral("< 20 %  ") + ziel(cpuByte < 20));
    zeile(QStringLiteral("day log after the run"), mb(double(logBytes) / 1024.0), QString());
    zeile(QStringLiteral("program's peak memory (VmHWM) / exit code"),
          QStringLiteral("%1 MB / %2").arg(programm.spitzeMb()).arg(exitcode), QString());
    return 0;
}
