#include "charts/Chartseite.h"

#include <QEvent>
#include <QScopedValueRollback>

namespace {

constexpr int NeuzeichnenMs = 40;
constexpr int Abstand = 1;

} // namespace

TChartseite::TChartseite(const QList<TDiagramm *> &diagramme, QWidget *parent)
    : QScrollArea(parent), mDiagramme(diagramme) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mFlaeche = new QWidget;
    mFlaeche->setObjectName(QStringLiteral("Chartflaeche"));
    mLegende = new TSeitenlegende(mFlaeche);
    for (TDiagramm *d : diagramme) {
        d->setParent(mFlaeche);
        d->mSeite = this;
    }
    setWidget(mFlaeche);
    mFlaeche->installEventFilter(this);
    mTimer.setSingleShot(true);
    mTimer.setInterval(NeuzeichnenMs);
    connect(&mTimer, &QTimer::timeout, this, &TChartseite::Neuzeichnen);
}

QList<TDiagramm *> TChartseite::SichtbareDiagramme() const {
    QList<TDiagramm *> sichtbar;
    for (TDiagramm *d : mDiagramme)
        if (!d->isHidden()) sichtbar.append(d);
    return sichtbar;
}

bool TChartseite::Anordnen() {
    if (mOrdnet) return false;
    const QScopedValueRollback<bool> sperre(mOrdnet, true);
    const QList<TDiagramm *> sichtbar = SichtbareDiagramme();
    if (sichtbar.isEmpty()) {
        mLegende->hide();
        mFlaeche->setMinimumHeight(0);
        return false;
    }
    // Only the lowest chart labels the shared bottom axis; the others keep its ticks and grid.
    for (TDiagramm *d : sichtbar)
        d->UntereBeschriftung(d == sichtbar.last());
    QList<int> raender;
    int summe = 0;
    for (TDiagramm *d : sichtbar) {
        const TRaender r = d->mGemessen ? d->mBedarf : d->Bedarf(true);
        raender.append(r.oben + r.unten);
        summe += r.oben + r.unten;
    }
    const int n = int(sichtbar.size());
    const int luecken = Abstand * (n + 1);
    mFlaeche->setMinimumHeight(n * MindestPlothoehe + summe + luecken);
    const int hoehe = mFlaeche->height();
    const int plot = qMax(MindestPlothoehe, (hoehe - summe - luecken) / n);
    const int legende = mLegende->Eintraege().isEmpty() ? 0 : mLegende->Bedarf(hoehe);
    const int breite = qMax(0, mFlaeche->width() - legende - 2 * Abstand);
    bool geaendert = false;
    int y = Abstand;
    for (int i = 0; i < n; ++i) {
        const QRect r(Abstand, y, breite, plot + raender[i]);
        geaendert = geaendert || sichtbar[i]->geometry() != r;
        sichtbar[i]->setGeometry(r);
        y += plot + raender[i] + Abstand;
    }
    mLegende->setGeometry(Abstand + breite, Abstand, legende, qMax(0, y - 2 * Abstand));
    mLegende->setVisible(legende > 0);
    if (geaendert) mNeuAusrichten = true;
    return geaendert;
}

void TChartseite::NeuzeichnenAnfordern(bool neuAusrichten) {
    if (neuAusrichten) mNeuAusrichten = true;
    // While the page replots, resizes and shared ranges ask for what is being done.
    if (!mZeichnet && !mTimer.isActive()) mTimer.start();
}

void TChartseite::legendeSetzen() {
    QMap<int, TLegendeneintrag> farben;
    for (TDiagramm *d : SichtbareDiagramme()) {
        const QMap<int, TLegendeneintrag> eigene = d->Farblegende();
        for (auto it = eigene.cbegin(); it != eigene.cend(); ++it)
            if (!farben.contains(it.key())) farben.insert(it.key(), it.value());
    }
    mLegende->Setzen(farben.values());
}

void TChartseite::Neuzeichnen() {
    mTimer.stop();
    // A page that is not shown is drawn when it is shown.
    mVeraltet = !isVisible();
    if (mVeraltet) return;
    if (ausrichtenUndZeichnen()) NeuzeichnenAnfordern();
}

// True when a chart needed more room while it replotted than the others were lined up to.
bool TChartseite::ausrichtenUndZeichnen() {
    const QScopedValueRollback<bool> sperre(mZeichnet, true);
    const QList<TDiagramm *> sichtbar = SichtbareDiagramme();
    for (TDiagramm *d : sichtbar)
        d->Skalieren();
    legendeSetzen();
    Anordnen();
    // After a change of size or of the series shown every chart is measured by itself; a
    // replot after new data only looks whether a chart's labels outgrew the page's margins.
    // The margins above and below the plots that come out may ask for another arrangement.
    TRaender seite;
    for (int runde = 0; runde < 3; ++runde) {
        const bool messen = mNeuAusrichten;
        mNeuAusrichten = false;
        seite = TRaender();
        for (TDiagramm *d : sichtbar) {
            if (!messen) d->Ausrichten(mAusrichtung);
            const TRaender r = d->Bedarf(messen || !d->mGemessen);
            seite.links = qMax(seite.links, r.links);
            seite.rechts = qMax(seite.rechts, r.rechts);
            seite.legende = qMax(seite.legende, r.legende);
        }
        mAusrichtung = seite;
        if (!Anordnen()) break;
    }
    bool mehr = false;
    for (TDiagramm *d : sichtbar) {
        d->Ausrichten(seite);
        d->replot(QCustomPlot::rpImmediateRefresh);
        mehr = mehr || d->BrauchtMehrPlatz();
    }
    return mehr;
}

bool TChartseite::eventFilter(QObject *watched, QEvent *event) {
    if (watched == mFlaeche && event->type() == QEvent::Resize && Anordnen())
        NeuzeichnenAnfordern(true);
    return QScrollArea::eventFilter(watched, event);
}

void TChartseite::showEvent(QShowEvent *event) {
    QScrollArea::showEvent(event);
    if (mVeraltet)
        Neuzeichnen();
    else
        Anordnen();
}
