// The link to the stand controller: supervision and reconnection of the channel, the status
// poll, the follow-up requests a status reply asks for, and the received replies.
// At most one request is outstanding at any time; every command goes through sendandwait.
#pragma once

#include "link/Drosselmeldung.h"
#include "link/Empfangspuffer.h"
#include "link/Linkeinstellungen.h"
#include "link/Standkanal.h"
#include "link/Statusinhalt.h"
#include "model/records.h"

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>

// What the link asks of other parts of the program, and what it hands on. Every hook may stay
// unset; then the link does nothing there (tvj gives 0, the two header values 0).
struct TLinkHooks {
    std::function<void()> CheckAnlagenanzeige;         // panel refresh after every link event
    std::function<double(int, double)> tvj;            // junction temperature of (position, VM)
    std::function<void()> VorlaufpunkteAnhaengen;      // pre-run chart points of this status
    std::function<void(const QString &)> Datenantwort; // payload of a data reply "D"
    std::function<void(const QString &)> Eichantwort;  // payload of a calibration reply "K"
    std::function<void()> Save_Status_For_ZDA;         // end of every connection tick
    std::function<qint32()> VersuchskopfAuftragskey;   // key of the test shown
    std::function<qint32()> VersuchskopfDatensaetze;   // records the shown test's header counts
};

// The message when a parameter message meets a recording stand.
extern const QString TextParameterGesperrt;

class TStandLink : public QObject {
    Q_OBJECT

public:
    explicit TStandLink(QObject *parent = nullptr);
    ~TStandLink() override;

    // Host, port, poll interval and time-out; logs "IPAdr " and "Port  " lines.
    void Einstellen(const TLinkeinstellungen &e);
    QString Host() const { return m_host; }
    quint16 Port() const { return m_port; }
    int Frequenz_Z() const { return m_frequenz_Z; }
    qint64 Timeout() const { return m_timeout; }

    bool isonline() const;
    // The last status reply shows the stand recording a test (mode 3, Dauerversuch).
    bool Daueraufzeichnung() const { return Anlage.VersuchAktiv && Anlage.Betriebsart == 3; }
    // Writes the command when connected and from now on waits for the reply to its letter.
    bool Sende(const QString &text);
    void sendandwait(const QString &text);
    void RestartConntimer();
    // Stops the connection ticks until RestartConntimer.
    void TaktAnhalten() { m_connTimer.stop(); }
    bool TaktAktiv() const { return m_connTimer.isActive(); }
    // Received text as the channel hands it on: into the buffer, then the replies it completes.
    void Empfangen(const QString &daten);
    void Checkempfang();
    // Replies cut out of the buffer since the start (acknowledgements, error replies and bare
    // letters included).
    quint64 Antworten() const { return m_antworten; }

    // The next tick asks for the status without waiting for the poll period.
    void StatusAnfordern() { m_statusAbfragen = true; }
    // The calibration data have been taken; the ticks stop asking for them.
    void EichdatenAnfordernLoeschen() { m_eichdatenAnfordern = false; }

    // Asks (StandAuftragGeaendert) for the test the stand names to be made current. A key whose
    // loading failed (not in the database, or its header unreadable) is asked for again only
    // after the stand named another key or after Ladewiederholung ms: otherwise every status
    // reply would query the database again. A load that runs (it processes events) is not
    // started a second time.
    void StandVersuchLaden(qint32 key);
    qint64 Ladewiederholung() const { return m_ladewiederholung; }
    void setLadewiederholung(qint64 ms) { m_ladewiederholung = ms; }

    // The orderly end: the timer stops and the connection is dropped. Beendet() tells when the
    // client has closed. The link must not be destroyed from inside one of its own waits.
    void Beenden();
    bool Beendet() const;

    // Art 0 set-up, 1 socket events, 2 received text, 3 sent text; other values log without
    // a kind letter. The line goes to the day log and to the debug listing.
    void Logzeile(int Art, const QString &text);
    void lokallog(const QString &text);
    const QStringList &Debuglisting() const { return m_debuglisting; }
    // "Anzeige stoppen": while set, lokallog drops its lines (the day log keeps them).
    void setAnzeigeStoppen(bool stopp) { m_anzeigeStoppen = stopp; }
    bool AnzeigeStoppen() const { return m_anzeigeStoppen; }

    // Stand clock "hh:mm" and CAN node status from the last status reply.
    QString Uhrzeit() const { return m_uhrzeit; }
    QString Canstatus() const { return m_canstatus; }
    TCanfarbe Canstatusfarbe() const { return m_canfarbe; }

    // Link state, as the last command, reply and status reply left it.
    QChar ErwarteteAntwort() const { return m_erwarteteAntwort; } // null = no reply expected
    bool AntwortOffen() const { return m_antwortOffen; }
    bool StatusAbfragen() const { return m_statusAbfragen; }
    bool DatenAnfordern() const { return m_datenAnfordern; }
    bool EichdatenAnfordern() const { return m_eichdatenAnfordern; }
    bool ZeitSenden() const { return m_zeitSenden; }
    const TEmpfangspuffer &Empfangspuffer() const { return m_empfangspuffer; }

    // The plant state and the live DUT values, filled by status replies and shared with the
    // displays and the data reply, which read and mark them.
    TAnlagenzustand Anlage;
    TBauteilwerteArray Bauteilwerte{};
    TLinkHooks Hooks;

signals:
    void DebuglistingGeaendert();
    void UhrzeitGeaendert(const QString &uhrzeit);
    void CanstatusGeaendert(const QString &text, TCanfarbe farbe);
    // A text for the operator's message window.
    void Meldung(const QString &text);
    // The stand records a test other than the one shown: the receiver makes it current. The
    // receiver runs before the reply's DUT values are taken, so that their junction
    // temperatures come from the new test's calibration.
    void StandAuftragGeaendert(qint32 key);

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
    void StatusUebernehmen(const TStatusinhalt &s);
    void StatusRest(const TStatusinhalt &s);
    void DatenanforderungPruefen();
    void Rufe(const std::function<void()> &hook);
    void MeldeVerworfen(qsizetype anzahl);
    void Verworfen(TDrosselmeldung &stelle, const QString &was);
    void Empfangsfehler(const QString &text);

    TStandkanal m_kanal;
    QTimer m_connTimer;
    TEmpfangspuffer m_empfangspuffer;
    QString m_host = QStringLiteral("127.0.0.1");
    quint16 m_port = 1209;
    int m_frequenz_Z = 1000;
    qint64 m_timeout = 5000;
    qint64 m_ladewiederholung = 60000; // ms before a failed load of the same key is tried again

    QChar m_erwarteteAntwort; // letter of the last command; null = no reply expected
    bool m_antwortOffen = false;
    bool m_statusAbfragen = false;
    bool m_datenAnfordern = false;
    bool m_eichdatenAnfordern = false;
    bool m_zeitSenden = false;
    bool m_empfangAktiv = false;
    qint64 m_letzteAbfrage = 0;
    qint64 m_letzteAktivitaet = 0;

    QStringList m_debuglisting;
    bool m_anzeigeStoppen = false;
    QString m_uhrzeit;
    QString m_canstatus;
    TCanfarbe m_canfarbe = TCanfarbe::Weiss;
    int m_clientzustand = 0;
    bool m_verbindet = false;
    bool m_taktLaeuft = false;
    struct TWartenderBefehl {
        quint64 nummer;
        QString text;
        qint64 start; // when sendandwait was called
    };
    QList<TWartenderBefehl> m_warteschlange; // commands given and not yet sent, oldest first
    quint64 m_befehlsnummer = 0;
    qint64 m_gesendetUm = 0;           // when the last command went out
    qint64 m_unberichtetVerworfen = 0; // dropped by the buffer cap, not yet logged
    quint64 m_antworten = 0;
    qint32 m_fehlgeschlagenerKey = 0; // the key whose last load failed; 0 = none
    qint64 m_fehlgeschlagenUm = 0;
    bool m_ladeLaeuft = false;
    qint64 m_letzteVerwurfmeldung = 0;
    // Faults that end a tick, a reply's handling or a status reply: logged, seldom.
    TDrosselmeldung m_taktfehler;
    TDrosselmeldung m_zdaFehler;
    TDrosselmeldung m_sendefehler;
    TDrosselmeldung m_statusfehler;
    TDrosselmeldung m_empfangsfehler;
};
