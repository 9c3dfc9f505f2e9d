// End of life of every fitted device of a test, decided from its stored records.
//
// A device reaches its end of life at the first of these records:
//  - a cycle record whose forward voltage VF_ENDE has risen by at least the VF criterion over
//    its reference, as the "VF %" chart series defines it: the reference is the position's
//    first VF_ENDE, the percentage VF_ENDE * 100 / reference (no value while either is 0);
//  - a cycle record whose thermal resistance estimate has risen by at least the thermal
//    criterion over its mean in the device's first RthReferenzSaetze usable cycle records.
//    The estimate is the junction temperature swing (TVM_ENDE - TVM_ANFANG) over the loss power
//    (string current SUMMENSTROM times the mean of VF_ANFANG and VF_ENDE);
//  - a record in which the stand reports that it stopped the device on one of its limits.
// Cycle records are those the charts of a stored test show: event 4 on a DUT position of a
// string. A device without any usable value is "keine Auswertung", never a lifetime.
#pragma once

#include "model/records.h"

#include <QString>
#include <QVector>

#include <array>
#include <limits>

// The two criteria in percent; a technician sets them per installation.
struct TLebensdauerKriterien {
    double VFAnstieg = 5.0;
    double RthAnstieg = 20.0;
};

// Cycle records whose thermal values form the reference of a device.
constexpr int RthReferenzSaetze = 10;

// Event numbers the stand sends when it stops a device at one of its limits (temperature, VM,
// VF, gate voltage, gate current) and its "Stop on Error" when it names the device.
bool IstGrenzabschaltung(int EREIGNISNR);

enum class TLebensdauerStatus { KeineAuswertung, LaeuftNoch, Lebensende };
enum class TAusfallkriterium { Keins, VFAnstieg, RthAnstieg, Abschaltung };

struct TLebensdauerErgebnis {
    int Position = 0;
    TLebensdauerStatus Status = TLebensdauerStatus::KeineAuswertung;
    TAusfallkriterium Kriterium = TAusfallkriterium::Keins;
    qint32 Zyklus = 0;        // cycle of the end of life, or of the last cycle record while it runs
    int Ereignis = 0;         // the stand's event number when it stopped the device
    int Messungen = 0;        // cycle records of the device taken into account
    bool VFBewertet = false;  // at least one VF percentage could be formed
    bool RthBewertet = false; // the thermal reference was complete and a later record compared
    // Rises in percent at that cycle (the latest values that could be formed); NaN when none.
    double VFAnstieg = std::numeric_limits<double>::quiet_NaN();
    double TempHubAnstieg = std::numeric_limits<double>::quiet_NaN();
    double RthAnstieg = std::numeric_limits<double>::quiet_NaN();
};

// Fitted positions, indexed 1..26 like the header's arrays.
using TBelegung = std::array<bool, MaxPosition + 1>;

// Takes the records one at a time in their stored order (time, then cycle), so that a running
// test is evaluated as its records come and a stored one in one pass; every record costs the
// same small constant work.
class TLebensdauerAuswertung {
public:
    TLebensdauerAuswertung(const TBelegung &Belegung, const TLebensdauerKriterien &Kriterien);

    void Hinzufuegen(const TMessdatensatz &Satz);
    // One result per fitted position, in ascending position order.
    QVector<TLebensdauerErgebnis> Ergebnisse() const;

private:
    struct TPlatz {
        TLebensdauerErgebnis e;
        bool vfReferenzGesetzt = false;
        double vfReferenz = 0;
        int referenzSaetze = 0;
        double rthSumme = 0;
        double hubSumme = 0;
    };
    void Messung(TPlatz &p, const TMessdatensatz &s);
    void VFPruefen(TPlatz &p, double VF_ENDE, qint32 zyklus);
    void RthPruefen(TPlatz &p, const TMessdatensatz &s);
    static void Lebensende(TPlatz &p, TAusfallkriterium k, qint32 zyklus);

    TBelegung m_belegung{};
    TLebensdauerKriterien m_kriterien;
    std::array<TPlatz, MaxPosition + 1> m_platz{};
};

// All records of a test at once.
QVector<TLebensdauerErgebnis> LebensdauerBestimmen(const QVector<TMessdatensatz> &Saetze,
                                                   const TBelegung &Belegung,
                                                   const TLebensdauerKriterien &Kriterien);

// The operator's texts: the end-of-life cycle, "läuft noch" or "keine Auswertung"; and the
// criterion ("VF-Anstieg", "Rth-Anstieg", "Abschaltung Anlage", empty for none).
QString LebensdauerText(const TLebensdauerErgebnis &e);
QString KriteriumText(TAusfallkriterium k);
