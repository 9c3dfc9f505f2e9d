#include "lebensdauer/Lebensdauereinstellungen.h"

#include "bzlib/BZLIB_INI.h"
#include "bzlib/BZLIB_STR.h"

#include <cmath>

namespace {

const QString Sektion = QStringLiteral("ZYR418");
constexpr double Hoechstwert = 100.0;

double kriteriumLesen(const QString &key, double def) {
    const double gelesen = IniReadFloat(Sektion, key, def);
    if (std::isfinite(gelesen) && gelesen > 0 && gelesen <= Hoechstwert) return gelesen;
    EinstellungBegrenztMelden(Sektion, key, FloatToStrGeneral(gelesen), FloatToStrGeneral(def),
                              QStringLiteral("nicht im Bereich über 0 bis %1").arg(Hoechstwert));
    return def;
}

} // namespace

TLebensdauerKriterien LeseLebensdauerkriterien() {
    const TLebensdauerKriterien def;
    TLebensdauerKriterien k;
    k.VFAnstieg = kriteriumLesen(QStringLiteral("Lebensdauer_VF_Anstieg"), def.VFAnstieg);
    k.RthAnstieg = kriteriumLesen(QStringLiteral("Lebensdauer_Rth_Anstieg"), def.RthAnstieg);
    return k;
}
