// ctest-label: integration
// The data module on a real database file (embedded engine): header rows with their text
// encodings, cuts and NULL rules, the stored procedures, the chart data of a stored test, the
// measurement query, and what happens when the database cannot be reached.
#include "TempDatabase.h"

#include "bzlib/BZInit.h"
#include "bzlib/platform.h"
#include "data/udm418.h"

#include <QtTest>

#include <memory>

namespace {

QList<int> aktivePositionen(const TPositionsflags &flags) {
    QList<int> liste;
    for (int p : Pruefplaetze)
        if (flags[p]) liste << p;
    return liste;
}

QList<int> zuordnungen(const TPositionsbytes &werte) {
    QList<int> liste;
    for (int p : Pruefplaetze)
        liste << werte[p];
    return liste;
}

QList<int> eigenePositionen() {
    return QList<int>(Pruefplaetze.begin(), Pruefplaetze.end());
}

const QString standardliste = QStringLiteral("1,2,3,4,5,6,11,12,13,14,15,16,21,22,23,24,25,26,");

TVersuchskopfDaten beispielKopf(const QString &versuchsnr) {
    TVersuchskopfDaten k;
    InitVersuchskopf(k, true);
    k.VERSUCHSNR = versuchsnr;
    k.BAUTEILTYP = QStringLiteral("IGBT 1200 V");
    k.BEDIENER = QStringLiteral("Jürgen Weiß");
    k.DATENPFAD = QStringLiteral("d:\\Daten\\ZYR");
    k.KOMMENTAR = QStringLiteral("Zeile 1\r\nZeile 2: 5 € – \"ok\"");
    k.AENDERUNGSSTAND = QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30));
    k.VERSUCHSSTART = QDateTime(QDate(2024, 3, 6), QTime(7, 0, 1, 500));
    k.GESAMTZYKLUSANZAHL = 5000000;
    k.ANZAHLZYKLENBISHER = 1234;
    k.ANZAHLDATENSAETZE = 77;
    k.BAUTEILART = 2;
    k.WASSERKUEHLUNG = true;
    k.BELASTUNG_OHNEKUEHLUNG = true;
    k.KUEHLTEMPERATUR = 31;
    k.LASTSTROM = 150.5;
    k.MESSSTROM = 10.25;
    k.MESSVERZOEGERUNG = 4999;
    k.GATESPANNUNG = 15000;
    k.LASTDAUER_T01_06 = 0.6;
    k.LASTDAUER_T11_16 = 1.5;
    k.LASTDAUER_T21_26 = 299.9;
    k.GRENZEN_AKTIV = true;
    k.OT_DELTA_I = 1;
    k.OT_TC = 160.5;
    k.OT_VM = 14000.5;
    k.OT_VGATE = 16000;
    k.OT_IGATE = 1.5;
    k.OT_VMANSTIEGPROZ = 5;
    k.KALIBRIERWERTE_VORHANDEN = true;
    k.TK_START = 120;
    k.TK_INC = 10;
    k.TK_END = 20;
    for (int p : {1, 11, 26})
        k.BELEGUNG_AKTUELL[p] = true;
    k.TEMPZUORDNUNG[26] = 255;
    return k;
}

TMessdatensatz beispielSatz(qint32 key, int bauteil, int strang, int ereignis) {
    TMessdatensatz s;
    s.AUFTRAGKEY = key;
    s.ZEITPUNKT = QDateTime(QDate(2024, 3, 6), QTime(8, 0, 0, 250));
    s.ZYKLUSNR = 100000;
    s.BAUTEILNR = bauteil;
    s.STRANG = strang;
    s.EREIGNISNR = ereignis;
    s.EREIGNISTEXT = QStringLiteral("Zyklus");
    s.Werte = {25.5, 24.5, 1500, 1510, 600, 610, 80.5, 81.5, -3, -5, 2.5, 15000.25};
    s.SUMMENSTROM = 120.5;
    s.TEMP = 45.5;
    s.TEMPVorlauf = 30.5;
    s.TEMPRuecklauf = 35.5;
    return s;
}

} // namespace

class TestDatabase : public QObject {
    Q_OBJECT

    std::unique_ptr<TempDatabase> db;
    std::unique_ptr<TDM418> dm;
    QStringList meldungen;

    // A header written by other software: the given columns, the rest NULL.
    qint32 rohenKopfAnlegen(const QString &spalten, const QVariantList &werte) {
        const qint32 key = db->wert(QStringLiteral("SELECT GEN_ID(GEN_AUFTRAGKEY, 1) "
                                                   "FROM RDB$DATABASE"))
                               .toInt();
        QString parameter = QStringLiteral("?");
        for (int i = 0; i < werte.size(); ++i)
            parameter += QStringLiteral(", ?");
        const bool ok =
            db->ausfuehren(QStringLiteral("INSERT INTO AUFTRAEGE (AUFTRAGKEY, ") + spalten +
                               QStringLiteral(") VALUES (") + parameter + QLatin1Char(')'),
                           QVariantList{key} + werte);
        return ok ? key : 0;
    }

    // Inserts the header through the module and finds its key in the reread order list.
    qint32 neuerVersuch(TVersuchskopfDaten &kopf) {
        dm->SpeichereVersuchskopf(kopf, true);
        dm->LadeAuftragsliste();
        for (const TAuftragsKeyID &a : dm->Auftragsliste)
            if (a.VERSUCHSNR == kopf.VERSUCHSNR.left(20)) return a.AUFTRAGKEY;
        return 0;
    }

    QVariant spalte(const QString &name, qint32 key) {
        return db->wert(QStringLiteral("SELECT ") + name +
                            QStringLiteral(" FROM AUFTRAEGE WHERE AUFTRAGKEY = ?"),
                        {key});
    }

private slots:
    void init() {
        Programmende = false;
        meldungen.clear();
        SetMeldungsboxHandler([this](TBoxArt, const QString &text, TBoxKnoepfe) {
            meldungen << text;
            return TBoxErgebnis::Ok;
        });
        db = std::make_unique<TempDatabase>();
        QVERIFY2(db->isValid(), qPrintable(db->fehler()));
        dm = std::make_unique<TDM418>(db->zugang());
        QVERIFY2(dm->DataModuleCreate(), qPrintable(dm->LetzterFehler()));
        QVERIFY(meldungen.isEmpty());
    }

    void cleanup() {
        dm.reset();
        db.reset();
        SetMeldungsboxHandler(nullptr);
    }

    void storedPositionTextsAndNumberListsDecode_data() {
        QTest::addColumn<QVariant>("belegung");
        QTest::addColumn<QVariant>("liste");
        QTest::addColumn<QList<int>>("aktiv");
        QTest::addColumn<QList<int>>("zuordnung");
        const QList<int> nullen(18, 0);
        QTest::newRow("six ones, twelve zeros")
            << QVariant(QStringLiteral("111111000000000000")) << QVariant(standardliste)
            << QList<int>{1, 2, 3, 4, 5, 6} << eigenePositionen();
        QTest::newRow("NULL") << QVariant() << QVariant() << QList<int>{} << nullen;
        QTest::newRow("empty") << QVariant(QString()) << QVariant(QString()) << QList<int>{}
                               << nullen;
        QTest::newRow("12 characters leave 21..26 unset")
            << QVariant(QStringLiteral("111111111111"))
            << QVariant(QStringLiteral("1,2,3,4,5,6,11,12,13,14,15,16"))
            << QList<int>{1, 2, 3, 4, 5, 6, 11, 12, 13, 14, 15, 16}
            << QList<int>{1, 2, 3, 4, 5, 6, 11, 12, 13, 14, 15, 16, 0, 0, 0, 0, 0, 0};
        QTest::newRow("yes characters; 1,2,,x")
            << QVariant(QStringLiteral("JTYjtyxN1")) << QVariant(QStringLiteral("1,2,,x"))
            << QList<int>{1, 2, 3, 4, 5, 6, 13}
            << QList<int>{1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        QTest::newRow("values outside a byte read as 0")
            << QVariant(QStringLiteral("0")) << QVariant(QStringLiteral("255,256,-1,7"))
            << QList<int>{} << QList<int>{255, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    }
    void storedPositionTextsAndNumberListsDecode() {
        QFETCH(QVariant, belegung);
        QFETCH(QVariant, liste);
        QFETCH(QList<int>, aktiv);
        QFETCH(QList<int>, zuordnung);
        const qint32 key = rohenKopfAnlegen(
            QStringLiteral("VERSUCHSNR, BELEGUNG_AKTUELL, BELEGUNG, TEMPZUORDNUNG"),
            {QStringLiteral("V1"), belegung, belegung, liste});
        QVERIFY2(key > 0, qPrintable(db->fehler()));
        TVersuchskopfDaten kopf;
        QVERIFY(dm->LadeVersuchskopf(key, kopf));
        QCOMPARE(aktivePositionen(kopf.BELEGUNG_AKTUELL), aktiv);
        QCOMPARE(aktivePositionen(kopf.BELEGUNG), aktiv);
        QCOMPARE(zuordnungen(kopf.TEMPZUORDNUNG), zuordnung);
    }

    void headerWriteEncodesPositionsAndKeepsBelegungOnUpdate() {
        TVersuchskopfDaten kopf = beispielKopf(QStringLiteral("B-1"));
        kopf.BELEGUNG[2] = true; // replaced by BELEGUNG_AKTUELL on insert
        const qint32 key = neuerVersuch(kopf);
        QVERIFY2(key > 0, qPrintable(dm->LetzterFehler()));
        QCOMPARE(aktivePositionen(kopf.BELEGUNG), (QList<int>{1, 11, 26}));
        QCOMPARE(spalte(QStringLiteral("BELEGUNG_AKTUELL"), key).toString(),
                 QStringLiteral("100000100000000001"));
        QCOMPARE(spalte(QStringLiteral("BELEGUNG"), key).toString(),
                 QStringLiteral("100000100000000001"));

        TVersuchskopfDaten geladen;
        QVERIFY(dm->LadeVersuchskopf(key, geladen));
        geladen.BELEGUNG_AKTUELL = {};
        geladen.BELEGUNG_AKTUELL[6] = true;
        geladen.BELEGUNG[6] = true;
        dm->SpeichereVersuchskopf(geladen, false);
        QCOMPARE(spalte(QStringLiteral("BELEGUNG_AKTUELL"), key).toString(),
                 QStringLiteral("000001000000000000"));
        QCOMPARE(spalte(QStringLiteral("BELEGUNG"), key).toString(),
                 QStringLiteral("100000100000000001"));
    }

    void headerRoundTripsEveryField_data() {
        QTest::addColumn<QString>("versuchsnr");
        QTest::newRow("plain") << QStringLiteral("2024-017");
        QTest::newRow("umlauts and euro") << QStringLiteral("Prüfung äöüß €‚„…");
        QTest::newRow("quotes, semicolon, SQL") << QStringLiteral("x'); DROP TABLE A;--");
        QTest::newRow("double quotes, colon") << QStringLiteral("\"a\" :AUFTRAGKEY ?");
    }
    void headerRoundTripsEveryField() {
        QFETCH(QString, versuchsnr);
        TVersuchskopfDaten kopf = beispielKopf(versuchsnr);
        const qint32 key = neuerVersuch(kopf);
        QVERIFY2(key > 0, qPrintable(dm->LetzterFehler()));
        // One byte per character: the text is stored in Windows-1252.
        QCOMPARE(spalte(QStringLiteral("OCTET_LENGTH(VERSUCHSNR)"), key).toInt(),
                 int(versuchsnr.size()));
        QCOMPARE(db->wert(QStringLiteral("SELECT COUNT(*) FROM AUFTRAEGE")).toInt(), 1);

        TVersuchskopfDaten g;
        g.Eichdaten[3].Anzahl = 7;
        QVERIFY(dm->LadeVersuchskopf(key, g));
        QCOMPARE(g.AUFTRAGKEY, key);
        QCOMPARE(g.VERSUCHSNR, versuchsnr);
        QCOMPARE(g.BAUTEILTYP, kopf.BAUTEILTYP);
        QCOMPARE(g.BEDIENER, kopf.BEDIENER);
        QCOMPARE(g.DATENPFAD, kopf.DATENPFAD);
        QCOMPARE(g.KOMMENTAR, kopf.KOMMENTAR);
        QCOMPARE(g.AENDERUNGSSTAND, kopf.AENDERUNGSSTAND);
        QCOMPARE(g.VERSUCHSSTART, kopf.VERSUCHSSTART);
        QCOMPARE(g.GESAMTZYKLUSANZAHL, kopf.GESAMTZYKLUSANZAHL);
        QCOMPARE(g.ANZAHLZYKLENBISHER, kopf.ANZAHLZYKLENBISHER);
        QCOMPARE(g.ANZAHLDATENSAETZE, kopf.ANZAHLDATENSAETZE);
        QCOMPARE(g.BAUTEILART, kopf.BAUTEILART);
        QCOMPARE(g.WASSERKUEHLUNG, true);
        QCOMPARE(g.BELASTUNG_OHNEKUEHLUNG, true);
        QCOMPARE(g.KUEHLTEMPERATUR, kopf.KUEHLTEMPERATUR);
        QCOMPARE(g.LASTSTROM, kopf.LASTSTROM);
        QCOMPARE(g.MESSSTROM, kopf.MESSSTROM);
        QCOMPARE(g.MESSVERZOEGERUNG, kopf.MESSVERZOEGERUNG);
        QCOMPARE(g.GATESPANNUNG, kopf.GATESPANNUNG);
        QCOMPARE(g.LASTDAUER_T01_06, kopf.LASTDAUER_T01_06);
        QCOMPARE(g.LASTDAUER_T11_16, kopf.LASTDAUER_T11_16);
        QCOMPARE(g.LASTDAUER_T21_26, kopf.LASTDAUER_T21_26);
        QCOMPARE(g.GRENZEN_AKTIV, true);
        QCOMPARE(g.OT_DELTA_I, kopf.OT_DELTA_I);
        QCOMPARE(g.OT_TC, kopf.OT_TC);
        QCOMPARE(g.OT_VM, kopf.OT_VM);
        QCOMPARE(g.OT_VGATE, kopf.OT_VGATE);
        QCOMPARE(g.OT_IGATE, kopf.OT_IGATE);
        QCOMPARE(g.OT_VMANSTIEGPROZ, kopf.OT_VMANSTIEGPROZ);
        QCOMPARE(g.KALIBRIERWERTE_VORHANDEN, true);
        QCOMPARE(g.TK_START, kopf.TK_START);
        QCOMPARE(g.TK_INC, kopf.TK_INC);
        QCOMPARE(g.TK_END, kopf.TK_END);
        QCOMPARE(g.VERSUCHSSTATUS, false);
        QCOMPARE(g.BELEGUNG_AKTUELL, kopf.BELEGUNG_AKTUELL);
        QCOMPARE(zuordnungen(g.TEMPZUORDNUNG), zuordnungen(kopf.TEMPZUORDNUNG));
        QCOMPARE(g.Eichdaten[3].Anzahl, 7); // calibration tables are not stored
    }

    void headerTextsAreCutAndEmptyTextsStoredAsNull() {
        TVersuchskopfDaten kopf = beispielKopf(QStringLiteral("N").repeated(25));
        kopf.BAUTEILTYP = QStringLiteral("T").repeated(41);
        kopf.BEDIENER.clear();
        kopf.KOMMENTAR = QStringLiteral("→ ok"); // "→" has no Windows-1252 code
        for (int p : Pruefplaetze)
            kopf.TEMPZUORDNUNG[p] = 200;
        const qint32 key = neuerVersuch(kopf);
        QVERIFY2(key > 0, qPrintable(dm->LetzterFehler()));
        QCOMPARE(spalte(QStringLiteral("VERSUCHSNR"), key).toString(),
                 QStringLiteral("N").repeated(20));
        QCOMPARE(spalte(QStringLiteral("BAUTEILTYP"), key).toString(),
                 QStringLiteral("T").repeated(40));
        QVERIFY(spalte(QStringLiteral("BEDIENER"), key).isNull());
        QVERIFY(spalte(QStringLiteral("VERSUCHSSTATUSTEXT"), key).isNull());
        QCOMPARE(spalte(QStringLiteral("KOMMENTAR"), key).toString(), QStringLiteral("? ok"));
        // 18 three-digit values fit: all positions keep their assignment.
        TVersuchskopfDaten g;
        QVERIFY(dm->LadeVersuchskopf(key, g));
        QCOMPARE(zuordnungen(g.TEMPZUORDNUNG), QList<int>(18, 200));
    }

    void statusTwoLoadsAsEndedAndIsWrittenAsOne() {
        const qint32 key = rohenKopfAnlegen(
            QStringLiteral("VERSUCHSNR, VERSUCHSSTATUS, VERSUCHSSTATUSTEXT, WASSERKUEHLUNG, "
                           "KUEHLTEMPERATUR"),
            {QStringLiteral("Prüf-€ „S2“"), 2, QStringLiteral("von außen"), 2, 29.5});
        QVERIFY2(key > 0, qPrintable(db->fehler()));
        TVersuchskopfDaten kopf;
        QVERIFY(dm->LadeVersuchskopf(key, kopf));
        QCOMPARE(kopf.VERSUCHSSTATUS, true);
        QCOMPARE(kopf.VERSUCHSNR, QStringLiteral("Prüf-€ „S2“"));
        QCOMPARE(kopf.WASSERKUEHLUNG, false); // only exactly 1 is true
        QCOMPARE(kopf.KUEHLTEMPERATUR, 30);
        QVERIFY(!kopf.AENDERUNGSSTAND.isValid()); // NULL
        dm->SpeichereVersuchskopf(kopf, false);
        QCOMPARE(spalte(QStringLiteral("VERSUCHSSTATUS"), key).toInt(), 1);
        QCOMPARE(spalte(QStringLiteral("VERSUCHSSTATUSTEXT"), key).toString(),
                 QStringLiteral("von außen"));
    }

    void updateAfterAMissedLoadChangesNoRow() {
        TVersuchskopfDaten a = beispielKopf(QStringLiteral("A"));
        TVersuchskopfDaten b = beispielKopf(QStringLiteral("B"));
        const qint32 keyA = neuerVersuch(a);
        QVERIFY(neuerVersuch(b) > 0);
        const QList<QVariantList> vorher = db->zeilen(QStringLiteral("SELECT * FROM AUFTRAEGE"));

        TVersuchskopfDaten kopf;
        QVERIFY(dm->LadeVersuchskopf(keyA, kopf));
        QVERIFY(!dm->LadeVersuchskopf(keyA + 1000, kopf));
        QCOMPARE(kopf.AUFTRAGKEY, 0);
        QCOMPARE(aktivePositionen(kopf.BELEGUNG_AKTUELL), QList<int>{});
        QCOMPARE(zuordnungen(kopf.TEMPZUORDNUNG), eigenePositionen());
        QCOMPARE(kopf.BAUTEILTYP, a.BAUTEILTYP); // a reset keeps the parameters
        kopf.VERSUCHSNR = QStringLiteral("überschrieben");
        dm->SpeichereVersuchskopf(kopf, false);
        QCOMPARE(db->zeilen(QStringLiteral("SELECT * FROM AUFTRAEGE")), vorher);
    }

    void orderListIsSortedByUpperCaseNumber() {
        for (const QString &nr : {QStringLiteral("b2"), QStringLiteral("A1"), QStringLiteral("a3")})
            rohenKopfAnlegen(QStringLiteral("VERSUCHSNR"), {nr});
        QVERIFY(dm->LadeAuftragsliste());
        QStringList nummern;
        for (const TAuftragsKeyID &a : dm->Auftragsliste)
            nummern << a.VERSUCHSNR;
        QCOMPARE(nummern, (QStringList{"A1", "a3", "b2"}));
    }

    void storedProceduresResultAndColumns_data() {
        QTest::addColumn<bool>("messdatensatz");
        QTest::addColumn<qint32>("key");
        QTest::addColumn<int>("bauteil");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint32>("ergebnis");
        QTest::newRow("measurement") << true << 7 << 5 << "Zyklus" << SpeichernErfolgreich;
        QTest::newRow("event") << false << 7 << 0 << "Tür offen – 5 €" << SpeichernErfolgreich;
        QTest::newRow("key 0 is not stored") << true << 0 << 5 << "x" << SpeichernNichtAusgefuehrt;
        QTest::newRow("event with key 0") << false << 0 << 0 << "x" << SpeichernNichtAusgefuehrt;
        QTest::newRow("SQL text verbatim")
            << false << 7 << 0 << "'); DELETE FROM MESSDATEN;--" << SpeichernErfolgreich;
        QTest::newRow("key above 32767") << true << 40000 << 26 << "" << SpeichernErfolgreich;
        QTest::newRow("position beyond SMALLINT fails")
            << true << 7 << 40000 << "x" << SpeichernFehlgeschlagen;
    }
    void storedProceduresResultAndColumns() {
        QFETCH(bool, messdatensatz);
        QFETCH(qint32, key);
        QFETCH(int, bauteil);
        QFETCH(QString, text);
        QFETCH(qint32, ergebnis);
        TMessdatensatz s = beispielSatz(key, bauteil, 2, 4);
        s.EREIGNISTEXT = text;
        QCOMPARE(messdatensatz ? dm->SpeichereMessdatensatz(s) : dm->SpeichereEreignis(s),
                 ergebnis);
        const QList<QVariantList> zeilen = db->zeilen(QStringLiteral(
            "SELECT AUFTRAGKEY, ZEITPUNKT, ZYKLUSNR, EREIGNIS, EREIGNISTEXT, STRANG, BAUTEILNR, "
            "TEMP_MAX, TEMP_MIN, VF_ANFANG, VF_ENDE, VM_ANFANG, VM_ENDE, TVM_ANFANG, TVM_ENDE, "
            "IG, VG, FUNKTION, SUMMENSTROM, TEMPERATUR, TEMP_VORLAUF, TEMP_RUECKLAUF "
            "FROM MESSDATEN"));
        if (ergebnis != SpeichernErfolgreich) {
            QCOMPARE(zeilen.size(), 0);
            QCOMPARE(dm->SpeichereEreignis(beispielSatz(7, 0, 0, 1)), SpeichernErfolgreich);
            return;
        }
        QCOMPARE(zeilen.size(), 1);
        const QVariantList &z = zeilen.first();
        QCOMPARE(z.mid(0, 4), (QVariantList{key, s.ZEITPUNKT, 100000, 4}));
        QCOMPARE(z[4].isNull(), text.isEmpty()); // an empty text is stored as NULL
        QCOMPARE(z[4].toString(), text);
        QCOMPARE(z.mid(5, 2), (QVariantList{2, bauteil}));
        const QVariantList werte =
            messdatensatz ? QVariantList{25.5, 24.5,     1500.0, 1510.0, 600.0, 610.0, 80.5, 81.5,
                                         2.5,  15000.25, -3,     120.5,  45.5,  30.5,  35.5}
                          : QVariantList(15, QVariant());
        for (int i = 0; i < werte.size(); ++i) {
            QCOMPARE(z[7 + i].isNull(), werte[i].isNull());
            QCOMPARE(z[7 + i].toDouble(), werte[i].toDouble());
        }
    }

    void chartDataTakesCyclePointsOfEventFourOnly_data() {
        QTest::addColumn<QVariant>("bauteil");
        QTest::addColumn<QVariant>("strang");
        QTest::addColumn<int>("ereignis");
        QTest::addColumn<int>("kanalpunkte");
        QTest::addColumn<int>("strangpunkte");
        QTest::newRow("position 5, string 1, event 3") << QVariant(5) << QVariant(1) << 3 << 0 << 1;
        QTest::newRow("position 5, string 1, event 4") << QVariant(5) << QVariant(1) << 4 << 1 << 1;
        QTest::newRow("string row") << QVariant(0) << QVariant(1) << 4 << 0 << 1;
        QTest::newRow("NULL position and string") << QVariant() << QVariant() << 4 << 0 << 0;
        QTest::newRow("string 0") << QVariant(5) << QVariant(0) << 4 << 0 << 0;
        QTest::newRow("gap position 7") << QVariant(7) << QVariant(1) << 4 << 0 << 1;
        QTest::newRow("position 99") << QVariant(99) << QVariant(1) << 4 << 0 << 1;
        QTest::newRow("string 4") << QVariant(5) << QVariant(4) << 4 << 1 << 0;
    }
    void chartDataTakesCyclePointsOfEventFourOnly() {
        QFETCH(QVariant, bauteil);
        QFETCH(QVariant, strang);
        QFETCH(int, ereignis);
        QFETCH(int, kanalpunkte);
        QFETCH(int, strangpunkte);
        QVERIFY(db->ausfuehren(QStringLiteral("INSERT INTO MESSDATEN (AUFTRAGKEY, ZEITPUNKT, "
                                              "ZYKLUSNR, BAUTEILNR, STRANG, EREIGNIS) "
                                              "VALUES (3, CURRENT_TIMESTAMP, 1, ?, ?, ?)"),
                               {bauteil, strang, ereignis}));
        TChartDaten c;
        QVERIFY(dm->LadeChartdaten(3, c));
        int kanal = 0;
        for (const TKanaldaten &k : c.Kanal)
            kanal += k.Anzahl;
        int strangAnzahl = 0;
        for (const TStrangDaten &s : c.Strang)
            strangAnzahl += s.Anzahl;
        QCOMPARE(kanal, kanalpunkte);
        QCOMPARE(strangAnzahl, strangpunkte);
        if (kanalpunkte) QCOMPARE(c.Kanal[5].Anzahl, 1);
        if (strangpunkte) QCOMPARE(c.Strang[strang.toInt()].Anzahl, 1);
    }

    void chartDataFollowsTimeAndCycleOrder() {
        // Stored out of order; two rows share a time and differ in the cycle.
        const QDateTime t0(QDate(2024, 3, 6), QTime(8, 0));
        const struct {
            int sekunde, zyklus;
            double vfEnde;
        } zeilen[] = {{20, 3, 1650}, {0, 1, 1500}, {10, 2, 1650}, {10, 1, 1575}};
        for (const auto &z : zeilen) {
            TMessdatensatz s = beispielSatz(40000, 13, 3, 4);
            s.ZEITPUNKT = t0.addSecs(z.sekunde);
            s.ZYKLUSNR = z.zyklus;
            s.Werte.VF_ENDE = z.vfEnde;
            QCOMPARE(dm->SpeichereMessdatensatz(s), SpeichernErfolgreich);
        }
        TChartDaten c;
        c.Kanal[1].Anzahl = 9; // emptied by the load
        QVERIFY(dm->LadeChartdaten(40000, c));
        QCOMPARE(c.Kanal[1].Anzahl, 0);
        const TKanaldaten &k = c.Kanal[13];
        QCOMPARE(k.Anzahl, 4);
        QCOMPARE(k.ZYKLUSNR, (TChartValues{1, 1, 2, 3}));
        QCOMPARE(k.ZEITPUNKT, (TChartValues{ChartZeit(t0), ChartZeit(t0.addSecs(10)),
                                            ChartZeit(t0.addSecs(10)), ChartZeit(t0.addSecs(20))}));
        QCOMPARE(k.VF_ENDE, (TChartValues{1500, 1575, 1650, 1650}));
        QCOMPARE(k.VF_PROZENT, (TChartValues{100, 105, 110, 110}));
        QCOMPARE(k.VF_REFERENZ, 1500.0);
        QCOMPARE(k.TVM_ANFANG, TChartValues(4, 80.5)); // stored values, not recomputed
        QCOMPARE(k.IG, TChartValues(4, 2.5));
        QCOMPARE(k.FUNKTION, TChartValues(4, -3.0));
        QCOMPARE(k.TEMP_MAX.capacity(), qsizetype(4));
        QCOMPARE(c.Strang[3].Anzahl, 4);
        QCOMPARE(c.Strang[3].SUMMENSTROM, TChartValues(4, 120.5));
        QCOMPARE(c.Strang[3].TEMPERATUR, TChartValues(4, 45.5));
        QCOMPARE(dm->QueryMessungAuftragkey(), 40000);

        QVERIFY(!dm->LadeChartdaten(41000, c));
        QCOMPARE(c.Kanal[13].Anzahl, 0);
        QCOMPARE(c.Kanal[13].TEMP_MAX.size(), qsizetype(0));
        QCOMPARE(c.Strang[3].Anzahl, 0);
    }

    // The load turns the stored wall-clock times into chart times as a local QDateTime would,
    // also on the days the clock changes (a gap, a doubled hour, a change at midnight, a
    // half-hour change) and before 1970.
    void chartTimesFollowTheLocalClock_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<int>("januar"); // the zone's offset in mid-January, in seconds
        QTest::addColumn<QStringList>("zeiten");
        const QStringList tage = {
            "1969-12-31 23:00:00", "1970-01-01 00:00:00.500", "2024-03-31 01:59:59",
            "2024-03-31 02:30:00", "2024-03-31 03:00:00",     "2024-06-01 12:00:00.250",
            "2024-10-27 01:30:00", "2024-10-27 02:30:00",     "2024-10-27 03:30:00",
            "2018-11-04 00:30:00", "2018-11-04 01:30:00",     "2019-02-16 23:30:00",
            "2024-04-07 01:45:00", "2024-04-07 02:15:00",     "2038-02-01 08:00:00"};
        QTest::newRow("Europe/Berlin") << QByteArray("Europe/Berlin") << 3600 << tage;
        QTest::newRow("America/Sao_Paulo") << QByteArray("America/Sao_Paulo") << -10800 << tage;
        QTest::newRow("Australia/Lord_Howe") << QByteArray("Australia/Lord_Howe") << 39600 << tage;
        QTest::newRow("UTC") << QByteArray("UTC") << 0 << tage;
    }
    void chartTimesFollowTheLocalClock() {
        QFETCH(QByteArray, zone);
        QFETCH(int, januar);
        QFETCH(QStringList, zeiten);
        const QByteArray vorher = qgetenv("TZ");
        const bool hatteTz = qEnvironmentVariableIsSet("TZ");
        qputenv("TZ", zone);
        const auto zurueck = qScopeGuard([&] {
            if (hatteTz)
                qputenv("TZ", vorher);
            else
                qunsetenv("TZ");
        });
        QCOMPARE(QDateTime(QDate(2024, 1, 15), QTime(12, 0)).offsetFromUtc(), januar);
        for (int i = 0; i < zeiten.size(); ++i)
            QVERIFY(db->ausfuehren(QStringLiteral("INSERT INTO MESSDATEN (AUFTRAGKEY, ZEITPUNKT, "
                                                  "ZYKLUSNR, BAUTEILNR, STRANG, EREIGNIS) "
                                                  "VALUES (7, CAST(? AS TIMESTAMP), ?, 1, 1, 4)"),
                                   {zeiten[i], i}));
        TChartDaten c;
        QVERIFY(dm->LadeChartdaten(7, c));
        QStringList sortiert = zeiten;
        sortiert.sort();
        TChartValues erwartet;
        for (const QString &z : sortiert)
            erwartet << ChartZeit(QDateTime(
                QDate::fromString(z.left(10), Qt::ISODate),
                QTime::fromString(z.mid(11), z.size() > 19 ? QStringLiteral("HH:mm:ss.zzz")
                                                           : QStringLiteral("HH:mm:ss"))));
        QCOMPARE(c.Kanal[1].ZEITPUNKT, erwartet);
    }

    void measurementQueryServesTheLastLoadedTest() {
        int zeilen = 0;
        QVERIFY(dm->QueryMessungLesen([&](const QSqlQuery &) { return ++zeilen > 0; }));
        QCOMPARE(zeilen, 0); // no test loaded yet: no parameter, no rows

        const QDateTime t0(QDate(2024, 3, 6), QTime(23, 59, 59));
        for (int i : {2, 1}) {
            TMessdatensatz s = beispielSatz(40000, 0, 2, 1);
            s.ZEITPUNKT = t0.addSecs(i);
            QCOMPARE(dm->SpeichereEreignis(s), SpeichernErfolgreich);
        }
        QCOMPARE(dm->SpeichereMessdatensatz(beispielSatz(12, 1, 1, 4)), SpeichernErfolgreich);
        TChartDaten c;
        QVERIFY(dm->LadeChartdaten(40000, c));
        QList<QVariantList> gelesen;
        QVERIFY(dm->QueryMessungLesen([&](const QSqlQuery &q) {
            gelesen << QVariantList{q.value(Messung::AUFTRAGKEY), q.value(Messung::ZEITPUNKT),
                                    q.value(Messung::STRANG), q.value(Messung::BAUTEILNR),
                                    q.value(Messung::TEMP_VORLAUF)};
            return true;
        }));
        QCOMPARE(gelesen.size(), 2);
        QCOMPARE(gelesen[0].mid(0, 3), (QVariantList{40000, t0.addSecs(1), 2}));
        QCOMPARE(gelesen[1][1], QVariant(t0.addSecs(2)));
        QVERIFY(gelesen[0][4].isNull()); // event rows carry no values
        // The walk stops when asked to; the query's transaction is done either way.
        int erste = 0;
        QVERIFY(dm->QueryMessungLesen([&](const QSqlQuery &) { return ++erste < 1; }));
        QCOMPARE(erste, 1);
        QCOMPARE(dm->SpeichereEreignis(beispielSatz(40000, 0, 2, 1)), SpeichernErfolgreich);
    }

    void unreachableDatabaseIsShownOnceAndEveryOperationFailsSoftly() {
        TDatenbankZugang zugang = db->zugang();
        zugang.Datenbank = db->ordner() + QStringLiteral("/fehlt/ZYR418.FDB");
        zugang.Passwort = QStringLiteral("geheim-4711");
        TDM418 ohne(zugang);
        QVERIFY(!ohne.DataModuleCreate());
        QCOMPARE(meldungen.size(), 1);
        QVERIFY(meldungen.first().contains(QStringLiteral("Verbindung zur Datenbank")));
        QVERIFY(meldungen.first().contains(zugang.Datenbank));
        QVERIFY(!meldungen.first().contains(zugang.Passwort));
        QVERIFY(!ohne.Verbunden());
        QVERIFY(ohne.Auftragsliste.isEmpty());

        QVERIFY(!ohne.LadeAuftragsliste());
        TVersuchskopfDaten kopf = beispielKopf(QStringLiteral("X"));
        QVERIFY(!ohne.LadeVersuchskopf(1, kopf));
        ohne.SpeichereVersuchskopf(kopf, true);
        ohne.SpeichereVersuchskopf(kopf, false);
        TChartDaten c;
        QVERIFY(!ohne.LadeChartdaten(1, c));
        QVERIFY(!ohne.QueryMessungLesen([](const QSqlQuery &) { return true; }));
        QCOMPARE(ohne.SpeichereMessdatensatz(beispielSatz(1, 1, 1, 4)), SpeichernNichtAusgefuehrt);
        QCOMPARE(ohne.SpeichereEreignis(beispielSatz(1, 0, 1, 1)), SpeichernNichtAusgefuehrt);
        QCOMPARE(meldungen.size(), 1);
        // The working module is not disturbed by the failed one.
        QCOMPARE(dm->SpeichereEreignis(beispielSatz(1, 0, 1, 1)), SpeichernErfolgreich);
    }

    void closingProgramLoadsNoChartData() {
        QCOMPARE(dm->SpeichereMessdatensatz(beispielSatz(5, 1, 1, 4)), SpeichernErfolgreich);
        TChartDaten c;
        Programmende = true;
        QVERIFY(!dm->LadeChartdaten(5, c));
        QCOMPARE(c.Kanal[1].Anzahl, 0);
        Programmende = false;
        QVERIFY(dm->LadeChartdaten(5, c));
        QCOMPARE(c.Kanal[1].Anzahl, 1);
    }
};

QTEST_MAIN(TestDatabase)
#include "tst_database.moc"
