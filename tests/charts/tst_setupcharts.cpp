// The chart selection window on real widgets (offscreen), run from the chart pages' "Setup":
// every change reaches the charts at once, Cancel puts back selection and colours, OK and a click
// into the main window keep them and store the colours in section "Farben".
#include "bzlib/BZInit.h"
#include "bzlib/platform_ui.h"
#include "charts/Chartanzeige.h"
#include "charts/Farbwahl.h"
#include "charts/uFoSetupcharts.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

#include "TempAppPath.h"
#include "offscreen_warnungen.h"

#include <functional>
#include <memory>

namespace {

using TAktion = std::function<void(TFoSetupCharts *)>;

constexpr TColor clLime = 0x00FF00;

void haken(QListWidget *liste, int k, bool an) {
    liste->item(k)->setCheckState(an ? Qt::Checked : Qt::Unchecked);
}

bool angehakt(QListWidget *liste, int k) {
    return liste->item(k)->checkState() == Qt::Checked;
}

} // namespace

Q_DECLARE_METATYPE(TAktion)

class TestSetupCharts : public QObject {
    Q_OBJECT

    std::unique_ptr<TempAppPath> m_app;
    TChartDaten m_daten;
    TVersuchskopfDaten m_kopf;
    std::unique_ptr<QWidget> m_haupt;
    std::unique_ptr<TChartanzeige> m_charts;

    // Runs "Setup" with the action done inside the open window.
    void setup(const TAktion &aktion) {
        QTimer::singleShot(0, this, [this, aktion] {
            TFoSetupCharts *dlg = m_charts->SetupDialog();
            QVERIFY(dlg->isVisible());
            aktion(dlg);
            if (dlg->isVisible()) dlg->BitBtn2->click();
        });
        m_charts->Setup1Click();
        QVERIFY(!m_charts->SetupDialog()->isVisible());
    }

private slots:
    void initTestCase() {
        OffscreenRaiseWarnungAus();
        // The window has a fixed size, which the offscreen platform cannot pass on.
        static QtMessageHandler weiter = nullptr;
        weiter = qInstallMessageHandler([](QtMsgType t, const QMessageLogContext &c,
                                           const QString &m) {
            if (m != QLatin1String("This plugin does not support propagateSizeHints()") && weiter)
                weiter(t, c, m);
        });
    }

    void init() {
        m_app = std::make_unique<TempAppPath>();
        m_app->aktivieren();
        InitChartdaten(m_daten);
        m_charts = std::make_unique<TChartanzeige>(m_daten, m_kopf);
        m_haupt = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(m_haupt.get());
        layout->addWidget(m_charts->SeiteWerteverlauf());
        m_haupt->resize(900, 700);
        m_haupt->show();
    }

    void cleanup() {
        m_charts.reset();
        m_haupt.reset();
        m_app.reset();
    }

    void strangAusDannEinePositionAn() {
        setup([this](TFoSetupCharts *d) {
            haken(d->Strangauswahl, 1, false);
            for (int k = 6; k < 12; ++k)
                QVERIFY(!angehakt(d->BTAuswahl, k));
            QVERIFY(!m_charts->Serie(gTempMax, 12)->visible());
            haken(d->BTAuswahl, 8, true); // position 13
            QVERIFY(angehakt(d->Strangauswahl, 1));
            QVERIFY(m_charts->Serie(gTempMax, 13)->visible());
        });
        for (int p : {11, 12, 14, 15, 16})
            QVERIFY(!m_charts->Serienauswahl[p]);
        QVERIFY(m_charts->Serienauswahl[13]);
        QVERIFY(m_charts->Serienauswahl[Auswahl::Strang1 + 1]);
        QVERIFY(m_charts->Serienauswahl[1] && m_charts->Serienauswahl[26]);
    }

    void alleAusLaesstDieDiagrammeStehen() {
        setup([](TFoSetupCharts *d) {
            QVERIFY(d->BTAll->isChecked());
            d->BTAll->click();
        });
        for (int p : Pruefplaetze) {
            QVERIFY(!m_charts->Serienauswahl[p]);
            QVERIFY(!m_charts->Serie(gTempMax, p)->visible());
        }
        for (int s = 1; s <= 3; ++s)
            QVERIFY(!m_charts->SerSummenstrom(s)->visible());
        for (TDiagramm *d : m_charts->Verlaufsdiagramme())
            QVERIFY(!d->isHidden());
        QVERIFY(m_charts->Serienauswahl[Auswahl::TEMP_MAX]);
    }

    void tempMinAllein() {
        setup([this](TFoSetupCharts *d) {
            haken(d->Chartauswahl, 2, false);
            for (int p : Pruefplaetze) {
                QVERIFY(!m_charts->Serie(gTempMin, p)->visible());
                QVERIFY(!m_charts->Vorlaufserie(gTempMin, p)->visible());
                QVERIFY(m_charts->Serie(gTempMax, p)->visible());
            }
        });
        QVERIFY(!m_charts->Serienauswahl[Auswahl::TEMP_MIN]);
        QVERIFY(m_charts->Serienauswahl[Auswahl::TEMP_MAX]);
    }

    void farbeMitAbbrechenOderOk_data() {
        QTest::addColumn<TAktion>("schliessen");
        QTest::addColumn<bool>("behalten");
        QTest::newRow("Cancel") << TAktion([](TFoSetupCharts *d) { d->BitBtn1->click(); }) << false;
        QTest::newRow("OK") << TAktion([](TFoSetupCharts *d) { d->BitBtn2->click(); }) << true;
        QTest::newRow("main window activated")
            << TAktion([](TFoSetupCharts *d) { d->HauptfensterAktiviert(); }) << true;
    }
    void farbeMitAbbrechenOderOk() {
        QFETCH(TAktion, schliessen);
        QFETCH(bool, behalten);
        const TColor alt = m_charts->Serienfarbe[5];
        const QByteArray iniVorher = m_app->liesIni();
        setup([&](TFoSetupCharts *d) {
            haken(d->Chartauswahl, 13, false);
            d->EdCol[5]->SetzeFarbe(clLime, true);
            QCOMPARE(m_charts->Serie(gVG, 5)->pen().color(), QColor(Qt::green));
            QVERIFY(m_charts->Chart_Ud->isHidden());
            schliessen(d);
        });
        QCOMPARE(m_charts->Serienfarbe[5], behalten ? clLime : alt);
        QCOMPARE(m_charts->Serie(gVG, 5)->pen().color(), ColorToQColor(m_charts->Serienfarbe[5]));
        QCOMPARE(m_charts->Chart_Ud->isHidden(), behalten);
        if (!behalten) {
            QCOMPARE(m_app->liesIni(), iniVorher);
            return;
        }
        QCOMPARE(m_app->wertAufPlatte(QStringLiteral("Farben"), QStringLiteral("Pruefling_05")),
                 QStringLiteral("clLime"));
        for (int i : {1, 6, 11, 16, 21, 26, 27, 28, 29}) {
            bool da = false;
            m_app->wertAufPlatte(QStringLiteral("Farben"), FarbSchluessel(i), &da);
            QVERIFY2(da, qPrintable(FarbSchluessel(i)));
        }
    }

    void klickInsHauptfensterWirktWieOk() {
        setup([this](TFoSetupCharts *d) {
            d->EdCol[27]->SetzeFarbe(clLime, true);
            d->activateWindow();
            QTRY_VERIFY(QGuiApplication::focusWindow() == d->windowHandle());
            m_haupt->activateWindow();
            QTRY_VERIFY(!d->isVisible());
        });
        QCOMPARE(m_charts->Serienfarbe[27], clLime);
        QCOMPARE(m_app->wertAufPlatte(QStringLiteral("Farben"), QStringLiteral("Strang_1")),
                 QStringLiteral("clLime"));
    }
};

QTEST_MAIN(TestSetupCharts)
#include "tst_setupcharts.moc"
