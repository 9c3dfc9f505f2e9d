// The stand controller: its state machine (registered test, operating mode, calibration
// curve, pre-run, recording), its record memory and its answers to the operator's commands.
// Plain logic without sockets or timers: the server feeds it commands and elapsed time.
#pragma once

#include "Parameter.h"
#include "Pruefling.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <algorithm>
#include <array>
#include <deque>

namespace sim {

enum Betriebsart { Inaktiv = 0, Eichkurve = 1, Vorlauf = 2, Dauerversuch = 3 };

enum Ereignis {
    VorlaufStart = 1,
    VersuchStart = 2,
    EichkurveStart = 3,
    DZyklus = 4,
    VersuchsEndeDauer = 5,
    VersuchsEndeUser = 6,
    UserStop = 8,
    UserCont = 9,
    StopOnError = 10,
};

enum Fehlernummer {
    FehlerSpeichern = 101,
    FehlerAnlage = 102,
    AnlageNichtBereit = 104,
    KeinVersuch = 105,
    FehlerLesen = 106,
    FalscheBetriebsart = 107,
    KeineDaten = 108,
    TempOverflow = 110,
    VmOverflow = 111,
    VfOverflow = 112,
    DeltaI = 113,
    VGateOverflow = 114,
    IGateOverflow = 115,
    Rauchalarm = 116,
    FehlerLauda = 117,
    FehlerNetzteil = 118,
    FehlerDruckluft = 119,
    FehlerKuehlsystem = 120,
};

// Faults of the plant that a test or a trainee can switch on.
enum class Anlagenfehler {
    Stoerung,          // general plant fault
    Tuer,              // protective door open
    Lauda,             // chiller fault
    LaudaSicherung,    // chiller fuse blown
    NetzteilSicherung, // power supply fuse blown
    Druckluft,         // compressed air missing
    Kuehlwasser,       // cooling water missing
    Schluessel,        // key switch off
    Rauch,             // smoke alarm
    Anzahl
};

// Option names of the faults ("stoerung", "door", ...); false for an unknown name.
bool AnlagenfehlerAusName(const QString &name, Anlagenfehler &f);
QString AnlagenfehlerName(Anlagenfehler f);
QStringList AnlagenfehlerNamen();

// A time stamp on the wire: "yymmddhhnnss".
using TStempel = std::array<char, 12>;

// One stored data record, in wire units.
struct TDatensatz {
    TStempel zeit{};
    int auftragkey = 0;
    int nummer = 0;
    int zyklus = 0;
    int ereignis = 0;
    int index = 0;  // linear DUT index 1..18, 0 none
    int strang = 0; // 0 none
    std::array<int, 10> dut{};
    std::array<int, 4> strangwerte{};
};

// One calibration step: temperature (tenths) and measuring voltage of each position.
struct TEichpunkt {
    std::array<int, AnzahlPlaetze> temperatur{};
    std::array<int, AnzahlPlaetze> spannung{};
    bool letzter = false;
};

// Text of a record as the "D" reply carries it ("D417,yymmddhhnnss,17,...#") and back.
QByteArray DatensatzText(const TDatensatz &d);
bool DatensatzLesen(const QByteArray &text, TDatensatz &d);

// Told of every change to the registration and the record memory, for a log or a journal
// kept outside the model. Called after the change, before the command's reply goes out.
class TStandBeobachter {
public:
    virtual ~TStandBeobachter() = default;
    virtual void Registriert(const QByteArray &felder) = 0; // accepted "P" (fields without ";")
    virtual void Gespeichert(const TDatensatz &d) = 0;
    virtual void Ausgegeben(int nummer) = 0; // "D" handed out record nummer
    virtual void Abgemeldet() = 0;
};

struct TModellOptionen {
    quint64 seed = 1;
    int datensatzAlle = 500; // DUT records every this many cycles
    int ausfaelle = -1;      // DUTs that fail early; -1: one or two, drawn with the seed
    // Wear of every fitted DUT: its life (the cycle its forward voltage passes +5 %) drawn from
    // a Weibull distribution with this shape and scale (cycles). 0: off, only `ausfaelle` fail.
    double verschleissBeta = 0;
    double verschleissEta = 0;
    qint64 uhrOffsetMs = 0; // stand clock minus PC clock at start
    int maxOffen = 500000;  // records held and not yet handed out
};

class TStandModell {
public:
    explicit TStandModell(const TModellOptionen &o = {});

    // One complete command: its letter and fields without the ";" (the calibration command
    // is the bare "E"). Returns the whole reply including the terminating "#".
    QByteArray Befehl(const QByteArray &befehl);
    // The reply to a command that was cut off because it was too long.
    static QByteArray Zulang(char buchstabe);

    // Lets the given number of stand seconds pass (already multiplied by the speed).
    void Fortschreiten(double sekunden);

    void SetzeFehler(Anlagenfehler f, bool an);
    bool Fehler(Anlagenfehler f) const { return fehler[int(f)]; }

    QDateTime Uhr() const;
    // The stand clock as a time stamp; formatted once per second however often it is asked.
    TStempel Stempel() const;
    int Modus() const { return art; }
    int Auftragskey() const { return par.AUFTRAGKEY; }
    int Datensaetze() const { return letzteNr; }
    int Ausgegeben() const { return ausgegeben; }
    qint64 Zyklen() const { return zyklus; }
    const TStandParameter &Parameter() const { return par; }
    const TPruefling &Bauteil(int index0) const { return dut[index0]; }
    QString Zustand() const; // one line for the control channel
    const std::deque<TDatensatz> &Gehalten() const { return datensaetze; }

    // Nobody (nullptr) or one observer; it must outlive the model or be removed first.
    void SetzeBeobachter(TStandBeobachter *b) { beobachter = b; }

    // Restoring the record memory after a restart; the operating mode stays inactive.
    // Numbering starts after basis; records must follow on without a gap (false otherwise).
    void ZustandSetzen(int basis, int ausgegebenBis, qint64 zyklen);
    bool DatensatzUebernehmen(const TDatensatz &d);
    void AusgabeSetzen(int nummer);
    void ZyklenSetzen(qint64 n) { zyklus = std::max<qint64>(0, n); }
    // The station's record count from a parameter message (see ParameterUebernehmen).
    void ZaehlungFortsetzen(int anzahl);

private:
    // Commands (Standmodell.cpp)
    QByteArray Uhrstellen(const QByteArray &felder);
    QByteArray ParameterUebernehmen(const QByteArray &felder);
    QByteArray EichkurveStarten();
    QByteArray VorlaufStarten();
    QByteArray AufzeichnungStarten();
    QByteArray Anhalten(char buchstabe, bool beenden);
    QByteArray Abmelden();
    int StartVerweigert(int erlaubterModus) const;
    void NeueBauteile();
    void BauteileAnpassen(const TStandParameter &neu);
    void AusfaelleWaehlen();
    void VerschleissZiehen(const std::vector<int> &bestueckt);
    bool Bereit() const;
    int Anlagenstatus() const;
    int Fehlercode() const;

    // Running (Standlauf.cpp)
    void Ruhen(double sekunden);
    void Eichen(double sekunden);
    void Zyklen(double sekunden);
    void ZyklusAbschliessen(double periode);
    void StrangBelasten(int strang, double periode);
    int Grenzverletzung(const TPruefling &d) const;
    void Eichpunkt();
    bool GrenzenPruefen();
    void FehlerStopp(int nummer, int ort, int index, int strang);
    void Kuehlen(double sekunden);
    double Kuehlziel() const;
    double Lastdauer(int strang) const;
    double Periode() const;
    double Strangtemperatur(int strang) const;
    double Ruecklauf() const;
    void AktiveStelle(int &strang, int &position) const;
    void Speichern(int ereignis, int index, int strang);
    void RundeSpeichern();
    void DatensaetzeLeeren(int basis);
    void AlteVerwerfen();

    // Replies (Telegramme.cpp)
    QByteArray Statusantwort() const;
    QByteArray Anlagenflags() const;
    QByteArray Datenantwort();
    QByteArray Eichantwort();

    TModellOptionen opt;
    TStandBeobachter *beobachter = nullptr;
    TStandParameter par;
    quint64 testSeed = 0;
    int art = Inaktiv;
    std::array<TPruefling, AnzahlPlaetze> dut{};
    std::array<bool, int(Anlagenfehler::Anzahl)> fehler{};
    int fehlerNr = 0; // latched by a stop on error until the next start or log-off
    int fehlerOrt = 0;
    qint64 uhrOffsetMs = 0;
    mutable qint64 stempelSekunde = -1;
    mutable TStempel stempel{};

    double kuehlIst = 25, kuehlSoll = 25; // coolant, °C
    double leistung = 0;                  // W, mean load power of the last cycle
    std::array<double, 3> stromIst{};     // A, measured string currents of the last cycle
    double zyklusZeit = 0;                // s into the current cycle
    qint64 zyklus = 0;                    // cycles of the test
    qint64 vorlaufZyklen = 0;
    qint64 ruheMessung = 0;
    bool ersteRunde = false; // store a DUT round at the first recorded cycle

    std::deque<TDatensatz> datensaetze; // oldest first, numbers without gaps
    int letzteNr = 0;                   // number of the newest record
    int ausgegeben = 0;                 // number of the newest record handed out

    std::vector<int> eichSchritte; // tenths of °C
    int eichSchritt = 0;
    double eichWarten = 0;
    std::deque<TEichpunkt> eichPunkte;
};

} // namespace sim
