// Plain records shared by the link, the database module, the displays and the exporters.
#pragma once

#include <QDateTime>
#include <QString>

#include <array>

// The 18 DUT positions: string 1 = 1..6, string 2 = 11..16, string 3 = 21..26.
// Arrays indexed by position run 1..26 and leave 7..10 and 17..20 unused.
constexpr std::array<int, 18> Pruefplaetze = {1,  2,  3,  4,  5,  6,  11, 12, 13,
                                              14, 15, 16, 21, 22, 23, 24, 25, 26};
constexpr int MaxPosition = 26;

constexpr bool IstPruefplatz(int position) {
    return (position >= 1 && position <= 6) || (position >= 11 && position <= 16) ||
           (position >= 21 && position <= 26);
}

// The string (1..3) a position belongs to; 0 for no DUT position.
constexpr int StrangVonPosition(int position) {
    return IstPruefplatz(position) ? position / 10 + 1 : 0;
}

// The measured values of one DUT position (live, or the values block of a data record).
struct TBauteilwerte {
    double TEMP_MAX = 0;
    double TEMP_MIN = 0;
    double VF_ANFANG = 0;
    double VF_ENDE = 0;
    double VM_ANFANG = 0;
    double VM_ENDE = 0;
    double TVM_ANFANG = 0;
    double TVM_ENDE = 0;
    qint16 FUNKTION = 0;
    qint16 Bauteilstatus = 0;
    double IG = 0;
    double VG = 0;
};

// Indexed by position 1..26; index 0 and the gaps stay unused.
using TBauteilwerteArray = std::array<TBauteilwerte, MaxPosition + 1>;

// One received data record, one MESSDATEN row.
struct TMessdatensatz {
    qint32 AUFTRAGKEY = 0;
    QDateTime ZEITPUNKT;
    qint32 ZYKLUSNR = 0;
    qint32 BAUTEILNR = 0;
    qint32 STRANG = 0;
    qint32 EREIGNISNR = 0;
    QString EREIGNISTEXT;
    TBauteilwerte Werte;
    double SUMMENSTROM = 0;
    double TEMP = 0;
    double TEMPVorlauf = 0;
    double TEMPRuecklauf = 0;
};

// The plant status from the last status reply.
struct TAnlagenzustand {
    QDateTime Anlagenzeit;
    quint8 Anlagenstatus = 0; // 0 Standby, 1 in Betrieb, 2 Störung
    quint8 Betriebsart = 0;   // 0 Inaktiv, 1 Eichkurve, 2 Vorlauf, 3 Dauerversuch
    qint32 AnlagenAuftragskey = 0;
    bool VersuchAktiv = false;
    qint32 AktiverStrang = 0;
    qint32 AktiverPruefling = 0;
    qint32 Fehlercode = 0;
    qint32 Fehlerort = 0;
    bool LaudaBereit = false;
    bool KuehlwasserFehlt = false;
    bool LaudaStoerung = false;
    bool SchutztuerVerriegelt = false;
    bool NetzteilSiOK = false;
    bool LaudaSiOK = false;
    bool DruckluftOK = false;
    bool SchluesselAktiv = false;
    qint32 Counter_Anlage = 0;
    qint32 Datensaetze_Anlage = 0;
    double Temp_Ruecklauf = 0;
    double Temp_PKWVorlauf = 0;
    double Iststrom = 0;
    std::array<double, 4> Strangtemperatur{}; // index 1..3
    bool NeuerStatus = false;
};
