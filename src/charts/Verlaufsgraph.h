// A step-line graph for long histories. The series keeps no copy of its points: it reads them on
// every replot from two value arrays, either arrays held elsewhere (the chart data of the loaded
// test, handed in with Zeigen) or arrays of its own (points appended one by one, the pre-run).
// For a view with more points than pixels it draws the min/max envelope per pixel column from a
// few coarse levels of bucket extremes; the levels are built when the series is first drawn that
// way (a hidden series never builds them) and are continued as points are appended.
#pragma once

#include "model/Chartdaten.h"

#include <qcustomplot.h>

#include <array>

class TVerlaufsgraph : public QCPGraph {
    Q_OBJECT

public:
    TVerlaufsgraph(QCPAxis *keyAxis, QCPAxis *valueAxis);

    // Appends one point to the series' own arrays (a series showing arrays held elsewhere first
    // takes a copy of the points it shows).
    void Anhaengen(double x, double y);
    // Shows the first `anzahl` points of x and y without copying them; the arrays must stay alive
    // while the series shows them. When they are the arrays shown so far and still begin and
    // continue with the points shown so far, only the new points are taken in; otherwise the
    // series starts afresh with them.
    void Zeigen(const TChartValues &x, const TChartValues &y, int anzahl);
    // Replaces all points by a copy of the first `anzahl` of x and y in the series' own arrays.
    void Setzen(const double *x, const double *y, int anzahl);
    // Continues the own points with x[k], y[k] for k from the count held so far up to `anzahl`;
    // when the arrays do not begin and continue with what is held, all points are replaced.
    void Fortsetzen(const double *x, const double *y, int anzahl);
    void Leeren();
    int Anzahl() const { return mAnzahl; }
    // The point k (0-based) in key order.
    QCPGraphData Punkt(int k) const { return QCPGraphData(schluessel(k), wert(k)); }
    // Whether the envelope levels exist (they are built when the series is first drawn densely).
    bool StufenGebaut() const { return mStufenGebaut; }
    // The line draw() draws for a view with more points than pixels, in pixels: per pixel column
    // one vertical stroke from the column's minimum to its maximum (built levels as needed).
    QVector<QPointF> Huellenlinie();

    QCPRange getKeyRange(bool &foundRange,
                         QCP::SignDomain inSignDomain = QCP::sdBoth) const override;
    QCPRange getValueRange(bool &foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth,
                           const QCPRange &inKeyRange = QCPRange()) const override;

    // The points as QCustomPlot's generic access sees them (the data container stays empty).
    int dataCount() const override { return lesbar() ? mAnzahl : 0; }
    double dataMainKey(int index) const override { return schluessel(index); }
    double dataSortKey(int index) const override { return schluessel(index); }
    double dataMainValue(int index) const override { return wert(index); }
    QCPRange dataValueRange(int index) const override;
    QPointF dataPixelPosition(int index) const override;
    QCPDataSelection selectTestRect(const QRectF &rect, bool onlySelectable) const override;
    int findBegin(double sortKey, bool expandedRange = true) const override;
    int findEnd(double sortKey, bool expandedRange = true) const override;

protected:
    // Draws a history with more points than pixels as its min/max envelope per pixel column, a
    // sparser view as QCPGraph draws it.
    void draw(QCPPainter *painter) override;

private:
    // Envelope of one level: the minimum and the maximum of each bucket of `breite` consecutive
    // points, in key order. The finest level keeps the points' indices (in key order): a view
    // that uses it spans few points, which lie close together in the arrays. The coarser levels
    // keep the points themselves, read in one sweep when a view spans a long history.
    struct TStufe {
        int breite = 0;
        QVector<int> indizes;         // finest level
        QVector<QCPGraphData> punkte; // coarser levels
        int min = 0;                  // indices of the open bucket's extremes
        int max = 0;
        void leeren() {
            indizes.clear();
            punkte.clear();
        }
    };

    // Whether the arrays still hold the points taken in: arrays held elsewhere may be emptied
    // for the next test before the series is handed them again, and nothing is read meanwhile.
    bool lesbar() const { return mX->size() >= mAnzahl && mY->size() >= mAnzahl; }
    // Index into the arrays of the k-th point in key order.
    int quelle(int k) const { return mOrdnung.isEmpty() ? k : mOrdnung[k]; }
    double schluessel(int k) const { return mX->at(quelle(k)); }
    double wert(int k) const { return mY->at(quelle(k)); }

    bool fortsetzbar(const double *x, const double *y, int anzahl) const;
    void neu(const TChartValues *x, const TChartValues *y, int anzahl);
    void weiter(int anzahl);
    void eigeneKopie();
    bool dicht() const;
    void huellenlinie(QVector<QPointF> &linie);
    void stufenNachfuehren();
    void stufenAnhaengen(int k);
    void grenzenAnhaengen(double y);
    const TStufe *passendeStufe(int anzahl, double pixel) const;

    TChartValues mEigenX;
    TChartValues mEigenY;
    const TChartValues *mX = &mEigenX;
    const TChartValues *mY = &mEigenY;
    int mAnzahl = 0;
    // Key order of the points once a key came lower than one before; empty while they are in
    // order (the usual case, costing nothing).
    QVector<int> mOrdnung;

    // The first and last point handed in, in the order they came.
    QCPGraphData mQuellErster;
    QCPGraphData mQuellLetzter;

    std::array<TStufe, 6> mStufen; // buckets of 8, 32, … 8192 points
    bool mStufenGebaut = false;
    int mStufenAnzahl = 0; // points the levels hold
    double mMin = 0;
    double mMax = 0;
    bool mHatWerte = false;
};
