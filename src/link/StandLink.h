// The link to the stand controller: one TCP connection, its supervision and reconnection, the
// status poll, the follow-up requests a status reply asks for, and the received replies.
// At most one request is outstanding at any time; every command goes through sendandwait.
#pragma once

#include "data/records.h"
#include "link/Empfangspuffer.h"
#include "link/Linkeinstellungen.h"

#include <QObject>
#include <QStringList>
#include <QTcpSocket>
#include <QTimer>

#include <functional>

// What other parts of the program do when the link asks for it. Every hook may stay unset;
// then the link does nothing there (tvj gives 0, the two header values 0).
struct TLinkHooks {
    std::function<void()> CheckAnlagenanzeige;         // panel refresh after every link event
    std::function<void(qint32)> LadeVersuch;           // make the stand's registered test current
    std::function<double(int, double)> tvj;            // junction temperature of (position, VM)
    std::function<void()> VorlaufpunkteAnhaengen;      // pre-run chart points of this status
    std::function<void(const QString &)> Datenantwort; // payload of a data reply "D"
    std::function<void(const QString &)> Eichantwort;  // payload of a calibration reply "K"
    std::function<void()> Save_Status_For_ZDA;         // end of every connection tick
    std::function<qint32()> VersuchskopfAuftragskey;   // key of the test shown
    std::function<qint32()> VersuchskopfDatensaetze;   // records the shown test's header counts
};

class TAntwortfelder;

// The message when a parameter message meets a recording stand.
extern const QString TextParameterGesperrt;

// Background of the CAN status label.
enum class TCanfarbe { Weiss, Gelb, Rot };

class TStandLink : public QObject {
    Q_OBJECT

public:
    explicit TStandLink(QObject *parent = nullptr);
    ~TStandLink() override;

    // Host, port, poll interval and time-out; logs "IPAdr " and "Port  " lines.
    void Einstellen(const TLinkeinstellungen &e);
    QString Host() const { return host_; }
    quint16 Port() const { return port_; }

    bool isonline() const;
    // The last status reply shows the stand recording a test (mode 3, Dauerversuch).
    bool Daueraufzeichnung() const { return Anlage.VersuchAktiv && Anlage.Betriebsart == 3; }
    bool Sende(const QString &text);
    void sendandwait(const QString &text);
    void RestartConntimer();
    void Checkempfang();
    // Replies cut out of the buffer since the start (acknowledgements, error replies and bare
    // letters included).
    quint64 Antworten() const { return antworten_; }

    // Makes the test the stand names current through Hooks.LadeVersuch. A key whose loading
    // failed (not in the database, or its header unreadable) is tried again only after the stand
    // named another key or after Ladewiederholung ms: otherwise every status reply would query
    // the database again. A load that runs (it processes events) is not started a second time.
    void StandVersuchLaden(qint32 key);

    // The orderly end: the timer stops and the connection is dropped. Beendet() tells when the
    // client has closed. The link must not be destroyed from inside one of its own waits.
    void Beenden();
    bool Beendet() const;

    // Art 0 set-up, 1 socket events, 2 received text, 3 sent text; other values log without
    // a kind letter. The line goes to the day log and to the debug listing.
    void Logzeile(int Art, const QString &text);
    void lokallog(const QString &text);
    const QStringList &Debuglisting() const { return debuglisting_; }
    // "Anzeige stoppen": while set, lokallog drops its lines (the day log keeps them).
    void setAnzeigeStoppen(bool stopp) { anzeigeStoppen_ = stopp; }
    bool AnzeigeStoppen() const { return anzeigeStoppen_; }

    // Stand clock "hh:mm" and CAN node status from the last status reply.
    QString Uhrzeit() const { return uhrzeit_; }
    QString Canstatus() const { return canstatus_; }
    TCanfarbe Canstatusfarbe() const { return canfarbe_; }

    // Milliseconds of a monotonic clock; the link's times are readings of it. 0 lies further
    // back than any time-out.
    static qint64 Zaehlerstand();

    // The plant state and the live DUT values, filled by status replies.
    TAnlagenzustand Anlage;
    TBauteilwerteArray Bauteilwerte{};
    TLinkHooks Hooks;

    // Link state.
    TEmpfangspuffer Empfangspuffer;
    QChar ErwarteteAntwort; // letter of the last command; null = no reply expected
    bool AntwortOffen = false;
    bool StatusAbfragen = false;
    bool DatenAnfordern = false;
    bool EichdatenAnfordern = false;
    bool ZeitSenden = false;
    bool EmpfangAktiv = false;
    qint64 LetzteAbfrage = 0;
    qint64 LetzteAktivitaet = 0;
    int Frequenz_Z = 1000;
    qint64 Timeout = 5000;
    qint64 Ladewiederholung = 60000; // ms before a failed load of the same key is tried again

    QTimer ConnTimer;

signals:
    void DebuglistingGeaendert();
    void UhrzeitGeaendert(const QString &uhrzeit);
    void CanstatusGeaendert(const QString &text, TCanfarbe farbe);

public slots:
    void ConnTimerTimer();

private slots:
    void fndsocketClose();
    void fndsocketConnected();
    void fndsocketDataAvailable();
    void fndsocketLog(const QString &text);
    void fndsocketStateChange(int neu);
    void fndsocketConnectFailed();
    void fndsocketSocketStateChange(QAbstractSocket::SocketState neu);

private:
    void Abfragen(qint64 jetzt);
    bool Wartet(quint64 nummer) const;
    bool Zeitum() const;
    void SendeNaechsten();
    bool ParameterGesperrt(const QString &text);
    void Neuverbinden();
    void Zustandswechsel(QAbstractSocket::SocketState neu);
    void Fehlermeldung(QAbstractSocket::SocketError fehler);
    void PufferAnhaengen(const QString &daten);
    void Antwortbehandeln(QChar buchstabe, QString nutzdaten);
    bool SpaeteDatenantworten(const QString &text);
    void Statusantwort(const QString &nutzdaten);
    void StatusKopf(const TAntwortfelder &f);
    void StatusFlags(QStringView flags);
    void StatusPositionen(const TAntwortfelder &f);
    void DatenanforderungPruefen();
    void Rufe(const std::function<void()> &hook);
    void MeldeVerworfen(qsizetype anzahl);

    QTcpSocket fndsocket;
    QString host_ = QStringLiteral("127.0.0.1");
    quint16 port_ = 1209;
    QStringList debuglisting_;
    bool anzeigeStoppen_ = false;
    QString uhrzeit_;
    QString canstatus_;
    TCanfarbe canfarbe_ = TCanfarbe::Weiss;
    int clientzustand_ = 0;
    bool verbindet_ = false;
    bool taktLaeuft_ = false;
    struct TWartenderBefehl {
        quint64 nummer;
        QString text;
        qint64 start; // when sendandwait was called
    };
    QList<TWartenderBefehl> warteschlange_; // commands given and not yet sent, oldest first
    quint64 befehlsnummer_ = 0;
    qint64 gesendetUm_ = 0;           // when the last command went out
    qint64 unberichtetVerworfen_ = 0; // dropped by the buffer cap, not yet logged
    quint64 antworten_ = 0;
    qint32 fehlgeschlagenerKey_ = 0; // the key whose last load failed; 0 = none
    qint64 fehlgeschlagenUm_ = 0;
    bool ladeLaeuft_ = false;
    qint64 letzteVerwurfmeldung_ = 0;
};
