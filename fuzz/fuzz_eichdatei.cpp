// The calibration file reader: the input is the file. It is read as the program reads a test's
// calibration file or an import (EichlisteLaden, Eichkurve_Erstellen, EichImportLesen), the
// tables are checked, junction temperatures are interpolated from them, and the list is written
// back as the test's calibration file and read again, which must give the same lines and
// tables.
#include "Fuzzumgebung.h"

#include "bzlib/BZLIB_STR.h"
#include "charts/Eichdaten.h"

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

bool endlich(const TEichtabelle &t) {
    for (int k = 1; k <= t.Anzahl; ++k)
        if (!std::isfinite(t.Spannung[k]) || !std::isfinite(t.Temperatur[k])) return false;
    return true;
}

// Points 1..Anzahl ascending by voltage. A table holding NaN or infinite values has no order
// ("NaN" and "Inf" are numbers to the reader); only its point count is checked.
void tabellePruefen(const TVersuchskopfDaten &k, int p) {
    const TEichtabelle &t = k.Eichdaten[size_t(p)];
    if (t.Anzahl < 0 || t.Anzahl > MaxEichpunkte) fehler("point count out of range");
    if (p == 0 && t.Anzahl != 0) fehler("table of position 0 filled");
    if (!endlich(t)) return;
    for (int i = 2; i <= t.Anzahl; ++i)
        if (t.Spannung[i - 1] > t.Spannung[i]) fehler("table not sorted", QString::number(p));
    for (double v : {-1e6, -1.0, 0.0, 0.5, 300.0, 1834.0, 1e6}) {
        if (!std::isfinite(tvj(k, p, v))) fehler("tvj not finite");
    }
    for (int i = 1; i <= t.Anzahl; ++i)
        if (!std::isfinite(tvj(k, p, t.Spannung[i]))) fehler("tvj not finite at a point");
}

bool gleicheTabellen(const TVersuchskopfDaten &a, const TVersuchskopfDaten &b) {
    for (int p = 0; p <= MaxPosition; ++p) {
        const TEichtabelle &x = a.Eichdaten[size_t(p)];
        const TEichtabelle &y = b.Eichdaten[size_t(p)];
        if (x.Anzahl != y.Anzahl) return false;
        for (int i = 1; i <= x.Anzahl; ++i) {
            // NaN equals NaN here: the same text gives the same value.
            const bool sGleich = x.Spannung[i] == y.Spannung[i] ||
                                 (std::isnan(x.Spannung[i]) && std::isnan(y.Spannung[i]));
            const bool tGleich = x.Temperatur[i] == y.Temperatur[i] ||
                                 (std::isnan(x.Temperatur[i]) && std::isnan(y.Temperatur[i]));
            if (!sGleich || !tGleich) return false;
        }
    }
    return true;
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
    for (int p : Pruefplaetze)
        kopf.BELEGUNG_AKTUELL[size_t(p)] = p % 2 == 1;
    QStringList liste;
    if (!EichlisteLaden(datei, liste)) fehler("calibration file not read");
    QString text;
    const bool ok = Eichkurve_Erstellen(kopf, liste, &text);
    if (!ok && text.isEmpty()) fehler("conversion error without text");
    kopf.KALIBRIERWERTE_VORHANDEN = true;
    for (int p = 0; p <= MaxPosition; ++p)
        tabellePruefen(kopf, p);

    // The import reads the same file to the same tables.
    const TEichimport import = EichImportLesen(kopf, datei);
    if (import.ok != ok || import.Eichdatenliste != liste) fehler("import differs from load");

    // Written as the test's calibration file and read back: the same lines, the same tables.
    if (!EichlisteSpeichern(kopf.VERSUCHSNR, liste)) fehler("calibration file not written");
    QStringList wieder;
    if (!EichlisteLaden(Eichdateiname(kopf.VERSUCHSNR), wieder)) fehler("written file not read");
    if (wieder != liste)
        fehler("lines changed by writing and reading", liste.join(QLatin1Char('|')) +
                                                           QStringLiteral(" -> ") +
                                                           wieder.join(QLatin1Char('|')));
    TVersuchskopfDaten zweiter = kopf;
    const bool ok2 = Eichkurve_Erstellen(zweiter, wieder);
    if (ok2 != ok || !gleicheTabellen(kopf, zweiter)) fehler("tables changed by writing");
    QFile::remove(datei);
    QFile::remove(Eichdateiname(kopf.VERSUCHSNR));
    return 0;
}
