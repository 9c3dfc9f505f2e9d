// ctest-label: integration
// The measurement table over a real database file (embedded engine) as a real widget on the
// offscreen platform: captions and formats of the 22 columns, the newest row selected, sorting
// by value, the column layout kept in a real settings file across a new instance, the two
// buttons, and a lost database.
#include "Fensterfoto.h"
#include "OffscreenRuhig.h"
#include "TempAppPath.h"
#include "TempDatabase.h"

#include "bzlib/BZInit.h"
#include "bzlib/BZLIB_INI.h"
#include "bzlib/platform.h"
#include "forms/Messtabelle.h"

#include <QHeaderView>
#include <QPushButton>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QtTest>

#include <memory>

namespace {

const QStringList Ueberschriften = {
    "AUFTRAGKEY", "Zeit",  "Zyklus", "E",       "Ereignis",   "Strang",   "I Strang", "T STrang",
    "Element",    "T max", "T min",  "tVM Anf", "tVM End",    "VF Anf",   "VF End",   "VM Anf",
    "VM End",     "VG",    "IG",     "Fu.",     "T.Rücklauf", "T.Vorlauf"};

QDateTime um(int sekunde) {
    return QDateTime(QDate(2024, 3, 6), QTime(8, 0, sekunde));
}

TMessdatensatz dutZeile(qint32 key, int sekunde, int zyklus) {
    TMessdatensatz s;
    s.AUFTRAGKEY = key;
    s.ZEITPUNKT = um(sekunde);
    s.ZYKLUSNR = zyklus;
    s.BAUTEILNR = 5;
    s.STRANG = 1;
    s.EREIGNISNR = 4;
    s.EREIGNISTEXT = QStringLiteral("DZyklus");
    s.Werte = {125.5, 24.5, 1500.4, 1510, 600, 610.2, 80.5, 81.25, 1, 0, 2.5, 15000.25};
    s.SUMMENSTROM = 120.5;
    s.TEMP = 45.5;
    s.TEMPVorlauf = 30.5;
    s.TEMPRuecklauf = 35.5;
    return s;
}

} // namespace

class TestMesstabelle : public QObject {
    Q_OBJECT

    std::unique_ptr<TempAppPath> app;
    std::unique_ptr<TempDatabase> db;
    std::unique_ptr<TDM418> dm;
    std::unique_ptr<TChartDaten> chart;
    QStringList boxen;
    qint32 key = 0;
    qint32 andererKey = 0;

    qint32 versuchAnlegen(const QString &nr) {
        TVersuchskopfDaten k;
        InitVersuchskopf(k, true);
        k.VERSUCHSNR = nr;
        dm->SpeichereVersuchskopf(k, true);
        dm->LadeAuftragsliste();
        for (const TAuftragsKeyID &a : dm->Auftragsliste)
            if (a.VERSUCHSNR == nr) return a.AUFTRAGKEY;
        return 0;
    }

    // A string row as other software writes it: no DUT, the DUT columns NULL.
    bool strangZeile(int sekunde, int zyklus) {
        return db->ausfuehren(
            QStringLiteral("INSERT INTO MESSDATEN (AUFTRAGKEY, ZEITPUNKT, ZYKLUSNR, EREIGNIS, "
                           "STRANG, SUMMENSTROM, TEMPERATUR) VALUES (?, ?, ?, ?, ?, ?, ?)"),
            {key, um(sekunde), zyklus, 4, 2, 99.94, -3.5});
    }

    QStringList zeilentexte(const TMesstabelle &t, int zeile) {
        QStringList texte;
        const QAbstractItemModel *m = t.Gridmessungen->model();
        for (int c = 0; c < m->columnCount(); ++c)
            texte << m->index(zeile, c).data().toString();
        return texte;
    }

    int ausgewaehlteZeile(const TMesstabelle &t) {
        const QModelIndexList z = t.Gridmessungen->selectionModel()->selectedRows();
        return z.size() == 1 ? z.first().row() : -1;
    }

private slots:
    void initTestCase() { OffscreenRuhig(); }

    void init() {
        Programmende = false;
        Formate() = TFormate();
        app = std::make_unique<TempAppPath>();
        app->aktivieren();
        boxen.clear();
        SetMeldungsboxHandler([this](TBoxArt, const QString &text, TBoxKnoepfe) {
            boxen << text;
            return TBoxErgebnis::Ok;
        });
        db = std::make_unique<TempDatabase>();
        QVERIFY2(db->isValid(), qPrintable(db->fehler()));
        dm = std::make_unique<TDM418>(db->zugang());
        QVERIFY2(dm->DataModuleCreate(), qPrintable(dm->LetzterFehler()));
        chart = std::make_unique<TChartDaten>();
        key = versuchAnlegen(QStringLiteral("T-1"));
        andererKey = versuchAnlegen(QStringLiteral("T-2"));
        QVERIFY(key > 0 && andererKey > 0);
        // Stored out of order: the table shows them by time, then cycle.
        QCOMPARE(dm->SpeichereMessdatensatz(dutZeile(key, 20, 10)), SpeichernErfolgreich);
        QCOMPARE(dm->SpeichereMessdatensatz(dutZeile(key, 10, 9)), SpeichernErfolgreich);
        QVERIFY2(strangZeile(20, 11), qPrintable(db->fehler()));
        TMessdatensatz ereignis = dutZeile(key, 5, 0);
        ereignis.EREIGNISNR = 2;
        ereignis.EREIGNISTEXT = QStringLiteral("Versuch Start");
        ereignis.BAUTEILNR = 0;
        ereignis.STRANG = 0;
        QCOMPARE(dm->SpeichereEreignis(ereignis), SpeichernErfolgreich);
        QCOMPARE(dm->SpeichereMessdatensatz(dutZeile(andererKey, 30, 1)), SpeichernErfolgreich);
    }

    void cleanup() {
        chart.reset();
        dm.reset();
        db.reset();
        app.reset();
        SetMeldungsboxHandler(nullptr);
    }

    void emptyBeforeAnyTestIsLoaded() {
        TMesstabelle t(*dm);
        QVERIFY(t.Refreshmessdatengrid());
        QCOMPARE(t.Modell->rowCount(), 0);
        QVERIFY(boxen.isEmpty());
    }

    // The rows read the same from a MESSDATEN whose columns lie in another order, with one
    // more column (an upgraded schema).
    void showsTheTestsRowsWithCaptionsAndFormats_data() {
        QTest::addColumn<bool>("umgebaut");
        QTest::newRow("schema as created") << false;
        QTest::newRow("columns in another order, one more") << true;
    }

    void showsTheTestsRowsWithCaptionsAndFormats() {
        QFETCH(bool, umgebaut);
        if (umgebaut) {
            dm->DataModuleDestroy();
            QVERIFY2(db->messdatenUmbauen(), qPrintable(db->fehler()));
            QVERIFY(dm->DataModuleCreate());
        }
        dm->LadeChartdaten(key, *chart);
        TMesstabelle t(*dm);
        t.resize(1400, 300);
        t.show();
        QVERIFY(t.Refreshmessdatengrid());
        const QAbstractItemModel *m = t.Gridmessungen->model();
        QStringList titel;
        for (int c = 0; c < m->columnCount(); ++c)
            titel << m->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(titel, Ueberschriften);
        QVERIFY(t.Gridmessungen->isColumnHidden(0));
        QCOMPARE(t.Gridmessungen->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(t.Gridmessungen->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(m->rowCount(), 4);
        const QString k = QString::number(key);
        QCOMPARE(zeilentexte(t, 0), (QStringList{k,
                                                 "06.03.24 08:00:05",
                                                 "0",
                                                 "2",
                                                 "Versuch Start",
                                                 "0",
                                                 "",
                                                 "",
                                                 "0",
                                                 "",
                                                 "",
                                                 "",
                                                 "",
                                                 "",
                                                 "",
                                                 "",
                                                 "",
                                                 "",
                                                 "",
                                                 "",
                                                 "",
                                                 ""}));
        QCOMPARE(zeilentexte(t, 1), (QStringList{k,         "06.03.24 08:00:10",
                                                 "9",       "4",
                                                 "DZyklus", "1",
                                                 "120,5 A", "45,5 °C",
                                                 "5",       "125,5 °C",
                                                 "24,5 °C", "80,5 °C",
                                                 "81,3 °C", "1500 mV",
                                                 "1510 mV", "600 mV",
                                                 "610 mV",  "15000 mV",
                                                 "2,5 µA",  "1",
                                                 "35,5 °C", "30,5 °C"}));
        // A string row shows empty DUT cells.
        QCOMPARE(zeilentexte(t, 3), (QStringList{k,        "06.03.24 08:00:20",
                                                 "11",     "4",
                                                 "",       "2",
                                                 "99,9 A", "-3,5 °C",
                                                 "",       "",
                                                 "",       "",
                                                 "",       "",
                                                 "",       "",
                                                 "",       "",
                                                 "",       "",
                                                 "",       ""}));
        QCOMPARE(ausgewaehlteZeile(t), 3);
        if (!umgebaut) Fensterfoto(&t, QStringLiteral("messtabelle"));
    }

    void formatsFollowTheProcessDecimalSeparator_data() {
        QTest::addColumn<QString>("trenner");
        QTest::addColumn<int>("spalte");
        QTest::addColumn<QVariant>("wert");
        QTest::addColumn<QString>("text");
        QTest::newRow("I Strang") << "," << 6 << QVariant(12.0) << "12,0 A";
        QTest::newRow("I Strang, point") << "." << 6 << QVariant(12.25) << "12.3 A";
        QTest::newRow("VF no decimals") << "," << 13 << QVariant(1499.6) << "1500 mV";
        QTest::newRow("VG") << "." << 17 << QVariant(-3.0) << "-3 mV";
        QTest::newRow("NULL") << "," << 9 << QVariant(QMetaType(QMetaType::Double)) << "";
        QTest::newRow("Zyklus") << "," << 2 << QVariant(5000000) << "5000000";
    }
    void formatsFollowTheProcessDecimalSeparator() {
        QFETCH(QString, trenner);
        QFETCH(int, spalte);
        QFETCH(QVariant, wert);
        QFETCH(QString, text);
        Formate().DecimalSeparator = trenner.at(0);
        QCOMPARE(TMessungModell::Formatiert(spalte, wert), text);
    }

    void sortingByAColumnSortsByValueAndKeepsTheNewestSelected() {
        dm->LadeChartdaten(key, *chart);
        TMesstabelle t(*dm);
        QVERIFY(t.Refreshmessdatengrid());
        t.Gridmessungen->sortByColumn(2, Qt::DescendingOrder); // Zyklus: 11, 10, 9, 0
        QCOMPARE(t.Gridmessungen->model()->index(0, 2).data().toString(), QStringLiteral("11"));
        QCOMPARE(t.Gridmessungen->model()->index(2, 2).data().toString(), QStringLiteral("9"));
        QVERIFY(t.Refreshmessdatengrid());
        QCOMPARE(ausgewaehlteZeile(t), 0);
        t.Gridmessungen->sortByColumn(4, Qt::AscendingOrder); // Ereignis text, NULL last
        QCOMPARE(t.Gridmessungen->model()->index(0, 4).data().toString(),
                 QStringLiteral("DZyklus"));
        QCOMPARE(t.Gridmessungen->model()->index(3, 4).data().toString(), QString());
    }

    void buttonsRefreshAndAskForTheExport() {
        dm->LadeChartdaten(key, *chart);
        TMesstabelle t(*dm);
        QVERIFY(t.Refreshmessdatengrid());
        QCOMPARE(t.Modell->rowCount(), 4);
        // A record stored while the page is open shows after "Refresh".
        QCOMPARE(dm->SpeichereMessdatensatz(dutZeile(key, 40, 12)), SpeichernErfolgreich);
        QCOMPARE(t.Modell->rowCount(), 4);
        t.BtnRefreshMWList->click();
        QCOMPARE(t.Modell->rowCount(), 5);
        QCOMPARE(ausgewaehlteZeile(t), 4);
        QCOMPARE(t.BtnRefreshMWList->text(), QStringLiteral("Refresh"));
        QCOMPARE(t.BtnExport->text(), QStringLiteral("CSV Export"));
        QSignalSpy export_(&t, &TMesstabelle::ExportAngefordert);
        t.BtnExport->click();
        QCOMPARE(export_.size(), 1);
    }

    void columnLayoutSurvivesARestart() {
        {
            TMesstabelle t(*dm);
            t.show();
            QHeaderView *kopf = t.Gridmessungen->horizontalHeader();
            kopf->moveSection(kopf->visualIndex(2), 1); // Zyklus first
            kopf->resizeSection(4, 211);                // Ereignis wider
        } // the new layout is written when the table closes
        QVERIFY(app->wertAufPlatte(QStringLiteral("Gridmessungen"), QStringLiteral("Spaltenlayout"))
                    .size() > 20);
        IniReload(); // as the next start reads the file
        TMesstabelle t(*dm);
        t.show();
        const QHeaderView *kopf = t.Gridmessungen->horizontalHeader();
        QCOMPARE(kopf->logicalIndex(1), 2);
        QCOMPARE(kopf->sectionSize(4), 211);
        QVERIFY(t.Gridmessungen->isColumnHidden(0));
    }

    void lostDatabaseShowsTheFailureAndAnEmptyGrid() {
        dm->LadeChartdaten(key, *chart);
        TMesstabelle t(*dm);
        QVERIFY(t.Refreshmessdatengrid());
        QCOMPARE(t.Modell->rowCount(), 4);
        dm->DataModuleDestroy();
        QVERIFY(!t.Refreshmessdatengrid());
        QCOMPARE(t.Modell->rowCount(), 0);
        QCOMPARE(boxen.size(), 1);
    }
};

QTEST_MAIN(TestMesstabelle)
#include "tst_messtabelle.moc"
