#include "link/StandLink.h"

#include "bzlib/BZInit.h"
#include "bzlib/BZLIB_FIL.h"
#include "bzlib/BZLIB_STR.h"
#include "bzlib/bzlib_Logging.h"

#include <QDateTime>
#include <QMetaMethod>
#include <QScopeGuard>
#include <QScopedValueRollback>

#include <algorithm>
#include <array>
#include <utility>

namespace {

const std::array<QString, 3> Clientzustaende = {
    QStringLiteral("Closed"), QStringLiteral("Connecting"), QStringLiteral("Connected")};

const std::array<QString, 7> Socketzustaende = {
    QStringLiteral("Closed"),     QStringLiteral("Resolving"),   QStringLiteral("Resolved"),
    QStringLiteral("Connecting"), QStringLiteral("Negotiating"), QStringLiteral("Connected"),
    QStringLiteral("Listening")};

constexpr int Debugzeilen = 40;
constexpr int Pause_Neuverbinden = 2000;  // ms between dropping the socket and the next attempt
constexpr int Warteschritt = 100;         // ms steps of the wait for a reply
constexpr qint64 Meldeabstand = 10000;    // ms between two log lines about dropped text
constexpr qsizetype MaxLogzeichen = 4096; // characters of one logged text; the rest is cut

int Clientzustand(QAbstractSocket::SocketState s) {
    switch (s) {
    case QAbstractSocket::HostLookupState:
    case QAbstractSocket::ConnectingState:
        return 1;
    case QAbstractSocket::ConnectedState:
        return 2;
    default:
        return 0;
    }
}

int Socketzustand(QAbstractSocket::SocketState s) {
    switch (s) {
    case QAbstractSocket::HostLookupState:
        return 1;
    case QAbstractSocket::BoundState:
        return 2;
    case QAbstractSocket::ConnectingState:
        return 3;
    case QAbstractSocket::ConnectedState:
        return 5;
    case QAbstractSocket::ListeningState:
        return 6;
    default:
        return 0;
    }
}

} // namespace

const QString TextParameterGesperrt =
    QStringLiteral("Parameter können während der Aufzeichnung nicht übertragen werden.");

TStandLink::TStandLink(QObject *parent) : QObject(parent) {
    m_connTimer.setInterval(500);
    m_connTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_connTimer, &QTimer::timeout, this, &TStandLink::ConnTimerTimer);
    connect(&m_kanal, &TStandkanal::Verbunden, this, &TStandLink::fndsocketConnected);
    connect(&m_kanal, &TStandkanal::Geschlossen, this, &TStandLink::fndsocketClose);
    connect(&m_kanal, &TStandkanal::DatenBereit, this, &TStandLink::fndsocketDataAvailable);
    connect(&m_kanal, &TStandkanal::ZustandGeaendert, this, &TStandLink::Zustandswechsel);
    connect(&m_kanal, &TStandkanal::Fehler, this, &TStandLink::Fehlermeldung);
}

TStandLink::~TStandLink() {
    m_connTimer.stop();
    m_kanal.disconnect(this);
    m_kanal.Schliessen();
}

// The monotonic clock starts near the machine's start; the offset puts a reading of 0 further
// back than any time-out, so that a link that never saw activity counts as silent for long.
void TStandLink::Einstellen(const TLinkeinstellungen &e) {
    m_host = e.IPAdresse;
    Logzeile(0, QStringLiteral("IPAdr ") + m_host);
    m_port = e.Port.trimmed().toUShort();
    Logzeile(0, QStringLiteral("Port  ") + e.Port);
    m_frequenz_Z = e.Frequenz_Z;
    m_timeout = e.Timeout;
}

bool TStandLink::isonline() const {
    return m_kanal.IstVerbunden();
}

void TStandLink::Rufe(const std::function<void()> &hook) {
    if (hook) hook();
}

void TStandLink::RestartConntimer() {
    if (Programmende) return;
    m_connTimer.setInterval(100);
    // A running tick switches the timer on again at its end; starting it now would let a
    // second tick run inside the first one's waits.
    if (!m_taktLaeuft) m_connTimer.start();
}

void TStandLink::ConnTimerTimer() {
    m_connTimer.stop();
    if (Programmende) return;
    const qint64 jetzt = Zaehlerstand();
    {
        QScopedValueRollback<bool> takt(m_taktLaeuft, true);
        try {
            if (isonline())
                Abfragen(jetzt);
            else if (jetzt - m_letzteAktivitaet > m_timeout)
                Neuverbinden();
        } catch (const std::exception &e) {
            // A failing tick must never stop the supervision.
            Verworfen(m_taktfehler, QStringLiteral("Verbindungstakt abgebrochen: ") +
                                        QString::fromLocal8Bit(e.what()));
        } catch (...) {
            Verworfen(m_taktfehler, QStringLiteral("Verbindungstakt abgebrochen"));
        }
    }
    try {
        Rufe(Hooks.Save_Status_For_ZDA);
    } catch (const std::exception &e) {
        Verworfen(m_zdaFehler, QStringLiteral("Statusdatei nicht geschrieben: ") +
                                   QString::fromLocal8Bit(e.what()));
    } catch (...) {
        Verworfen(m_zdaFehler, QStringLiteral("Statusdatei nicht geschrieben"));
    }
    if (!Programmende) m_connTimer.start();
}

void TStandLink::Abfragen(qint64 jetzt) {
    if (m_empfangAktiv) return;
    if (m_statusAbfragen || jetzt - m_letzteAbfrage > m_frequenz_Z) {
        m_letzteAbfrage = jetzt;
        sendandwait(QStringLiteral("Z;"));
    }
    if (m_zeitSenden) {
        m_zeitSenden = false;
        sendandwait(QLatin1Char('T') + ZeitStempel(QDateTime::currentDateTime()) +
                    QLatin1Char(';'));
    }
    if (m_datenAnfordern) {
        m_datenAnfordern = false;
        sendandwait(QStringLiteral("D;"));
    }
    if (m_eichdatenAnfordern) sendandwait(QStringLiteral("K;"));
}

void TStandLink::Neuverbinden() {
    m_kanal.Schliessen();
    Rufe(Hooks.CheckAnlagenanzeige);
    Warte(Pause_Neuverbinden);
    // The program may have begun to close during the pause.
    if (Programmende) return;
    m_verbindet = true;
    m_kanal.Oeffnen(m_host, m_port);
    m_letzteAktivitaet = Zaehlerstand();
    Rufe(Hooks.CheckAnlagenanzeige);
}

// Commands wait in the order they were given. Waits nest (a click or a tick runs inside another
// command's wait), and only the innermost wait can run: whichever wait sees the reply sends the
// command at the head of the queue, so the order holds whatever the nesting.
void TStandLink::sendandwait(const QString &text) {
    if (Programmende) return;
    const qint64 start = Zaehlerstand();
    if (!isonline()) return;
    const quint64 nummer = ++m_befehlsnummer;
    m_warteschlange.append({nummer, text, start});
    // A command that was not sent (the program ends) leaves the queue with its wait.
    const auto austragen = qScopeGuard([this, nummer] {
        m_warteschlange.removeIf([nummer](const auto &b) { return b.nummer == nummer; });
    });
    while (!Programmende && Wartet(nummer)) {
        if (!m_antwortOffen || Zeitum()) {
            SendeNaechsten();
            continue;
        }
        Warte(Warteschritt);
    }
}

bool TStandLink::Wartet(quint64 nummer) const {
    return std::any_of(m_warteschlange.cbegin(), m_warteschlange.cend(),
                       [nummer](const auto &b) { return b.nummer == nummer; });
}

// The reply to the last command is given up Timeout ms after that command went out, or after
// the head command was given, whichever is later.
bool TStandLink::Zeitum() const {
    const qint64 seit = qMax(m_warteschlange.first().start, m_gesendetUm);
    return Zaehlerstand() - seit > m_timeout;
}

void TStandLink::SendeNaechsten() {
    const TWartenderBefehl befehl = m_warteschlange.takeFirst();
    if (ParameterGesperrt(befehl.text)) return;
    if (m_antwortOffen) emit Meldung(QStringLiteral("Timeout"));
    Sende(befehl.text);
}

// A recording stand refuses new parameters. A parameter message given before the recording
// began and still waiting for its turn is dropped when a status reply shows the recording.
bool TStandLink::ParameterGesperrt(const QString &text) {
    if (!text.startsWith(QLatin1Char('P')) || !Daueraufzeichnung()) return false;
    Logzeile(1, QStringLiteral("Parameter nicht gesendet: der Stand zeichnet auf (Auftrag %1)")
                    .arg(Anlage.AnlagenAuftragskey));
    emit Meldung(TextParameterGesperrt);
    return true;
}

bool TStandLink::Sende(const QString &text) {
    if (Programmende) return false;
    try {
        m_kanal.Schreiben(ToAnsi(text));
        Logzeile(3, text);
        m_erwarteteAntwort = text.isEmpty() ? QChar() : text.at(0);
        m_antwortOffen = true;
        m_gesendetUm = Zaehlerstand();
        return true;
    } catch (...) {
        Verworfen(m_sendefehler, QStringLiteral("Befehl nicht gesendet: ") + text.left(20));
        return false;
    }
}

void TStandLink::Beenden() {
    m_connTimer.stop();
    m_kanal.Schliessen();
}

bool TStandLink::Beendet() const {
    return m_kanal.IstGeschlossen();
}

void TStandLink::fndsocketClose() {
    m_letzteAktivitaet = Zaehlerstand();
    m_connTimer.stop();
    if (Programmende) return;
    Anlage.AnlagenAuftragskey = 0;
    Anlage.VersuchAktiv = false;
    Anlage.Anlagenstatus = 2;
    Anlage.Betriebsart = 0;
    RestartConntimer();
    Rufe(Hooks.CheckAnlagenanzeige);
}

void TStandLink::fndsocketConnected() {
    m_verbindet = false;
    if (Programmende) return;
    // Text of an earlier connection is the part of a reply that the broken connection cut
    // off; joined to a reply on this one it would make one reply of two.
    if (!m_empfangspuffer.Text().isEmpty()) {
        Logzeile(1, QStringLiteral("Unvollständige Antwort der letzten Verbindung verworfen: %1 "
                                   "Zeichen")
                        .arg(m_empfangspuffer.Text().size()));
        m_empfangspuffer.Text().clear();
    }
    m_letzteAktivitaet = Zaehlerstand();
    Rufe(Hooks.CheckAnlagenanzeige);
}

void TStandLink::fndsocketDataAvailable() {
    QScopedValueRollback<bool> empfang(m_empfangAktiv, true);
    if (Programmende) return;
    const QString daten = FromAnsi(m_kanal.Lesen());
    m_letzteAktivitaet = Zaehlerstand();
    Logzeile(2, daten);
    const quint64 antwortenVorher = m_antworten;
    try {
        Empfangen(daten);
    } catch (const std::exception &e) {
        // A reply handler that failed (a calibration file that cannot be written) is reported;
        // the link goes on.
        Empfangsfehler(QString::fromLocal8Bit(e.what()));
        return;
    } catch (...) {
        Empfangsfehler(QStringLiteral("Fehler beim Empfang"));
        return;
    }
    // The panel follows the replies, not the TCP segments: a reply arriving in a thousand
    // pieces refreshes it once.
    if (m_antworten != antwortenVorher) Rufe(Hooks.CheckAnlagenanzeige);
    // Text that came in while a handler waited gets no signal of its own.
    if (m_kanal.Wartend() > 0)
        QMetaObject::invokeMethod(this, &TStandLink::fndsocketDataAvailable, Qt::QueuedConnection);
}

void TStandLink::Empfangen(const QString &daten) {
    if (!daten.isEmpty()) PufferAnhaengen(daten);
    Checkempfang();
}

void TStandLink::Verworfen(TDrosselmeldung &stelle, const QString &was) {
    const QString zeile = stelle.Melden(was, Zaehlerstand());
    if (!zeile.isEmpty()) Logzeile(1, zeile);
}

// A handler that fails with every reply tells the operator once per interval, and the next
// message counts the ones kept quiet.
void TStandLink::Empfangsfehler(const QString &text) {
    const QString zeile = m_empfangsfehler.Melden(text, Zaehlerstand());
    if (!zeile.isEmpty()) emit Meldung(zeile);
}

void TStandLink::StandVersuchLaden(qint32 key) {
    if (!isSignalConnected(QMetaMethod::fromSignal(&TStandLink::StandAuftragGeaendert)) ||
        m_ladeLaeuft)
        return;
    const qint64 jetzt = Zaehlerstand();
    if (key == m_fehlgeschlagenerKey && jetzt - m_fehlgeschlagenUm <= m_ladewiederholung) return;
    {
        QScopedValueRollback<bool> laeuft(m_ladeLaeuft, true);
        emit StandAuftragGeaendert(key);
    }
    const qint32 geladen = Hooks.VersuchskopfAuftragskey ? Hooks.VersuchskopfAuftragskey() : 0;
    m_fehlgeschlagenerKey = geladen == key ? 0 : key;
    m_fehlgeschlagenUm = jetzt;
}

void TStandLink::PufferAnhaengen(const QString &daten) {
    const qsizetype verworfen = m_empfangspuffer.Anhaengen(daten);
    if (verworfen > 0) MeldeVerworfen(verworfen);
}

void TStandLink::MeldeVerworfen(qsizetype anzahl) {
    m_unberichtetVerworfen += anzahl;
    const qint64 jetzt = Zaehlerstand();
    if (m_letzteVerwurfmeldung != 0 && jetzt - m_letzteVerwurfmeldung <= Meldeabstand) return;
    m_letzteVerwurfmeldung = jetzt;
    Logzeile(
        1, QStringLiteral("Empfangspuffer voll, %1 Zeichen verworfen").arg(m_unberichtetVerworfen));
    m_unberichtetVerworfen = 0;
}

void TStandLink::fndsocketLog(const QString &text) {
    if (Programmende) return;
    m_letzteAktivitaet = Zaehlerstand();
    Logzeile(1, text);
    Rufe(Hooks.CheckAnlagenanzeige);
}

void TStandLink::fndsocketStateChange(int neu) {
    Logzeile(1, QStringLiteral("TCP ") + Clientzustaende[size_t(neu)]);
}

void TStandLink::fndsocketConnectFailed() {
    Logzeile(1, QStringLiteral("Connection failed : ") + m_kanal.Fehlertext());
}

void TStandLink::fndsocketSocketStateChange(QAbstractSocket::SocketState neu) {
    Logzeile(1, QStringLiteral("Socket ") + QString::number(m_kanal.Deskriptor()) +
                    QLatin1Char(' ') + Socketzustaende[size_t(Socketzustand(neu))]);
}

void TStandLink::Zustandswechsel(QAbstractSocket::SocketState neu) {
    if (Programmende) return;
    const int client = Clientzustand(neu);
    if (client != m_clientzustand) {
        m_clientzustand = client;
        fndsocketStateChange(client);
    }
    fndsocketSocketStateChange(neu);
}

void TStandLink::Fehlermeldung(QAbstractSocket::SocketError) {
    if (Programmende) return;
    if (m_verbindet) {
        m_verbindet = false;
        fndsocketConnectFailed();
    } else {
        fndsocketLog(m_kanal.Fehlertext());
    }
}

void TStandLink::Logzeile(int Art, const QString &text) {
    if (text.isEmpty()) return;
    static const std::array<QString, 4> Buchstaben = {QStringLiteral(" "), QStringLiteral("S"),
                                                      QStringLiteral("I"), QStringLiteral("O")};
    // A flood of received text shows as its beginning and its length: the log stays readable
    // and its memory bounded, whatever arrives.
    const QString zeile = text.size() > MaxLogzeichen
                              ? text.left(MaxLogzeichen) +
                                    QStringLiteral(" ... (gekürzt, %1 Zeichen)").arg(text.size())
                              : text;
    LogText(Art >= 0 && Art <= 3 ? Buchstaben[size_t(Art)] : QString(), zeile);
    lokallog(zeile);
}

void TStandLink::lokallog(const QString &text) {
    if (m_anzeigeStoppen) return;
    m_debuglisting.append(text);
    while (m_debuglisting.size() > Debugzeilen)
        m_debuglisting.removeFirst();
    emit DebuglistingGeaendert();
}
