// Reads a stored test's MESSDATEN rows into the chart data in one pass.
#include "data/udm418.h"

#include "data/udm418_intern.h"
#include "model/Lokalzeit.h"

#include "bzlib/BZInit.h"

using namespace dm418;

namespace {

bool istStrang(int strang) {
    return strang >= 1 && strang <= 3;
}

// A cycle point of a DUT: event 4 on a DUT position in a string. Numbers that are no DUT
// position (the gaps, or beyond 26) have no chart data and are skipped, as are string points of
// strings outside 1..3.
bool istKanalpunkt(int bauteil, int strang, int ereignis) {
    return ereignis == 4 && strang > 0 && IstPruefplatz(bauteil);
}

// Column order of the select below.
enum Spalte {
    sBAUTEILNR,
    sSTRANG,
    sEREIGNIS,
    sFUNKTION,
    sTEMP_MAX,
    sTEMP_MIN,
    sVF_ANFANG,
    sVF_ENDE,
    sVM_ANFANG,
    sVM_ENDE,
    sTVM_ANFANG,
    sTVM_ENDE,
    sIG,
    sVG,
    sZEITPUNKT,
    sZYKLUSNR,
    sSUMMENSTROM,
    sTEMPERATUR
};

// The time comes as milliseconds of the wall clock since 1970 (a number, not a TIMESTAMP): the
// driver would make a local date-time of every TIMESTAMP, with a time-zone look-up per row.
const char *const sqlChartdaten =
    "SELECT BAUTEILNR, STRANG, EREIGNIS, FUNKTION, TEMP_MAX, TEMP_MIN, VF_ANFANG, VF_ENDE, "
    "VM_ANFANG, VM_ENDE, TVM_ANFANG, TVM_ENDE, IG, VG, "
    "DATEDIFF(MILLISECOND FROM TIMESTAMP '1970-01-01 00:00:00' TO ZEITPUNKT), ZYKLUSNR, "
    "SUMMENSTROM, TEMPERATUR FROM MESSDATEN WHERE AUFTRAGKEY = :AUFTRAGKEY "
    "ORDER BY ZEITPUNKT, ZYKLUSNR";

double wert(const QSqlQuery &q, int spalte) {
    return q.value(spalte).toDouble();
}

void zeileAnhaengen(const QSqlQuery &q, TChartDaten &c, TLokalzeit &uhr) {
    const int bauteil = q.value(sBAUTEILNR).toInt();
    const int strang = q.value(sSTRANG).toInt();
    const QVariant ms = q.value(sZEITPUNKT);
    const double zeit = ms.isNull() ? ChartZeit(QDateTime()) : uhr.ChartZeit(ms.toLongLong());
    const qint32 zyklus = q.value(sZYKLUSNR).toInt();
    if (istKanalpunkt(bauteil, strang, q.value(sEREIGNIS).toInt()))
        KanalpunktAnhaengen(c.Kanal[bauteil], qint16(q.value(sFUNKTION).toInt()),
                            wert(q, sTEMP_MAX), wert(q, sTEMP_MIN), wert(q, sVF_ANFANG),
                            wert(q, sVF_ENDE), wert(q, sVM_ANFANG), wert(q, sVM_ENDE),
                            wert(q, sTVM_ANFANG), wert(q, sTVM_ENDE), wert(q, sIG), wert(q, sVG),
                            zeit, zyklus);
    if (istStrang(strang))
        StrangpunktAnhaengen(c.Strang[strang], zyklus, wert(q, sSUMMENSTROM), wert(q, sTEMPERATUR),
                             zeit);
}

} // namespace

bool TDM418::LadeChartdaten(qint32 AUFTRAGKEY, TChartDaten &Chartdaten) {
    if (Programmende) return false;
    m_messungKey = AUFTRAGKEY;
    if (!m_verbunden) return false;
    qint64 zeilen = 0;
    const bool ok = chartdatenLesen(AUFTRAGKEY, Chartdaten, zeilen);
    ChartdatenKuerzen(Chartdaten);
    return ok && zeilen > 0;
}

bool TDM418::chartdatenLesen(qint32 AUFTRAGKEY, TChartDaten &Chartdaten, qint64 &zeilen) {
    const QSqlDatabase db = QSqlDatabase::database(verbindungsname(TaRead), false);
    Transaktion ta(db);
    QSqlQuery q(db);
    // Forward only: the driver keeps no copy of the rows, which are read once in order. The
    // arrays grow as the rows come (a count asked first would cost a second pass over the
    // test's rows) and are cut to their size at the end.
    q.setForwardOnly(true);
    bool ok = ta.offen() && q.prepare(QLatin1String(sqlChartdaten));
    q.bindValue(QStringLiteral(":AUFTRAGKEY"), AUFTRAGKEY);
    ok = ok && q.exec();
    if (ok) InitChartdaten(Chartdaten);
    TLokalzeit uhr;
    while (ok && q.next()) {
        zeileAnhaengen(q, Chartdaten, uhr);
        ++zeilen;
    }
    const QSqlError e = ta.offen() ? q.lastError() : db.lastError();
    q.clear();
    if (!ok || e.isValid() || !ta.commit()) {
        fehler(Fehlertext(QStringLiteral("Chartdaten nicht gelesen"), e));
        return false;
    }
    return true;
}
