#include "charts/Serienauswahl.h"

#include "model/records.h"

const QString FarbenSektion = QStringLiteral("Farben");

void AlleSerien_AnAus(TSerienauswahl &auswahl, bool wert) {
    for (int p : Pruefplaetze)
        auswahl[p] = wert;
    for (int i = Auswahl::VF_ANFANG; i <= Auswahl::Letzter; ++i)
        auswahl[i] = wert;
}

QString FarbSchluessel(int index) {
    if (index > 26) return QStringLiteral("Strang_%1").arg(index - 26);
    return QStringLiteral("Pruefling_%1").arg(index, 2, 10, QLatin1Char('0'));
}

namespace {

constexpr TColor bgr(int r, int g, int b) {
    return TColor((b << 16) | (g << 8) | r);
}

// Positions of one string differ in hue; the three strings use different hue sets, so that all
// 18 positions stay apart when every series is shown.
TColor positionsfarbe(int position) {
    static const TColor farben[18] = {bgr(31, 119, 180), bgr(214, 39, 40),   bgr(44, 160, 44),
                                      bgr(255, 127, 14), bgr(148, 103, 189), bgr(140, 86, 75),
                                      bgr(23, 190, 207), bgr(227, 119, 194), bgr(188, 189, 34),
                                      bgr(0, 0, 128),    bgr(128, 0, 0),     bgr(0, 128, 128),
                                      bgr(96, 96, 96),   bgr(255, 0, 255),   bgr(0, 100, 0),
                                      bgr(184, 134, 11), bgr(65, 105, 225),  bgr(255, 69, 0)};
    for (int k = 0; k < 18; ++k)
        if (Pruefplaetze[size_t(k)] == position) return farben[k];
    return TColor(position);
}

} // namespace

TColor StandardSerienfarbe(int index) {
    switch (index) {
    case 27:
        return bgr(0, 0, 192);
    case 28:
        return bgr(192, 0, 0);
    case 29:
        return bgr(0, 128, 0);
    default:
        return positionsfarbe(index);
    }
}

void LadeSerienfarben(TSerienfarben &farben) {
    farben.fill(0);
    for (int p : Pruefplaetze)
        farben[p] = IniReadColor(FarbenSektion, FarbSchluessel(p), StandardSerienfarbe(p));
    for (int s = 1; s <= 3; ++s) {
        const int i = StrangFarbindex(s);
        farben[i] = IniReadColor(FarbenSektion, FarbSchluessel(i), StandardSerienfarbe(i));
    }
}

void SpeichereSerienfarben(const TSerienfarben &farben) {
    for (int p : Pruefplaetze)
        IniWriteColor(FarbenSektion, FarbSchluessel(p), farben[p]);
    for (int s = 1; s <= 3; ++s)
        IniWriteColor(FarbenSektion, FarbSchluessel(StrangFarbindex(s)),
                      farben[StrangFarbindex(s)]);
}
