// The header rows of table AUFTRAEGE: load one test, insert a new one, update the loaded one.
#include "data/udm418.h"

#include "data/udm418_intern.h"

#include <QSqlRecord>
#include <QStringList>

#include <utility>

using namespace dm418;

namespace {

// The 38 columns in the order every header statement lists them.
const char *const kopfSpalten[] = {"AUFTRAGKEY",
                                   "VERSUCHSNR",
                                   "BAUTEILTYP",
                                   "AENDERUNGSSTAND",
                                   "DATENPFAD",
                                   "KOMMENTAR",
                                   "BEDIENER",
                                   "BAUTEILART",
                                   "BELEGUNG",
                                   "BELEGUNG_AKTUELL",
                                   "TEMPZUORDNUNG",
                                   "WASSERKUEHLUNG",
                                   "BELASTUNG_OHNEKUEHLUNG",
                                   "KUEHLTEMPERATUR",
                                   "LASTSTROM",
                                   "MESSSTROM",
                                   "GATESPANNUNG",
                                   "MESSVERZOEGERUNG",
                                   "LASTDAUER_T01_06",
                                   "LASTDAUER_T11_16",
                                   "LASTDAUER_T21_26",
                                   "GRENZEN_AKTIV",
                                   "OT_DELTA_I",
                                   "OT_TC",
                                   "OT_VM",
                                   "OT_IGATE",
                                   "OT_VGATE",
                                   "OT_VMANSTIEGPROZ",
                                   "GESAMTZYKLUSANZAHL",
                                   "VERSUCHSSTATUS",
                                   "VERSUCHSSTATUSTEXT",
                                   "ANZAHLDATENSAETZE",
                                   "ANZAHLZYKLENBISHER",
                                   "KALIBRIERWERTE_VORHANDEN",
                                   "TK_START",
                                   "TK_INC",
                                   "TK_END",
                                   "VERSUCHSSTART"};

using TSpaltenwerte = QVector<std::pair<QString, QVariant>>;

QString selectKopf() {
    QStringList spalten;
    for (const char *s : kopfSpalten)
        spalten << QLatin1String(s);
    return QStringLiteral("SELECT ") + spalten.join(QStringLiteral(", ")) +
           QStringLiteral(" FROM AUFTRAEGE WHERE AUFTRAEGE.AUFTRAGKEY = :OLD_AUFTRAGKEY");
}

int alsZahl(bool b) {
    return b ? 1 : 0;
}

// The columns the program writes, in the order it assigns them. AUFTRAGKEY, BELEGUNG and
// VERSUCHSSTATUSTEXT are not among them.
TSpaltenwerte kopfWerte(const TVersuchskopfDaten &k) {
    return {
        {QStringLiteral("VERSUCHSNR"), Textwert(k.VERSUCHSNR, 20)},
        {QStringLiteral("BAUTEILTYP"), Textwert(k.BAUTEILTYP, 40)},
        {QStringLiteral("AENDERUNGSSTAND"), Zeitwert(k.AENDERUNGSSTAND)},
        {QStringLiteral("DATENPFAD"), Textwert(k.DATENPFAD, 80)},
        {QStringLiteral("BEDIENER"), Textwert(k.BEDIENER, 40)},
        {QStringLiteral("GESAMTZYKLUSANZAHL"), k.GESAMTZYKLUSANZAHL},
        {QStringLiteral("WASSERKUEHLUNG"), alsZahl(k.WASSERKUEHLUNG)},
        {QStringLiteral("GRENZEN_AKTIV"), alsZahl(k.GRENZEN_AKTIV)},
        {QStringLiteral("BELASTUNG_OHNEKUEHLUNG"), alsZahl(k.BELASTUNG_OHNEKUEHLUNG)},
        {QStringLiteral("KUEHLTEMPERATUR"), double(k.KUEHLTEMPERATUR)},
        {QStringLiteral("OT_DELTA_I"), k.OT_DELTA_I},
        {QStringLiteral("OT_TC"), k.OT_TC},
        {QStringLiteral("OT_VM"), k.OT_VM},
        {QStringLiteral("OT_VMANSTIEGPROZ"), k.OT_VMANSTIEGPROZ},
        {QStringLiteral("OT_IGATE"), k.OT_IGATE},
        {QStringLiteral("OT_VGATE"), k.OT_VGATE},
        {QStringLiteral("LASTSTROM"), k.LASTSTROM},
        {QStringLiteral("MESSSTROM"), k.MESSSTROM},
        {QStringLiteral("MESSVERZOEGERUNG"), k.MESSVERZOEGERUNG},
        {QStringLiteral("GATESPANNUNG"), k.GATESPANNUNG},
        {QStringLiteral("VERSUCHSSTART"), Zeitwert(k.VERSUCHSSTART)},
        {QStringLiteral("KOMMENTAR"), Textwert(k.KOMMENTAR, 4000)},
        {QStringLiteral("ANZAHLDATENSAETZE"), k.ANZAHLDATENSAETZE},
        {QStringLiteral("ANZAHLZYKLENBISHER"), k.ANZAHLZYKLENBISHER},
        {QStringLiteral("VERSUCHSSTATUS"), alsZahl(k.VERSUCHSSTATUS)},
        {QStringLiteral("BAUTEILART"), k.BAUTEILART},
        {QStringLiteral("BELEGUNG_AKTUELL"), Positionstext(k.BELEGUNG_AKTUELL)},
        {QStringLiteral("TEMPZUORDNUNG"), Textwert(Nummernliste(k.TEMPZUORDNUNG), 80)},
        {QStringLiteral("LASTDAUER_T01_06"), k.LASTDAUER_T01_06},
        {QStringLiteral("LASTDAUER_T11_16"), k.LASTDAUER_T11_16},
        {QStringLiteral("LASTDAUER_T21_26"), k.LASTDAUER_T21_26},
        {QStringLiteral("TK_START"), k.TK_START},
        {QStringLiteral("TK_INC"), k.TK_INC},
        {QStringLiteral("TK_END"), k.TK_END},
        {QStringLiteral("KALIBRIERWERTE_VORHANDEN"), alsZahl(k.KALIBRIERWERTE_VORHANDEN)},
    };
}

QString insertKopf(const TSpaltenwerte &werte) {
    QStringList spalten, parameter;
    for (const auto &w : werte) {
        spalten << w.first;
        parameter << QLatin1Char(':') + w.first;
    }
    return QStringLiteral("INSERT INTO AUFTRAEGE (") + spalten.join(QStringLiteral(", ")) +
           QStringLiteral(") VALUES (") + parameter.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QString updateKopf(const TSpaltenwerte &werte) {
    QStringList zuweisungen;
    for (const auto &w : werte)
        zuweisungen << w.first + QStringLiteral(" = :") + w.first;
    return QStringLiteral("UPDATE AUFTRAEGE SET ") + zuweisungen.join(QStringLiteral(", ")) +
           QStringLiteral(" WHERE AUFTRAGKEY = :OLD_AUFTRAGKEY");
}

bool ausfuehren(QSqlQuery &q, const QString &sql, const TSpaltenwerte &werte) {
    if (!q.prepare(sql)) return false;
    for (const auto &w : werte)
        q.bindValue(QLatin1Char(':') + w.first, w.second);
    return q.exec();
}

// Reads the columns of the current row by name.
class Kopfzeile {
public:
    explicit Kopfzeile(const QSqlQuery &q) : m_q(q), m_rec(q.record()) {}
    QVariant operator()(const char *spalte) const {
        return m_q.value(m_rec.indexOf(QLatin1String(spalte)));
    }
    QString text(const char *spalte) const { return (*this)(spalte).toString(); }
    int zahl(const char *spalte) const { return (*this)(spalte).toInt(); }
    double wert(const char *spalte) const { return (*this)(spalte).toDouble(); }
    bool istEins(const char *spalte) const { return zahl(spalte) == 1; }
    QDateTime zeit(const char *spalte) const { return (*this)(spalte).toDateTime(); }

private:
    const QSqlQuery &m_q;
    const QSqlRecord m_rec;
};

void kopfKopieren(const Kopfzeile &z, TVersuchskopfDaten &k) {
    k.AUFTRAGKEY = z.zahl("AUFTRAGKEY");
    k.VERSUCHSNR = z.text("VERSUCHSNR");
    k.BAUTEILTYP = z.text("BAUTEILTYP");
    k.AENDERUNGSSTAND = z.zeit("AENDERUNGSSTAND");
    k.DATENPFAD = z.text("DATENPFAD");
    k.BEDIENER = z.text("BEDIENER");
    k.GESAMTZYKLUSANZAHL = z.zahl("GESAMTZYKLUSANZAHL");
    k.WASSERKUEHLUNG = z.istEins("WASSERKUEHLUNG");
    k.BELASTUNG_OHNEKUEHLUNG = z.istEins("BELASTUNG_OHNEKUEHLUNG");
    k.KUEHLTEMPERATUR = qRound(z.wert("KUEHLTEMPERATUR"));
    k.GRENZEN_AKTIV = z.istEins("GRENZEN_AKTIV");
    k.OT_DELTA_I = z.wert("OT_DELTA_I");
    k.OT_TC = z.wert("OT_TC");
    k.OT_VM = z.wert("OT_VM");
    k.OT_VMANSTIEGPROZ = z.wert("OT_VMANSTIEGPROZ");
    k.OT_VGATE = z.wert("OT_VGATE");
    k.OT_IGATE = z.wert("OT_IGATE");
    k.LASTSTROM = z.wert("LASTSTROM");
    k.MESSSTROM = z.wert("MESSSTROM");
    k.MESSVERZOEGERUNG = z.zahl("MESSVERZOEGERUNG");
    k.GATESPANNUNG = z.wert("GATESPANNUNG");
    k.VERSUCHSSTART = z.zeit("VERSUCHSSTART");
    k.KOMMENTAR = z.text("KOMMENTAR");
    k.ANZAHLDATENSAETZE = z.zahl("ANZAHLDATENSAETZE");
    k.ANZAHLZYKLENBISHER = z.zahl("ANZAHLZYKLENBISHER");
    k.VERSUCHSSTATUS = z.zahl("VERSUCHSSTATUS") > 0;
    k.BAUTEILART = z.zahl("BAUTEILART");
    k.BELEGUNG_AKTUELL = PositionenAusText(z.text("BELEGUNG_AKTUELL"));
    k.BELEGUNG = PositionenAusText(z.text("BELEGUNG"));
    k.TEMPZUORDNUNG = NummernAusListe(z.text("TEMPZUORDNUNG"));
    k.LASTDAUER_T01_06 = z.wert("LASTDAUER_T01_06");
    k.LASTDAUER_T11_16 = z.wert("LASTDAUER_T11_16");
    k.LASTDAUER_T21_26 = z.wert("LASTDAUER_T21_26");
    k.TK_START = z.zahl("TK_START");
    k.TK_INC = z.zahl("TK_INC");
    k.TK_END = z.zahl("TK_END");
    k.KALIBRIERWERTE_VORHANDEN = z.istEins("KALIBRIERWERTE_VORHANDEN");
}

} // namespace

bool TDM418::LadeVersuchskopf(qint32 AUFTRAGKEY, TVersuchskopfDaten &Kopf) {
    m_kopfKey = 0;
    if (!m_verbunden) return false;
    const QSqlDatabase db = QSqlDatabase::database(verbindungsname(TaRead), false);
    Transaktion ta(db);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    bool ok = ta.offen() && q.prepare(selectKopf());
    q.bindValue(QStringLiteral(":OLD_AUFTRAGKEY"), AUFTRAGKEY);
    ok = ok && q.exec();
    const bool gefunden = ok && q.next();
    if (gefunden) kopfKopieren(Kopfzeile(q), Kopf);
    const QSqlError e = ta.offen() ? q.lastError() : db.lastError();
    q.clear();
    if (e.isValid() || !ta.commit()) {
        // A database that does not fit the program fails every load the same way.
        const QString text = Fehlertext(QStringLiteral("Versuchskopf nicht gelesen"), e);
        if (text == m_kopffehler)
            m_fehler = text;
        else
            fehler(text);
        m_kopffehler = text;
        return false;
    }
    m_kopffehler.clear();
    if (!gefunden) {
        InitVersuchskopf(Kopf, true);
        return false;
    }
    m_kopfKey = AUFTRAGKEY;
    return Kopf.AUFTRAGKEY == AUFTRAGKEY;
}

bool TDM418::SpeichereVersuchskopf(TVersuchskopfDaten &Kopf, bool Neu) {
    if (Neu) return NeuerVersuchskopf(Kopf) == TKopfNeu::Gespeichert;
    if (!m_verbunden || m_kopfKey == 0) return false;
    // A header goes to its own row only: the one the data module stands on must be its test.
    if (Kopf.AUFTRAGKEY != m_kopfKey) {
        fehler(QStringLiteral("Versuchskopf %1 (%2) nicht gespeichert: geladen ist Versuch %3")
                   .arg(Kopf.AUFTRAGKEY)
                   .arg(Kopf.VERSUCHSNR)
                   .arg(m_kopfKey));
        return false;
    }
    return kopfAendern(Kopf);
}

TKopfNeu TDM418::NeuerVersuchskopf(TVersuchskopfDaten &Kopf) {
    for (int p : Pruefplaetze)
        Kopf.BELEGUNG[p] = Kopf.BELEGUNG_AKTUELL[p];
    if (!m_verbunden) {
        fehler(QStringLiteral("Neuer Versuchskopf nicht gespeichert: keine Datenbankverbindung"));
        return TKopfNeu::NichtGespeichert;
    }
    qint32 key = 0;
    if (!kopfEinfuegen(Kopf, key)) return TKopfNeu::NichtGespeichert;
    // Bound to the row as the database hands it back, never to the key that was meant for it
    // (a trigger of other software may give the row another key).
    const qint32 gelesen = neuenKopfFinden(key, Kopf.VERSUCHSNR);
    if (gelesen == 0) return TKopfNeu::NichtGelesen;
    Kopf.AUFTRAGKEY = gelesen;
    m_kopfKey = gelesen;
    return TKopfNeu::Gespeichert;
}

bool TDM418::kopfEinfuegen(TVersuchskopfDaten &Kopf, qint32 &key) {
    const QSqlDatabase db = QSqlDatabase::database(verbindungsname(TaWrite), false);
    Transaktion ta(db);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    bool ok = ta.offen() &&
              q.exec(QStringLiteral("SELECT GEN_ID(GEN_AUFTRAGKEY, 1) "
                                    "FROM RDB$DATABASE")) &&
              q.next();
    key = ok ? q.value(0).toInt() : 0;
    TSpaltenwerte werte = kopfWerte(Kopf);
    werte.prepend({QStringLiteral("AUFTRAGKEY"), key});
    werte.append({QStringLiteral("BELEGUNG"), Positionstext(Kopf.BELEGUNG)});
    ok = ok && ausfuehren(q, insertKopf(werte), werte);
    const QSqlError e = ta.offen() ? q.lastError() : db.lastError();
    q.clear();
    if (!ok || !ta.commit()) {
        fehler(Fehlertext(QStringLiteral("Neuer Versuchskopf nicht gespeichert"), e));
        return false;
    }
    return true;
}

// The key of the row just inserted: the row of the key it was given when it carries the test
// number as stored, otherwise the one row with that number. 0 when neither is found.
qint32 TDM418::neuenKopfFinden(qint32 key, const QString &Versuchsnr) {
    const QString nummer = Textwert(Versuchsnr, 20).toString();
    const QSqlDatabase db = QSqlDatabase::database(verbindungsname(TaRead), false);
    Transaktion ta(db);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    bool ok = ta.offen() && q.prepare(QStringLiteral("SELECT AUFTRAGKEY, VERSUCHSNR FROM "
                                                     "AUFTRAEGE WHERE AUFTRAGKEY = :KEY OR "
                                                     "VERSUCHSNR = :VERSUCHSNR"));
    q.bindValue(QStringLiteral(":KEY"), key);
    q.bindValue(QStringLiteral(":VERSUCHSNR"), nummer);
    ok = ok && q.exec();
    qint32 eigener = 0;
    QList<qint32> gleicheNummer;
    while (ok && q.next()) {
        if (q.value(1).toString() != nummer) continue;
        const qint32 k = q.value(0).toInt();
        if (k == key) eigener = k;
        gleicheNummer << k;
    }
    const QSqlError e = ta.offen() ? q.lastError() : db.lastError();
    q.clear();
    if (!ok || e.isValid() || !ta.commit()) {
        fehler(Fehlertext(QStringLiteral("Neuer Versuchskopf nicht wieder gelesen"), e));
        return 0;
    }
    if (eigener != 0) return eigener;
    if (gleicheNummer.size() == 1) return gleicheNummer.first();
    fehler(QStringLiteral("Neuer Versuchskopf %1 nicht wieder gefunden (%2 Zeilen mit der "
                          "Nummer)")
               .arg(Versuchsnr)
               .arg(gleicheNummer.size()));
    return 0;
}

bool TDM418::kopfAendern(const TVersuchskopfDaten &Kopf) {
    const QSqlDatabase db = QSqlDatabase::database(verbindungsname(TaWrite), false);
    Transaktion ta(db);
    QSqlQuery q(db);
    TSpaltenwerte werte = kopfWerte(Kopf);
    const QString sql = updateKopf(werte);
    werte.append({QStringLiteral("OLD_AUFTRAGKEY"), m_kopfKey});
    const bool ok = ta.offen() && ausfuehren(q, sql, werte);
    const QSqlError e = ta.offen() ? q.lastError() : db.lastError();
    q.clear();
    if (!ok || !ta.commit()) {
        fehler(Fehlertext(QStringLiteral("Versuchskopf nicht gespeichert"), e));
        return false;
    }
    return true;
}
