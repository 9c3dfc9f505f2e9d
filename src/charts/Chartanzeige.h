// The chart pages of the main window: "Vorlauf" (the pre-run against the stand's clock),
// "Werteverlauf" (every value over the cycles) and the "Eichkurven" chart, with all their series,
// the selection and colours, and the refresh from the chart data of the loaded test.
#pragma once

#include "charts/Chartseite.h"
#include "charts/Diagramm.h"
#include "charts/Serienauswahl.h"
#include "charts/Verlaufsgraph.h"
#include "model/Chartdaten.h"
#include "model/Versuchskopf.h"
#include "model/records.h"

#include <QAction>
#include <QObject>
#include <QWidget>

#include <array>

class TFoSetupCharts;

// The measured quantities of a DUT position, in the order their series are created.
enum TGroesse {
    gTempMax,
    gTempMin,
    gVFAnfang,
    gVFEnde,
    gVMAnfang,
    gTVMAnfang,
    gVMEnde,
    gTVMEnde,
    gVFProzent,
    gIG,
    gVG,
    GroessenAnzahl
};

// The end of the pre-run time axis: one hour after the first point, then two, three, six, nine
// and twelve hours while the stand's clock is later, and finally the stand's clock itself.
double VorlaufEnde(double t0, double jetzt);

class TChartanzeige : public QObject {
    Q_OBJECT

public:
    // Reads the colours from section "Farben", creates charts and series and shows everything.
    TChartanzeige(TChartDaten &Chartdaten, const TVersuchskopfDaten &Versuchskopf,
                  QObject *parent = nullptr);
    ~TChartanzeige() override;

    // The pages the main window puts on its tabs "Vorlauf", "Werteverlauf" and "Eichkurven" (the
    // last under the import button).
    TChartseite *SeiteVorlauf() const { return mSeiteVorlauf; }
    TChartseite *SeiteWerteverlauf() const { return mSeiteWerteverlauf; }
    TChartseite *SeiteEichkurven() const { return mSeiteEichkurven; }
    QList<TChartseite *> Seiten() const {
        return {mSeiteVorlauf, mSeiteWerteverlauf, mSeiteEichkurven};
    }

    // Appends one received record to the chart data and refreshes the history charts.
    void addNewvaluestoChart(const TMessdatensatz &Messdatensatz);
    // Brings every history series up to the chart data (only new points are added).
    void Chartdatenrefresh();
    // Appends the pre-run points of one status reply (in modes Eichkurve and Vorlauf only).
    void VorlaufpunkteAnhaengen(const TAnlagenzustand &Anlage,
                                const TBauteilwerteArray &Bauteilwerte);
    // Clears every pre-run series; asks first unless Stumm.
    void Vorlaufloeschen(bool Stumm);
    void Vorlaufloeschen1Click() { Vorlaufloeschen(false); }
    void Eichkurvenloeschen();
    // Draws the calibration curves of the fitted positions from the header's tables.
    void Refresh_Eichkurven();
    void Showallseries(bool Wert);
    void AlleSerien_AnAus(bool Wert);
    void ChartauswahlAnwenden();
    void resizeAnzeigen();
    // The legends follow the fitted positions of the header: called when they may have changed.
    void LegendenAktualisieren();
    // Runs the selection dialog, then applies the selection (unless the program is closing).
    void Setup1Click();
    TFoSetupCharts *SetupDialog();

    // "Setup" and "Vorlauf löschen" for the main window's pop-up menus.
    QAction *AktionSetup = nullptr;
    QAction *AktionVorlaufLoeschen = nullptr;

    TSerienauswahl Serienauswahl{};
    TSerienfarben Serienfarbe{};
    std::array<double, 2> GrenzwertX{};
    std::array<double, 2> GrenzwertY{};
    bool ChartRefreshLaeuft = false;

    TDiagramm *Vorlauf_T = nullptr;
    TDiagramm *Vorlauf_ui = nullptr;
    TDiagramm *Vorlauf_tv = nullptr;
    TDiagramm *Vorlauf_Strang = nullptr;
    TDiagramm *Chart_t = nullptr;
    TDiagramm *Chart_ui = nullptr;
    TDiagramm *Chart_tv = nullptr;
    TDiagramm *Chart_Ud = nullptr;
    TDiagramm *Chart_Strang = nullptr;
    TDiagramm *Eichkurven = nullptr;

    // History and pre-run series of a position (nullptr for positions 7..10 and 17..20, and for
    // the pre-run of gVFProzent, which has none).
    TVerlaufsgraph *Serie(TGroesse g, int position) const { return mSer[position][g]; }
    TVerlaufsgraph *Vorlaufserie(TGroesse g, int position) const { return mVor[position][g]; }
    QCPGraph *SerEichkurve(int position) const { return mEich[position]; }
    TVerlaufsgraph *SerSummenstrom(int s) const { return mSerStrom[s]; }
    TVerlaufsgraph *SerStrangtemperatur(int s) const { return mSerTemp[s]; }
    TVerlaufsgraph *VorSummenstrom(int s) const { return mVorStrom[s]; }
    TVerlaufsgraph *VorStrangtemperatur(int s) const { return mVorTemp[s]; }
    QCPGraph *SerGrenzwert = nullptr;

    QList<TDiagramm *> Verlaufsdiagramme() const;
    QList<TDiagramm *> Vorlaufdiagramme() const;

private:
    void diagrammeAnlegen();
    void positionsserienAnlegen(int position);
    void strangserienAnlegen(int s);
    TDiagramm *diagramm(const QString &name, const QString &unten, const QString &links,
                        const QString &rechts, bool zeitachse);
    TVerlaufsgraph *serieAnlegen(TDiagramm *d, bool rechts, const QString &titel,
                                 const TSerienlegende &legende);
    bool bestueckt(int farbindex) const;
    void positionAnwenden(int position);
    void strangAnwenden(int s);
    void zeitachsenSetzen(double jetzt);
    // With `neuAusrichten` after a change of the series shown (see TChartseite).
    void neuzeichnen(const QList<TDiagramm *> &diagramme, bool neuAusrichten = false);

    TChartDaten &mChartdaten;
    const TVersuchskopfDaten &mVersuchskopf;
    TChartseite *mSeiteVorlauf = nullptr;
    TChartseite *mSeiteWerteverlauf = nullptr;
    TChartseite *mSeiteEichkurven = nullptr;
    TFoSetupCharts *mSetup = nullptr;
    std::array<std::array<TVerlaufsgraph *, GroessenAnzahl>, MaxPosition + 1> mSer{};
    std::array<std::array<TVerlaufsgraph *, GroessenAnzahl>, MaxPosition + 1> mVor{};
    std::array<QCPGraph *, MaxPosition + 1> mEich{};
    std::array<TVerlaufsgraph *, 4> mSerStrom{};
    std::array<TVerlaufsgraph *, 4> mSerTemp{};
    std::array<TVerlaufsgraph *, 4> mVorStrom{};
    std::array<TVerlaufsgraph *, 4> mVorTemp{};
};

// Points a series at the first Anzahl values of X and Y, which it reads in place (no copy): the
// points it already shows are kept, only the new ones are taken in; when the arrays no longer
// continue what it shows (another test was loaded), it starts afresh.
void AssignSerie(TVerlaufsgraph *Serie, int Anzahl, const TChartValues &Y, const TChartValues &X);
