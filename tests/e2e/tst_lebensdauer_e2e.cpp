// ctest-label: e2e
// ctest-timeout: 600
// The page "Lebensdauer" during a whole run against the stand simulator with worn-out DUTs: the
// devices reach their end of life while the page is shown, the batch gets its Weibull fit, and
// the saved evaluation holds what the page shows.
#include "app/uFoMainErfassung.h"
#include "bzlib/BZInit.h"
#include "bzlib/platform.h"
#include "data/udm418.h"
#include "lebensdauer/Lebensdauerseite.h"

#include "Bedienelement.h"
#include "Fensterfoto.h"
#include "OffscreenRuhig.h"
#include "Programmlauf.h"
#include "Pruefversuch.h"
#include "StandProzess.h"
#include "TempAppPath.h"
#include "TempDatabase.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>

#include <memory>

namespace {

const QList<int> belegt = {1, 2, 11, 12, 21, 22};

bool klicke(QPushButton *knopf) {
    if (!QTest::qWaitFor([knopf] { return knopf->isEnabled(); }, 30000)) return false;
    knopf->click();
    return true;
}

} // namespace

class TestLebensdauerE2E : public QObject {
    Q_OBJECT

    std::unique_ptr<TempAppPath> app;
    std::unique_ptr<TempDatabase> db;
    Programmlauf lauf;
    StandProzess stand;
    QTimer dokuAntwort; // the change-note window is answered with Cancel
    QTemporaryDir logordner;

private slots:
    void initTestCase() {
        QVERIFY2(StandProzess::vorhanden(), "build the target zyr418-stand first");
        TestprogrammVorbereiten(QStringLiteral("tst_lebensdauer_e2e"), logordner.path());
        ModaleDialogeAbweisen(dokuAntwort);
        QVERIFY2(LaufordnerAnlegen(app, db), qPrintable(db->fehler()));
    }

    void cleanupTestCase() {
        QVERIFY(lauf.beenden());
        stand.beenden();
    }

    void LebensendenEinesLaufsUndIhrWeibull() {
        // Lives drawn from Weibull(3, 500 cycles): every DUT wears out within the planned 1,500.
        QVERIFY2(stand.starten(
                     {"--speed", "300", "--seed", "11", "--wear", "3:500", "--record-every", "10"}),
                 qPrintable(stand.ausgabe()));
        const QByteArray ini = Programmlauf::einstellungen(
            stand.port(), db->pfad(),
            "Frequenz_Z=50\r\nTimeout=1500\r\nTAU_Eichkurvenbestimmung=5\r\n");
        QVERIFY2(lauf.starten(*app, ini), qPrintable(lauf.fehler()));
        TFoMainErfassung &f = *lauf.fenster();
        TVersuchskopfDaten k = Pruefversuchskopf(QStringLiteral("LEBEN 1"), belegt, 1500);
        k.TK_START = 30;
        k.TK_INC = 10;
        k.TK_END = 20;
        const qint32 key = PruefversuchSpeichern(*lauf.dm(), k);
        QTRY_VERIFY_WITH_TIMEOUT(f.Link().isonline(), 30000);
        f.LadeVersuch(key);
        QVERIFY(klicke(Bedienelement<QPushButton>(f, "BtnParamsenden")));
        QTRY_VERIFY_WITH_TIMEOUT(f.Anlage().AnlagenAuftragskey == key, 15000);
        QVERIFY(klicke(Bedienelement<QPushButton>(f, "BtnEichkurve")));
        QTRY_VERIFY_WITH_TIMEOUT(f.Kopfdaten().KALIBRIERWERTE_VORHANDEN, 60000);
        QVERIFY(klicke(Bedienelement<QPushButton>(f, "BtnVorlauf")));
        QTRY_COMPARE_WITH_TIMEOUT(int(f.Anlage().Betriebsart), 2, 15000);

        // The operator watches the page while the stand records.
        auto *seiten = Bedienelement<QTabWidget>(f, "PageControl");
        seiten->setCurrentWidget(Bedienelement<QWidget>(f, "TabLebensdauer"));
        auto *seite = f.findChild<TLebensdauerseite *>();
        QVERIFY(seite);
        QTableWidget *t = seite->Tabelle();
        QVERIFY(klicke(Bedienelement<QPushButton>(f, "BtnAufzeichnen")));
        QTRY_COMPARE_WITH_TIMEOUT(t->rowCount(), belegt.size(), 30000);

        const auto lebensenden = [&] {
            int n = 0;
            for (int i = 0; i < t->rowCount(); ++i) {
                bool zahl = false;
                if (t->item(i, 1)) t->item(i, 1)->text().toInt(&zahl);
                n += zahl;
            }
            return n;
        };
        const auto alleAbgeholt = [&] {
            return f.Kopfdaten().VERSUCHSSTATUS && f.Anlage().Betriebsart == 0 &&
                   f.Kopfdaten().ANZAHLDATENSAETZE == f.Anlage().Datensaetze_Anlage;
        };
        // Ends of life appear while records still come in.
        QTRY_VERIFY_WITH_TIMEOUT(lebensenden() >= 2 || alleAbgeholt(), 120000);
        QTRY_VERIFY_WITH_TIMEOUT(alleAbgeholt(), 180000);
        QTRY_COMPARE_WITH_TIMEOUT(lebensenden(), belegt.size(), 10000);
        for (int i = 0; i < t->rowCount(); ++i) {
            QCOMPARE(t->item(i, 0)->text(), QString::number(belegt[i]));
            const QString kriterium = t->item(i, 2)->text();
            QVERIFY2(kriterium == QStringLiteral("VF-Anstieg") ||
                         kriterium == QStringLiteral("Rth-Anstieg"),
                     qPrintable(kriterium));
            QVERIFY(t->item(i, 1)->text().toInt() < 1500);
        }
        const TWeibullErgebnis &w = seite->Daten().Weibull();
        QVERIFY2(w.Gueltig, qPrintable(w.Meldung));
        QCOMPARE(w.Ausfaelle, belegt.size());
        QVERIFY2(w.Beta > 1 && w.Eta > 150 && w.Eta < 1500, qPrintable(seite->Plottext()));

        f.resize(1600, 1000);
        QTRY_VERIFY(!seite->RefreshAngefordert());
        Fensterfoto(&f, QStringLiteral("lebensdauer"));

        // The same evaluation from the stored records after the test is loaded again.
        const QVector<TLebensdauerErgebnis> live = seite->Daten().Ergebnisse();
        f.LadeVersuch(PruefversuchSpeichern(
            *lauf.dm(), k = Pruefversuchskopf(QStringLiteral("LEER"), {1}, 10)));
        f.LadeVersuch(key);
        QTRY_COMPARE_WITH_TIMEOUT(seite->Daten().Ergebnisse().size(), live.size(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(lebensenden(), belegt.size(), 10000);
        for (int i = 0; i < live.size(); ++i) {
            QCOMPARE(seite->Daten().Ergebnisse()[i].Zyklus, live[i].Zyklus);
            QCOMPARE(seite->Daten().Ergebnisse()[i].Kriterium, live[i].Kriterium);
        }

        QString fehler;
        const QString datei = app->pfad(QStringLiteral("Export/LEBEN_1_Lebensdauer.csv"));
        QDir().mkpath(QFileInfo(datei).absolutePath());
        QVERIFY2(seite->Speichern(datei, fehler), qPrintable(fehler));
        const QList<QByteArray> zeilen = TempAppPath::lesen(datei).split('\n');
        QCOMPARE(zeilen.value(1).left(2), QByteArray("1;"));
        QVERIFY(zeilen.contains("AUSFAELLE;6\r"));
        QVERIFY(QFileInfo(app->pfad(QStringLiteral("Export/LEBEN_1_Lebensdauer.png"))).size() > 0);
        QVERIFY(QFileInfo(app->pfad(QStringLiteral("Export/LEBEN_1_Lebensdauer.pdf"))).size() > 0);
    }
};

QTEST_MAIN(TestLebensdauerE2E)
#include "tst_lebensdauer_e2e.moc"
