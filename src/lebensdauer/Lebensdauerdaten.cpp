#include "lebensdauer/Lebensdauerdaten.h"

#include "bzlib/BZLIB_STR.h"

#include <cmath>

TBelegung LebensdauerBelegung(const TVersuchskopfDaten &Versuchskopf) {
    TBelegung b{};
    for (int p : Pruefplaetze)
        b[p] = Versuchskopf.BELEGUNG[p] || Versuchskopf.BELEGUNG_AKTUELL[p];
    return b;
}

void TLebensdauerdaten::Neu(const TBelegung &belegung, const TVersuchskopfDaten &kopf,
                            const TLebensdauerKriterien &k) {
    m_auswertung = TLebensdauerAuswertung(belegung, k);
    m_auftragkey = kopf.AUFTRAGKEY;
    m_belegung = belegung;
    m_kriterien = k;
    m_genommen = {};
    m_stromCursor = {};
}

// The string current at the cycle of a point: the string's point of the same cycle (records of a
// DUT carry the values of its string), else the header's load current.
double TLebensdauerdaten::Strom(const TStrangDaten &s, qint32 &cursor, double zyklus,
                                double ersatz) {
    const qint32 n = qMin<qint32>(s.Anzahl, qint32(s.ZYKLUSNR.size()));
    while (cursor < n && s.ZYKLUSNR[cursor] < zyklus)
        ++cursor;
    if (cursor < n && s.ZYKLUSNR[cursor] == zyklus && s.SUMMENSTROM.size() > cursor)
        return s.SUMMENSTROM[cursor];
    return ersatz;
}

bool TLebensdauerdaten::Aktualisieren(const TChartDaten &c, const TVersuchskopfDaten &kopf,
                                      const TLebensdauerKriterien &k) {
    const TBelegung belegung = LebensdauerBelegung(kopf);
    bool neu = kopf.AUFTRAGKEY != m_auftragkey || belegung != m_belegung ||
               k.VFAnstieg != m_kriterien.VFAnstieg || k.RthAnstieg != m_kriterien.RthAnstieg;
    for (int p : Pruefplaetze)
        neu = neu || c.Kanal[p].Anzahl < m_genommen[p];
    if (neu) Neu(belegung, kopf, k);
    bool geaendert = neu;
    TMessdatensatz s;
    s.EREIGNISNR = 4;
    for (int p : Pruefplaetze) {
        const TKanaldaten &kanal = c.Kanal[p];
        const TStrangDaten &strang = c.Strang[size_t(StrangVonPosition(p))];
        s.BAUTEILNR = p;
        s.STRANG = StrangVonPosition(p);
        for (qint32 i = m_genommen[p]; i < kanal.Anzahl; ++i) {
            s.ZYKLUSNR = qint32(kanal.ZYKLUSNR[i]);
            s.Werte.VF_ANFANG = kanal.VF_ANFANG[i];
            s.Werte.VF_ENDE = kanal.VF_ENDE[i];
            s.Werte.TVM_ANFANG = kanal.TVM_ANFANG[i];
            s.Werte.TVM_ENDE = kanal.TVM_ENDE[i];
            s.SUMMENSTROM = Strom(strang, m_stromCursor[p], kanal.ZYKLUSNR[i], kopf.LASTSTROM);
            m_auswertung.Hinzufuegen(s);
            geaendert = true;
        }
        m_genommen[p] = kanal.Anzahl;
    }
    if (geaendert) {
        m_ergebnisse = m_auswertung.Ergebnisse();
        m_weibull = WeibullAuswerten(WeibullEinheiten(m_ergebnisse));
    }
    return geaendert;
}

namespace {

QString zahl(double wert) {
    return std::isfinite(wert) ? FloatToStrNk(1, wert) : QString();
}

} // namespace

QByteArray LebensdauerCsv(const QVector<TLebensdauerErgebnis> &Ergebnisse,
                          const TWeibullErgebnis &Weibull) {
    const QString t = Formate().ListSeparator;
    const QString zeilenende = QStringLiteral("\r\n");
    QString text =
        QStringList(
            {QStringLiteral("POSITION"), QStringLiteral("LEBENSENDE"), QStringLiteral("ZYKLUS"),
             QStringLiteral("KRITERIUM"), QStringLiteral("VF_ANSTIEG_PROZENT"),
             QStringLiteral("TEMPHUB_ANSTIEG_PROZENT"), QStringLiteral("RTH_ANSTIEG_PROZENT")})
            .join(t) +
        zeilenende;
    for (const TLebensdauerErgebnis &e : Ergebnisse) {
        const bool zyklus = e.Status != TLebensdauerStatus::KeineAuswertung;
        text +=
            QStringList({QString::number(e.Position), LebensdauerText(e),
                         zyklus ? QString::number(e.Zyklus) : QString(), KriteriumText(e.Kriterium),
                         zahl(e.VFAnstieg), zahl(e.TempHubAnstieg), zahl(e.RthAnstieg)})
                .join(t) +
            zeilenende;
    }
    text += zeilenende;
    if (Weibull.Gueltig) {
        const auto zeile = [&](const QString &name, const QString &wert) {
            text += name + t + wert + zeilenende;
        };
        zeile(QStringLiteral("BETA"), FloatToStrNk(3, Weibull.Beta));
        zeile(QStringLiteral("ETA"), FloatToStrNk(0, Weibull.Eta));
        zeile(QStringLiteral("B10"), FloatToStrNk(0, Weibull.B10));
        zeile(QStringLiteral("R"), FloatToStrNk(4, Weibull.r));
        zeile(QStringLiteral("AUSFAELLE"), QString::number(Weibull.Ausfaelle));
        zeile(QStringLiteral("EINHEITEN"), QString::number(Weibull.Einheiten));
    } else {
        text += Weibull.Meldung + zeilenende;
    }
    return ToAnsi(text);
}
