// The legends of the chart pages. Each chart has a block beside its plot that explains the line
// styles of the quantities it shows (solid "Temp Max", dashed "Temp Min", …); the page has one
// column beside its charts that names the colours of the positions and strings shown, which are
// the same on every chart of the page. Entries run down a column and continue in a further one
// when the column is full.
#pragma once

#include <qcustomplot.h>

#include <QList>
#include <QPen>
#include <QWidget>

// One entry: a line sample and a text.
struct TLegendeneintrag {
    QString text;
    QPen pen;

    bool operator==(const TLegendeneintrag &o) const { return text == o.text && pen == o.pen; }
};

// Where each entry goes in a block of the given height, and the width that takes.
struct TLegendenfluss {
    QList<QPoint> positionen; // top left of each entry, relative to the block
    int breite = 0;
    int zeilenhoehe = 0;

    TLegendenfluss(const QList<TLegendeneintrag> &eintraege, const QFont &schrift, int hoehe);
    static constexpr int Symbol = 18;
    static constexpr int Rand = 4;
};

void LegendeZeichnen(QPainter *painter, const QList<TLegendeneintrag> &eintraege,
                     const QFont &schrift, const QPoint &links_oben, int hoehe);

// The block beside a chart's plot (a column of the chart's layout). The page can make it wider
// than its entries need, so that the plots of its charts end at the same x.
class TLegendenblock : public QCPLayoutElement {
public:
    explicit TLegendenblock(QCustomPlot *plot);

    void Setzen(const QList<TLegendeneintrag> &eintraege);
    const QList<TLegendeneintrag> &Eintraege() const { return mEintraege; }
    // The width the entries need beside a plot of the given height (0 without entries).
    int Bedarf(int hoehe) const;
    void BreiteSetzen(int breite);
    QFont Schrift() const { return mSchrift; }

    QSize minimumOuterSizeHint() const override;
    QSize maximumOuterSizeHint() const override;

protected:
    void draw(QCPPainter *painter) override;

private:
    QList<TLegendeneintrag> mEintraege;
    QFont mSchrift;
    int mBreite = 0;
};

// The page's column of position and string colours.
class TSeitenlegende : public QWidget {
    Q_OBJECT

public:
    explicit TSeitenlegende(QWidget *parent = nullptr);

    // True when the entries changed.
    bool Setzen(const QList<TLegendeneintrag> &eintraege);
    const QList<TLegendeneintrag> &Eintraege() const { return mEintraege; }
    int Bedarf(int hoehe) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<TLegendeneintrag> mEintraege;
};

// The font of legend texts: one point smaller than the chart's own.
QFont Legendenschrift(const QFont &basis);
