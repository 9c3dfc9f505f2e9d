// A history series drawn from value arrays it does not own (offscreen): the envelope of a dense
// view is the minimum and maximum of every pixel column, the envelope levels exist only for
// series that were drawn, and appended points show at once with the levels carried on.
#include "charts/Verlaufsgraph.h"

#include <QtTest>

#include "offscreen_warnungen.h"

#include <cmath>

namespace {

// Values with spikes up and down between a slow wave and some jitter.
double wert(int k) {
    double v = 40 * std::sin(k * 0.013) + (k * 7919 % 23) - 11;
    if (k % 97 == 5) v += 300;
    if (k % 89 == 3) v -= 250;
    return v;
}

void anhaengen(TChartValues &x, TChartValues &y, int bis) {
    for (int k = int(x.size()); k < bis; ++k) {
        x.append(k);
        y.append(wert(k));
    }
}

// A plot whose bottom axis puts the points k*n .. k*n+n-1 into the k-th pixel column.
struct TSpaltenplot {
    QCustomPlot plot;
    int spalten = 0;

    explicit TSpaltenplot(int jeSpalte) {
        plot.resize(800, 400);
        plot.yAxis->setRange(-400, 400);
        plot.replot();
        // The tick labels of the range take their room from the plot: until it stays put.
        for (int versuch = 0; versuch < 5 && spalten != plot.axisRect()->width(); ++versuch) {
            spalten = plot.axisRect()->width();
            plot.xAxis->setRange(-0.5, -0.5 + double(jeSpalte) * spalten);
            plot.replot();
        }
    }
};

// Per pixel column of the line one stroke from the column's minimum to its maximum, for the
// `jeSpalte` points of each column.
void huelleJeSpalte(TVerlaufsgraph *g, const TSpaltenplot &p, const TChartValues &y, int jeSpalte) {
    const QVector<QPointF> linie = g->Huellenlinie();
    const int spalten = int(y.size()) / jeSpalte;
    QVERIFY(spalten > 100);
    QCOMPARE(linie.size(), 2 * spalten);
    const double links = p.plot.xAxis->coordToPixel(-0.5);
    for (int s = 0; s < spalten; ++s) {
        double lo = y[s * jeSpalte], hi = lo;
        for (int k = s * jeSpalte; k < (s + 1) * jeSpalte; ++k) {
            lo = qMin(lo, y[k]);
            hi = qMax(hi, y[k]);
        }
        const QPointF a = linie[2 * s], b = linie[2 * s + 1];
        QCOMPARE(a.x(), std::floor(links) + s);
        QCOMPARE(b.x(), a.x());
        const double oben = qMin(a.y(), b.y()), unten = qMax(a.y(), b.y());
        QVERIFY2(qAbs(oben - p.plot.yAxis->coordToPixel(hi)) < 1e-6,
                 qPrintable(QString::number(s)));
        QVERIFY2(qAbs(unten - p.plot.yAxis->coordToPixel(lo)) < 1e-6,
                 qPrintable(QString::number(s)));
    }
}

} // namespace

class TestVerlaufsgraph : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { OffscreenRaiseWarnungAus(); }

    void dichteAnsichtZeigtMinUndMaxJeSpalte_data() {
        QTest::addColumn<int>("jeSpalte");
        QTest::addColumn<bool>("nachgereicht");
        QTest::newRow("2 points a column, from the points") << 2 << false;
        QTest::newRow("8 points a column, from the first level") << 8 << false;
        QTest::newRow("32 points a column, from the second level") << 32 << false;
        QTest::newRow("second half appended after the first drawing") << 8 << true;
        QTest::newRow("second half appended, second level") << 32 << true;
    }
    void dichteAnsichtZeigtMinUndMaxJeSpalte() {
        QFETCH(int, jeSpalte);
        QFETCH(bool, nachgereicht);
        TSpaltenplot p(jeSpalte);
        auto *g = new TVerlaufsgraph(p.plot.xAxis, p.plot.yAxis);
        TChartValues x, y;
        const int alle = jeSpalte * p.spalten;
        anhaengen(x, y, nachgereicht ? alle / 2 : alle);
        g->Zeigen(x, y, int(x.size()));
        p.plot.replot();
        if (nachgereicht) {
            QVERIFY(g->StufenGebaut());
            // The arrays grow (and move) as a recording goes on; the series takes in the rest.
            anhaengen(x, y, alle);
            g->Zeigen(x, y, alle);
            QVERIFY(g->StufenGebaut());
        }
        QCOMPARE(g->Anzahl(), alle);
        // The series holds no copy of the points.
        QVERIFY(g->data()->isEmpty());
        huelleJeSpalte(g, p, y, jeSpalte);
    }

    void ebenenErstFuerGezeichneteSerien() {
        TSpaltenplot p(64);
        TChartValues x, y;
        anhaengen(x, y, 64 * p.spalten);
        auto *gezeigt = new TVerlaufsgraph(p.plot.xAxis, p.plot.yAxis);
        auto *verborgen = new TVerlaufsgraph(p.plot.xAxis, p.plot.yAxis);
        gezeigt->Zeigen(x, y, int(x.size()));
        verborgen->Zeigen(x, y, int(x.size()));
        verborgen->setVisible(false);
        QVERIFY(!gezeigt->StufenGebaut());
        p.plot.replot();
        QVERIFY(gezeigt->StufenGebaut());
        QVERIFY(!verborgen->StufenGebaut());
        verborgen->setVisible(true);
        p.plot.replot();
        QVERIFY(verborgen->StufenGebaut());
        // Both draw the same line from the same arrays.
        QCOMPARE(verborgen->Huellenlinie(), gezeigt->Huellenlinie());
    }

    void angehaengteSpitzeErscheintSofort() {
        TSpaltenplot p(64);
        auto *g = new TVerlaufsgraph(p.plot.xAxis, p.plot.yAxis);
        TChartValues x, y;
        const int alle = 64 * p.spalten;
        anhaengen(x, y, alle - 100);
        g->Zeigen(x, y, int(x.size()));
        p.plot.replot();
        QVERIFY(g->StufenGebaut());
        anhaengen(x, y, alle - 1);
        x.append(alle - 1);
        y.append(399);
        g->Zeigen(x, y, alle);
        bool ok = false;
        QCOMPARE(g->getValueRange(ok).upper, 399.0);
        const QVector<QPointF> linie = g->Huellenlinie();
        const double spitze = p.plot.yAxis->coordToPixel(399);
        QVERIFY(qAbs(qMin(linie[linie.size() - 1].y(), linie[linie.size() - 2].y()) - spitze) <
                1e-6);
    }
};

QTEST_MAIN(TestVerlaufsgraph)
#include "tst_verlaufsgraph.moc"
