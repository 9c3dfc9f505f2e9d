// The page "Lebensdauer" over the chart data of a test: table, Weibull plot, saved files, and
// the refresh while the test runs.
#include "lebensdauer/Lebensdauerseite.h"

#include "bzlib/BZLIB_STR.h"

#include "OffscreenRuhig.h"

#include <qcustomplot.h>

#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Cycle points of a position every 500 cycles up to `bis`; the forward voltage rises by
// `anstieg` percent at cycle `ende` and stays there. The DUT's string gets a point of the same
// cycle with 100 A.
void punkte(TChartDaten &c, int position, int bis, int ende, double anstieg, int ab = 500) {
    for (int z = ab; z <= bis; z += 500) {
        const double vf = z >= ende ? 1000 * (1 + anstieg / 100) : 1000;
        KanalpunktAnhaengen(c.Kanal[position], 1, 90, 40, vf - 20, vf, 500, 400, 40, 90, 0, 0, z,
                            z);
        StrangpunktAnhaengen(c.Strang[StrangVonPosition(position)], z, 100, 30, z);
    }
}

QString zelle(QTableWidget *t, int zeile, int spalte) {
    return t->item(zeile, spalte) ? t->item(zeile, spalte)->text() : QString();
}

} // namespace

class TstLebensdauerseite : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { OffscreenRuhig(); }

    void init() {
        InitChartdaten(m_daten);
        m_kopf = TVersuchskopfDaten();
        m_kopf.AUFTRAGKEY = 3;
        m_kopf.VERSUCHSNR = QStringLiteral("LW 7");
        m_kopf.LASTSTROM = 100;
        for (int p : {1, 2, 3, 11})
            m_kopf.BELEGUNG[p] = true;
        punkte(m_daten, 1, 8000, 3000, 6);
        punkte(m_daten, 2, 8000, 6000, 5);
        punkte(m_daten, 3, 8000, 99999, 0);
    }

    void TabelleUndWeibullDesVersuchs() {
        TLebensdauerseite seite(m_daten, m_kopf, TLebensdauerKriterien(), QString());
        seite.show();
        seite.Anfordern();
        QTableWidget *t = seite.Tabelle();
        QTRY_COMPARE(t->rowCount(), 4);
        QCOMPARE(zelle(t, 0, 0), QStringLiteral("1"));
        QCOMPARE(zelle(t, 0, 1), QStringLiteral("3000"));
        QCOMPARE(zelle(t, 0, 2), QStringLiteral("VF-Anstieg"));
        QCOMPARE(zelle(t, 0, 3), QStringLiteral("6,0"));
        QCOMPARE(zelle(t, 1, 1), QStringLiteral("6000"));
        QCOMPARE(zelle(t, 2, 1), QStringLiteral("läuft noch"));
        QCOMPARE(zelle(t, 2, 3), QStringLiteral("0,0"));
        QCOMPARE(zelle(t, 2, 4), QStringLiteral("0,0")); // the swing did not change
        QCOMPARE(zelle(t, 3, 0), QStringLiteral("11"));
        QCOMPARE(zelle(t, 3, 1), QStringLiteral("keine Auswertung"));
        QVERIFY(seite.Daten().Weibull().Gueltig);
        QVERIFY2(seite.Plottext().contains(QStringLiteral("Ausfälle 2 von 3")),
                 qPrintable(seite.Plottext()));
        QVERIFY(seite.Plottext().startsWith(QStringLiteral("β = ")));
        QCOMPARE(seite.Plot()->graph(0)->dataCount(), 2);
        QCOMPARE(seite.Plot()->graph(1)->dataCount(), 2); // the fitted line
    }

    // While the test runs, new points reach the page with the next refresh; a hidden page waits
    // until it is shown.
    void FolgtDemLaufendenVersuch() {
        TLebensdauerseite seite(m_daten, m_kopf, TLebensdauerKriterien(), QString());
        seite.show();
        seite.Anfordern();
        QTRY_COMPARE(seite.Tabelle()->rowCount(), 4);
        seite.hide();
        punkte(m_daten, 3, 12000, 10000, 8, 8500);
        seite.Anfordern();
        QVERIFY(seite.RefreshAngefordert());
        QTRY_VERIFY(!seite.RefreshAngefordert());
        QCOMPARE(zelle(seite.Tabelle(), 2, 1), QStringLiteral("läuft noch"));
        seite.show();
        QTRY_COMPARE(zelle(seite.Tabelle(), 2, 1), QStringLiteral("10000"));
        QVERIFY(seite.Plottext().contains(QStringLiteral("Ausfälle 3 von 3")));
    }

    void EinAusfallIstKeinWeibull() {
        InitChartdaten(m_daten);
        punkte(m_daten, 1, 8000, 3000, 6);
        punkte(m_daten, 2, 8000, 99999, 0);
        TLebensdauerseite seite(m_daten, m_kopf, TLebensdauerKriterien(), QString());
        seite.show();
        seite.Anfordern();
        QTRY_COMPARE(seite.Tabelle()->rowCount(), 4);
        QCOMPARE(seite.Plottext(), QStringLiteral("Keine Weibull-Auswertung: dafür sind "
                                                  "mindestens 2 Ausfälle nötig, bisher 1."));
        QCOMPARE(seite.Plot()->graph(1)->dataCount(), 0);
    }

    void SpeichertTabelleUndGrafik() {
        QTemporaryDir ordner;
        TLebensdauerseite seite(m_daten, m_kopf, TLebensdauerKriterien(), ordner.path());
        seite.show();
        QString fehler;
        QVERIFY(seite.Speichern(ordner.filePath(QStringLiteral("LW_7_Lebensdauer.csv")), fehler));
        QFile csv(ordner.filePath(QStringLiteral("LW_7_Lebensdauer.csv")));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QList<QByteArray> zeilen = csv.readAll().split('\n');
        QCOMPARE(zeilen.value(0), QByteArray("POSITION;LEBENSENDE;ZYKLUS;KRITERIUM;"
                                             "VF_ANSTIEG_PROZENT;TEMPHUB_ANSTIEG_PROZENT;"
                                             "RTH_ANSTIEG_PROZENT\r"));
        QCOMPARE(zeilen.value(1), QByteArray("1;3000;3000;VF-Anstieg;6,0;;\r"));
        QCOMPARE(zeilen.value(3), QByteArray("3;l\xe4uft noch;8000;;0,0;0,0;0,0\r"));
        QCOMPARE(zeilen.value(4), QByteArray("11;keine Auswertung;;;;;\r"));
        QCOMPARE(zeilen.value(5), QByteArray("\r"));
        QVERIFY(zeilen.value(6).startsWith("BETA;"));
        QCOMPARE(zeilen.value(10), QByteArray("AUSFAELLE;2\r"));
        QImage bild(ordner.filePath(QStringLiteral("LW_7_Lebensdauer.png")));
        QCOMPARE(bild.size(), QSize(900, 600));
        QFile pdf(ordner.filePath(QStringLiteral("LW_7_Lebensdauer.pdf")));
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QVERIFY(pdf.read(5) == "%PDF-");
    }

    void UnschreibbarerOrdnerWirdGemeldet() {
        QTemporaryDir ordner;
        TLebensdauerseite seite(m_daten, m_kopf, TLebensdauerKriterien(), ordner.path());
        QString fehler;
        const QString datei = ordner.filePath(QStringLiteral("fehlt/x.csv"));
        QVERIFY(!seite.Speichern(datei, fehler));
        QCOMPARE(fehler, QStringLiteral("Auswertung konnte nicht gespeichert werden: ") + datei);
    }

private:
    TChartDaten m_daten;
    TVersuchskopfDaten m_kopf;
};

QTEST_MAIN(TstLebensdauerseite)
#include "tst_lebensdauerseite.moc"
