#include "auswertung/Weibull.h"

#include <algorithm>
#include <cmath>

namespace {

QString zuWenigAusfaelle(int ausfaelle) {
    return QStringLiteral("Keine Weibull-Auswertung: dafür sind mindestens %1 Ausfälle nötig, "
                          "bisher %2.")
        .arg(WeibullMindestausfaelle)
        .arg(ausfaelle);
}

// Johnson's adjusted ranks with Benard's median ranks, for the failures of sorted units.
QVector<TWeibullPunkt> Rangfolge(const QVector<TWeibullEinheit> &sortiert) {
    QVector<TWeibullPunkt> punkte;
    const int n = sortiert.size();
    double rang = 0;
    for (int i = 0; i < n; ++i) {
        if (!sortiert[i].Ausfall) continue;
        const int rueckwaerts = n - i; // units from this one on, itself included
        rang += (n + 1 - rang) / (1.0 + rueckwaerts);
        punkte.append({sortiert[i].Zyklen, rang, (rang - 0.3) / (n + 0.4)});
    }
    return punkte;
}

struct TGerade {
    bool ok = false;
    double achsenabschnitt = 0, steigung = 0, r = 0;
};

// Least squares of x on y.
TGerade XaufY(const QVector<double> &x, const QVector<double> &y) {
    const int n = x.size();
    double mx = 0, my = 0;
    for (int i = 0; i < n; ++i) {
        mx += x[i];
        my += y[i];
    }
    mx /= n;
    my /= n;
    double sxx = 0, syy = 0, sxy = 0;
    for (int i = 0; i < n; ++i) {
        sxx += (x[i] - mx) * (x[i] - mx);
        syy += (y[i] - my) * (y[i] - my);
        sxy += (x[i] - mx) * (y[i] - my);
    }
    TGerade g;
    if (!(sxx > 0) || !(syy > 0)) return g;
    g.steigung = sxy / syy;
    g.achsenabschnitt = mx - g.steigung * my;
    g.r = sxy / std::sqrt(sxx * syy);
    g.ok = g.steigung > 0 && std::isfinite(g.steigung);
    return g;
}

} // namespace

double WeibullSkala(double F) {
    return std::log(-std::log(1.0 - F));
}

double WeibullSkalaZurueck(double y) {
    return 1.0 - std::exp(-std::exp(y));
}

double WeibullVerteilung(double Beta, double Eta, double t) {
    return t > 0 ? 1.0 - std::exp(-std::pow(t / Eta, Beta)) : 0.0;
}

TWeibullErgebnis WeibullAuswerten(QVector<TWeibullEinheit> Einheiten) {
    Einheiten.erase(std::remove_if(Einheiten.begin(), Einheiten.end(),
                                   [](const TWeibullEinheit &e) {
                                       return !std::isfinite(e.Zyklen) || !(e.Zyklen > 0);
                                   }),
                    Einheiten.end());
    std::stable_sort(
        Einheiten.begin(), Einheiten.end(), [](const TWeibullEinheit &a, const TWeibullEinheit &b) {
            return a.Zyklen < b.Zyklen || (a.Zyklen == b.Zyklen && a.Ausfall && !b.Ausfall);
        });
    TWeibullErgebnis e;
    e.Einheiten = Einheiten.size();
    e.Punkte = Rangfolge(Einheiten);
    e.Ausfaelle = e.Punkte.size();
    if (e.Ausfaelle < WeibullMindestausfaelle) {
        e.Meldung = zuWenigAusfaelle(e.Ausfaelle);
        return e;
    }
    QVector<double> x, y;
    for (const TWeibullPunkt &p : e.Punkte) {
        x.append(std::log(p.Zyklen));
        y.append(WeibullSkala(p.F));
    }
    const TGerade g = XaufY(x, y);
    if (!g.ok) {
        e.Meldung = QStringLiteral("Keine Weibull-Auswertung: alle Ausfälle liegen beim selben "
                                   "Zyklus.");
        return e;
    }
    e.Gueltig = true;
    e.Beta = 1.0 / g.steigung;
    e.Eta = std::exp(g.achsenabschnitt);
    e.B10 = e.Eta * std::pow(-std::log(0.9), 1.0 / e.Beta);
    e.r = g.r;
    return e;
}

QVector<TWeibullEinheit> WeibullEinheiten(const QVector<TLebensdauerErgebnis> &Ergebnisse) {
    QVector<TWeibullEinheit> liste;
    for (const TLebensdauerErgebnis &e : Ergebnisse) {
        if (e.Status == TLebensdauerStatus::KeineAuswertung) continue;
        liste.append({double(e.Zyklus), e.Status == TLebensdauerStatus::Lebensende});
    }
    return liste;
}
