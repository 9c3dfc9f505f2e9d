#include "charts/Verlaufsgraph.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// a replaces b as a minimum; a NaN never stays the extreme of a bucket.
bool kleiner(double a, double b) {
    return std::isnan(b) || a < b;
}
bool groesser(double a, double b) {
    return std::isnan(b) || a > b;
}

bool gleich(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

bool gleich(const QCPGraphData &p, double x, double y) {
    return gleich(p.key, x) && gleich(p.value, y);
}

// Key order: a NaN key sorts after every other, so that the order stays a strict weak one.
bool frueher(double a, double b) {
    return !std::isnan(a) && (std::isnan(b) || a < b);
}

bool imVorzeichenbereich(double v, QCP::SignDomain bereich) {
    return bereich == QCP::sdBoth || (bereich == QCP::sdNegative && v < 0) ||
           (bereich == QCP::sdPositive && v > 0);
}

} // namespace

TVerlaufsgraph::TVerlaufsgraph(QCPAxis *keyAxis, QCPAxis *valueAxis)
    : QCPGraph(keyAxis, valueAxis) {
    int breite = 8;
    for (TStufe &s : mStufen) {
        s.breite = breite;
        breite *= 4;
    }
    setLineStyle(lsStepLeft);
    setSelectable(QCP::stNone);
    // Dense stairs gain nothing from smoothing and draw far faster without it.
    setAntialiased(false);
}

void TVerlaufsgraph::Leeren() {
    mEigenX = TChartValues();
    mEigenY = TChartValues();
    neu(&mEigenX, &mEigenY, 0);
}

void TVerlaufsgraph::eigeneKopie() {
    if (mX == &mEigenX) return;
    if (!lesbar()) {
        Leeren();
        return;
    }
    // The order built so far indexes the arrays as they are, so the copy keeps their order.
    mEigenX = TChartValues(mX->constBegin(), mX->constBegin() + mAnzahl);
    mEigenY = TChartValues(mY->constBegin(), mY->constBegin() + mAnzahl);
    mX = &mEigenX;
    mY = &mEigenY;
}

void TVerlaufsgraph::Anhaengen(double x, double y) {
    eigeneKopie();
    mEigenX.append(x);
    mEigenY.append(y);
    weiter(mAnzahl + 1);
}

void TVerlaufsgraph::Setzen(const double *x, const double *y, int anzahl) {
    anzahl = qMax(anzahl, 0);
    mEigenX = TChartValues(x, x + anzahl);
    mEigenY = TChartValues(y, y + anzahl);
    neu(&mEigenX, &mEigenY, anzahl);
}

void TVerlaufsgraph::Fortsetzen(const double *x, const double *y, int anzahl) {
    if (mX != &mEigenX || !fortsetzbar(x, y, anzahl)) {
        Setzen(x, y, anzahl);
        return;
    }
    for (int k = mAnzahl; k < anzahl; ++k) {
        mEigenX.append(x[k]);
        mEigenY.append(y[k]);
    }
    weiter(anzahl);
}

void TVerlaufsgraph::Zeigen(const TChartValues &x, const TChartValues &y, int anzahl) {
    anzahl = qBound(0, anzahl, int(qMin(x.size(), y.size())));
    if (&x != mX || &y != mY || !fortsetzbar(x.constData(), y.constData(), anzahl)) {
        if (&x != &mEigenX) {
            mEigenX = TChartValues();
            mEigenY = TChartValues();
        }
        neu(&x, &y, anzahl);
        return;
    }
    weiter(anzahl);
}

bool TVerlaufsgraph::fortsetzbar(const double *x, const double *y, int anzahl) const {
    const int k = mAnzahl;
    if (k > anzahl) return false;
    return k == 0 ||
           (gleich(mQuellErster, x[0], y[0]) && gleich(mQuellLetzter, x[k - 1], y[k - 1]));
}

void TVerlaufsgraph::neu(const TChartValues *x, const TChartValues *y, int anzahl) {
    mX = x;
    mY = y;
    mAnzahl = anzahl;
    mOrdnung.clear();
    mOrdnung.squeeze();
    for (TStufe &s : mStufen) {
        s.leeren();
        s.indizes.squeeze();
        s.punkte.squeeze();
    }
    mStufenGebaut = false;
    mStufenAnzahl = 0;
    mHatWerte = false;
    const double *xs = x->constData();
    const double *ys = y->constData();
    bool sortiert = true;
    for (int k = 0; k < anzahl; ++k) {
        sortiert = sortiert && (k == 0 || !frueher(xs[k], xs[k - 1]));
        grenzenAnhaengen(ys[k]);
    }
    if (!sortiert) {
        mOrdnung.resize(anzahl);
        std::iota(mOrdnung.begin(), mOrdnung.end(), 0);
        std::stable_sort(mOrdnung.begin(), mOrdnung.end(),
                         [xs](int a, int b) { return frueher(xs[a], xs[b]); });
    }
    if (anzahl > 0) {
        mQuellErster = QCPGraphData(xs[0], ys[0]);
        mQuellLetzter = QCPGraphData(xs[anzahl - 1], ys[anzahl - 1]);
    }
}

// Takes in the points from the count held so far up to `anzahl`, which the arrays hold already.
void TVerlaufsgraph::weiter(int anzahl) {
    const double *xs = mX->constData();
    const double *ys = mY->constData();
    bool neuOrdnen = false;
    for (int i = mAnzahl; i < anzahl; ++i) {
        grenzenAnhaengen(ys[i]);
        if (i == 0) mQuellErster = QCPGraphData(xs[0], ys[0]);
        const bool inOrdnung = mAnzahl == 0 || !frueher(xs[i], schluessel(mAnzahl - 1));
        if (!inOrdnung && mOrdnung.isEmpty()) {
            mOrdnung.resize(mAnzahl);
            std::iota(mOrdnung.begin(), mOrdnung.end(), 0);
        }
        if (!inOrdnung) {
            // After the points of equal key, as they came.
            const auto stelle =
                std::upper_bound(mOrdnung.begin(), mOrdnung.end(), xs[i],
                                 [xs](double schl, int b) { return frueher(schl, xs[b]); });
            mOrdnung.insert(stelle, i);
            neuOrdnen = true;
        } else if (!mOrdnung.isEmpty()) {
            mOrdnung.append(i);
        }
        ++mAnzahl;
    }
    if (mAnzahl > 0) mQuellLetzter = QCPGraphData(xs[mAnzahl - 1], ys[mAnzahl - 1]);
    if (!mStufenGebaut) return;
    if (neuOrdnen) {
        // A point inserted in between shifts the buckets after it: the levels are built anew.
        for (TStufe &s : mStufen)
            s.leeren();
        mStufenAnzahl = 0;
    }
    stufenNachfuehren();
}

void TVerlaufsgraph::grenzenAnhaengen(double y) {
    if (!std::isfinite(y)) return;
    if (!mHatWerte) {
        mMin = mMax = y;
        mHatWerte = true;
        return;
    }
    mMin = qMin(mMin, y);
    mMax = qMax(mMax, y);
}

// Builds the levels on first use and brings them up to every point held.
void TVerlaufsgraph::stufenNachfuehren() {
    if (!mStufenGebaut) {
        mStufenGebaut = true;
        mStufenAnzahl = 0;
        for (TStufe &s : mStufen) {
            if (&s == &mStufen[0])
                s.indizes.reserve(2 * (mAnzahl / s.breite + 1));
            else
                s.punkte.reserve(2 * (mAnzahl / s.breite + 1));
        }
    }
    for (int k = mStufenAnzahl; k < mAnzahl; ++k)
        stufenAnhaengen(k);
    mStufenAnzahl = mAnzahl;
}

void TVerlaufsgraph::stufenAnhaengen(int k) {
    const double v = wert(k);
    for (TStufe &s : mStufen) {
        const bool fein = &s == &mStufen[0];
        if (k % s.breite == 0) {
            s.min = s.max = k;
            if (fein) {
                s.indizes.append(k);
                s.indizes.append(k);
            } else {
                s.punkte.append(Punkt(k));
                s.punkte.append(Punkt(k));
            }
            continue;
        }
        if (kleiner(v, wert(s.min)))
            s.min = k;
        else if (groesser(v, wert(s.max)))
            s.max = k;
        else
            continue;
        const bool minZuerst = schluessel(s.min) <= schluessel(s.max);
        const int erster = minZuerst ? s.min : s.max;
        const int zweiter = minZuerst ? s.max : s.min;
        if (fein) {
            s.indizes[s.indizes.size() - 2] = erster;
            s.indizes[s.indizes.size() - 1] = zweiter;
        } else {
            s.punkte[s.punkte.size() - 2] = Punkt(erster);
            s.punkte[s.punkte.size() - 1] = Punkt(zweiter);
        }
    }
}

int TVerlaufsgraph::findBegin(double sortKey, bool expandedRange) const {
    int lo = 0, hi = mAnzahl;
    while (lo < hi) {
        const int mitte = lo + (hi - lo) / 2;
        if (frueher(schluessel(mitte), sortKey))
            lo = mitte + 1;
        else
            hi = mitte;
    }
    if (expandedRange && lo > 0) --lo;
    return lo;
}

int TVerlaufsgraph::findEnd(double sortKey, bool expandedRange) const {
    int lo = 0, hi = mAnzahl;
    while (lo < hi) {
        const int mitte = lo + (hi - lo) / 2;
        if (frueher(sortKey, schluessel(mitte)))
            hi = mitte;
        else
            lo = mitte + 1;
    }
    if (expandedRange && lo < mAnzahl) ++lo;
    return lo;
}

QCPRange TVerlaufsgraph::dataValueRange(int index) const {
    return QCPRange(wert(index), wert(index));
}

QPointF TVerlaufsgraph::dataPixelPosition(int index) const {
    if (index < 0 || index >= mAnzahl) return QPointF();
    return coordsToPixels(schluessel(index), wert(index));
}

QCPDataSelection TVerlaufsgraph::selectTestRect(const QRectF &, bool) const {
    // The histories are not selectable.
    return QCPDataSelection();
}

QCPRange TVerlaufsgraph::getKeyRange(bool &foundRange, QCP::SignDomain inSignDomain) const {
    foundRange = false;
    if (mAnzahl == 0 || !lesbar()) return QCPRange();
    if (inSignDomain == QCP::sdBoth) {
        foundRange = true;
        return QCPRange(schluessel(0), schluessel(mAnzahl - 1));
    }
    QCPRange r;
    for (int k = 0; k < mAnzahl; ++k) {
        const double x = schluessel(k);
        if (std::isnan(x) || !imVorzeichenbereich(x, inSignDomain)) continue;
        if (!foundRange) r = QCPRange(x, x);
        r.expand(x);
        foundRange = true;
    }
    return r;
}

QCPRange TVerlaufsgraph::getValueRange(bool &foundRange, QCP::SignDomain inSignDomain,
                                       const QCPRange &inKeyRange) const {
    if (!lesbar()) {
        foundRange = false;
        return QCPRange();
    }
    if (inSignDomain == QCP::sdBoth && inKeyRange == QCPRange()) {
        foundRange = mHatWerte;
        return mHatWerte ? QCPRange(mMin, mMax) : QCPRange();
    }
    const bool nachSchluessel = inKeyRange != QCPRange();
    const int von = nachSchluessel ? findBegin(inKeyRange.lower, false) : 0;
    const int bis = nachSchluessel ? findEnd(inKeyRange.upper, false) : mAnzahl;
    foundRange = false;
    QCPRange r;
    for (int k = von; k < bis; ++k) {
        const double y = wert(k);
        if (std::isnan(y) || !imVorzeichenbereich(y, inSignDomain)) continue;
        if (!foundRange) r = QCPRange(y, y);
        r.expand(y);
        foundRange = true;
    }
    return r;
}

// The coarsest level whose buckets span at most two pixels: an extreme may then be drawn one
// pixel beside its place, but never lost.
const TVerlaufsgraph::TStufe *TVerlaufsgraph::passendeStufe(int anzahl, double pixel) const {
    const double jePixel = anzahl / qMax(pixel, 1.0);
    const TStufe *gewaehlt = nullptr;
    for (const TStufe &s : mStufen)
        if (s.breite <= 2 * jePixel) gewaehlt = &s;
    return gewaehlt;
}

bool TVerlaufsgraph::dicht() const {
    QCPAxis *k = keyAxis();
    QCPAxis *v = valueAxis();
    if (!k || !v || mAnzahl < 2 || k->orientation() != Qt::Horizontal ||
        k->scaleType() != QCPAxis::stLinear || v->scaleType() != QCPAxis::stLinear)
        return false;
    const QCPRange r = k->range();
    const int von = findBegin(r.lower);
    const int bis = findEnd(r.upper);
    const double pixel = qAbs(k->coordToPixel(r.upper) - k->coordToPixel(r.lower));
    return double(bis - von) > 1.5 * pixel;
}

void TVerlaufsgraph::draw(QCPPainter *painter) {
    if (mAnzahl == 0 || !lesbar() || !keyAxis() || !valueAxis()) return;
    if (!dicht()) {
        // Few points in view: QCPGraph draws them from its container, filled for this drawing
        // with just the points in view and the one beyond each edge.
        const QCPRange r = keyAxis()->range();
        const int von = findBegin(r.lower);
        const int bis = findEnd(r.upper);
        QVector<QCPGraphData> sichtbar;
        sichtbar.reserve(bis - von);
        for (int k = von; k < bis; ++k)
            sichtbar.append(Punkt(k));
        mDataContainer->set(sichtbar, true);
        QCPGraph::draw(painter);
        mDataContainer->set(QVector<QCPGraphData>(), true);
        return;
    }
    // With several points per pixel a stair and a line look alike, and a dash pattern along the
    // zigzag of the envelope means nothing: the envelope is drawn as one solid line.
    QVector<QPointF> linie;
    huellenlinie(linie);
    QPen stift = mPen;
    stift.setStyle(Qt::SolidLine);
    painter->setPen(stift);
    painter->setBrush(Qt::NoBrush);
    applyDefaultAntialiasingHint(painter);
    drawPolyline(painter, linie);
}

QVector<QPointF> TVerlaufsgraph::Huellenlinie() {
    QVector<QPointF> linie;
    if (lesbar() && dicht()) huellenlinie(linie);
    return linie;
}

void TVerlaufsgraph::huellenlinie(QVector<QPointF> &linie) {
    // One vertical stroke from the minimum to the maximum per pixel column, taken alternately
    // upwards and downwards so that the line zigzags along the band. Both axes are linear, so
    // pixels follow from one offset and one scale each.
    const QCPRange r = keyAxis()->range();
    const int von = findBegin(r.lower);
    const int anzahl = findEnd(r.upper) - von;
    const double x0 = keyAxis()->coordToPixel(r.lower);
    const double xSkala = keyAxis()->coordToPixel(r.lower + 1) - x0;
    const double y0 = valueAxis()->coordToPixel(0);
    const double ySkala = valueAxis()->coordToPixel(1) - y0;
    linie.reserve(int(qAbs(xSkala * r.size())) * 2 + 8);
    bool offen = false;
    bool aufwaerts = true;
    double spalte = 0, lo = 0, hi = 0;
    auto ausgeben = [&] {
        linie.append(QPointF(spalte, y0 + (aufwaerts ? lo : hi) * ySkala));
        linie.append(QPointF(spalte, y0 + (aufwaerts ? hi : lo) * ySkala));
        aufwaerts = !aufwaerts;
    };
    auto punkt = [&](double schl, double v) {
        if (std::isnan(v)) return;
        const double s = std::floor(x0 + (schl - r.lower) * xSkala);
        if (offen && s == spalte) {
            lo = qMin(lo, v);
            hi = qMax(hi, v);
            return;
        }
        if (offen) {
            ausgeben();
            // Buckets up to two pixels wide can leave a column or two between them without a
            // point of their own; the band goes on through them, as a stair would.
            for (int luecke = 0; luecke < 3 && spalte + 1 < s; ++luecke) {
                spalte += 1;
                ausgeben();
            }
        }
        offen = true;
        spalte = s;
        lo = hi = v;
    };
    if (passendeStufe(anzahl, qAbs(xSkala * r.size()))) {
        stufenNachfuehren();
        const TStufe *stufe = passendeStufe(anzahl, qAbs(xSkala * r.size()));
        const int ab = 2 * (von / stufe->breite);
        const int bis = 2 * ((von + anzahl - 1) / stufe->breite) + 2;
        if (stufe == &mStufen[0]) {
            const int *p = stufe->indizes.constData();
            for (int j = ab; j < bis; ++j)
                punkt(schluessel(p[j]), wert(p[j]));
        } else {
            const QCPGraphData *p = stufe->punkte.constData();
            for (int j = ab; j < bis; ++j)
                punkt(p[j].key, p[j].value);
        }
    } else {
        for (int k = von; k < von + anzahl; ++k)
            punkt(schluessel(k), wert(k));
    }
    if (offen) ausgeben();
}
