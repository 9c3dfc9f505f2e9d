// Both directions of the wire between two independent implementations, with values drawn from
// the input: the parameter message "P" the operator station formats (Parametertelegramm) read
// by the simulated stand (sim::ParameterLesen), and a data record the simulated stand formats
// (its "D" reply) read by the operator station's reply handler (TDatenantwort), and the
// stand's calibration replies "K" read into the calibration tables and the calibration file.
// What the wire can carry must arrive unchanged, at the wire's resolution (tenths where a field
// has tenths).
#include "Fuzzumgebung.h"

#include "app/Datenantwort.h"
#include "link/Anlagentexte.h"
#include "link/Parametertelegramm.h"
#include "model/Eichdaten.h"

#include "Parameter.h"
#include "Standmodell.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QFile>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

// The stand model keeps its records to itself; the harness puts one in as the stand's own
// recording would. Naming a private member in an explicit instantiation is allowed, and the
// friend function hands out the member pointer.
template <typename Tag, typename Tag::Typ Glied> struct Zugang {
    friend typename Tag::Typ glied(Tag) { return Glied; }
};
struct Datensaetze {
    using Typ = std::deque<sim::TDatensatz> sim::TStandModell::*;
    friend Typ glied(Datensaetze);
};
struct LetzteNr {
    using Typ = int sim::TStandModell::*;
    friend Typ glied(LetzteNr);
};
struct Ausgegeben {
    using Typ = int sim::TStandModell::*;
    friend Typ glied(Ausgegeben);
};
struct Eichpunkte {
    using Typ = std::deque<sim::TEichpunkt> sim::TStandModell::*;
    friend Typ glied(Eichpunkte);
};
template struct Zugang<Datensaetze, &sim::TStandModell::datensaetze>;
template struct Zugang<Eichpunkte, &sim::TStandModell::eichPunkte>;
template struct Zugang<LetzteNr, &sim::TStandModell::letzteNr>;
template struct Zugang<Ausgegeben, &sim::TStandModell::ausgegeben>;

[[noreturn]] void fehler(const char *was, const QString &mehr = {}) {
    std::fprintf(stderr, "%s %s\n", was, qPrintable(mehr));
    std::abort();
}

void gleich(const char *feld, double soll, double ist, const QString &telegramm) {
    if (soll != ist)
        fehler(feld, QStringLiteral("expected %1, read %2 in %3")
                         .arg(soll, 0, 'g', 17)
                         .arg(ist, 0, 'g', 17)
                         .arg(telegramm));
}

// Mostly values of a plausible size, sometimes anything a double can hold.
double wert(FuzzedDataProvider &f) {
    if (f.ConsumeBool()) return f.ConsumeFloatingPoint<double>();
    return f.ConsumeFloatingPointInRange<double>(-2.5e8, 2.5e8);
}

qint32 ganz(FuzzedDataProvider &f) {
    if (f.ConsumeBool()) return f.ConsumeIntegral<qint32>();
    return f.ConsumeIntegralInRange<qint32>(-300000, 300000);
}

bool imIntBereich(qint64 w) {
    return w >= std::numeric_limits<int>::min() && w <= std::numeric_limits<int>::max();
}

// ---- "P": operator station -> stand ----

struct TSollwerte {
    bool tragbar = true; // every field fits the stand's 32-bit integers
    qint64 zehntel(double w) {
        const qint64 r = RundeGerade(w * 10.0);
        tragbar = tragbar && imIntBereich(r);
        return r;
    }
    qint64 ganzzahl(double w) {
        const qint64 r = RundeGerade(w);
        tragbar = tragbar && imIntBereich(r);
        return r;
    }
    qint64 mal10(qint32 w) {
        tragbar = tragbar && imIntBereich(qint64(w) * 10);
        return qint64(w) * 10;
    }
};

TVersuchskopfDaten kopfAus(FuzzedDataProvider &f) {
    TVersuchskopfDaten k;
    k.AUFTRAGKEY =
        f.ConsumeBool() ? f.ConsumeIntegral<qint32>() : f.ConsumeIntegralInRange(1, 9999);
    k.WASSERKUEHLUNG = f.ConsumeBool();
    k.BELASTUNG_OHNEKUEHLUNG = f.ConsumeBool();
    k.GRENZEN_AKTIV = f.ConsumeBool();
    k.KUEHLTEMPERATUR = ganz(f);
    // The stand knows device kinds 1 (diode) and 2 (IGBT); any other kind is refused there.
    k.BAUTEILART = f.ConsumeBool() ? f.ConsumeIntegralInRange(1, 2) : ganz(f);
    for (int p : Pruefplaetze) {
        k.BELEGUNG_AKTUELL[size_t(p)] = f.ConsumeBool();
        k.TEMPZUORDNUNG[size_t(p)] = f.ConsumeIntegral<quint8>();
    }
    for (double *d : {&k.LASTSTROM, &k.MESSSTROM, &k.GATESPANNUNG, &k.LASTDAUER_T01_06,
                      &k.LASTDAUER_T11_16, &k.LASTDAUER_T21_26, &k.OT_DELTA_I, &k.OT_TC, &k.OT_VM,
                      &k.OT_VGATE, &k.OT_IGATE, &k.OT_VMANSTIEGPROZ})
        *d = wert(f);
    for (qint32 *i : {&k.MESSVERZOEGERUNG, &k.GESAMTZYKLUSANZAHL, &k.ANZAHLZYKLENBISHER,
                      &k.ANZAHLDATENSAETZE, &k.TK_START, &k.TK_INC, &k.TK_END})
        *i = ganz(f);
    return k;
}

void parameterPruefen(FuzzedDataProvider &f) {
    const TVersuchskopfDaten k = kopfAus(f);
    TEichkurvenEinstellungen e;
    e.TAU_Eichkurvenbestimmung = ganz(f);
    e.Zyklusdauer_Eichkurvenbestimmung = ganz(f);
    const QString telegramm = Parametertelegramm(k, e);
    if (!telegramm.startsWith(QLatin1Char('P')) || !telegramm.endsWith(QLatin1Char(';')))
        fehler("parameter message frame", telegramm);

    sim::TStandParameter p;
    const bool gelesen = sim::ParameterLesen(telegramm.mid(1).chopped(1).toLatin1(), p);

    TSollwerte s;
    const double laststrom = s.zehntel(k.LASTSTROM) / 10.0;
    const double messstrom = double(s.ganzzahl(k.MESSSTROM));
    const double gatespannung = double(s.ganzzahl(k.GATESPANNUNG));
    const double lastdauer[3] = {s.zehntel(k.LASTDAUER_T01_06) / 10.0,
                                 s.zehntel(k.LASTDAUER_T11_16) / 10.0,
                                 s.zehntel(k.LASTDAUER_T21_26) / 10.0};
    const double otDeltaI = double(s.ganzzahl(k.OT_DELTA_I));
    const double otTc = s.zehntel(k.OT_TC) / 10.0;
    const double otVm = double(s.ganzzahl(k.OT_VM));
    const double otVgate = double(s.ganzzahl(k.OT_VGATE));
    const double otIgate = s.zehntel(k.OT_IGATE) / 10.0;
    const double otAnstieg = double(s.ganzzahl(k.OT_VMANSTIEGPROZ));
    const double kuehl = s.mal10(k.KUEHLTEMPERATUR) / 10.0;
    const double tk[3] = {s.mal10(k.TK_START) / 10.0, s.mal10(k.TK_INC) / 10.0,
                          s.mal10(k.TK_END) / 10.0};
    bool artGueltig = true;
    for (int p : Pruefplaetze)
        if (k.BELEGUNG_AKTUELL[size_t(p)] && (k.BAUTEILART < 0 || k.BAUTEILART > 2))
            artGueltig = false;
    // What the stand refuses by its own rules: no test key, negative counters, unknown kinds.
    const bool annehmbar = s.tragbar && artGueltig && k.AUFTRAGKEY > 0 &&
                           k.GESAMTZYKLUSANZAHL >= 0 && k.ANZAHLZYKLENBISHER >= 0 &&
                           k.ANZAHLDATENSAETZE >= 0;
    if (gelesen != annehmbar)
        fehler(annehmbar ? "stand refused a valid parameter message"
                         : "stand took a parameter message it cannot hold",
               telegramm);
    if (!gelesen) return;

    gleich("AUFTRAGKEY", k.AUFTRAGKEY, p.AUFTRAGKEY, telegramm);
    gleich("WASSERKUEHLUNG", k.WASSERKUEHLUNG, p.WASSERKUEHLUNG, telegramm);
    gleich("BELASTUNG_OHNEKUEHLUNG", k.BELASTUNG_OHNEKUEHLUNG, p.BELASTUNG_OHNEKUEHLUNG, telegramm);
    gleich("KUEHLTEMPERATUR", kuehl, p.KUEHLTEMPERATUR, telegramm);
    gleich("LASTSTROM", laststrom, p.LASTSTROM, telegramm);
    gleich("MESSSTROM", messstrom, p.MESSSTROM, telegramm);
    gleich("MESSVERZOEGERUNG", k.MESSVERZOEGERUNG, p.MESSVERZOEGERUNG, telegramm);
    gleich("GATESPANNUNG", gatespannung, p.GATESPANNUNG, telegramm);
    for (int i = 0; i < 3; ++i)
        gleich("LASTDAUER", lastdauer[i], p.LASTDAUER[size_t(i)], telegramm);
    gleich("GESAMTZYKLUSANZAHL", k.GESAMTZYKLUSANZAHL, p.GESAMTZYKLUSANZAHL, telegramm);
    gleich("ANZAHLZYKLENBISHER", k.ANZAHLZYKLENBISHER, p.ANZAHLZYKLENBISHER, telegramm);
    gleich("ANZAHLDATENSAETZE", k.ANZAHLDATENSAETZE, p.ANZAHLDATENSAETZE, telegramm);
    gleich("GRENZEN_AKTIV", k.GRENZEN_AKTIV, p.GRENZEN_AKTIV, telegramm);
    gleich("OT_DELTA_I", otDeltaI, p.OT_DELTA_I, telegramm);
    gleich("OT_TC", otTc, p.OT_TC, telegramm);
    gleich("OT_VM", otVm, p.OT_VM, telegramm);
    gleich("OT_VGATE", otVgate, p.OT_VGATE, telegramm);
    gleich("OT_IGATE", otIgate, p.OT_IGATE, telegramm);
    gleich("OT_VMANSTIEGPROZ", otAnstieg, p.OT_VMANSTIEGPROZ, telegramm);
    gleich("TK_START", tk[0], p.TK_START, telegramm);
    gleich("TK_INC", tk[1], p.TK_INC, telegramm);
    gleich("TK_END", tk[2], p.TK_END, telegramm);
    gleich("TAU_Eichkurve", e.TAU_Eichkurvenbestimmung, p.TAU_Eichkurve, telegramm);
    gleich("Zyklusdauer_Eichkurve", e.Zyklusdauer_Eichkurvenbestimmung, p.Zyklusdauer_Eichkurve,
           telegramm);
    for (int i = 0; i < sim::AnzahlPlaetze; ++i) {
        const int pos = Pruefplaetze[size_t(i)];
        const bool belegt = k.BELEGUNG_AKTUELL[size_t(pos)];
        gleich("BAUTEILART", belegt ? k.BAUTEILART : 0, p.BAUTEILART[size_t(i)], telegramm);
        gleich("TEMPZUORDNUNG", belegt ? k.TEMPZUORDNUNG[size_t(pos)] : 0,
               p.TEMPZUORDNUNG[size_t(i)], telegramm);
    }
}

// ---- "D": stand -> operator station ----

sim::TStempel stempelAus(FuzzedDataProvider &f, QDateTime &soll) {
    const int j = f.ConsumeIntegralInRange(0, 99), mo = f.ConsumeIntegralInRange(1, 12);
    const int t = f.ConsumeIntegralInRange(1, 31), h = f.ConsumeIntegralInRange(0, 23);
    const int mi = f.ConsumeIntegralInRange(0, 59), se = f.ConsumeIntegralInRange(0, 59);
    const QByteArray text = QStringLiteral("%1%2%3%4%5%6")
                                .arg(j, 2, 10, QLatin1Char('0'))
                                .arg(mo, 2, 10, QLatin1Char('0'))
                                .arg(t, 2, 10, QLatin1Char('0'))
                                .arg(h, 2, 10, QLatin1Char('0'))
                                .arg(mi, 2, 10, QLatin1Char('0'))
                                .arg(se, 2, 10, QLatin1Char('0'))
                                .toLatin1();
    sim::TStempel s{};
    std::copy_n(text.constData(), s.size(), s.begin());
    // A day the calendar does not have (31 April) leaves soll invalid: such a record is refused.
    const QDate datum(2000 + j, mo, t);
    soll = datum.isValid() ? QDateTime(datum, QTime(h, mi, se)) : QDateTime();
    return s;
}

sim::TDatensatz datensatzAus(FuzzedDataProvider &f, QDateTime &zeit) {
    sim::TDatensatz d;
    d.zeit = stempelAus(f, zeit);
    // A stand's keys and running numbers are not negative and its records count from 1; the
    // program refuses anything else (the probe table's cases).
    d.auftragkey = f.ConsumeIntegralInRange(0, std::numeric_limits<int>::max());
    d.nummer = f.ConsumeIntegralInRange(1, std::numeric_limits<int>::max());
    d.zyklus = f.ConsumeIntegral<int>();
    d.ereignis = f.ConsumeIntegral<int>();
    // The stand's ranges: DUT index 0 (none) or 1..18, string 0 (none) or 1..3.
    d.index = f.ConsumeIntegralInRange(0, sim::AnzahlPlaetze);
    d.strang = f.ConsumeIntegralInRange(0, 3);
    for (int &w : d.dut)
        w = f.ConsumeIntegral<int>();
    // Status and function are 16-bit words at both ends.
    d.dut[6] = f.ConsumeIntegral<qint16>();
    d.dut[9] = f.ConsumeIntegral<qint16>();
    for (int &w : d.strangwerte)
        w = f.ConsumeIntegral<int>();
    return d;
}

// A stand with a registered test.
void anmelden(sim::TStandModell &stand) {
    TVersuchskopfDaten kopf;
    kopf.AUFTRAGKEY = 1;
    const QString p = Parametertelegramm(kopf, TEichkurvenEinstellungen());
    if (stand.Befehl(p.chopped(1).toLatin1()) != "P0#") fehler("stand refused the test");
}

QByteArray standantwort(const sim::TDatensatz &d) {
    sim::TStandModell stand;
    anmelden(stand);
    (stand.*glied(Datensaetze{})).push_back(d);
    stand.*glied(LetzteNr{}) = d.nummer;
    stand.*glied(Ausgegeben{}) = d.nummer - 1;
    return stand.Befehl("D");
}

void datensatzPruefen(FuzzedDataProvider &f) {
    QDateTime zeit;
    const sim::TDatensatz d = datensatzAus(f, zeit);
    const QByteArray antwort = standantwort(d);
    if (!antwort.startsWith('D') || !antwort.endsWith('#')) fehler("data reply frame", antwort);
    const QString text = QString::fromLatin1(antwort);

    TVersuchskopfDaten kopf;
    TMessdatensatz m;
    TAnlagenzustand anlage;
    QStringList eichliste;
    TSpooleinstellungen s;
    s.Datei = TFuzzumgebung::Instanz().Pfad() + QStringLiteral("/fehlt/spool.txt");
    // The status reply before the record told how many records the stand holds.
    anlage.Datensaetze_Anlage = d.nummer;
    TDatenantwort leser(kopf, m, anlage, eichliste, nullptr, s);
    leser.Hooks.ErrInfo = [](const QString &) {};
    // The letter and the terminator are cut off by Checkempfang.
    leser.Datenantwort(text.mid(1).chopped(1));

    if (!zeit.isValid()) {
        // Refused: nothing taken, nothing counted.
        gleich("AUFTRAGKEY (refused)", 0, m.AUFTRAGKEY, text);
        gleich("ANZAHLDATENSAETZE (refused)", 0, kopf.ANZAHLDATENSAETZE, text);
        return;
    }

    gleich("AUFTRAGKEY", d.auftragkey, m.AUFTRAGKEY, text);
    if (m.ZEITPUNKT != zeit)
        fehler("ZEITPUNKT", text + QStringLiteral(" ") + m.ZEITPUNKT.toString());
    gleich("ANZAHLDATENSAETZE", qMax(0, d.nummer), kopf.ANZAHLDATENSAETZE, text);
    gleich("ZYKLUSNR", d.zyklus, m.ZYKLUSNR, text);
    gleich("ANZAHLZYKLENBISHER", d.zyklus, kopf.ANZAHLZYKLENBISHER, text);
    gleich("EREIGNISNR", d.ereignis, m.EREIGNISNR, text);
    gleich("BAUTEILNR", d.index > 0 ? Pruefplaetze[size_t(d.index - 1)] : 0, m.BAUTEILNR, text);
    gleich("STRANG", d.strang, m.STRANG, text);
    const TBauteilwerte &w = m.Werte;
    const bool bauteil = d.index > 0;
    const double z = bauteil ? 1 : 0; // without a DUT its values stay untouched (zero)
    gleich("TEMP_MAX", z * d.dut[0] / 10.0, w.TEMP_MAX, text);
    gleich("TEMP_MIN", z * d.dut[1] / 10.0, w.TEMP_MIN, text);
    gleich("VF_ANFANG", z * d.dut[2], w.VF_ANFANG, text);
    gleich("VF_ENDE", z * d.dut[3], w.VF_ENDE, text);
    gleich("VM_ANFANG", z * d.dut[4], w.VM_ANFANG, text);
    gleich("VM_ENDE", z * d.dut[5], w.VM_ENDE, text);
    gleich("Bauteilstatus", z * d.dut[6], w.Bauteilstatus, text);
    gleich("IG", z * d.dut[7] / 10.0, w.IG, text);
    gleich("VG", z * d.dut[8], w.VG, text);
    gleich("FUNKTION", z * d.dut[9], w.FUNKTION, text);
    const double sz = d.strang > 0 ? 1 : 0;
    gleich("SUMMENSTROM", sz * d.strangwerte[0] / 10.0, m.SUMMENSTROM, text);
    gleich("TEMP", sz * d.strangwerte[1] / 10.0, m.TEMP, text);
    gleich("TEMPVorlauf", sz * d.strangwerte[2] / 10.0, m.TEMPVorlauf, text);
    gleich("TEMPRuecklauf", sz * d.strangwerte[3] / 10.0, m.TEMPRuecklauf, text);
}

// ---- "K": stand -> operator station -> calibration file -> tables ----

struct TPunkt {
    double spannung;
    double temperatur;
};

void tabelleVergleichen(const char *wo, const TEichtabelle &t, const QList<TPunkt> &soll,
                        const QString &text) {
    gleich(wo, double(soll.size()), t.Anzahl, text);
    for (int i = 0; i < soll.size(); ++i) {
        gleich(wo, soll[i].spannung, t.Spannung[size_t(i + 1)], text);
        gleich(wo, soll[i].temperatur, t.Temperatur[size_t(i + 1)], text);
    }
}

void eichdatenPruefen(FuzzedDataProvider &f) {
    sim::TStandModell stand;
    anmelden(stand);
    TVersuchskopfDaten kopf;
    kopf.VERSUCHSNR = QStringLiteral("FUZZ-K");
    TMessdatensatz m;
    TAnlagenzustand anlage;
    QStringList eichliste;
    TSpooleinstellungen s;
    s.Datei = TFuzzumgebung::Instanz().Pfad() + QStringLiteral("/fehlt/spool.txt");
    TDatenantwort leser(kopf, m, anlage, eichliste, nullptr, s);
    leser.Hooks.ErrInfo = [](const QString &t) { fehler("calibration reply refused:", t); };

    // Per linear index the points in the order a table keeps them: ascending voltage, a point
    // of equal voltage behind the earlier one. A point that is no plausible measurement stays
    // in the file but out of the tables.
    std::array<QList<TPunkt>, sim::AnzahlPlaetze> soll;
    bool fertig = false;
    QString alle;
    const int schritte = f.ConsumeIntegralInRange(1, 4);
    for (int n = 0; n < schritte; ++n) {
        sim::TEichpunkt p;
        for (int i = 0; i < sim::AnzahlPlaetze; ++i) {
            p.temperatur[size_t(i)] = ganz(f);
            p.spannung[size_t(i)] = ganz(f);
            QList<TPunkt> &l = soll[size_t(i)];
            const TPunkt neu{double(p.spannung[size_t(i)]), p.temperatur[size_t(i)] / 10.0};
            if (!EichpunktPlausibel(neu.temperatur, neu.spannung)) continue;
            qsizetype k = l.size();
            while (k > 0 && l[k - 1].spannung > neu.spannung)
                --k;
            l.insert(k, neu);
        }
        p.letzter = f.ConsumeBool();
        fertig = fertig || p.letzter;
        (stand.*glied(Eichpunkte{})).push_back(p);
        const QByteArray antwort = stand.Befehl("K");
        if (!antwort.startsWith('K') || !antwort.endsWith('#'))
            fehler("calibration frame", antwort);
        alle += QString::fromLatin1(antwort);
        leser.Eichantwort(QString::fromLatin1(antwort).mid(1).chopped(1));
    }
    if (kopf.KALIBRIERWERTE_VORHANDEN != fertig) fehler("calibration end flag", alle);

    // The calibration file written on the way gives the same tables when it is read again.
    QStringList datei;
    if (!EichlisteLaden(Eichdateiname(kopf.VERSUCHSNR), datei)) fehler("no calibration file");
    if (datei != eichliste) fehler("calibration file differs from the list", alle);
    TVersuchskopfDaten gelesen;
    const TEichlesung lesung = Eichkurve_Erstellen(gelesen, datei);
    if (!lesung.Geladen()) fehler("calibration file unreadable:", lesung.ErsterFehler);
    for (int i = 0; i < sim::AnzahlPlaetze; ++i) {
        const size_t pos = size_t(Pruefplaetze[size_t(i)]);
        tabelleVergleichen("table from the replies", kopf.Eichdaten[pos], soll[size_t(i)], alle);
        tabelleVergleichen("table from the file", gelesen.Eichdaten[pos], soll[size_t(i)], alle);
    }
    QFile::remove(Eichdateiname(kopf.VERSUCHSNR));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    TFuzzumgebung::Instanz();
    FuzzedDataProvider f(data, size);
    switch (f.ConsumeIntegralInRange(0, 2)) {
    case 0:
        datensatzPruefen(f);
        break;
    case 1:
        parameterPruefen(f);
        break;
    default:
        eichdatenPruefen(f);
    }
    return 0;
}
