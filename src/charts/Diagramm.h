// The chart widget of the chart pages: white, a legend of its quantities beside the plot,
// bottom-axis labels turned by 90°, tick steps that keep labels apart, zoom by dragging with Shift
// held, a properties dialog on double-click and the context menu entry "Grafik speichern …".
// Replots after new data are coalesced by a short timer. The charts of one page (TChartseite)
// share their bottom axis and line up their plots.
#pragma once

#include "charts/Legende.h"

#include <qcustomplot.h>

#include <QHash>
#include <QMap>
#include <QPen>
#include <QPointer>
#include <QTimer>

#include <functional>

class TChartseite;

// What the legends say about one series: the quantity it shows (in the chart's own legend, with
// a grey line sample in the quantity's style) and the position or string whose colour it wears
// (in the page's legend).
struct TSerienlegende {
    QString groesse;   // empty: the series adds nothing to the chart's legend
    QPen muster;       // line sample of the quantity
    int farbindex = 0; // 1..26 position, 27..29 string, 0 none
    QString farbtext;  // "01", "S2"
    // Whether the series shows something worth an entry; by default: it holds points.
    std::function<bool()> zeigtWerte;
};

// What a chart needs beside its plot at its present size, and what the page lines up all its
// charts to: the left and right margin of the plot and the width of the legend block.
struct TRaender {
    int links = 0;
    int rechts = 0;
    int legende = 0;
    int oben = 0;
    int unten = 0;
};

class TDiagramm : public QCustomPlot {
    Q_OBJECT

public:
    explicit TDiagramm(const QString &name, QWidget *parent = nullptr);

    // Axis title and whether the axis is drawn; the bottom axis is xAxis, left yAxis, right yAxis2.
    void AchseEinrichten(QCPAxis *achse, const QString &titel, bool sichtbar = true);
    QString Achsentitel(QCPAxis *achse) const;
    // A fixed range: the axis is not scaled to the data.
    void FesterBereich(QCPAxis *achse, double von, double bis);
    // The axis follows the data again (after a zoom or a fixed range set in the dialog).
    void Automatisch(QCPAxis *achse, bool an);
    bool IstAutomatisch(QCPAxis *achse) const;
    // Sets the range of an axis by hand (as the properties dialog does).
    void Bereich(QCPAxis *achse, double von, double bis);

    // Legends: what each series stands for, and which positions and strings are fitted (a series
    // of one that is not and holds no points is left out).
    void SerieEintragen(QCPAbstractPlottable *serie, const TSerienlegende &legende);
    void BestuecktSetzen(std::function<bool(int farbindex)> bestueckt);
    // The series is visible and belongs to a fitted position or string, or holds points.
    bool Gezeigt(const QCPAbstractPlottable *serie) const;
    // The entries of the chart's own legend (its quantities), and the colours of its shown series
    // by colour index (for the page's legend).
    QList<TLegendeneintrag> Groessenlegende() const;
    QMap<int, TLegendeneintrag> Farblegende() const;
    void LegendeZeigen(bool an);
    bool LegendeSichtbar() const;
    QStringList Legendentexte() const;
    // The legend block as laid out: its rectangle in the chart.
    QRect Legendenrechteck() const;

    // Tick labels and title of the bottom axis; on a page only the lowest chart shows them.
    void UntereBeschriftung(bool an);
    bool UntereBeschriftungAn() const { return xAxis->tickLabels(); }

    // Replot within the next 40 ms; a burst of calls costs one replot (of the whole page when the
    // chart is on one, measured afresh with `neuAusrichten`: see TChartseite).
    void NeuzeichnenAnfordern(bool neuAusrichten = false);
    // Scales the automatic axes to the visible series and replots at once.
    void Neuzeichnen();
    bool NeuzeichnenAngefordert() const;
    // Scales the automatic axes; the bottom axis of a page's charts to all of them.
    void Skalieren();

    // What the chart needs beside its plot: measured by itself when `messen`, otherwise laid out
    // with the page's margins (a need grown beyond them shows there). The page then tells it
    // the margins of the page (Ausrichten) before it replots.
    TRaender Bedarf(bool messen);
    void Ausrichten(const TRaender &seite);
    bool BrauchtMehrPlatz() const;

    // Saves the chart as PNG, or as PDF when the name ends in ".pdf".
    bool GrafikSpeichern(const QString &datei);
    // Further entries of the context menu (for example "Setup").
    void ZusatzAktion(QAction *aktion) { mZusatzAktionen.append(aktion); }

    void EigenschaftenZeigen();

signals:
    void Doppelklick();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void updateLayout() override;

private:
    friend class TChartseite;
    bool datenbereich(QCPAxis *achse, QCPRange &bereich) const;
    void xBereichTeilen(const QCPRange &bereich);
    void xModusTeilen();
    QList<TDiagramm *> xPartner() const;
    void grafikSpeichernFragen();
    void ausgerichtetesLayout();

    QTimer mNeuzeichnenTimer;
    QHash<QCPAxis *, QCPRange> mFesteAchsen;
    QList<QCPAxis *> mManuelleAchsen;
    QList<QPointer<QAction>> mZusatzAktionen; // owned elsewhere, may go first
    TLegendenblock *mLegende = nullptr;
    QHash<const QCPAbstractPlottable *, TSerienlegende> mSerienlegenden;
    QList<const QCPAbstractPlottable *> mSerienfolge;
    std::function<bool(int)> mBestueckt;
    QString mUntenTitel;
    TChartseite *mSeite = nullptr;
    TRaender mBedarf;
    TRaender mAusrichtung;
    bool mGemessen = false;
    bool mVeraltet = false;
};
