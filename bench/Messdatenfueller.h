// Measurement rows for the benchmarks, generated inside the database in one statement: a record
// round of the 18 DUT positions (1-6, 11-16, 21-26) per cycle, four seconds apart, with values
// that vary from row to row; with events, every round ends in a string record (event 7).
#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

#include <cstdio>

// Fills `zeilen` rows of the test `key` into the database file on a connection of its own that
// is committed and closed again. False, with the engine's text on stderr, when that fails.
inline bool MessdatenFuellen(const QString &datei, qint32 key, int zeilen,
                             bool mitEreignissen = false) {
    // Run without prepare: Qt would take the block's ":variables" for placeholders.
    static const char *const sql =
        "EXECUTE BLOCK AS "
        "DECLARE I INTEGER = 0; DECLARE P INTEGER; DECLARE Z INTEGER; "
        "BEGIN WHILE (I < %2) DO BEGIN "
        "  P = MOD(I, %3); Z = I / %3 + 1; "
        "  IF (P = 18) THEN "
        "    INSERT INTO MESSDATEN (AUFTRAGKEY, ZEITPUNKT, ZYKLUSNR, EREIGNIS, EREIGNISTEXT, "
        "      STRANG, SUMMENSTROM) VALUES (%1, "
        "      DATEADD(:Z * 4 SECOND TO TIMESTAMP '2024-01-01 00:00:00'), :Z, 7, "
        "      'Strangstrom gemessen', MOD(:Z, 3) + 1, 200 + MOD(:I, 97) / 10.0); "
        "  ELSE "
        "    INSERT INTO MESSDATEN (AUFTRAGKEY, ZEITPUNKT, ZYKLUSNR, EREIGNIS, EREIGNISTEXT, "
        "      STRANG, SUMMENSTROM, TEMPERATUR, BAUTEILNR, TEMP_MAX, TEMP_MIN, VF_ANFANG, "
        "      VF_ENDE, VM_ANFANG, VM_ENDE, TVM_ANFANG, TVM_ENDE, IG, VG, FUNKTION, "
        "      TEMP_RUECKLAUF, TEMP_VORLAUF) VALUES (%1, "
        "      DATEADD(:Z * 4 SECOND TO TIMESTAMP '2024-01-01 00:00:00'), :Z, 4, 'Zyklus', "
        "      :P / 6 + 1, 201.5, 44.25, MOD(:P, 6) + 1 + 10 * (:P / 6), "
        "      118 + MOD(:I, 113) / 7.0, 40 + MOD(:I, 17) / 3.0, 1480.5, "
        "      1390 + MOD(:I, 251) / 9.0, 430.25, 395 - MOD(:I, 31) / 11.0, 101.5, "
        "      110 + MOD(:I, 41) / 13.0, 0.35, 15000, 3, 21.5, 22.5); "
        "  I = I + 1; "
        "END END";
    const QString name = QStringLiteral("Messdatenfueller");
    bool ok = false;
    {
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name);
        c.setDatabaseName(datei);
        c.setUserName(QStringLiteral("SYSDBA"));
        ok = c.open() && c.transaction();
        {
            QSqlQuery q(c);
            ok =
                ok &&
                q.exec(QString::fromLatin1(sql).arg(key).arg(zeilen).arg(mitEreignissen ? 19 : 18));
            if (!ok)
                std::fprintf(stderr, "fill: %s\n",
                             qPrintable(q.lastError().text() + c.lastError().text()));
        }
        ok = ok && c.commit();
        c.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}
