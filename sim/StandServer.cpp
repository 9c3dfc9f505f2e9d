#include "StandServer.h"

#include <QDateTime>
#include <QTcpSocket>

namespace sim {

namespace {

constexpr qint64 MaxAusstehend = 1 << 20; // bytes not yet written before input is read again
constexpr size_t MaxWarteschlange = 10000;
constexpr qint64 LesepufferGroesse = 64 * 1024;

// Junk between replies: lower-case letters, digits and punctuation, never "#" and never an
// upper-case letter, so that it cannot be mistaken for a reply.
QByteArray Muell(int anzahl, quint64 &zaehler) {
    static const QByteArray zeichen = "abcdefghijklmnopqrstuvwxyz0123456789 .:-+*~/=";
    QByteArray m;
    m.reserve(anzahl);
    for (int i = 0; i < anzahl; ++i)
        m += zeichen[int((Rauschen(7, zaehler++, 0, 0) + 1) / 2 * (zeichen.size() - 1))];
    return m;
}

QByteArray Lesbar(const QByteArray &roh) {
    QByteArray text;
    for (char c : roh) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f || c == '\\')
            text += "\\x" + QByteArray::number(u, 16).rightJustified(2, '0');
        else
            text += c;
    }
    return text;
}

} // namespace

TStandServer::TStandServer(const TServerOptionen &o, QObject *parent)
    : QObject(parent), opt(o), modell(o.modell), puffer(o.befehlsgrenze) {
    uhr.start();
    sendeTimer.setSingleShot(true);
    sendeTimer.setTimerType(Qt::PreciseTimer); // a delayed reply never goes out early
    connect(&sendeTimer, &QTimer::timeout, this, &TStandServer::Ausgeben);
    taktTimer.setInterval(std::max(1, opt.taktMs));
    connect(&taktTimer, &QTimer::timeout, this, &TStandServer::Takt);
    abweisTimer.setSingleShot(true);
    connect(&abweisTimer, &QTimer::timeout, this, [this] {
        if (Lauschen())
            abweisenBis = 0;
        else
            abweisTimer.start(500); // port still busy: try again shortly
    });
    connect(&server, &QTcpServer::newConnection, this, &TStandServer::NeueVerbindung);
}

TStandServer::~TStandServer() {
    modell.SetzeBeobachter(nullptr);
    if (sock) sock->abort();
}

bool TStandServer::Starten(QString &fehler) {
    if (!Beobachten(fehler)) return false;
    port = opt.port;
    if (!Lauschen()) {
        fehler = QStringLiteral("cannot listen on %1:%2: %3")
                     .arg(opt.adresse.toString())
                     .arg(opt.port)
                     .arg(server.errorString());
        return false;
    }
    letzterTaktNs = uhr.nsecsElapsed();
    taktTimer.start();
    return true;
}

// Opens the log and the record memory (restoring what it holds) and has the model report to
// them; without either the model reports to nobody.
bool TStandServer::Beobachten(QString &fehler) {
    if (!opt.protokolldatei.isEmpty()) {
        protokoll.setFileName(opt.protokolldatei);
        if (!protokoll.open(QIODevice::WriteOnly | QIODevice::Append)) {
            fehler = QStringLiteral("cannot open log file %1: %2")
                         .arg(opt.protokolldatei, protokoll.errorString());
            return false;
        }
    }
    if (!opt.gedaechtnisdatei.isEmpty()) {
        QStringList meldungen;
        if (!gedaechtnis.Oeffnen(opt.gedaechtnisdatei, modell, meldungen, fehler)) return false;
        for (const QString &m : meldungen)
            emit Meldung(m);
        zyklenNotiert = modell.Zyklen();
    }
    if (protokoll.isOpen() || gedaechtnis.Offen()) modell.SetzeBeobachter(this);
    return true;
}

bool TStandServer::Lauschen() {
    if (server.isListening()) return true;
    if (!server.listen(opt.adresse, port)) return false;
    port = server.serverPort();
    return true;
}

void TStandServer::Takt() {
    const qint64 jetzt = uhr.nsecsElapsed();
    const double sekunden = (jetzt - letzterTaktNs) * 1e-9;
    letzterTaktNs = jetzt;
    modell.Fortschreiten(sekunden * opt.geschwindigkeit);
    // The cycle count between records goes to the record memory about once a second.
    if (gedaechtnis.Offen() && modell.Zyklen() != zyklenNotiert &&
        uhr.elapsed() - zyklenZeitMs >= 1000) {
        zyklenNotiert = modell.Zyklen();
        zyklenZeitMs = uhr.elapsed();
        gedaechtnis.Zyklen(zyklenNotiert);
    }
}

void TStandServer::Abweisen(int sekunden) {
    server.close();
    abweisenBis = uhr.elapsed() + qint64(sekunden) * 1000;
    abweisTimer.start(std::max(0, sekunden) * 1000);
    emit Meldung(QStringLiteral("refusing connections for %1 s").arg(sekunden));
}

void TStandServer::Trennen() {
    if (sock) sock->disconnectFromHost();
}

QString TStandServer::Zaehler() const {
    return QStringLiteral("connections=%1 connected=%2 commands=%3 replies=%4 swallowed=%5 "
                          "lost-data=%7 cut-data=%8 dropped-bytes=%6")
        .arg(verbindungen)
        .arg(sock ? 1 : 0)
        .arg(befehle)
        .arg(antworten)
        .arg(verschluckt)
        .arg(puffer.Verworfen())
        .arg(verloren)
        .arg(abgeschnitten);
}

// A new connection replaces the old one; the stand keeps its state and its records.
void TStandServer::NeueVerbindung() {
    while (QTcpSocket *neu = server.nextPendingConnection()) {
        QTcpSocket *alt = sock;
        sock = neu;
        ++verbindungen;
        puffer.Leeren();
        warteschlange.clear();
        if (alt) {
            alt->disconnect(this);
            alt->abort();
            alt->deleteLater();
        }
        neu->setReadBufferSize(LesepufferGroesse);
        neu->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(neu, &QTcpSocket::readyRead, this, &TStandServer::Bearbeiten);
        connect(neu, &QTcpSocket::bytesWritten, this, &TStandServer::Bearbeiten);
        connect(neu, &QTcpSocket::disconnected, this, [this, neu] { VerbindungWeg(neu); });
        emit Meldung(QStringLiteral("connection from %1:%2")
                         .arg(neu->peerAddress().toString())
                         .arg(neu->peerPort()));
    }
}

void TStandServer::VerbindungWeg(QTcpSocket *s) {
    if (s == sock) {
        sock = nullptr;
        warteschlange.clear();
        puffer.Leeren();
        emit Meldung(QStringLiteral("connection closed"));
    }
    s->deleteLater();
}

// Reads no more than the command buffer can take and stops while the peer does not read
// its replies, so that no input makes the stand's memory grow.
void TStandServer::Bearbeiten() {
    while (sock && sock->state() == QAbstractSocket::ConnectedState &&
           sock->bytesToWrite() < MaxAusstehend && warteschlange.size() < MaxWarteschlange) {
        TBefehl b;
        if (puffer.Naechster(b)) {
            Ausfuehren(b);
            continue;
        }
        if (sock->bytesAvailable() <= 0) break;
        puffer.Anhaengen(sock->read(std::max(1, puffer.Platz())));
    }
}

void TStandServer::Ausfuehren(const TBefehl &b) {
    Takt();
    ++befehle;
    Protokollieren(b);
    if (st.keineAntwort > 0) {
        --st.keineAntwort;
        ++verschluckt;
        return;
    }
    const char c = b.text[0];
    if (b.zulang)
        Antworten(TStandModell::Zulang(c));
    else if (st.fehlerBuchstabe != 0 && c == st.fehlerBuchstabe)
        Antworten(QByteArray(1, c) + 'E' + QByteArray::number(st.fehlerNummer) + '#');
    else if (c == 'D' && st.datenVerlieren > 0) {
        // The record counts as handed out; its reply never reaches the operator program.
        modell.Befehl(b.text);
        --st.datenVerlieren;
        ++verloren;
    } else if (c == 'D' && st.datenAbschneiden > 0) {
        --st.datenAbschneiden;
        Abschneiden(modell.Befehl(b.text));
    } else
        Antworten(modell.Befehl(b.text));
}

// The connection breaks while a reply is on its way: the first half of it goes out, then the
// connection is closed. A data record cut so counts as handed out.
void TStandServer::Abschneiden(const QByteArray &antwort) {
    if (!sock) return;
    ++abgeschnitten;
    warteschlange.clear();
    if (sock->write(antwort.left(std::max<qsizetype>(1, antwort.size() / 2))) > 0)
        ++schreibvorgaenge;
    emit Meldung(QStringLiteral("reply cut off, closing the connection as asked"));
    sock->disconnectFromHost();
}

void TStandServer::Antworten(QByteArray antwort) {
    if (st.rautenPraefix) antwort.prepend('#');
    if (st.muell > 0) antwort.prepend(Muell(st.muell, muellZaehler));
    if (warteschlange.empty() && st.verzoegerungMs <= 0 && st.stueckelung <= 0) {
        Schreiben(antwort, true);
        return;
    }
    qint64 faellig = uhr.elapsed() + std::max(0, st.verzoegerungMs);
    if (!warteschlange.empty()) faellig = std::max(faellig, warteschlange.back().faellig);
    const int stueck = st.stueckelung > 0 ? st.stueckelung : int(antwort.size());
    for (qsizetype i = 0; i < antwort.size(); i += stueck) {
        const bool letztes = i + stueck >= antwort.size();
        warteschlange.push_back({faellig, antwort.mid(i, stueck), letztes});
        faellig += st.stueckelung > 0 ? std::max(0, st.stueckPauseMs) : 0;
    }
    Ausgeben();
}

void TStandServer::Ausgeben() {
    const qint64 jetzt = uhr.elapsed();
    while (!warteschlange.empty() && warteschlange.front().faellig <= jetzt) {
        const TStueck s = warteschlange.front();
        warteschlange.pop_front();
        Schreiben(s.daten, s.ende);
    }
    if (!warteschlange.empty())
        sendeTimer.start(int(std::max<qint64>(0, warteschlange.front().faellig - jetzt)));
}

void TStandServer::Schreiben(const QByteArray &daten, bool ende) {
    if (!sock) return;
    if (sock->write(daten) > 0) ++schreibvorgaenge;
    if (st.stueckelung > 0) sock->flush();
    if (!ende) return;
    ++antworten;
    if (st.schliessenNach > 0 && --st.schliessenNach == 0) {
        emit Meldung(QStringLiteral("closing the connection as asked"));
        warteschlange.clear();
        sock->disconnectFromHost();
    }
}

void TStandServer::Protokollieren(const TBefehl &b) {
    if (!protokoll.isOpen()) return;
    Zeile(b.zulang ? Lesbar(b.text) + "... (too long, dropped)" : Lesbar(b.roh()));
}

// One line of the log: the PC's time with milliseconds, then the text.
void TStandServer::Zeile(const QByteArray &text) {
    QByteArray zeile = QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toLatin1();
    zeile += ' ';
    zeile += text;
    zeile += '\n';
    protokoll.write(zeile);
    protokoll.flush();
}

// The log line first: a record restored after a kill has always been logged.
void TStandServer::Gespeichert(const TDatensatz &d) {
    if (protokoll.isOpen())
        Zeile(
            "record " + QByteArray::number(d.nummer) + " key=" + QByteArray::number(d.auftragkey) +
            " cycle=" + QByteArray::number(d.zyklus) + " event=" + QByteArray::number(d.ereignis) +
            " index=" + QByteArray::number(d.index) + " string=" + QByteArray::number(d.strang) +
            " time=" + QByteArray(d.zeit.data(), qsizetype(d.zeit.size())));
    gedaechtnis.Gespeichert(d);
}

void TStandServer::Registriert(const QByteArray &felder) {
    gedaechtnis.Registriert(felder);
}

void TStandServer::Ausgegeben(int nummer) {
    if (protokoll.isOpen())
        Zeile("handed " + QByteArray::number(nummer) +
              " key=" + QByteArray::number(modell.Auftragskey()));
    gedaechtnis.Ausgegeben(nummer);
}

void TStandServer::Abgemeldet() {
    gedaechtnis.Abgemeldet();
}

} // namespace sim
