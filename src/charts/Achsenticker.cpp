#include "charts/Achsenticker.h"

#include <QtMath>

#include <cmath>

namespace {

// Pixels along the axis, from the last layout of its chart; 0 before the first one.
double Achsenlaenge(const QCPAxis *achse) {
    const QCPAxisRect *r = achse->axisRect();
    if (!r) return 0;
    return achse->orientation() == Qt::Horizontal ? r->width() : r->height();
}

// Room between two labels, so that the eye separates them at once: most of a line on a side
// axis, four lines along the bottom axis, whose turned labels would otherwise read as a fence.
double Luecke(const QCPAxis *achse) {
    const int zeile = QFontMetrics(achse->tickLabelFont()).height();
    return achse->orientation() == Qt::Horizontal ? 4.0 * zeile : qMax(8.0, 0.7 * zeile);
}

// The smallest step in axis units that keeps labels of the given extent apart; 0 when the axis
// has not been laid out yet.
double Mindestschritt(const QCPAxis *achse, const QCPRange &range, double ausdehnung) {
    const double pixel = Achsenlaenge(achse);
    if (pixel < 1 || !(range.size() > 0)) return 0;
    return range.size() * (ausdehnung + Luecke(achse)) / pixel;
}

// The smallest of 1, 2, 2.5 and 5 times a power of ten that is not below `mindest`.
double SchoenerSchritt(double mindest, bool ganzzahlig) {
    if (ganzzahlig) mindest = qMax(mindest, 1.0);
    double dekade = std::pow(10.0, std::floor(std::log10(mindest)));
    for (int i = 0; i < 4; ++i, dekade *= 10)
        for (double m : {1.0, 2.0, 2.5, 5.0}) {
            const double s = m * dekade;
            if (ganzzahlig && s != std::floor(s)) continue;
            if (s >= mindest * (1 - 1e-9)) return s;
        }
    return 10 * dekade;
}

// Leaves out labelled ticks whose label would reach beyond an end of the axis where the chart has
// no margin to take it (a side axis under a chart without a top axis, for example): a label cut
// in half by the edge of the chart is worse than none.
void EndenKuerzen(const QCPAxis *achse, QVector<double> &ticks, QVector<QString> *labels) {
    const QCPAxisRect *r = achse->axisRect();
    if (!labels || !r || Achsenlaenge(achse) < 1 || labels->size() != ticks.size()) return;
    const bool waagerecht = achse->orientation() == Qt::Horizontal;
    const QMargins rand = r->margins();
    const double anfang = waagerecht ? r->left() : r->bottom();
    const double ende = waagerecht ? r->right() : r->top();
    const double randAnfang = waagerecht ? rand.left() : rand.bottom();
    const double randEnde = waagerecht ? rand.right() : rand.top();
    QVector<double> bleiben;
    QVector<QString> texte;
    for (int i = 0; i < ticks.size(); ++i) {
        const double halb = Labelausdehnung(achse, labels->at(i)) / 2;
        const double p = achse->coordToPixel(ticks[i]);
        if (std::fabs(p - anfang) + randAnfang < halb || std::fabs(ende - p) + randEnde < halb)
            continue;
        bleiben.append(ticks[i]);
        texte.append(labels->at(i));
    }
    ticks = bleiben;
    *labels = texte;
}

} // namespace

double Labelausdehnung(const QCPAxis *achse, const QString &text) {
    const QFontMetrics fm(achse->tickLabelFont());
    const double winkel = qDegreesToRadians(achse->tickLabelRotation());
    const double w = fm.horizontalAdvance(text);
    const double h = fm.height();
    const double c = std::fabs(std::cos(winkel));
    const double s = std::fabs(std::sin(winkel));
    return achse->orientation() == Qt::Horizontal ? c * w + s * h : s * w + c * h;
}

void TLesbarerTicker::generate(const QCPRange &range, const QLocale &locale, QChar formatChar,
                               int precision, QVector<double> &ticks, QVector<double> *subTicks,
                               QVector<QString> *tickLabels) {
    mLocale = locale;
    mFormat = formatChar;
    mStellen = precision;
    QCPAxisTicker::generate(range, locale, formatChar, precision, ticks, subTicks, tickLabels);
    EndenKuerzen(mAchse, ticks, tickLabels);
}

double TLesbarerTicker::getTickStep(const QCPRange &range) {
    // The widest label of the range stands for all of them: the ends have the most digits.
    double ausdehnung = 0;
    for (double wert : {range.lower, range.upper, range.center()})
        ausdehnung = qMax(ausdehnung,
                          Labelausdehnung(mAchse, getTickLabel(wert, mLocale, mFormat, mStellen)));
    const double mindest = Mindestschritt(mAchse, range, ausdehnung);
    if (mindest > 0) return SchoenerSchritt(mindest, mGanzzahlig);
    const double schritt = QCPAxisTicker::getTickStep(range);
    return mGanzzahlig ? qMax(1.0, schritt) : schritt;
}

void TZeitTicker::generate(const QCPRange &range, const QLocale &locale, QChar formatChar,
                           int precision, QVector<double> &ticks, QVector<double> *subTicks,
                           QVector<QString> *tickLabels) {
    QCPAxisTickerDateTime::generate(range, locale, formatChar, precision, ticks, subTicks,
                                    tickLabels);
    EndenKuerzen(mAchse, ticks, tickLabels);
}

double TZeitTicker::getTickStep(const QCPRange &range) {
    static const int minuten[] = {15, 30, 60, 120, 180, 360, 720, 1440};
    const double ausdehnung =
        Labelausdehnung(mAchse, getTickLabel(range.upper, QLocale::c(), QLatin1Char('g'), 0));
    const double mindest = Mindestschritt(mAchse, range, ausdehnung);
    if (mindest <= 0) return QCPAxisTickerDateTime::getTickStep(range);
    for (int m : minuten)
        if (m * 60.0 >= mindest) return m * 60.0;
    return std::ceil(mindest / 86400.0) * 86400.0;
}

int TZeitTicker::getSubTickCount(double tickStep) {
    return tickStep <= 30 * 60.0 ? 2 : 3;
}
