// ctest-label: integration
// "CSV Export" against a real embedded database: whole files compared byte for byte (event and
// DUT rows, NULL fields, midnight stamps, decimal separator, umlauts), the default file name,
// cancel and write failures leaving no file, and the button's dialogs driven as an operator does.
#include "bzlib/BZInit.h"
#include "bzlib/BZLIB_Eingabe.h"
#include "bzlib/BZLIB_STR.h"
#include "bzlib/platform.h"
#include "exchange/CsvExport.h"

#include <QFileDialog>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "TempDatabase.h"
#include "offscreen_warnungen.h"

#include <functional>
#include <limits>
#include <memory>

namespace {

const QString insertZeile = QStringLiteral(
    "INSERT INTO MESSDATEN (AUFTRAGKEY, ZEITPUNKT, ZYKLUSNR, EREIGNIS, EREIGNISTEXT, STRANG, "
    "SUMMENSTROM, TEMPERATUR, BAUTEILNR, TEMP_MAX, TEMP_MIN, VF_ANFANG, VF_ENDE, VM_ANFANG, "
    "VM_ENDE, TVM_ANFANG, TVM_ENDE, IG, VG, FUNKTION, TEMP_RUECKLAUF, TEMP_VORLAUF) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");

const QVariant null;

QByteArray lies(const QString &datei) {
    QFile f(datei);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<keine Datei>");
}

QVariantList ereignis(int key, const QDateTime &t, int zyklus, const QVariant &text,
                      const QVariant &strang, const QVariant &strom, const QVariant &temp,
                      const QVariant &bauteil) {
    return {key,  t,    zyklus, 7,    text, strang, strom, temp, bauteil, null, null,
            null, null, null,   null, null, null,   null,  null, null,    null, null};
}

QVariantList messung(int key, const QDateTime &t, int zyklus, int bauteil) {
    return {key,   t,       zyklus, 4,    null,  1,    200.0, 45.25,  bauteil, 125.5, 40.0,
            1500., 1450.75, 430.,   395., 101.5, 110., 0.35,  15000., 3,       21.5,  22.5};
}

} // namespace

class TestCsvExport : public QObject {
    Q_OBJECT

    std::unique_ptr<TempDatabase> db;
    std::unique_ptr<TDM418> dm;
    std::unique_ptr<QTemporaryDir> ordner;
    QStringList meldungen;

    qint32 versuch(const QString &nr) {
        const qint32 key =
            db->wert(QStringLiteral("SELECT GEN_ID(GEN_AUFTRAGKEY, 1) FROM RDB$DATABASE")).toInt();
        const bool ok = db->ausfuehren(
            QStringLiteral("INSERT INTO AUFTRAEGE (AUFTRAGKEY, VERSUCHSNR) VALUES (?, ?)"),
            {key, nr});
        return ok ? key : 0;
    }

    void zeilen(const QList<QVariantList> &zeilen) {
        for (const QVariantList &z : zeilen)
            QVERIFY2(db->ausfuehren(insertZeile, z), qPrintable(db->fehler()));
    }

    // Rows generated in the database (a loop, not the point of these tests).
    void vieleZeilen(qint32 key, int anzahl) {
        QVERIFY2(
            db->ausfuehren(QStringLiteral("EXECUTE BLOCK (K INTEGER = ?, N INTEGER = ?) AS "
                                          "DECLARE I INTEGER = 0; BEGIN WHILE (I < N) DO BEGIN "
                                          "INSERT INTO MESSDATEN (AUFTRAGKEY, ZEITPUNKT, ZYKLUSNR, "
                                          "EREIGNIS, STRANG, BAUTEILNR, TEMP_MAX) VALUES (:K, "
                                          "DATEADD(:I SECOND TO TIMESTAMP '2024-03-04 08:00:00'), "
                                          ":I, 4, 1, 1, 100.5); I = I + 1; END END"),
                           {key, anzahl}),
            qPrintable(db->fehler()));
    }

    void laden(qint32 key) {
        TChartDaten daten;
        dm->LadeChartdaten(key, daten);
        QCOMPARE(dm->QueryMessungAuftragkey(), key);
    }

    QString datei(const QString &name) const { return ordner->path() + QLatin1Char('/') + name; }

private slots:
    void initTestCase() {
        OffscreenRaiseWarnungAus();
        // The file dialog sizes itself, which the offscreen platform cannot pass on.
        static QtMessageHandler weiter = nullptr;
        weiter = qInstallMessageHandler([](QtMsgType t, const QMessageLogContext &c,
                                           const QString &m) {
            if (m != QLatin1String("This plugin does not support propagateSizeHints()") && weiter)
                weiter(t, c, m);
        });
    }

    void init() {
        Formate() = TFormate();
        Programmende = false;
        meldungen.clear();
        SetMeldungsboxHandler([this](TBoxArt, const QString &text, TBoxKnoepfe) {
            meldungen << text;
            return TBoxErgebnis::Ok;
        });
        ordner = std::make_unique<QTemporaryDir>();
        db = std::make_unique<TempDatabase>();
        QVERIFY2(db->isValid(), qPrintable(db->fehler()));
        dm = std::make_unique<TDM418>(db->zugang());
        QVERIFY2(dm->DataModuleCreate(), qPrintable(dm->LetzterFehler()));
    }

    void cleanup() {
        dm.reset();
        db.reset();
        ordner.reset();
        SetMeldungsboxHandler(nullptr);
    }

    // The last row: a MESSDATEN whose columns lie in another order, with one more column (an
    // upgraded schema), exports the same file.
    void ganzeDateiByteFuerByte_data() {
        QTest::addColumn<QChar>("dezimal");
        QTest::addColumn<QByteArray>("erwartet");
        QTest::addColumn<bool>("umgebaut");
        const QByteArray kopf = CsvKopfzeile();
        const QByteArray komma =
            kopf + "04.03.2024 08:15:30;120;T\xFCr offen;2;120,5;\r\n"
                   "04.03.2024 08:15:31;120;;;;\r\n"
                   "05.03.2024;121;;1;200;45,25;5;125,5;40;1500;1450,75;430;395;101,5;110;"
                   "0,35;3;\r\n"
                   "05.03.2024 00:00:01;122;Grenze;3;;-3,5\r\n"
                   "05.03.2024 00:00:01;123;;;;\r\n";
        QTest::newRow("decimal comma") << QChar(',') << komma << false;
        QTest::newRow("decimal comma, columns in another order, one more")
            << QChar(',') << komma << true;
        QTest::newRow("decimal point")
            << QChar('.')
            << kopf + "04.03.2024 08:15:30;120;T\xFCr offen;2;120.5;\r\n"
                      "04.03.2024 08:15:31;120;;;;\r\n"
                      "05.03.2024;121;;1;200;45.25;5;125.5;40;1500;1450.75;430;395;101.5;110;"
                      "0.35;3;\r\n"
                      "05.03.2024 00:00:01;122;Grenze;3;;-3.5\r\n"
                      "05.03.2024 00:00:01;123;;;;\r\n"
            << false;
    }
    void ganzeDateiByteFuerByte() {
        QFETCH(QChar, dezimal);
        QFETCH(QByteArray, erwartet);
        QFETCH(bool, umgebaut);
        if (umgebaut) {
            dm->DataModuleDestroy();
            QVERIFY2(db->messdatenUmbauen(), qPrintable(db->fehler()));
            QVERIFY(dm->DataModuleCreate());
        }
        Formate().DecimalSeparator = dezimal;
        const qint32 key = versuch(QStringLiteral("Prüfung 1"));
        const qint32 anderer = versuch(QStringLiteral("anderer"));
        const QDateTime tag(QDate(2024, 3, 5), QTime(0, 0));
        zeilen({ereignis(key, tag.addSecs(1), 122, QStringLiteral("Grenze"), 3, null, -3.5, 0),
                messung(key, tag, 121, 5),
                ereignis(key, tag.addSecs(-56670), 120, QStringLiteral("Tür offen"), 2, 120.5, null,
                         null),
                ereignis(key, tag.addSecs(-56669), 120, null, null, null, null, -1),
                ereignis(key, tag.addSecs(1), 123, null, null, null, null, null),
                messung(anderer, tag, 1, 1)});
        laden(key);
        const TExportStatus s = ExportiereMessdaten(*dm, datei(QStringLiteral("a.csv")));
        QCOMPARE(int(s.Ergebnis), int(TExportErgebnis::Geschrieben));
        QCOMPARE(s.Zeilen, 5);
        QCOMPARE(lies(datei(QStringLiteral("a.csv"))), erwartet);
    }

    // The file gives each time as it is stored, with no time zone between: also a time the
    // local clock skips or passes twice when summer time begins or ends, and one before 1970.
    void zeitenWieGespeichert() {
        const QByteArray vorher = qgetenv("TZ");
        const bool hatteTz = qEnvironmentVariableIsSet("TZ");
        qputenv("TZ", "Europe/Berlin");
        const auto zurueck = qScopeGuard([&] {
            if (hatteTz)
                qputenv("TZ", vorher);
            else
                qunsetenv("TZ");
        });
        const qint32 key = versuch(QStringLiteral("Uhr"));
        int zyklus = 0;
        for (const char *zeit : {"1969-12-31 23:59:59", "2024-03-31 02:30:00",
                                 "2024-10-27 02:30:00", "2024-10-28 00:00:00.500"})
            QVERIFY2(db->ausfuehren(QStringLiteral("INSERT INTO MESSDATEN (AUFTRAGKEY, ZEITPUNKT, "
                                                   "ZYKLUSNR, EREIGNIS) VALUES (?, CAST(? AS "
                                                   "TIMESTAMP), ?, 7)"),
                                    {key, QString::fromLatin1(zeit), ++zyklus}),
                     qPrintable(db->fehler()));
        laden(key);
        QCOMPARE(int(ExportiereMessdaten(*dm, datei(QStringLiteral("uhr.csv"))).Ergebnis),
                 int(TExportErgebnis::Geschrieben));
        QCOMPARE(lies(datei(QStringLiteral("uhr.csv"))), CsvKopfzeile() +
                                                             "31.12.1969 23:59:59;1;;;;\r\n"
                                                             "31.03.2024 02:30:00;2;;;;\r\n"
                                                             "27.10.2024 02:30:00;3;;;;\r\n"
                                                             "28.10.2024 00:00:00;4;;;;\r\n");
    }

    void versuchOhneZeilenNurKopfzeile() {
        laden(versuch(QStringLiteral("leer")));
        QVERIFY(ExportiereMessdaten(*dm, datei(QStringLiteral("leer.csv"))).Ergebnis ==
                TExportErgebnis::Geschrieben);
        QCOMPARE(lies(datei(QStringLiteral("leer.csv"))), CsvKopfzeile());
    }

    void zahlenWieDasAllgemeineFormat_data() {
        QTest::addColumn<double>("wert");
        for (double w :
             {120.5, 0.1, 1.0 / 3, 1e20, 1e-5, 123456789012345678.0, -2.5, 0.0, 1e15, 1e16,
              12345.678901234567, -0.0, std::numeric_limits<double>::infinity(), 0.35})
            QTest::newRow(qPrintable(QString::number(w, 'g', 17))) << w;
    }
    void zahlenWieDasAllgemeineFormat() {
        QFETCH(double, wert);
        for (QChar d : {QChar(','), QChar('.')}) {
            Formate().DecimalSeparator = d;
            QByteArray z;
            CsvZahlAnhaengen(z, wert);
            QCOMPARE(z, ToAnsi(FloatToStrGeneral(wert)));
        }
    }

    void standardDateiname_data() {
        QTest::addColumn<QString>("nr");
        QTest::addColumn<QString>("name");
        QTest::newRow("umlaut") << "Prüfung 1"
                                << "/exp/PRUEFUNG_1_Daten.csv";
        QTest::newRow("blank and dash") << "12-a b"
                                        << "/exp/12-A_B_Daten.csv";
        QTest::newRow("slash and bracket") << "T 1/A<intern>"
                                           << "/exp/T_1_A_Daten.csv";
    }
    void standardDateiname() {
        QFETCH(QString, nr);
        QFETCH(QString, name);
        QCOMPARE(CsvExportDateiname(QStringLiteral("/exp"), nr), name);
    }

    void abbruchHinterlaesstKeineDatei_data() {
        QTest::addColumn<bool>("vorhanden");
        QTest::newRow("new file") << false;
        QTest::newRow("existing file stays") << true;
    }
    void abbruchHinterlaesstKeineDatei() {
        QFETCH(bool, vorhanden);
        const qint32 key = versuch(QStringLiteral("lang"));
        vieleZeilen(key, 2500);
        laden(key);
        const QString ziel = datei(QStringLiteral("lang.csv"));
        if (vorhanden) {
            QFile alt(ziel);
            QVERIFY(alt.open(QIODevice::WriteOnly));
            alt.write("alt\r\n");
        }
        const QByteArray vorher = lies(ziel);
        QList<qint64> gefragt;
        const TExportStatus s = ExportiereMessdaten(*dm, ziel, [&](qint64 n) {
            gefragt << n;
            return n < 2000;
        });
        QCOMPARE(int(s.Ergebnis), int(TExportErgebnis::Abgebrochen));
        QCOMPARE(gefragt, (QList<qint64>{1000, 2000}));
        QCOMPARE(lies(ziel), vorher);
        QCOMPARE(QDir(ordner->path()).entryList(QDir::Files),
                 vorhanden ? QStringList{"lang.csv"} : QStringList{});
        const TExportStatus ganz = ExportiereMessdaten(*dm, ziel, [](qint64) { return true; });
        QCOMPARE(ganz.Zeilen, 2500);
        QCOMPARE(lies(ziel).count("\r\n"), 2501);
    }

    void schreibfehlerWirdGemeldet() {
        laden(versuch(QStringLiteral("x")));
        const QString ziel = datei(QStringLiteral("fehlt/x.csv"));
        const TExportStatus s = ExportiereMessdaten(*dm, ziel);
        QCOMPARE(int(s.Ergebnis), int(TExportErgebnis::Fehler));
        QVERIFY(s.Fehler.contains(ziel));
        QVERIFY(!QFile::exists(ziel));
    }

    void knopfMitSpeicherdialog_data() {
        QTest::addColumn<bool>("speichern");
        QTest::addColumn<bool>("erstellen");
        QTest::addColumn<bool>("entsteht");
        QTest::newRow("dialog cancelled") << false << false << false;
        QTest::newRow("new file not wanted") << true << false << false;
        QTest::newRow("saved") << true << true << true;
    }
    void knopfMitSpeicherdialog() {
        QFETCH(bool, speichern);
        QFETCH(bool, erstellen);
        QFETCH(bool, entsteht);
        const qint32 key = versuch(QStringLiteral("Prüfung 1"));
        zeilen({messung(key, QDateTime(QDate(2024, 3, 5), QTime(0, 0)), 121, 5)});
        laden(key);
        QString titel, verzeichnis, name;
        bool gefragt = false;
        QTimer poll;
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, this, [&] {
            if (auto *frage = qobject_cast<TFoEingabe *>(OffenerDialog())) {
                gefragt = true;
                (erstellen ? frage->OKBtn : frage->ESCBtn)->click();
                return;
            }
            auto *dlg = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dlg || !titel.isEmpty()) return;
            titel = dlg->windowTitle();
            verzeichnis = dlg->directory().absolutePath();
            name = dlg->selectedFiles().value(0);
            speichern ? static_cast<QDialog *>(dlg)->accept() : dlg->reject();
        });
        poll.start();
        BtnExportClick(nullptr, *dm, QStringLiteral("Prüfung 1"), ordner->path());
        poll.stop();
        QCOMPARE(titel, QStringLiteral("Daten exportieren"));
        QCOMPARE(verzeichnis, ordner->path());
        QCOMPARE(name, datei(QStringLiteral("PRUEFUNG_1_Daten.csv")));
        QCOMPARE(gefragt, speichern);
        QCOMPARE(QFile::exists(datei(QStringLiteral("PRUEFUNG_1_Daten.csv"))), entsteht);
        QVERIFY(meldungen.isEmpty());
    }
};

QTEST_MAIN(TestCsvExport)
#include "tst_csvexport.moc"
