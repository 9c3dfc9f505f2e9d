#include "link/StandLink.h"

#include "bzlib/BZInit.h"
#include "bzlib/BZLIB_FIL.h"
#include "bzlib/BZLIB_STR.h"
#include "bzlib/bzlib_Logging.h"
#include "bzlib/bzlib_msg.h"

#include <QDateTime>
#include <QScopeGuard>
#include <QScopedValueRollback>

#include <algorithm>
#include <array>
#include <chrono>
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
constexpr qint64 Lesepuffer = 256 * 1024; // bytes the socket reads ahead of the program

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
    ConnTimer.setInterval(500);
    ConnTimer.setTimerType(Qt::PreciseTimer);
    connect(&ConnTimer, &QTimer::timeout, this, &TStandLink::ConnTimerTimer);
    connect(&fndsocket, &QTcpSocket::connected, this, &TStandLink::fndsocketConnected);
    connect(&fndsocket, &QTcpSocket::disconnected, this, &TStandLink::fndsocketClose);
    connect(&fndsocket, &QTcpSocket::readyRead, this, &TStandLink::fndsocketDataAvailable);
    connect(&fndsocket, &QTcpSocket::stateChanged, this, &TStandLink::Zustandswechsel);
    connect(&fndsocket, &QTcpSocket::errorOccurred, this, &TStandLink::Fehlermeldung);
    // A flood is taken in bounded pieces: the socket reads no further ahead than this, and the
    // sender waits (TCP flow control) instead of the program's memory growing.
    fndsocket.setReadBufferSize(Lesepuffer);
}

TStandLink::~TStandLink() {
    ConnTimer.stop();
    fndsocket.disconnect(this);
    fndsocket.abort();
}

// The monotonic clock starts near the machine's start; the offset puts a reading of 0 further
// back than any time-out, so that a link that never saw activity counts as silent for long.
qint64 TStandLink::Zaehlerstand() {
    using namespace std::chrono;
    constexpr qint64 Vorlauf = qint64(1) << 40;
    return Vorlauf + duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void TStandLink::Einstellen(const TLinkeinstellungen &e) {
    host_ = e.IPAdresse;
    Logzeile(0, QStringLiteral("IPAdr ") + host_);
    port_ = e.Port.trimmed().toUShort();
    Logzeile(0, QStringLiteral("Port  ") + e.Port);
    Frequenz_Z = e.Frequenz_Z;
    Timeout = e.Timeout;
}

bool TStandLink::isonline() const {
    return fndsocket.state() == QAbstractSocket::ConnectedState;
}

void TStandLink::Rufe(const std::function<void()> &hook) {
    if (hook) hook();
}

void TStandLink::RestartConntimer() {
    if (Programmende) return;
    ConnTimer.setInterval(100);
    // A running tick switches the timer on again at its end; starting it now would let a
    // second tick run inside the first one's waits.
    if (!taktLaeuft_) ConnTimer.start();
}

void TStandLink::ConnTimerTimer() {
    ConnTimer.stop();
    if (Programmende) return;
    const qint64 jetzt = Zaehlerstand();
    {
        QScopedValueRollback<bool> takt(taktLaeuft_, true);
        try {
            if (isonline())
                Abfragen(jetzt);
            else if (jetzt - LetzteAktivitaet > Timeout)
                Neuverbinden();
        } catch (...) {
            // A failing tick must never stop the supervision.
        }
    }
    try {
        Rufe(Hooks.Save_Status_For_ZDA);
    } catch (...) {
    }
    if (!Programmende) ConnTimer.start();
}

void TStandLink::Abfragen(qint64 jetzt) {
    if (EmpfangAktiv) return;
    if (StatusAbfragen || jetzt - LetzteAbfrage > Frequenz_Z) {
        LetzteAbfrage = jetzt;
        sendandwait(QStringLiteral("Z;"));
    }
    if (ZeitSenden) {
        ZeitSenden = false;
        sendandwait(QLatin1Char('T') + ZeitStempel(QDateTime::currentDateTime()) +
                    QLatin1Char(';'));
    }
    if (DatenAnfordern) {
        DatenAnfordern = false;
        sendandwait(QStringLiteral("D;"));
    }
    if (EichdatenAnfordern) sendandwait(QStringLiteral("K;"));
}

void TStandLink::Neuverbinden() {
    fndsocket.abort();
    Rufe(Hooks.CheckAnlagenanzeige);
    Warte(Pause_Neuverbinden);
    // The program may have begun to close during the pause.
    if (Programmende) return;
    verbindet_ = true;
    fndsocket.connectToHost(host_, port_);
    LetzteAktivitaet = Zaehlerstand();
    Rufe(Hooks.CheckAnlagenanzeige);
}

// Commands wait in the order they were given. Waits nest (a click or a tick runs inside another
// command's wait), and only the innermost wait can run: whichever wait sees the reply sends the
// command at the head of the queue, so the order holds whatever the nesting.
void TStandLink::sendandwait(const QString &text) {
    if (Programmende) return;
    const qint64 start = Zaehlerstand();
    if (!isonline()) return;
    const quint64 nummer = ++befehlsnummer_;
    warteschlange_.append({nummer, text, start});
    // A command that was not sent (the program ends) leaves the queue with its wait.
    const auto austragen = qScopeGuard([this, nummer] {
        warteschlange_.removeIf([nummer](const auto &b) { return b.nummer == nummer; });
    });
    while (!Programmende && Wartet(nummer)) {
        if (!AntwortOffen || Zeitum()) {
            SendeNaechsten();
            continue;
        }
        Warte(Warteschritt);
    }
}

bool TStandLink::Wartet(quint64 nummer) const {
    return std::any_of(warteschlange_.cbegin(), warteschlange_.cend(),
                       [nummer](const auto &b) { return b.nummer == nummer; });
}

// The reply to the last command is given up Timeout ms after that command went out, or after
// the head command was given, whichever is later.
bool TStandLink::Zeitum() const {
    const qint64 seit = qMax(warteschlange_.first().start, gesendetUm_);
    return Zaehlerstand() - seit > Timeout;
}

void TStandLink::SendeNaechsten() {
    const TWartenderBefehl befehl = warteschlange_.takeFirst();
    if (ParameterGesperrt(befehl.text)) return;
    if (AntwortOffen) ErrInfo(QStringLiteral("Timeout"));
    Sende(befehl.text);
    AntwortOffen = true;
}

// A recording stand refuses new parameters. A parameter message given before the recording
// began and still waiting for its turn is dropped when a status reply shows the recording.
bool TStandLink::ParameterGesperrt(const QString &text) {
    if (!text.startsWith(QLatin1Char('P')) || !Daueraufzeichnung()) return false;
    Logzeile(1, QStringLiteral("Parameter nicht gesendet: der Stand zeichnet auf (Auftrag %1)")
                    .arg(Anlage.AnlagenAuftragskey));
    ErrInfo(TextParameterGesperrt);
    return true;
}

bool TStandLink::Sende(const QString &text) {
    if (Programmende) return false;
    try {
        if (isonline()) {
            fndsocket.write(ToAnsi(text));
            fndsocket.flush();
        }
        Logzeile(3, text);
        ErwarteteAntwort = text.isEmpty() ? QChar() : text.at(0);
        gesendetUm_ = Zaehlerstand();
        return true;
    } catch (...) {
        return false;
    }
}

void TStandLink::Beenden() {
    ConnTimer.stop();
    fndsocket.abort();
}

bool TStandLink::Beendet() const {
    return fndsocket.state() == QAbstractSocket::UnconnectedState;
}

void TStandLink::fndsocketClose() {
    LetzteAktivitaet = Zaehlerstand();
    ConnTimer.stop();
    if (Programmende) return;
    Anlage.AnlagenAuftragskey = 0;
    Anlage.VersuchAktiv = false;
    Anlage.Anlagenstatus = 2;
    Anlage.Betriebsart = 0;
    RestartConntimer();
    Rufe(Hooks.CheckAnlagenanzeige);
}

void TStandLink::fndsocketConnected() {
    verbindet_ = false;
    if (Programmende) return;
    // Text of an earlier connection is the part of a reply that the broken connection cut
    // off; joined to a reply on this one it would make one reply of two.
    if (!Empfangspuffer.Text().isEmpty()) {
        Logzeile(1, QStringLiteral("Unvollständige Antwort der letzten Verbindung verworfen: %1 "
                                   "Zeichen")
                        .arg(Empfangspuffer.Text().size()));
        Empfangspuffer.Text().clear();
    }
    LetzteAktivitaet = Zaehlerstand();
    Rufe(Hooks.CheckAnlagenanzeige);
}

void TStandLink::fndsocketDataAvailable() {
    QScopedValueRollback<bool> empfang(EmpfangAktiv, true);
    if (Programmende) return;
    const QString daten = FromAnsi(fndsocket.readAll());
    LetzteAktivitaet = Zaehlerstand();
    Logzeile(2, daten);
    if (!daten.isEmpty()) PufferAnhaengen(daten);
    const quint64 antwortenVorher = antworten_;
    try {
        Checkempfang();
    } catch (const std::exception &e) {
        // A reply handler that failed (a calibration file that cannot be written) is reported;
        // the link goes on.
        ErrInfo(QString::fromLocal8Bit(e.what()));
        return;
    } catch (...) {
        ErrInfo(QStringLiteral("Fehler beim Empfang"));
        return;
    }
    // The panel follows the replies, not the TCP segments: a reply arriving in a thousand
    // pieces refreshes it once.
    if (antworten_ != antwortenVorher) Rufe(Hooks.CheckAnlagenanzeige);
    // Text that came in while a handler waited gets no signal of its own.
    if (fndsocket.bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &TStandLink::fndsocketDataAvailable, Qt::QueuedConnection);
}

void TStandLink::StandVersuchLaden(qint32 key) {
    if (!Hooks.LadeVersuch || ladeLaeuft_) return;
    const qint64 jetzt = Zaehlerstand();
    if (key == fehlgeschlagenerKey_ && jetzt - fehlgeschlagenUm_ <= Ladewiederholung) return;
    {
        QScopedValueRollback<bool> laeuft(ladeLaeuft_, true);
        Hooks.LadeVersuch(key);
    }
    const qint32 geladen = Hooks.VersuchskopfAuftragskey ? Hooks.VersuchskopfAuftragskey() : 0;
    fehlgeschlagenerKey_ = geladen == key ? 0 : key;
    fehlgeschlagenUm_ = jetzt;
}

void TStandLink::PufferAnhaengen(const QString &daten) {
    const qsizetype verworfen = Empfangspuffer.Anhaengen(daten);
    if (verworfen > 0) MeldeVerworfen(verworfen);
}

void TStandLink::MeldeVerworfen(qsizetype anzahl) {
    unberichtetVerworfen_ += anzahl;
    const qint64 jetzt = Zaehlerstand();
    if (letzteVerwurfmeldung_ != 0 && jetzt - letzteVerwurfmeldung_ <= Meldeabstand) return;
    letzteVerwurfmeldung_ = jetzt;
    Logzeile(
        1, QStringLiteral("Empfangspuffer voll, %1 Zeichen verworfen").arg(unberichtetVerworfen_));
    unberichtetVerworfen_ = 0;
}

void TStandLink::fndsocketLog(const QString &text) {
    if (Programmende) return;
    LetzteAktivitaet = Zaehlerstand();
    Logzeile(1, text);
    Rufe(Hooks.CheckAnlagenanzeige);
}

void TStandLink::fndsocketStateChange(int neu) {
    Logzeile(1, QStringLiteral("TCP ") + Clientzustaende[size_t(neu)]);
}

void TStandLink::fndsocketConnectFailed() {
    Logzeile(1, QStringLiteral("Connection failed : ") + fndsocket.errorString());
}

void TStandLink::fndsocketSocketStateChange(QAbstractSocket::SocketState neu) {
    Logzeile(1, QStringLiteral("Socket ") + QString::number(fndsocket.socketDescriptor()) +
                    QLatin1Char(' ') + Socketzustaende[size_t(Socketzustand(neu))]);
}

void TStandLink::Zustandswechsel(QAbstractSocket::SocketState neu) {
    if (Programmende) return;
    const int client = Clientzustand(neu);
    if (client != clientzustand_) {
        clientzustand_ = client;
        fndsocketStateChange(client);
    }
    fndsocketSocketStateChange(neu);
}

void TStandLink::Fehlermeldung(QAbstractSocket::SocketError) {
    if (Programmende) return;
    if (verbindet_) {
        verbindet_ = false;
        fndsocketConnectFailed();
    } else {
        fndsocketLog(fndsocket.errorString());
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
    if (anzeigeStoppen_) return;
    debuglisting_.append(text);
    while (debuglisting_.size() > Debugzeilen)
        debuglisting_.removeFirst();
    emit DebuglistingGeaendert();
}
