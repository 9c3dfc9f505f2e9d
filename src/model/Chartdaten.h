// The chart history of the loaded test: one set of value arrays per DUT position and per string.
// Element k of every array of a position (or string) belongs to the k-th appended record.
#pragma once

#include "model/records.h"

#include <QDateTime>
#include <QVector>

#include <array>
#include <limits>

// The history series of the charts read these arrays in place and hold no copy: every value of
// the loaded test is held once, here. The arrays are only appended to or emptied as a whole.
using TChartValues = QVector<double>;

// The history of one position.
struct TKanaldaten {
    qint32 Anzahl = 0;
    TChartValues ZEITPUNKT; // ChartZeit() of the record time
    TChartValues TEMP_MAX;
    TChartValues TEMP_MIN;
    TChartValues VF_ANFANG;
    TChartValues VF_ENDE;
    TChartValues VF_PROZENT; // VF_ENDE in percent of VF_REFERENZ
    TChartValues VM_ANFANG;
    TChartValues VM_ENDE;
    TChartValues TVM_ANFANG;
    TChartValues TVM_ENDE;
    TChartValues IG;
    TChartValues VG;
    double VF_REFERENZ = std::numeric_limits<double>::infinity(); // first VF_ENDE; +inf: no point
    TChartValues ZYKLUSNR;
    TChartValues FUNKTION;
};

// The history of one string.
struct TStrangDaten {
    qint32 Anzahl = 0;
    TChartValues ZEITPUNKT;
    TChartValues SUMMENSTROM;
    TChartValues TEMPERATUR;
    TChartValues ZYKLUSNR;
};

// Kanal is indexed by position 1..26 (only Pruefplaetze are filled), Strang by string 1..3.
struct TChartDaten {
    std::array<TKanaldaten, MaxPosition + 1> Kanal;
    std::array<TStrangDaten, 4> Strang;
};

// A record time as a chart X value: seconds since 1970-01-01 UTC, the key QCustomPlot's
// date-time axes use.
inline double ChartZeit(const QDateTime &t) {
    return double(t.toMSecsSinceEpoch()) / 1000.0;
}

// Empties every position and string: no points, empty arrays, no VF reference.
void InitChartdaten(TChartDaten &Chartdaten);

// Appends one point to one position; the first point sets the VF reference (100 %).
void KanalpunktAnhaengen(TKanaldaten &Kanal, qint16 FUNKTION, double TEMP_MAX, double TEMP_MIN,
                         double VF_ANFANG, double VF_ENDE, double VM_ANFANG, double VM_ENDE,
                         double TVM_ANFANG, double TVM_ENDE, double IG, double VG, double ZEITPUNKT,
                         qint32 ZYKLUSNR);

// Appends one point to one string.
void StrangpunktAnhaengen(TStrangDaten &Strang, qint32 ZYKLUSNR, double SUMMENSTROM,
                          double TEMPERATUR, double ZEITPUNKT);

// Room for n more points without reallocation (loading a stored test knows its counts).
void KanalReservieren(TKanaldaten &Kanal, qsizetype n);
void StrangReservieren(TStrangDaten &Strang, qsizetype n);

// Cuts every array of every position and string to its point count and frees spare room.
void ChartdatenKuerzen(TChartDaten &Chartdaten);
