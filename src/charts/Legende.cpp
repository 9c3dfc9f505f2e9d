#include "charts/Legende.h"

#include <QPainter>

namespace {

constexpr int Spaltenabstand = 10;

} // namespace

QFont Legendenschrift(const QFont &basis) {
    QFont f = basis;
    if (f.pointSizeF() > 0) f.setPointSizeF(qMax(7.0, f.pointSizeF() - 1));
    return f;
}

TLegendenfluss::TLegendenfluss(const QList<TLegendeneintrag> &eintraege, const QFont &schrift,
                               int hoehe) {
    const QFontMetrics fm(schrift);
    zeilenhoehe = fm.height() + 2;
    if (eintraege.isEmpty()) return;
    const int zeilen = qMax(1, (hoehe - 2 * Rand) / zeilenhoehe);
    int x = Rand;
    int spaltenbreite = 0;
    for (int i = 0; i < eintraege.size(); ++i) {
        const int zeile = i % zeilen;
        if (zeile == 0 && i > 0) {
            x += spaltenbreite + Spaltenabstand;
            spaltenbreite = 0;
        }
        positionen.append(QPoint(x, Rand + zeile * zeilenhoehe));
        spaltenbreite =
            qMax(spaltenbreite, Symbol + 4 + fm.horizontalAdvance(eintraege[i].text) + 1);
    }
    breite = x + spaltenbreite + Rand;
}

void LegendeZeichnen(QPainter *painter, const QList<TLegendeneintrag> &eintraege,
                     const QFont &schrift, const QPoint &links_oben, int hoehe) {
    const TLegendenfluss fluss(eintraege, schrift, hoehe);
    const int h = fluss.zeilenhoehe;
    painter->setFont(schrift);
    for (int i = 0; i < eintraege.size(); ++i) {
        const QPoint p = links_oben + fluss.positionen[i];
        painter->setPen(eintraege[i].pen);
        painter->drawLine(
            QLineF(p.x(), p.y() + h / 2.0, p.x() + TLegendenfluss::Symbol, p.y() + h / 2.0));
        painter->setPen(QPen(Qt::black));
        painter->drawText(QRect(p.x() + TLegendenfluss::Symbol + 4, p.y(),
                                QFontMetrics(schrift).horizontalAdvance(eintraege[i].text) + 2, h),
                          Qt::AlignLeft | Qt::AlignVCenter, eintraege[i].text);
    }
}

TLegendenblock::TLegendenblock(QCustomPlot *plot)
    : QCPLayoutElement(plot), mSchrift(Legendenschrift(plot->font())) {
    setLayer(QStringLiteral("legend"));
    setMargins(QMargins());
    setMinimumMargins(QMargins());
    setAutoMargins(QCP::msNone);
}

void TLegendenblock::Setzen(const QList<TLegendeneintrag> &eintraege) {
    mEintraege = eintraege;
}

int TLegendenblock::Bedarf(int hoehe) const {
    if (!visible()) return 0;
    return TLegendenfluss(mEintraege, mSchrift, hoehe).breite;
}

void TLegendenblock::BreiteSetzen(int breite) {
    mBreite = qMax(0, breite);
}

QSize TLegendenblock::minimumOuterSizeHint() const {
    return QSize(visible() ? mBreite : 0, 0);
}

QSize TLegendenblock::maximumOuterSizeHint() const {
    return QSize(visible() ? mBreite : 0, QWIDGETSIZE_MAX);
}

void TLegendenblock::draw(QCPPainter *painter) {
    if (mEintraege.isEmpty()) return;
    LegendeZeichnen(painter, mEintraege, mSchrift, mOuterRect.topLeft(), mOuterRect.height());
}

TSeitenlegende::TSeitenlegende(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Seitenlegende"));
    setFont(Legendenschrift(font()));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
}

bool TSeitenlegende::Setzen(const QList<TLegendeneintrag> &eintraege) {
    if (eintraege == mEintraege) return false;
    mEintraege = eintraege;
    update();
    return true;
}

int TSeitenlegende::Bedarf(int hoehe) const {
    return TLegendenfluss(mEintraege, font(), hoehe).breite;
}

void TSeitenlegende::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    LegendeZeichnen(&painter, mEintraege, font(), QPoint(0, 0), height());
}
