#include "Gedaechtnis.h"

#include <QSaveFile>

namespace sim {

namespace {

constexpr qint64 MaxZeile = 64 * 1024; // far above a "register" line; longer ones are damaged

// A non-negative decimal count.
bool Anzahl(const QByteArray &text, int &wert) {
    return GanzeZahl(text, wert) && wert >= 0;
}

// The text after "word " if the line starts with it.
bool Wort(const QByteArray &zeile, const char *wort, QByteArray &rest) {
    const QByteArray kopf = QByteArray(wort) + ' ';
    if (!zeile.startsWith(kopf)) return false;
    rest = zeile.mid(kopf.size());
    return true;
}

} // namespace

bool TGedaechtnis::Oeffnen(const QString &pfad, TStandModell &m, QStringList &meldungen,
                           QString &fehler) {
    int beschaedigt = 0;
    if (!Einlesen(pfad, m, beschaedigt, fehler) || !Verdichten(pfad, m, fehler)) return false;
    datei.setFileName(pfad);
    // Unbuffered: every line goes out with one write, so a killed stand loses nothing
    // it wrote before.
    if (!datei.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        fehler = QStringLiteral("cannot open memory file %1: %2").arg(pfad, datei.errorString());
        return false;
    }
    if (m.Auftragskey() > 0)
        meldungen << QStringLiteral("memory: restored test %1, records %2 (handed out %3)")
                         .arg(m.Auftragskey())
                         .arg(m.Datensaetze())
                         .arg(m.Ausgegeben());
    if (beschaedigt > 0)
        meldungen << QStringLiteral("memory: %1 damaged lines ignored").arg(beschaedigt);
    return true;
}

bool TGedaechtnis::Einlesen(const QString &pfad, TStandModell &m, int &beschaedigt,
                            QString &fehler) {
    QFile f(pfad);
    if (!f.exists()) return true;
    if (!f.open(QIODevice::ReadOnly)) {
        fehler = QStringLiteral("cannot read memory file %1: %2").arg(pfad, f.errorString());
        return false;
    }
    while (!f.atEnd()) {
        QByteArray zeile = f.readLine(MaxZeile);
        if (!zeile.endsWith('\n')) {
            if (f.atEnd()) break; // torn by a kill in the middle of a write
            while (!f.atEnd() && !f.readLine(MaxZeile).endsWith('\n')) {
            }
            ++beschaedigt;
            continue;
        }
        zeile.chop(1);
        if (!Zeile(zeile, m)) ++beschaedigt;
    }
    m.AusgabeSetzen(m.Ausgegeben());
    return true;
}

// Carries out one line on the model; false for a line it cannot take.
bool TGedaechtnis::Zeile(const QByteArray &zeile, TStandModell &m) {
    QByteArray rest;
    int n = 0;
    if (Wort(zeile, "register", rest)) {
        if (m.Befehl('P' + rest) != "P0#") return false;
        registrierung = rest;
        return true;
    }
    if (zeile == "logoff") {
        registrierung.clear();
        return m.Befehl("M") == "M0#";
    }
    if (m.Auftragskey() <= 0) return false; // everything else needs a registered test
    if (Wort(zeile, "record", rest)) {
        TDatensatz d;
        return DatensatzLesen(rest, d) && m.DatensatzUebernehmen(d);
    }
    if (Wort(zeile, "handed", rest) && Anzahl(rest, n)) {
        m.AusgabeSetzen(n);
        return true;
    }
    if (Wort(zeile, "cycle", rest) && Anzahl(rest, n)) {
        m.ZyklenSetzen(n);
        return true;
    }
    const QList<QByteArray> f = Wort(zeile, "state", rest) ? rest.split(' ') : QList<QByteArray>{};
    int basis = 0, ausgegeben = 0, zyklen = 0;
    if (f.size() != 3 || !Anzahl(f[0], basis) || !Anzahl(f[1], ausgegeben) || !Anzahl(f[2], zyklen))
        return false;
    m.ZustandSetzen(basis, ausgegeben, zyklen);
    return true;
}

// The registration, the numbers and the records still held: all a restart needs.
bool TGedaechtnis::Verdichten(const QString &pfad, const TStandModell &m, QString &fehler) {
    QSaveFile neu(pfad);
    if (!neu.open(QIODevice::WriteOnly)) {
        fehler = QStringLiteral("cannot write memory file %1: %2").arg(pfad, neu.errorString());
        return false;
    }
    if (m.Auftragskey() > 0 && !registrierung.isEmpty()) {
        const auto &gehalten = m.Gehalten();
        const int basis = gehalten.empty() ? m.Datensaetze() : gehalten.front().nummer - 1;
        neu.write("register " + registrierung + '\n');
        neu.write("state " + QByteArray::number(basis) + ' ' + QByteArray::number(m.Ausgegeben()) +
                  ' ' + QByteArray::number(m.Zyklen()) + '\n');
        for (const TDatensatz &d : gehalten)
            neu.write("record " + DatensatzText(d) + '\n');
    }
    if (!neu.commit()) {
        fehler = QStringLiteral("cannot write memory file %1: %2").arg(pfad, neu.errorString());
        return false;
    }
    return true;
}

void TGedaechtnis::Schreiben(const QByteArray &zeile) {
    if (datei.isOpen()) datei.write(zeile);
}

void TGedaechtnis::Registriert(const QByteArray &felder) {
    registrierung = felder;
    Schreiben("register " + felder + '\n');
}

void TGedaechtnis::Gespeichert(const TDatensatz &d) {
    QByteArray zeile = "record ";
    zeile += DatensatzText(d);
    zeile += '\n';
    Schreiben(zeile);
}

void TGedaechtnis::Ausgegeben(int nummer) {
    Schreiben("handed " + QByteArray::number(nummer) + '\n');
}

void TGedaechtnis::Abgemeldet() {
    registrierung.clear();
    Schreiben("logoff\n");
}

void TGedaechtnis::Zyklen(qint64 anzahl) {
    Schreiben("cycle " + QByteArray::number(anzahl) + '\n');
}

} // namespace sim
