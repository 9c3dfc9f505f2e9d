// The chart pages on real widgets (offscreen): records into the chart data and the history
// series, the VF percentage and its limit line, the pre-run series and their time axis, the
// selection and layout of the pages, coalesced replots, the calibration curves and saving a chart.
#include "bzlib/BZInit.h"
#include "bzlib/BZLIB_Eingabe.h"
#include "charts/Chartanzeige.h"
#include "model/Eichdaten.h"

#include <QScrollBar>
#include <QTimer>
#include <QtTest>

#include "TempAppPath.h"
#include "offscreen_warnungen.h"

#include <memory>

namespace {

const QDateTime start(QDate(2024, 3, 4), QTime(8, 0));

TMessdatensatz satz(int position, int strang, int zyklus, double vfEnde = 1000) {
    TMessdatensatz m;
    m.AUFTRAGKEY = 1;
    m.ZEITPUNKT = start.addSecs(zyklus);
    m.ZYKLUSNR = zyklus;
    m.BAUTEILNR = position;
    m.STRANG = strang;
    m.EREIGNISNR = 4;
    m.Werte.TEMP_MAX = 80 + zyklus % 7;
    m.Werte.TEMP_MIN = 30;
    m.Werte.VF_ANFANG = vfEnde - 20;
    m.Werte.VF_ENDE = vfEnde;
    m.Werte.VM_ANFANG = 500;
    m.Werte.VM_ENDE = 450;
    m.SUMMENSTROM = 120.5;
    m.TEMP = 45;
    return m;
}

QVector<QPointF> punkte(const QCPGraph *g) {
    QVector<QPointF> p;
    for (int k = 0; k < g->dataCount(); ++k)
        p.append(QPointF(g->dataMainKey(k), g->dataMainValue(k)));
    return p;
}

// Status of a pre-run at the given minute after the start.
TAnlagenzustand vorlauf(int minute, int aktiverPruefling = 3, int aktiverStrang = 1) {
    TAnlagenzustand a;
    a.Betriebsart = 2;
    a.Anlagenzeit = start.addSecs(60 * minute);
    a.AktiverPruefling = aktiverPruefling;
    a.AktiverStrang = aktiverStrang;
    a.Iststrom = 200;
    a.Strangtemperatur = {0, 41, 42, 43};
    return a;
}

} // namespace

class TestChartanzeige : public QObject {
    Q_OBJECT

    std::unique_ptr<TempAppPath> m_app;
    TChartDaten m_daten;
    TVersuchskopfDaten m_kopf;
    std::unique_ptr<TChartanzeige> m_charts;

private slots:
    void initTestCase() { OffscreenRaiseWarnungAus(); }

    void init() {
        m_app = std::make_unique<TempAppPath>();
        m_app->aktivieren();
        InitChartdaten(m_daten);
        m_kopf = TVersuchskopfDaten();
        m_kopf.OT_VMANSTIEGPROZ = 5;
        m_charts = std::make_unique<TChartanzeige>(m_daten, m_kopf);
    }

    void cleanup() {
        m_charts.reset();
        m_app.reset();
    }

    void vfProzentFolgtDerReferenz_data() {
        QTest::addColumn<double>("erstes");
        QTest::addColumn<double>("zweites");
        QTest::addColumn<double>("referenz");
        QTest::addColumn<QVector<QPointF>>("serie");
        QTest::newRow("first point 100 %, 1.1 x gives 110 %")
            << 1000.0 << 1100.0 << 1000.0 << QVector<QPointF>{{1, 100}, {2, 110}};
        QTest::newRow("first VF_ENDE 0: reference 0, series empty")
            << 0.0 << 1100.0 << 0.0 << QVector<QPointF>{};
        QTest::newRow("later VF_ENDE 0 gives 0 %")
            << 800.0 << 0.0 << 800.0 << QVector<QPointF>{{1, 100}, {2, 0}};
    }
    void vfProzentFolgtDerReferenz() {
        QFETCH(double, erstes);
        QFETCH(double, zweites);
        QFETCH(double, referenz);
        QFETCH(QVector<QPointF>, serie);
        m_charts->addNewvaluestoChart(satz(5, 1, 1, erstes));
        m_charts->addNewvaluestoChart(satz(5, 1, 2, zweites));
        QCOMPARE(m_daten.Kanal[5].VF_REFERENZ, referenz);
        QCOMPARE(punkte(m_charts->Serie(gVFProzent, 5)), serie);
    }

    void grenzlinieBeiHundertPlusGrenze_data() {
        QTest::addColumn<QList<int>>("zyklen");
        QTest::addColumn<double>("grenze");
        QTest::addColumn<QVector<QPointF>>("linie");
        QTest::newRow("no points: cycle 0 to 100")
            << QList<int>{} << 5.0 << QVector<QPointF>{{0, 105}, {100, 105}};
        QTest::newRow("cycles below 100")
            << QList<int>{10, 60} << 5.0 << QVector<QPointF>{{0, 105}, {100, 105}};
        QTest::newRow("some position at cycle 2500")
            << QList<int>{10, 2500} << 5.0 << QVector<QPointF>{{0, 105}, {2500, 105}};
        QTest::newRow("no limit keeps the initial zeros")
            << QList<int>{10, 2500} << 0.0 << QVector<QPointF>{{0, 0}, {0, 0}};
    }
    void grenzlinieBeiHundertPlusGrenze() {
        QFETCH(QList<int>, zyklen);
        QFETCH(double, grenze);
        QFETCH(QVector<QPointF>, linie);
        m_kopf.OT_VMANSTIEGPROZ = grenze;
        int position = 1;
        for (int z : zyklen)
            m_charts->addNewvaluestoChart(satz(position++, 1, z));
        m_charts->Chartdatenrefresh();
        QCOMPARE(punkte(m_charts->SerGrenzwert), linie);
    }

    void strangpunktErstNachDemNaechstenRefresh() {
        m_charts->addNewvaluestoChart(satz(0, 2, 7));
        QCOMPARE(m_daten.Strang[2].Anzahl, 1);
        QCOMPARE(m_charts->SerSummenstrom(2)->Anzahl(), 0);
        m_charts->addNewvaluestoChart(satz(5, 0, 8));
        QCOMPARE(punkte(m_charts->SerSummenstrom(2)), (QVector<QPointF>{{7, 120.5}}));
        QCOMPARE(punkte(m_charts->SerStrangtemperatur(2)), (QVector<QPointF>{{7, 45}}));
        QCOMPARE(m_charts->Serie(gTempMax, 5)->Anzahl(), 1);
    }

    void messsatzErscheintSofortMitFrischerSperrschichttemperatur() {
        eichdaten_eintragen(m_kopf, 5, 20, 600);
        eichdaten_eintragen(m_kopf, 5, 120, 400);
        m_kopf.KALIBRIERWERTE_VORHANDEN = true;
        TMessdatensatz m = satz(5, 1, 3);
        m.Werte.TVM_ANFANG = -1; // the stored value is not used
        m_charts->addNewvaluestoChart(m);
        QCOMPARE(punkte(m_charts->Serie(gTVMAnfang, 5)), (QVector<QPointF>{{3, 70}}));
        QCOMPARE(punkte(m_charts->Serie(gTVMEnde, 5)), (QVector<QPointF>{{3, 95}}));
        QCOMPARE(punkte(m_charts->Serie(gVG, 5)), (QVector<QPointF>{{3, 0}}));
        for (int p : Pruefplaetze)
            if (p != 5) QCOMPARE(m_charts->Serie(gTempMax, p)->Anzahl(), 0);
    }

    void refreshHaengtNurNeuePunkteAn() {
        for (int z = 1; z <= 50; ++z)
            m_charts->addNewvaluestoChart(satz(21, 3, z));
        const QCPGraphDataContainer *vorher = m_charts->Serie(gTempMax, 21)->data().data();
        m_charts->addNewvaluestoChart(satz(21, 3, 51));
        QCOMPARE(m_charts->Serie(gTempMax, 21)->data().data(), vorher);
        QCOMPARE(m_charts->Serie(gTempMax, 21)->Anzahl(), 51);
        QCOMPARE(m_charts->SerSummenstrom(3)->Anzahl(), 50);
    }

    void andererVersuchFuelltDieSerienNeu() {
        for (int z = 1; z <= 5; ++z)
            m_charts->addNewvaluestoChart(satz(2, 1, z));
        InitChartdaten(m_daten);
        for (int z = 100; z <= 110; ++z)
            KanalpunktAnhaengen(m_daten.Kanal[2], 0, z, 0, 0, 900, 0, 0, 0, 0, 0, 0, 0, z);
        m_charts->Chartdatenrefresh();
        const QVector<QPointF> p = punkte(m_charts->Serie(gTempMax, 2));
        QCOMPARE(p.size(), 11);
        QCOMPARE(p.first(), QPointF(100, 100));
        InitChartdaten(m_daten);
        m_charts->Chartdatenrefresh();
        QCOMPARE(m_charts->Serie(gTempMax, 2)->Anzahl(), 0);
    }

    void positionenOhnePruefplatzHabenNichts() {
        for (int p : {7, 8, 9, 10, 17, 18, 19, 20}) {
            QVERIFY(!m_charts->Serie(gTempMax, p));
            QVERIFY(!m_charts->Vorlaufserie(gTempMax, p));
            QVERIFY(!m_charts->SerEichkurve(p));
            m_charts->addNewvaluestoChart(satz(p, 0, 1));
            QCOMPARE(m_daten.Kanal[p].Anzahl, 0);
        }
        m_charts->addNewvaluestoChart(satz(30, 0, 1));
        // 18 positions x 11 quantities + 3 strings x 2, plus the limit line
        int historie = 0;
        for (TDiagramm *d : m_charts->Verlaufsdiagramme())
            historie += d->graphCount();
        QCOMPARE(historie, 18 * 11 + 3 * 2 + 1);
        QCOMPARE(m_charts->Eichkurven->graphCount(), 18);
    }

    void vorlaufpunkteFuerAktivenPrueflingUndStrang3() {
        TBauteilwerteArray werte{};
        for (int p : Pruefplaetze)
            werte[size_t(p)].TEMP_MAX = p;
        m_charts->VorlaufpunkteAnhaengen(vorlauf(0, 3, 1), werte);
        m_charts->VorlaufpunkteAnhaengen(vorlauf(1, 3, 1), werte);
        for (int p : Pruefplaetze) {
            const bool erwartet = p == 3 || p >= 21;
            for (int g = 0; g < GroessenAnzahl; ++g)
                if (TVerlaufsgraph *s = m_charts->Vorlaufserie(TGroesse(g), p))
                    QCOMPARE(s->Anzahl(), erwartet ? 2 : 0);
        }
        QCOMPARE(m_charts->Vorlaufserie(gTempMax, 22)->Punkt(1).value, 22.0);
        QCOMPARE(m_charts->VorSummenstrom(1)->Anzahl(), 2);
        QCOMPARE(m_charts->VorSummenstrom(2)->Anzahl(), 0);
        for (int s = 1; s <= 3; ++s)
            QCOMPARE(m_charts->VorStrangtemperatur(s)->Punkt(0).value, 40.0 + s);
    }

    void vorlaufNurInEichkurveUndVorlauf_data() {
        QTest::addColumn<int>("betriebsart");
        QTest::addColumn<int>("punkte");
        QTest::newRow("Inaktiv") << 0 << 0;
        QTest::newRow("Eichkurve") << 1 << 1;
        QTest::newRow("Vorlauf") << 2 << 1;
        QTest::newRow("Dauerversuch") << 3 << 0;
    }
    void vorlaufNurInEichkurveUndVorlauf() {
        QFETCH(int, betriebsart);
        QFETCH(int, punkte);
        TAnlagenzustand a = vorlauf(0);
        a.Betriebsart = quint8(betriebsart);
        m_charts->VorlaufpunkteAnhaengen(a, TBauteilwerteArray{});
        QCOMPARE(m_charts->VorStrangtemperatur(3)->Anzahl(), punkte);
    }

    void zeitachseDesVorlaufs_data() {
        QTest::addColumn<int>("minuten");
        QTest::addColumn<double>("endeStunden");
        QTest::newRow("30 minutes: one hour") << 30 << 1.0;
        QTest::newRow("90 minutes: two hours") << 90 << 2.0;
        QTest::newRow("4 hours: six hours") << 240 << 6.0;
        QTest::newRow("11 hours: twelve hours") << 660 << 12.0;
        QTest::newRow("13 hours: the stand's clock") << 780 << 13.0;
    }
    void zeitachseDesVorlaufs() {
        QFETCH(int, minuten);
        QFETCH(double, endeStunden);
        m_charts->VorlaufpunkteAnhaengen(vorlauf(0), TBauteilwerteArray{});
        m_charts->VorlaufpunkteAnhaengen(vorlauf(minuten), TBauteilwerteArray{});
        const double t0 = ChartZeit(start);
        for (TDiagramm *d : m_charts->Vorlaufdiagramme()) {
            d->Neuzeichnen();
            QCOMPARE(d->xAxis->range().lower, t0);
            QCOMPARE(d->xAxis->range().upper, t0 + endeStunden * 3600);
            QVERIFY(!d->IstAutomatisch(d->xAxis));
        }
    }

    void vorlaufLoeschenFragtZuerst_data() {
        QTest::addColumn<bool>("stumm");
        QTest::addColumn<bool>("ja");
        QTest::addColumn<int>("danach");
        QTest::newRow("question answered Nein") << false << false << 1;
        QTest::newRow("question answered Ja") << false << true << 0;
        QTest::newRow("silent") << true << false << 0;
    }
    void vorlaufLoeschenFragtZuerst() {
        QFETCH(bool, stumm);
        QFETCH(bool, ja);
        QFETCH(int, danach);
        m_charts->VorlaufpunkteAnhaengen(vorlauf(0), TBauteilwerteArray{});
        bool gefragt = false;
        QTimer poll;
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, this, [&] {
            if (auto *dlg = qobject_cast<TFoEingabe *>(OffenerDialog())) {
                poll.stop();
                gefragt = true;
                (ja ? dlg->OKBtn : dlg->ESCBtn)->click();
            }
        });
        poll.start();
        m_charts->Vorlaufloeschen(stumm);
        poll.stop();
        QCOMPARE(m_charts->Vorlaufserie(gTempMax, 3)->Anzahl(), danach);
        QCOMPARE(m_charts->VorStrangtemperatur(1)->Anzahl(), danach);
        QCOMPARE(gefragt, !stumm);
    }

    void auswahlSchaltetSerienUndDiagramme() {
        m_charts->Serienauswahl[Auswahl::TEMP_MIN] = false;
        m_charts->Serienauswahl[12] = false;
        m_charts->Serienauswahl[Auswahl::Strang1 + 1] = false;
        m_charts->Serienauswahl[Auswahl::ChartTV] = false;
        m_charts->ChartauswahlAnwenden();
        QVERIFY(!m_charts->Serie(gTempMin, 1)->visible());
        QVERIFY(!m_charts->Vorlaufserie(gTempMin, 1)->visible());
        QVERIFY(m_charts->Serie(gTempMax, 1)->visible());
        QVERIFY(!m_charts->Serie(gTempMax, 12)->visible());
        QVERIFY(!m_charts->SerEichkurve(12)->visible());
        QVERIFY(m_charts->SerEichkurve(13)->visible());
        QVERIFY(!m_charts->SerSummenstrom(2)->visible());
        QVERIFY(m_charts->SerSummenstrom(3)->visible());
        QVERIFY(m_charts->Chart_tv->isHidden());
        QVERIFY(m_charts->Vorlauf_tv->isHidden());
        QVERIFY(!m_charts->Chart_t->isHidden());
    }

    void seitenStapelnDieSichtbarenDiagramme_data() {
        QTest::addColumn<QList<int>>("aus");
        QTest::addColumn<int>("hoehe");
        QTest::addColumn<int>("sichtbar");
        QTest::newRow("all five") << QList<int>{} << 1001 << 5;
        QTest::newRow("without tV and Vd")
            << QList<int>{Auswahl::ChartTV, Auswahl::ChartUd} << 1001 << 3;
        QTest::newRow("all five on a low page: it scrolls") << QList<int>{} << 400 << 5;
        QTest::newRow("none") << QList<int>{Auswahl::ChartT, Auswahl::ChartUI, Auswahl::ChartTV,
                                            Auswahl::ChartUd, Auswahl::ChartStrang}
                              << 1001 << 0;
    }
    void seitenStapelnDieSichtbarenDiagramme() {
        QFETCH(QList<int>, aus);
        QFETCH(int, hoehe);
        QFETCH(int, sichtbar);
        for (int z = 1; z <= 30; ++z)
            m_charts->addNewvaluestoChart(satz(5, 1, z * 10));
        TChartseite *seite = m_charts->SeiteWerteverlauf();
        seite->resize(800, hoehe);
        seite->show();
        for (int i : aus)
            m_charts->Serienauswahl[i] = false;
        m_charts->ChartauswahlAnwenden();
        QTRY_VERIFY(!seite->NeuzeichnenAngefordert());
        const QList<TDiagramm *> charts = seite->SichtbareDiagramme();
        QCOMPARE(charts.size(), sichtbar);
        // From top to bottom in their order, each plot as high as the others and at least
        // 120 px; the plots line up, and only the lowest chart labels the shared bottom axis.
        int y = 0;
        for (TDiagramm *d : charts) {
            QVERIFY(d->geometry().top() > y);
            y = d->geometry().bottom();
            QCOMPARE(d->axisRect()->height(), charts.first()->axisRect()->height());
            QVERIFY(d->axisRect()->height() >= TChartseite::MindestPlothoehe);
            QCOMPARE(d->mapTo(seite, d->axisRect()->topLeft()).x(),
                     charts.first()->mapTo(seite, charts.first()->axisRect()->topLeft()).x());
            QCOMPARE(d->axisRect()->right(), charts.first()->axisRect()->right());
            QCOMPARE(d->UntereBeschriftungAn(), d == charts.last());
            QCOMPARE(d->xAxis->range(), charts.first()->xAxis->range());
        }
        QCOMPARE(seite->verticalScrollBar()->maximum() > 0, hoehe < 5 * 120);
        if (sichtbar == 5)
            QVERIFY(y - seite->verticalScrollBar()->maximum() < seite->viewport()->height());
        seite->hide();
    }

    // The charts of a page show the same stretch of cycles: set on one, it is the range of all;
    // back on automatic they all span the data of every chart of the page.
    void seiteTeiltDieUntereAchse() {
        m_kopf.OT_VMANSTIEGPROZ = 0;
        for (int z = 100; z <= 500; z += 10)
            m_charts->addNewvaluestoChart(satz(5, 0, z));
        m_charts->addNewvaluestoChart(satz(0, 2, 40));
        m_charts->addNewvaluestoChart(satz(6, 0, 700));
        TChartseite *seite = m_charts->SeiteWerteverlauf();
        seite->resize(800, 900);
        seite->show();
        seite->Neuzeichnen();
        for (TDiagramm *d : m_charts->Verlaufsdiagramme())
            QCOMPARE(d->xAxis->range(), QCPRange(40, 700));
        m_charts->Chart_tv->Bereich(m_charts->Chart_tv->xAxis, 200, 300);
        seite->Neuzeichnen();
        for (TDiagramm *d : m_charts->Verlaufsdiagramme()) {
            QCOMPARE(d->xAxis->range(), QCPRange(200, 300));
            QVERIFY(!d->IstAutomatisch(d->xAxis));
        }
        m_charts->Chart_Strang->Automatisch(m_charts->Chart_Strang->xAxis, true);
        seite->Neuzeichnen();
        for (TDiagramm *d : m_charts->Verlaufsdiagramme())
            QCOMPARE(d->xAxis->range(), QCPRange(40, 700));
        seite->hide();
    }

    // The chart's legend names the quantities and the page's legend the positions of the series
    // shown: fitted positions, and others only once they hold points.
    void legendenNennenNurGezeigteSerien() {
        m_kopf.OT_VMANSTIEGPROZ = 0;
        m_kopf.BELEGUNG_AKTUELL[12] = true;
        m_charts->Serienauswahl[Auswahl::TEMP_MIN] = false;
        m_charts->ChartauswahlAnwenden();
        TChartseite *seite = m_charts->SeiteWerteverlauf();
        seite->resize(900, 900);
        seite->show();
        auto farben = [seite] {
            QStringList t;
            for (const TLegendeneintrag &e : seite->Legende()->Eintraege())
                t << e.text;
            return t;
        };
        QTRY_VERIFY(!seite->NeuzeichnenAngefordert());
        QCOMPARE(farben(), (QStringList{"12", "S2"}));
        QCOMPARE(m_charts->Chart_t->Legendentexte(), QStringList{"Temp Max"});
        QCOMPARE(m_charts->Chart_Ud->Legendentexte(), QStringList{"VF %"});
        // The string's point shows from the next refresh on.
        m_charts->addNewvaluestoChart(satz(25, 3, 1));
        QTRY_VERIFY(!seite->NeuzeichnenAngefordert());
        QCOMPARE(farben(), (QStringList{"12", "25", "S2"}));
        m_charts->addNewvaluestoChart(satz(25, 3, 2));
        QTRY_VERIFY(!seite->NeuzeichnenAngefordert());
        QCOMPARE(farben(), (QStringList{"12", "25", "S2", "S3"}));
        m_charts->Serienauswahl[12] = false;
        m_charts->ChartauswahlAnwenden();
        QTRY_VERIFY(!seite->NeuzeichnenAngefordert());
        QCOMPARE(farben(), (QStringList{"25", "S2", "S3"}));
        seite->hide();
    }

    void showallseriesZeigtAllesWiederAn() {
        m_charts->AlleSerien_AnAus(false);
        m_charts->ChartauswahlAnwenden();
        QVERIFY(m_charts->Chart_Ud->isHidden());
        m_charts->Showallseries(true);
        QVERIFY(!m_charts->Chart_Ud->isHidden());
        QVERIFY(m_charts->SerGrenzwert->visible());
        QVERIFY(m_charts->Serie(gVFProzent, 26)->visible());
        QVERIFY(m_charts->Serienauswahl[Auswahl::ChartStrang]);
        QVERIFY(m_charts->Serienauswahl[26]);
    }

    void farbenAusDenEinstellungen() {
        m_charts.reset();
        QVERIFY(m_app->schreibeIni("[FARBEN]\r\nPruefling_05=clRed\r\nStrang_2=$00FF0000\r\n"));
        IniReload();
        m_charts = std::make_unique<TChartanzeige>(m_daten, m_kopf);
        QCOMPARE(m_charts->Serie(gVG, 5)->pen().color(), QColor(Qt::red));
        QCOMPARE(m_charts->SerEichkurve(5)->pen().color(), QColor(Qt::red));
        QCOMPARE(m_charts->VorStrangtemperatur(2)->pen().color(), QColor(Qt::blue));
        bool da = false;
        m_app->wertAufPlatte(QStringLiteral("Farben"), QStringLiteral("Pruefling_26"), &da);
        QVERIFY(da);
        QVERIFY(m_charts->Serie(gVG, 1)->pen().color() != m_charts->Serie(gVG, 2)->pen().color());
    }

    void einBuendelVonSaetzenKostetEinNeuzeichnen() {
        m_charts->SeiteWerteverlauf()->resize(800, 900);
        m_charts->SeiteWerteverlauf()->show();
        QList<int> zaehler;
        for (TDiagramm *d : m_charts->Verlaufsdiagramme()) {
            QTRY_VERIFY(!d->NeuzeichnenAngefordert());
            zaehler.append(0);
            const int i = int(zaehler.size()) - 1;
            connect(d, &QCustomPlot::afterReplot, this, [&zaehler, i] { ++zaehler[i]; });
        }
        for (int z = 1; z <= 40; ++z)
            m_charts->addNewvaluestoChart(satz(Pruefplaetze[size_t(z % 18)], z % 3 + 1, z));
        for (TDiagramm *d : m_charts->Verlaufsdiagramme())
            QTRY_VERIFY(!d->NeuzeichnenAngefordert());
        QCOMPARE(zaehler, QList<int>(5, 1));
        // charts on a page not shown are drawn when it is shown again
        m_charts->SeiteWerteverlauf()->hide();
        m_charts->addNewvaluestoChart(satz(1, 1, 41));
        for (TDiagramm *d : m_charts->Verlaufsdiagramme())
            QTRY_VERIFY(!d->NeuzeichnenAngefordert());
        QCOMPARE(zaehler, QList<int>(5, 1));
        m_charts->SeiteWerteverlauf()->show();
        QCOMPARE(zaehler, QList<int>(5, 2));
    }

    void eichkurvenDerBestueckten() {
        m_kopf.BELEGUNG_AKTUELL[11] = true;
        for (int p : {11, 12}) {
            eichdaten_eintragen(m_kopf, p, 120, 400);
            eichdaten_eintragen(m_kopf, p, 20, 600);
            eichdaten_eintragen(m_kopf, p, 70, 500);
        }
        m_charts->Refresh_Eichkurven();
        QCOMPARE(punkte(m_charts->SerEichkurve(11)),
                 (QVector<QPointF>{{20, 600}, {70, 500}, {120, 400}}));
        QCOMPARE(m_charts->SerEichkurve(12)->data()->size(), 0);
        m_charts->Eichkurvenloeschen();
        QCOMPARE(m_charts->SerEichkurve(11)->data()->size(), 0);
    }

    void grafikSpeichernAlsPngUndPdf_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("anfang");
        QTest::newRow("PNG") << "Chart_t.png" << QByteArray("\x89PNG");
        QTest::newRow("PDF") << "Chart_t.pdf" << QByteArray("%PDF");
    }
    void grafikSpeichernAlsPngUndPdf() {
        QFETCH(QString, name);
        QFETCH(QByteArray, anfang);
        for (int z = 1; z <= 20; ++z)
            m_charts->addNewvaluestoChart(satz(1, 1, z));
        m_charts->Chart_t->resize(600, 300);
        const QString datei = m_app->pfad(name);
        QVERIFY(m_charts->Chart_t->GrafikSpeichern(datei));
        QVERIFY(TempAppPath::lesen(datei).startsWith(anfang));
    }
};

QTEST_MAIN(TestChartanzeige)
#include "tst_chartanzeige.moc"
