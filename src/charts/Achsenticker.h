// Tick steps that follow the length of the axis in pixels and the size of its labels: however
// small the chart, two tick labels never overlap, and a label that would stick out over the end
// of the axis where there is no room for it is left out.
#pragma once

#include <qcustomplot.h>

// Extent in pixels of a tick label along its axis (its width on an upright bottom axis, its
// height on a side axis or a bottom axis with turned labels).
double Labelausdehnung(const QCPAxis *achse, const QString &text);

// Numbers: steps of 1, 2, 2.5 and 5 times a power of ten, whole numbers only when `ganzzahlig`
// (cycle numbers).
class TLesbarerTicker : public QCPAxisTicker {
public:
    explicit TLesbarerTicker(const QCPAxis *achse, bool ganzzahlig = false)
        : mAchse(achse), mGanzzahlig(ganzzahlig) {}

    void generate(const QCPRange &range, const QLocale &locale, QChar formatChar, int precision,
                  QVector<double> &ticks, QVector<double> *subTicks,
                  QVector<QString> *tickLabels) override;

protected:
    double getTickStep(const QCPRange &range) override;

private:
    const QCPAxis *mAchse;
    bool mGanzzahlig;
    QLocale mLocale;
    QChar mFormat = QLatin1Char('g');
    int mStellen = 6;
};

// The stand's clock: labels every 15 minutes, widened to 30 min, 1 h, 2 h, 3 h, 6 h, 12 h and
// whole days as the axis gets shorter.
class TZeitTicker : public QCPAxisTickerDateTime {
public:
    explicit TZeitTicker(const QCPAxis *achse) : mAchse(achse) {}

    void generate(const QCPRange &range, const QLocale &locale, QChar formatChar, int precision,
                  QVector<double> &ticks, QVector<double> *subTicks,
                  QVector<QString> *tickLabels) override;

protected:
    double getTickStep(const QCPRange &range) override;
    int getSubTickCount(double tickStep) override;

private:
    const QCPAxis *mAchse;
};
