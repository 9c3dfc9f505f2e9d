#include "Steuerkanal.h"

#include "StandServer.h"

#include <QTcpSocket>

#include <functional>
#include <map>

namespace sim {

namespace {

constexpr qint64 MaxZeile = 256;

bool Zahl(const QStringList &w, int n, int &wert, int minimum = 0) {
    bool ok = false;
    wert = w.value(n).toInt(&ok);
    return ok && wert >= minimum;
}

bool Schalter(const QString &text, bool &an) {
    if (text == QLatin1String("on") || text == QLatin1String("1"))
        an = true;
    else if (text == QLatin1String("off") || text == QLatin1String("0"))
        an = false;
    else
        return false;
    return true;
}

using Handler = std::function<bool(TStandServer &, const QStringList &, QString &)>;

bool ZahlSetzen(const QStringList &w, int &ziel) {
    return w.size() == 2 && Zahl(w, 1, ziel);
}

bool Chunk(TStandServer &s, const QStringList &w, QString &) {
    int n = 0, pause = s.Stoerungen().stueckPauseMs;
    if (w.size() < 2 || w.size() > 3 || !Zahl(w, 1, n) || (w.size() == 3 && !Zahl(w, 2, pause)))
        return false;
    s.Stoerungen().stueckelung = n;
    s.Stoerungen().stueckPauseMs = pause;
    return true;
}

bool FehlerAntwort(TStandServer &s, const QStringList &w, QString &) {
    TStoerungen &st = s.Stoerungen();
    if (w.size() == 2 && w[1] == QLatin1String("off")) {
        st.fehlerBuchstabe = 0;
        return true;
    }
    int nummer = 0;
    if (w.size() != 3 || w[1].size() != 1 || w[1][0].unicode() > 127 || !Zahl(w, 2, nummer, 1))
        return false;
    st.fehlerBuchstabe = char(w[1][0].unicode());
    st.fehlerNummer = nummer;
    return true;
}

bool Fehler(TStandServer &s, const QStringList &w, QString &) {
    Anlagenfehler f;
    bool an = false;
    if (w.size() != 3 || !AnlagenfehlerAusName(w[1], f) || !Schalter(w[2], an)) return false;
    s.Modell().SetzeFehler(f, an);
    return true;
}

bool Geschwindigkeit(TStandServer &s, const QStringList &w, QString &) {
    bool ok = false;
    const double faktor = w.value(1).toDouble(&ok);
    if (w.size() != 2 || !ok || !(faktor > 0) || faktor > 1e7) return false;
    s.SetzeGeschwindigkeit(faktor);
    return true;
}

const std::map<QString, Handler> &Handlers() {
    static const std::map<QString, Handler> h = {
        {"status",
         [](TStandServer &s, const QStringList &w, QString &a) {
             s.Takt();
             a = s.Modell().Zustand() + ' ' + s.Zaehler();
             return w.size() == 1;
         }},
        {"no-reply", [](TStandServer &s, const QStringList &w,
                        QString &) { return ZahlSetzen(w, s.Stoerungen().keineAntwort); }},
        {"lose-data", [](TStandServer &s, const QStringList &w,
                         QString &) { return ZahlSetzen(w, s.Stoerungen().datenVerlieren); }},
        {"cut-data", [](TStandServer &s, const QStringList &w,
                        QString &) { return ZahlSetzen(w, s.Stoerungen().datenAbschneiden); }},
        {"delay", [](TStandServer &s, const QStringList &w,
                     QString &) { return ZahlSetzen(w, s.Stoerungen().verzoegerungMs); }},
        {"chunk", Chunk},
        {"garbage", [](TStandServer &s, const QStringList &w,
                       QString &) { return ZahlSetzen(w, s.Stoerungen().muell); }},
        {"hash-prefix",
         [](TStandServer &s, const QStringList &w, QString &) {
             return w.size() == 2 && Schalter(w[1], s.Stoerungen().rautenPraefix);
         }},
        {"close-after", [](TStandServer &s, const QStringList &w,
                           QString &) { return ZahlSetzen(w, s.Stoerungen().schliessenNach); }},
        {"refuse",
         [](TStandServer &s, const QStringList &w, QString &) {
             int sekunden = 0;
             if (w.size() != 2 || !Zahl(w, 1, sekunden)) return false;
             s.Abweisen(sekunden);
             return true;
         }},
        {"drop",
         [](TStandServer &s, const QStringList &w, QString &) {
             s.Trennen();
             return w.size() == 1;
         }},
        {"error-reply", FehlerAntwort},
        {"fault", Fehler},
        {"speed", Geschwindigkeit},
        {"help",
         [](TStandServer &, const QStringList &, QString &a) {
             a = SteuerHilfe().simplified();
             return true;
         }},
    };
    return h;
}

} // namespace

QString SteuerHilfe() {
    return QStringLiteral(
               "Control channel (--control-port): connect with TCP to 127.0.0.1 and send one "
               "command per line; every line gets one line back, \"ok\" (with information for "
               "\"status\") or \"error <reason>\". Commands:\n"
               "  status                  mode, key, cycle, records, faults and counters\n"
               "  no-reply N              swallow the next N commands (no reply, not executed)\n"
               "  lose-data N             run the next N \"D\" commands, lose their replies\n"
               "  cut-data N              run the next N \"D\" commands, send half of each\n"
               "                          reply and close the connection\n"
               "  delay MS                send every reply MS milliseconds late (0 = off)\n"
               "  chunk N [PAUSE_MS]      cut replies into pieces of N bytes (0 = off)\n"
               "  garbage N               put N junk bytes before every reply (0 = off)\n"
               "  hash-prefix on|off      put \"#\" before every reply's letter\n"
               "  close-after N           close the connection after the next N replies\n"
               "  refuse SECONDS          refuse new connections for SECONDS\n"
               "  drop                    close the operator connection now\n"
               "  error-reply L NUMBER    answer command letter L with error NUMBER\n"
               "  error-reply off         stop doing so\n"
               "  fault NAME on|off       plant fault, NAME one of: %1\n"
               "  speed FACTOR            change the acceleration\n"
               "  help                    this list\n")
        .arg(AnlagenfehlerNamen().join(QStringLiteral(", ")));
}

bool Steuerbefehl(TStandServer &stand, const QString &zeile, QString &antwort) {
    const QStringList w = zeile.simplified().split(' ', Qt::SkipEmptyParts);
    if (w.isEmpty()) {
        antwort = QStringLiteral("error empty command");
        return false;
    }
    const auto it = Handlers().find(w[0].toLower());
    if (it == Handlers().end()) {
        antwort = QStringLiteral("error unknown command %1").arg(w[0]);
        return false;
    }
    QString info;
    if (!it->second(stand, w, info)) {
        antwort = QStringLiteral("error bad arguments for %1").arg(w[0]);
        return false;
    }
    antwort = info.isEmpty() ? QStringLiteral("ok") : QStringLiteral("ok ") + info;
    return true;
}

TSteuerkanal::TSteuerkanal(TStandServer &s, QObject *parent) : QObject(parent), stand(s) {
    connect(&server, &QTcpServer::newConnection, this, &TSteuerkanal::NeueVerbindung);
}

bool TSteuerkanal::Starten(quint16 port, QString &fehler) {
    if (server.listen(QHostAddress::LocalHost, port)) return true;
    fehler = QStringLiteral("cannot listen for control on 127.0.0.1:%1: %2")
                 .arg(port)
                 .arg(server.errorString());
    return false;
}

void TSteuerkanal::NeueVerbindung() {
    while (QTcpSocket *s = server.nextPendingConnection()) {
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        connect(s, &QTcpSocket::readyRead, this, [this, s] {
            while (s->canReadLine()) {
                QString antwort;
                Steuerbefehl(stand, QString::fromLatin1(s->readLine(MaxZeile)).trimmed(), antwort);
                s->write(antwort.toLatin1() + '\n');
            }
            if (s->bytesAvailable() > MaxZeile) { // a line without end: not a control client
                s->write("error line too long\n");
                s->disconnectFromHost();
            }
        });
    }
}

} // namespace sim
