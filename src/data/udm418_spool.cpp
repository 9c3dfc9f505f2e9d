// The data module's part in delivering spooled records: reconnecting after an outage, asking
// whether a record whose insert may have been committed is in the table already, and carrying
// the header counters of a delivered record's test forward.
#include "data/udm418.h"

#include "data/Spool.h"
#include "data/udm418_intern.h"

#include <QSqlError>

using namespace dm418;

namespace {

const char *const sqlErreichbar = "SELECT 1 FROM RDB$DATABASE";

// The columns every row has; ZEITPUNKT and ZYKLUSNR use the index of a test's rows. The small
// columns compare with the full integer, so a value they could never hold is just not found.
const char *const sqlGleicheEreignisse =
    "SELECT COUNT(*) FROM MESSDATEN WHERE AUFTRAGKEY = ? AND %1 AND ZYKLUSNR = ? AND "
    "EREIGNIS = CAST(? AS INTEGER) AND STRANG = CAST(? AS INTEGER) AND "
    "BAUTEILNR = CAST(? AS INTEGER)";

const char *const sqlGleicheMesswerte =
    " AND TEMP_MAX = ? AND TEMP_MIN = ? AND VF_ANFANG = ? AND VF_ENDE = ? AND VM_ANFANG = ? "
    "AND VM_ENDE = ? AND TVM_ANFANG = ? AND TVM_ENDE = ? AND IG = ? AND VG = ? AND FUNKTION = "
    "CAST(? AS INTEGER) "
    "AND SUMMENSTROM = ? AND TEMPERATUR = ? AND TEMP_VORLAUF = ? AND TEMP_RUECKLAUF = ?";

// The set clauses read the row as it was before the update.
const char *const sqlZaehler =
    "UPDATE AUFTRAEGE SET "
    "VERSUCHSSTART = CASE WHEN ANZAHLDATENSAETZE = 1 THEN CAST(? AS TIMESTAMP) "
    "ELSE VERSUCHSSTART END, "
    "ANZAHLZYKLENBISHER = ?, "
    "VERSUCHSSTATUS = CASE WHEN CAST(? AS SMALLINT) = 1 THEN 1 ELSE VERSUCHSSTATUS END, "
    "ANZAHLDATENSAETZE = ? "
    "WHERE AUFTRAGKEY = ? AND COALESCE(ANZAHLDATENSAETZE, 0) < ?";

void bindeMesswerte(QSqlQuery &q, const TMessdatensatz &s) {
    const TBauteilwerte &w = s.Werte;
    for (double d : {w.TEMP_MAX, w.TEMP_MIN, w.VF_ANFANG, w.VF_ENDE, w.VM_ANFANG, w.VM_ENDE,
                     w.TVM_ANFANG, w.TVM_ENDE, w.IG, w.VG})
        q.addBindValue(d);
    q.addBindValue(int(w.FUNKTION));
    for (double d : {s.SUMMENSTROM, s.TEMP, s.TEMPVorlauf, s.TEMPRuecklauf})
        q.addBindValue(d);
}

} // namespace

bool TDM418::Wiederverbinden() {
    const qint32 kopf = m_kopfKey;
    DataModuleDestroy();
    m_verbunden = verbindungenOeffnen();
    if (!m_verbunden) DataModuleDestroy();
    // Header updates keep going to the loaded test, also across failed attempts.
    m_kopfKey = kopf;
    if (m_verbunden && Auftragsliste.isEmpty()) LadeAuftragsliste();
    return m_verbunden;
}

bool TDM418::Erreichbar() {
    if (!m_verbunden) return false;
    const QSqlDatabase db = QSqlDatabase::database(verbindungsname(TAProc), false);
    Transaktion ta(db);
    QSqlQuery q(db);
    const bool ok = ta.offen() && q.exec(QLatin1String(sqlErreichbar)) && q.next();
    q.clear();
    return ok && ta.commit();
}

int TDM418::GleicheMessdaten(const TMessdatensatz &Satz, bool Messwerte) {
    m_fehlerart = TFehlerart::Datenbank;
    m_ursache = QStringLiteral("keine Verbindung zur Datenbank");
    if (!m_verbunden) return -1;
    const QSqlDatabase db = QSqlDatabase::database(verbindungsname(TAProc), false);
    Transaktion ta(db);
    QSqlQuery q(db);
    const bool mitZeit = Satz.ZEITPUNKT.isValid();
    QString sql =
        QString::fromLatin1(sqlGleicheEreignisse)
            .arg(mitZeit ? QStringLiteral("ZEITPUNKT = ?") : QStringLiteral("ZEITPUNKT IS NULL"));
    if (Messwerte) sql += QLatin1String(sqlGleicheMesswerte);
    if (!ta.offen() || !q.prepare(sql)) {
        satzfehler(QStringLiteral("Messdaten nicht gesucht"),
                   ta.offen() ? q.lastError() : db.lastError(), false);
        return -1;
    }
    q.addBindValue(Satz.AUFTRAGKEY);
    if (mitZeit) q.addBindValue(Satz.ZEITPUNKT);
    for (qint32 wert : {Satz.ZYKLUSNR, Satz.EREIGNISNR, Satz.STRANG, Satz.BAUTEILNR})
        q.addBindValue(wert);
    if (Messwerte) bindeMesswerte(q, Satz);
    const bool ok = q.exec() && q.next();
    const int anzahl = ok ? q.value(0).toInt() : -1;
    const QSqlError e = q.lastError();
    q.clear();
    if (!ok || !ta.commit()) {
        satzfehler(QStringLiteral("Messdaten nicht gesucht"), ok ? db.lastError() : e, !ok);
        return -1;
    }
    m_fehlerart = TFehlerart::Keiner;
    return anzahl;
}

bool TDM418::ZaehlerNachziehen(const TMessdatensatz &Satz, qint32 Datensatznummer) {
    if (!m_verbunden) return false;
    if (Satz.AUFTRAGKEY == 0) return true;
    const QSqlDatabase db = QSqlDatabase::database(verbindungsname(TaWrite), false);
    Transaktion ta(db);
    QSqlQuery q(db);
    if (!ta.offen() || !q.prepare(QLatin1String(sqlZaehler))) {
        fehler(Fehlertext(QStringLiteral("Zähler nicht nachgezogen"),
                          ta.offen() ? q.lastError() : db.lastError()));
        return false;
    }
    q.addBindValue(Zeitwert(Satz.ZEITPUNKT));
    q.addBindValue(Satz.ZYKLUSNR);
    q.addBindValue(IstVersuchsende(Satz.EREIGNISNR) ? 1 : 0);
    q.addBindValue(Datensatznummer);
    q.addBindValue(Satz.AUFTRAGKEY);
    q.addBindValue(Datensatznummer);
    const bool ok = q.exec();
    const QSqlError e = q.lastError();
    q.clear();
    if (!ok || !ta.commit()) {
        fehler(Fehlertext(QStringLiteral("Zähler nicht nachgezogen"), ok ? db.lastError() : e));
        return false;
    }
    return true;
}
