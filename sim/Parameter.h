// The test parameters the operator station loads into the stand with the "P" command.
#pragma once

#include <QByteArray>
#include <QList>

#include <array>

namespace sim {

constexpr int AnzahlPlaetze = 18; // DUT positions, linear index 0..17 here, 1..18 on the wire

// Position number (1..6, 11..16, 21..26) of a linear index 1..18.
constexpr int PositionVonIndex(int index) {
    return index <= 6 ? index : (index <= 12 ? index + 4 : index + 8);
}

// String 1..3 of a linear index 1..18.
constexpr int StrangVonIndex(int index) {
    return (index - 1) / 6 + 1;
}

struct TStandParameter {
    int AUFTRAGKEY = 0;
    bool WASSERKUEHLUNG = false;
    bool BELASTUNG_OHNEKUEHLUNG = false;
    double KUEHLTEMPERATUR = 25;                    // °C
    std::array<int, AnzahlPlaetze> BAUTEILART{};    // 0 not fitted, 1 diode, 2 IGBT
    std::array<int, AnzahlPlaetze> TEMPZUORDNUNG{}; // temperature sensor of the position
    double LASTSTROM = 0;                           // A
    double MESSSTROM = 100;                         // mA
    int MESSVERZOEGERUNG = 0;                       // µs
    double GATESPANNUNG = 0;                        // mV
    std::array<double, 3> LASTDAUER{};              // s, per string
    int GESAMTZYKLUSANZAHL = 0;
    int ANZAHLZYKLENBISHER = 0;
    int ANZAHLDATENSAETZE = 0;
    bool GRENZEN_AKTIV = false;
    double OT_DELTA_I = 0;           // %
    double OT_TC = 0;                // °C
    double OT_VM = 0;                // mV
    double OT_VGATE = 0;             // mV
    double OT_IGATE = 0;             // µA
    double OT_VMANSTIEGPROZ = 0;     // %
    double TK_START = 0;             // °C
    double TK_INC = 0;               // °C
    double TK_END = 0;               // °C
    int TAU_Eichkurve = 100;         // settling time at each calibration step, s
    int Zyklusdauer_Eichkurve = 100; // measuring period at a calibration step, ms

    bool Bestueckt(int index0) const { return BAUTEILART[index0] > 0; }
    bool StrangBestueckt(int strang) const;
};

// Reads the fields of a "P" command (the text between "P" and ";"). Every field up to the
// temperature-assignment list must be a plain decimal integer; false for anything else, and
// for a test key that is not positive.
bool ParameterLesen(const QByteArray &felder, TStandParameter &p);

// True when b differs from a at most in the cycles and records done so far.
bool NurZaehlerAnders(const TStandParameter &a, const TStandParameter &b);

// Splits a comma-separated payload; empty fields count.
QList<QByteArray> Felder(const QByteArray &text);

// A plain decimal integer with an optional leading minus sign, nothing else.
bool GanzeZahl(const QByteArray &text, int &wert);

} // namespace sim
