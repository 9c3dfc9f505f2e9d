// Two-parameter Weibull evaluation of a batch: failures and suspensions (devices still running)
// with their cycles.
//
// Plotting positions: Johnson's adjusted ranks (the units in ascending order of cycles, a
// failure before a suspension at equal cycles; each failure's rank rises by
// (N + 1 - previous rank) / (1 + number of units from this one on)), turned into Benard's
// median ranks F = (rank - 0.3) / (N + 0.4). Without suspensions the ranks are 1..N.
//
// Fit: least squares of the line ln(-ln(1 - F)) = beta * ln(t) - beta * ln(eta), as rank
// regression on X: ln(t) is regressed on ln(-ln(1 - F)). The plotting positions are fixed by
// the order of the units and carry no measurement error; the scatter is in the cycles at which
// devices fail, so the cycles are the dependent variable (the usual choice for Weibull plots of
// life data). beta = 1 / slope, eta = exp(intercept), B10 = eta * (-ln 0.9)^(1 / beta); the
// correlation coefficient is the same in either direction.
#pragma once

#include "auswertung/Lebensdauer.h"

#include <QString>
#include <QVector>

#include <limits>

struct TWeibullEinheit {
    double Zyklen = 0;
    bool Ausfall = false; // false: suspended, still running at Zyklen
};

// A failure on the Weibull plot.
struct TWeibullPunkt {
    double Zyklen = 0;
    double Rang = 0; // adjusted rank
    double F = 0;    // median rank, 0..1
};

struct TWeibullErgebnis {
    bool Gueltig = false;
    double Beta = std::numeric_limits<double>::quiet_NaN();
    double Eta = std::numeric_limits<double>::quiet_NaN();
    double B10 = std::numeric_limits<double>::quiet_NaN();
    double r = std::numeric_limits<double>::quiet_NaN(); // correlation coefficient
    int Ausfaelle = 0;
    int Einheiten = 0; // failures and suspensions with cycles above 0
    QVector<TWeibullPunkt> Punkte;
    QString Meldung; // for the operator when there is no fit; empty otherwise
};

constexpr int WeibullMindestausfaelle = 2;

// Units with cycles that are not above 0 (or not finite) take no part.
TWeibullErgebnis WeibullAuswerten(QVector<TWeibullEinheit> Einheiten);

// A failure per end of life, a suspension per device still running; "keine Auswertung" takes
// no part.
QVector<TWeibullEinheit> WeibullEinheiten(const QVector<TLebensdauerErgebnis> &Ergebnisse);

// The plot's probability scale: ln(-ln(1 - F)) and back.
double WeibullSkala(double F);
double WeibullSkalaZurueck(double y);
// The fitted distribution at t cycles.
double WeibullVerteilung(double Beta, double Eta, double t);
