// A chart page: its charts stacked from top to bottom over one shared bottom axis, and one legend
// of the colours of positions and strings beside them. Every plot gets the same height and at
// least `MindestPlothoehe` pixels; when the page is too low for that, it scrolls.
#pragma once

#include "charts/Diagramm.h"
#include "charts/Legende.h"

#include <QScrollArea>
#include <QTimer>

class TChartseite : public QScrollArea {
    Q_OBJECT

public:
    explicit TChartseite(const QList<TDiagramm *> &diagramme, QWidget *parent = nullptr);

    static constexpr int MindestPlothoehe = 120;

    // Lays out the visible charts; a page without one is left alone. True when a chart got
    // another size.
    bool Anordnen();
    // Replot of all charts within the next 40 ms; a burst of calls costs one. With
    // `neuAusrichten` the charts are measured afresh before (after a change of the series shown,
    // whose margins may then also shrink); otherwise margins only grow.
    void NeuzeichnenAnfordern(bool neuAusrichten = false);
    bool NeuzeichnenAngefordert() const { return mTimer.isActive(); }
    // Scales, lines up and replots the visible charts at once (when the page is shown).
    void Neuzeichnen();

    const QList<TDiagramm *> &Diagramme() const { return mDiagramme; }
    QList<TDiagramm *> SichtbareDiagramme() const;
    TSeitenlegende *Legende() const { return mLegende; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void legendeSetzen();
    bool ausrichtenUndZeichnen();

    QWidget *mFlaeche = nullptr;
    QList<TDiagramm *> mDiagramme;
    TSeitenlegende *mLegende = nullptr;
    QTimer mTimer;
    bool mVeraltet = false;
    bool mOrdnet = false;
    bool mZeichnet = false;
    bool mNeuAusrichten = true;
    TRaender mAusrichtung;
};
