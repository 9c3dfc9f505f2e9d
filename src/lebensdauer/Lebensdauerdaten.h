// The lifetime evaluation of the loaded test, kept up to date from the chart data: every point a
// position gets (a stored test's cycle records, a running test's records as they come) is taken
// once, so that a refresh during a run costs only the new points.
#pragma once

#include "auswertung/Lebensdauer.h"
#include "auswertung/Weibull.h"
#include "model/Chartdaten.h"
#include "model/Versuchskopf.h"

#include <QByteArray>

class TLebensdauerdaten {
public:
    // Brings the evaluation up to the chart data; starts afresh when another test is loaded, the
    // fitted positions or the criteria changed, or the chart data were emptied. True when
    // anything changed.
    bool Aktualisieren(const TChartDaten &Chartdaten, const TVersuchskopfDaten &Versuchskopf,
                       const TLebensdauerKriterien &Kriterien);

    const QVector<TLebensdauerErgebnis> &Ergebnisse() const { return m_ergebnisse; }
    const TWeibullErgebnis &Weibull() const { return m_weibull; }

private:
    void Neu(const TBelegung &belegung, const TVersuchskopfDaten &kopf,
             const TLebensdauerKriterien &k);
    static double Strom(const TStrangDaten &s, qint32 &cursor, double zyklus, double ersatz);

    TLebensdauerAuswertung m_auswertung{TBelegung{}, TLebensdauerKriterien{}};
    qint32 m_auftragkey = -1;
    TBelegung m_belegung{};
    TLebensdauerKriterien m_kriterien;
    std::array<qint32, MaxPosition + 1> m_genommen{}; // points taken per position
    std::array<qint32, MaxPosition + 1> m_stromCursor{};
    QVector<TLebensdauerErgebnis> m_ergebnisse;
    TWeibullErgebnis m_weibull;
};

// The fitted positions of a header: fitted at creation or active now.
TBelegung LebensdauerBelegung(const TVersuchskopfDaten &Versuchskopf);

// The table as CSV in the conventions of the measurement export: Windows-1252, CR LF, the
// process list separator and decimal separator, a header line; then one line per position and,
// after an empty line, the Weibull figures or the reason there are none.
QByteArray LebensdauerCsv(const QVector<TLebensdauerErgebnis> &Ergebnisse,
                          const TWeibullErgebnis &Weibull);
