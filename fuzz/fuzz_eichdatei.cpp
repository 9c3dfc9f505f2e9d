// The calibration file reader: the input is the file. It is read as the program reads a test's
// calibration file when the test is loaded, and as an import. Every table must hold only
// finite, plausible points in order, every junction temperature must be finite, every line must
// be a point, blank or counted as skipped, loading must leave the calibration flag alone, the
// import must take exactly a clean file, and the list written back as the test's calibration
// file and read again must give the same lines and tables.
#include "Fuzzumgebung.h"

#include "bzlib/BZLIB_STR.h"
#include "model/Eichdaten.h"

#include <QFile>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fehler(const char *was, const QString &mehr = {}) {
    std::fprintf(stderr, "%s %s\n", was, qPrintable(mehr));
    std::abort();
}

// Points 1..Anzahl finite, plausible and ascending by voltage; tvj finite everywhere.
void tabellePruefen(const TVersuchskopfDaten &k, int p) {
    const TEichtabelle &t = k.Eichdaten[size_t(p)];
    if (t.Anzahl < 0 || t.Anzahl > MaxEichpunkte) fehler("point count out of range");
    if (!IstPruefplatz(p) && t.Anzahl != 0) fehler("table of no DUT position filled");
    for (int i = 1; i <= t.Anzahl; ++i)
        if (!EichpunktPlausibel(t.Temperatur[size_t(i)], t.Spannung[size_t(i)]))
            fehler("point not plausible", QString::number(p));
    for (int i = 2; i <= t.Anzahl; ++i)
        if (t.Spannung[size_t(i - 1)] > t.Spannung[size_t(i)])
            fehler("table not sorted", QString::number(p));
    for (double v : {-1e300, -1e6, -1.0, 0.0, 0.5, 300.0, 1834.0, 1e6, 1e300})
        if (!std::isfinite(tvj(k, p, v))) fehler("tvj not finite");
    for (int i = 1; i <= t.Anzahl; ++i)
        if (!std::isfinite(tvj(k, p, t.Spannung[size_t(i)]))) fehler("tvj not finite at a point");
}

bool gleicheTabellen(const TVersuchskopfDaten &a, const TVersuchskopfDaten &b) {
    for (int p = 0; p <= MaxPosition; ++p) {
        const TEichtabelle &x = a.Eichdaten[size_t(p)];
        const TEichtabelle &y = b.Eichdaten[size_t(p)];
        if (x.Anzahl != y.Anzahl) return false;
        for (int i = 1; i <= x.Anzahl; ++i)
            if (x.Spannung[size_t(i)] != y.Spannung[size_t(i)] ||
                x.Temperatur[size_t(i)] != y.Temperatur[size_t(i)])
                return false;
    }
    return true;
}

int leereZeilen(const QStringList &liste) {
    int n = 0;
    for (const QString &z : liste)
        n += z.trimmed().isEmpty() ? 1 : 0;
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const TFuzzumgebung &u = TFuzzumgebung::Instanz();
    const QString datei = u.Pfad() + QStringLiteral("/eingabe.csv");
    {
        QFile f(datei);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) fehler("cannot write input");
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }

    TVersuchskopfDaten kopf;
    kopf.VERSUCHSNR = QStringLiteral("FUZZ-1");
    kopf.AUFTRAGKEY = 7;
    for (int p : Pruefplaetze)
        kopf.BELEGUNG_AKTUELL[size_t(p)] = p % 2 == 1;
    const bool kalibriert = size > 0 && (data[0] & 1) != 0;
    kopf.KALIBRIERWERTE_VORHANDEN = kalibriert;

    // Loading the test: whatever the file, the flag stays as stored.
    QStringList liste{QStringLiteral("stale")};
    const TEichlesung lesung = Eichdaten_Laden_und_Anzeigen(kopf, liste, datei);
    if (kopf.KALIBRIERWERTE_VORHANDEN != kalibriert) fehler("loading changed the flag");
    if (lesung.Zustand != TEichdateiZustand::Gelesen &&
        lesung.Zustand != TEichdateiZustand::ZuVieleZeilen &&
        lesung.Zustand != TEichdateiZustand::ZuVielePunkte)
        fehler("calibration file not read");
    if (!lesung.Geladen() && !liste.isEmpty()) fehler("list kept from a file not taken");
    if (lesung.Zeilen > MaxEichzeilen || (lesung.Geladen() && lesung.Zeilen != int(liste.size())))
        fehler("lines counted wrong");
    kopf.KALIBRIERWERTE_VORHANDEN = true;
    int punkte = 0;
    for (int p = 0; p <= MaxPosition; ++p) {
        tabellePruefen(kopf, p);
        punkte += kopf.Eichdaten[size_t(p)].Anzahl;
    }
    if (punkte != lesung.Punkte) fehler("points counted wrong");
    if (lesung.Geladen() &&
        lesung.Punkte + lesung.Uebersprungen + leereZeilen(liste) != lesung.Zeilen)
        fehler("a line neither point, blank nor skipped");
    if ((lesung.Uebersprungen > 0) != (lesung.ErsteFehlerzeile > 0) ||
        lesung.ErsteFehlerzeile > lesung.Zeilen)
        fehler("first skipped line wrong");
    const QString meldung = Eichmeldung(lesung, kopf);
    if (meldung.isEmpty() != (lesung.Geladen() && lesung.Uebersprungen == 0))
        fehler("message wrong", meldung);

    // The import takes exactly a clean file, to the same tables.
    const TEichimport import = EichImportLesen(kopf, datei);
    if (import.ok != (lesung.Geladen() && lesung.Uebersprungen == 0))
        fehler("import differs from load", import.Fehler);
    if (import.ok != import.Fehler.isEmpty()) fehler("import reason wrong");
    if (!lesung.Geladen()) {
        QFile::remove(datei);
        return 0;
    }
    if (import.ok && import.Eichdatenliste != liste) fehler("import lines differ from load");

    // Written as the test's calibration file and read back: the same lines, the same tables.
    if (!EichlisteSpeichern(kopf.VERSUCHSNR, liste)) fehler("calibration file not written");
    QStringList wieder;
    if (!EichlisteLaden(Eichdateiname(kopf.VERSUCHSNR), wieder)) fehler("written file not read");
    if (wieder != liste)
        fehler("lines changed by writing and reading", liste.join(QLatin1Char('|')) +
                                                           QStringLiteral(" -> ") +
                                                           wieder.join(QLatin1Char('|')));
    TVersuchskopfDaten zweiter = kopf;
    const TEichlesung zweite = Eichkurve_Erstellen(zweiter, wieder);
    if (zweite.Punkte != lesung.Punkte || zweite.Uebersprungen != lesung.Uebersprungen ||
        !gleicheTabellen(kopf, zweiter))
        fehler("tables changed by writing");
    QFile::remove(datei);
    QFile::remove(Eichdateiname(kopf.VERSUCHSNR));
    return 0;
}
