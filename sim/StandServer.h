// The stand on the network: one operator connection at a time on a TCP port, the commands it
// receives fed to the stand model, the replies sent back, with faults on demand.
#pragma once

#include "Befehlspuffer.h"
#include "Gedaechtnis.h"
#include "Standmodell.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTimer>

#include <deque>

class QTcpSocket;

namespace sim {

// Faults of the link, switched by options or the control channel.
struct TStoerungen {
    int keineAntwort = 0;       // swallow the next N commands (no reply, not executed)
    int datenVerlieren = 0;     // run the next N "D" commands, lose their replies on the way
    int datenAbschneiden = 0;   // run the next N "D" commands, cut each reply by a dropped link
    int verzoegerungMs = 0;     // every reply this much later
    int stueckelung = 0;        // send replies in pieces of this many bytes (0 off)
    int stueckPauseMs = 5;      // pause between two pieces
    int muell = 0;              // junk bytes before every reply (0 off)
    bool rautenPraefix = false; // "#" before every reply's letter
    int schliessenNach = 0;     // close the connection after this many more replies (0 off)
    char fehlerBuchstabe = 0;   // answer this command letter with an error (0 off)
    int fehlerNummer = 0;
};

struct TServerOptionen {
    QHostAddress adresse = QHostAddress::LocalHost;
    quint16 port = 1209; // 0: any free port
    double geschwindigkeit = 1.0;
    QString protokolldatei;   // every received command and stored record with a time stamp
    QString gedaechtnisdatei; // journal of the registration and records; empty: none
    int taktMs = 10;          // how often the stand's time moves on
    int befehlsgrenze = 1024;
    TModellOptionen modell;
};

class TStandServer : public QObject, private TStandBeobachter {
    Q_OBJECT
public:
    explicit TStandServer(const TServerOptionen &o, QObject *parent = nullptr);
    ~TStandServer() override;

    bool Starten(QString &fehler);
    quint16 Port() const { return port; }
    QHostAddress Adresse() const { return opt.adresse; }

    TStandModell &Modell() { return modell; }
    TStoerungen &Stoerungen() { return st; }
    void SetzeGeschwindigkeit(double faktor) { opt.geschwindigkeit = faktor; }
    double Geschwindigkeit() const { return opt.geschwindigkeit; }
    // Refuses new connections for the given time (the port is closed meanwhile).
    void Abweisen(int sekunden);
    bool WeistAb() const { return abweisenBis > 0; }
    void Trennen();
    bool HatVerbindung() const { return !sock.isNull(); }
    QString Zaehler() const;
    // Writes on the operator connection so far (a reply cut into pieces counts every piece).
    qint64 Schreibvorgaenge() const { return schreibvorgaenge; }
    // Brings the stand's time up to now (also done before every command).
    void Takt();

signals:
    void Meldung(const QString &text);

private:
    void NeueVerbindung();
    void VerbindungWeg(QTcpSocket *s);
    void Bearbeiten();
    void Ausfuehren(const TBefehl &b);
    void Antworten(QByteArray antwort);
    void Abschneiden(const QByteArray &antwort);
    void Ausgeben();
    void Schreiben(const QByteArray &daten, bool ende);
    void Protokollieren(const TBefehl &b);
    void Zeile(const QByteArray &text);

    // What the model reports (only watched with a log or a record memory file).
    void Registriert(const QByteArray &felder) override;
    void Gespeichert(const TDatensatz &d) override;
    void Ausgegeben(int nummer) override;
    void Abgemeldet() override;
    bool Lauschen();
    bool Beobachten(QString &fehler);

    struct TStueck {
        qint64 faellig; // ms on the server's clock
        QByteArray daten;
        bool ende; // last piece of a reply
    };

    TServerOptionen opt;
    TStandModell modell;
    TStoerungen st;
    QTcpServer server;
    quint16 port = 0;
    QPointer<QTcpSocket> sock;
    TBefehlspuffer puffer;
    std::deque<TStueck> warteschlange;
    QTimer sendeTimer;
    QTimer taktTimer;
    QTimer abweisTimer;
    QElapsedTimer uhr; // the server's clock for due times
    qint64 letzterTaktNs = 0;
    qint64 abweisenBis = 0; // ms on the server's clock; 0 = accepting
    QFile protokoll;
    TGedaechtnis gedaechtnis;
    qint64 zyklenNotiert = 0; // cycle count last written to the record memory
    qint64 zyklenZeitMs = 0;  // and when, on the server's clock
    quint64 muellZaehler = 0;
    qint64 verbindungen = 0, befehle = 0, antworten = 0, verschluckt = 0, verloren = 0;
    qint64 abgeschnitten = 0;
    qint64 schreibvorgaenge = 0;
};

} // namespace sim
