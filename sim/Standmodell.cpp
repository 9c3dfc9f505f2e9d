#include "Standmodell.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace sim {

namespace {

struct FehlerInfo {
    const char *name;
    int nummer;    // error number a running test stops with
    bool stoerung; // the plant reports status 2 while the fault lasts
};

constexpr std::array<FehlerInfo, int(Anlagenfehler::Anzahl)> FehlerTabelle = {{
    {"stoerung", FehlerAnlage, true},
    {"door", FehlerAnlage, true},
    {"chiller", FehlerLauda, true},
    {"chiller-fuse", FehlerLauda, true},
    {"supply-fuse", FehlerNetzteil, true},
    {"air", FehlerDruckluft, true},
    {"water", FehlerKuehlsystem, true},
    {"key", AnlageNichtBereit, false},
    {"smoke", Rauchalarm, true},
}};

QByteArray Antwort(char buchstabe, const QByteArray &inhalt) {
    return QByteArray(1, buchstabe) + inhalt + '#';
}

QByteArray Quittung(char buchstabe) {
    return Antwort(buchstabe, "0");
}

QByteArray Fehlerantwort(char buchstabe, int nummer) {
    return Antwort(buchstabe, 'E' + QByteArray::number(nummer));
}

bool Bekannt(char c) {
    return QByteArray("ZTDKPEVSABM").contains(c);
}

} // namespace

bool AnlagenfehlerAusName(const QString &name, Anlagenfehler &f) {
    for (int i = 0; i < int(Anlagenfehler::Anzahl); ++i) {
        if (name.compare(QLatin1String(FehlerTabelle[i].name), Qt::CaseInsensitive) == 0) {
            f = Anlagenfehler(i);
            return true;
        }
    }
    return false;
}

QString AnlagenfehlerName(Anlagenfehler f) {
    return QLatin1String(FehlerTabelle[int(f)].name);
}

QStringList AnlagenfehlerNamen() {
    QStringList namen;
    for (const auto &info : FehlerTabelle)
        namen << QLatin1String(info.name);
    return namen;
}

TStandModell::TStandModell(const TModellOptionen &o) : opt(o), uhrOffsetMs(o.uhrOffsetMs) {
    opt.datensatzAlle = std::max(1, opt.datensatzAlle);
    opt.maxOffen = std::max(1, opt.maxOffen);
}

QByteArray TStandModell::Befehl(const QByteArray &befehl) {
    if (befehl.isEmpty()) return {};
    const char c = befehl[0];
    const QByteArray felder = befehl.mid(1);
    switch (c) {
    case 'Z':
        return Statusantwort();
    case 'T':
        return Uhrstellen(felder);
    case 'D':
        return Datenantwort();
    case 'K':
        return Eichantwort();
    case 'P':
        return ParameterUebernehmen(felder);
    case 'E':
        return EichkurveStarten();
    case 'V':
        return VorlaufStarten();
    case 'S':
        return AufzeichnungStarten();
    case 'A':
        return Anhalten('A', false);
    case 'B':
        return Anhalten('B', true);
    case 'M':
        return Abmelden();
    default:
        return Antwort(c, "?");
    }
}

QByteArray TStandModell::Zulang(char buchstabe) {
    return Bekannt(buchstabe) ? Fehlerantwort(buchstabe, FehlerLesen) : Antwort(buchstabe, "?");
}

QDateTime TStandModell::Uhr() const {
    return QDateTime::currentDateTime().addMSecs(uhrOffsetMs);
}

TStempel TStandModell::Stempel() const {
    const qint64 ms = QDateTime::currentMSecsSinceEpoch() + uhrOffsetMs;
    if (ms / 1000 != stempelSekunde) {
        stempelSekunde = ms / 1000;
        const QByteArray text =
            QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyMMddHHmmss")).toLatin1();
        std::copy_n(text.constData(), std::min<qsizetype>(text.size(), 12), stempel.begin());
    }
    return stempel;
}

QByteArray TStandModell::Uhrstellen(const QByteArray &felder) {
    // "yymmddhhnnss", local time of the operator station, years of this century.
    const QByteArray text = felder.trimmed();
    int ziffern[6] = {};
    bool ok = text.size() == 12;
    for (int i = 0; ok && i < 6; ++i) {
        ok = GanzeZahl(text.mid(2 * i, 2), ziffern[i]) && ziffern[i] >= 0;
    }
    const QDate datum(2000 + ziffern[0], ziffern[1], ziffern[2]);
    const QTime zeit(ziffern[3], ziffern[4], ziffern[5]);
    if (!ok || !datum.isValid() || !zeit.isValid()) return Fehlerantwort('T', FehlerLesen);
    uhrOffsetMs = QDateTime::currentDateTime().msecsTo(QDateTime(datum, zeit));
    stempelSekunde = -1;
    return Quittung('T');
}

QByteArray TStandModell::ParameterUebernehmen(const QByteArray &felder) {
    TStandParameter neu;
    if (!ParameterLesen(felder, neu)) return Fehlerantwort('P', FehlerLesen);
    const bool gleich = par.AUFTRAGKEY > 0 && neu.AUFTRAGKEY == par.AUFTRAGKEY;
    // New values reach a calibration curve or a pre-run of the same test from its next step
    // or cycle on; nothing may change under a recording, nor may another test take over.
    if (art == Dauerversuch || (art != Inaktiv && !gleich))
        return Fehlerantwort('P', FalscheBetriebsart);
    if (gleich) {
        BauteileAnpassen(neu);
        ZaehlungFortsetzen(neu.ANZAHLDATENSAETZE);
        zyklus = std::max<qint64>(zyklus, neu.ANZAHLZYKLENBISHER);
        par = neu;
    } else {
        par = neu;
        testSeed = opt.seed ^ (quint64(quint32(par.AUFTRAGKEY)) << 32);
        DatensaetzeLeeren(par.ANZAHLDATENSAETZE);
        zyklus = par.ANZAHLZYKLENBISHER;
        eichPunkte.clear();
        fehlerNr = fehlerOrt = 0;
        NeueBauteile();
    }
    if (art != Eichkurve) kuehlSoll = Kuehlziel();
    if (beobachter) beobachter->Registriert(felder);
    return Quittung('P');
}

// The operator station says how many records of the test it holds. A record is handed out once
// and never again, whatever that count says; only when the station holds more than the stand
// ever stored (a stand that lost its memory) and nothing waits to be handed out does the
// numbering go on after the station's count.
void TStandModell::ZaehlungFortsetzen(int anzahl) {
    if (anzahl > letzteNr && ausgegeben == letzteNr) DatensaetzeLeeren(anzahl);
}

void TStandModell::ZustandSetzen(int basis, int ausgegebenBis, qint64 zyklen) {
    DatensaetzeLeeren(std::max(0, basis));
    ausgegeben = std::max(0, ausgegebenBis);
    ZyklenSetzen(zyklen);
}

bool TStandModell::DatensatzUebernehmen(const TDatensatz &d) {
    if (d.nummer != letzteNr + 1 || d.auftragkey != par.AUFTRAGKEY) return false;
    datensaetze.push_back(d);
    letzteNr = d.nummer;
    zyklus = d.zyklus;
    AlteVerwerfen();
    return true;
}

void TStandModell::AusgabeSetzen(int nummer) {
    ausgegeben = std::clamp(nummer, 0, letzteNr);
    AlteVerwerfen();
}

void TStandModell::NeueBauteile() {
    for (int i = 0; i < AnzahlPlaetze; ++i) {
        dut[i] = TPruefling{};
        if (par.Bestueckt(i)) {
            dut[i].Einsetzen(par.BAUTEILART[i], testSeed, i + 1, par.MESSSTROM, kuehlIst);
            dut[i].zyklen = par.ANZAHLZYKLENBISHER;
        }
    }
    AusfaelleWaehlen();
}

void TStandModell::BauteileAnpassen(const TStandParameter &neu) {
    for (int i = 0; i < AnzahlPlaetze; ++i) {
        if (neu.BAUTEILART[i] == par.BAUTEILART[i]) continue;
        dut[i] = TPruefling{};
        if (neu.Bestueckt(i)) {
            dut[i].Einsetzen(neu.BAUTEILART[i], testSeed, i + 1, neu.MESSSTROM, kuehlIst);
            dut[i].zyklen = zyklus;
        }
    }
}

// One or two fitted DUTs (or as many as the option says) wear out early: somewhere between a
// fifth and half of the planned cycles, or of 20,000 cycles for an open-ended test.
void TStandModell::AusfaelleWaehlen() {
    std::vector<int> bestueckt;
    for (int i = 0; i < AnzahlPlaetze; ++i)
        if (par.Bestueckt(i)) bestueckt.push_back(i);
    if (opt.verschleissBeta > 0 && opt.verschleissEta > 0) {
        VerschleissZiehen(bestueckt);
        return;
    }
    const auto r = [&](quint64 n) { return (Rauschen(testSeed, 900, n, 0) + 1) / 2; };
    int anzahl = opt.ausfaelle >= 0 ? opt.ausfaelle : 1 + int(r(0) * 2) % 2;
    anzahl = std::min<int>(anzahl, int(bestueckt.size()));
    const qint64 bisher = par.ANZAHLZYKLENBISHER;
    const qint64 spanne = par.GESAMTZYKLUSANZAHL > bisher ? par.GESAMTZYKLUSANZAHL - bisher : 20000;
    for (int n = 0; n < anzahl; ++n) {
        const int wahl = std::min<int>(int(r(1 + n) * bestueckt.size()), int(bestueckt.size()) - 1);
        const int index = bestueckt[wahl];
        bestueckt.erase(bestueckt.begin() + wahl);
        const qint64 dauer = std::max<qint64>(100, qint64(spanne * (0.2 + 0.3 * r(10 + n))));
        dut[index].AusfallBei(bisher + dauer * 2 / 5, bisher + dauer);
    }
}

// Every fitted DUT gets a life drawn with the seed from the Weibull distribution of the option,
// counted from the cycles done so far; its wear sets in at two fifths of it.
void TStandModell::VerschleissZiehen(const std::vector<int> &bestueckt) {
    const qint64 bisher = par.ANZAHLZYKLENBISHER;
    for (int index : bestueckt) {
        const double u =
            std::clamp((Rauschen(testSeed, 910, quint64(index), 0) + 1) / 2, 1e-12, 1 - 1e-12);
        const double leben =
            opt.verschleissEta * std::pow(-std::log(1 - u), 1 / opt.verschleissBeta);
        const qint64 dauer = std::max<qint64>(100, qint64(std::min(leben, 1e9)));
        dut[index].AusfallBei(bisher + dauer * 2 / 5, bisher + dauer);
    }
}

int TStandModell::StartVerweigert(int erlaubterModus) const {
    if (par.AUFTRAGKEY <= 0) return KeinVersuch;
    if (art != erlaubterModus) return FalscheBetriebsart;
    if (!Bereit()) return AnlageNichtBereit;
    return 0;
}

QByteArray TStandModell::EichkurveStarten() {
    if (const int nr = StartVerweigert(Inaktiv)) return Fehlerantwort('E', nr);
    const int start = qRound(par.TK_START * 10), ende = qRound(par.TK_END * 10);
    const int schritt = std::abs(qRound(par.TK_INC * 10));
    const int richtung = ende >= start ? 1 : -1;
    eichSchritte.clear();
    // A calibration table holds at most 50 points per position.
    for (int t = start; (ende - t) * richtung > 0 && schritt > 0 && eichSchritte.size() < 49;
         t += richtung * schritt)
        eichSchritte.push_back(t);
    if (schritt == 0 && start != ende) // no step width: the start and the end only
        eichSchritte.push_back(start);
    eichSchritte.push_back(ende);
    eichSchritt = 0;
    eichWarten = 0;
    eichPunkte.clear();
    fehlerNr = fehlerOrt = 0;
    kuehlSoll = eichSchritte.front() / 10.0;
    art = Eichkurve;
    return Quittung('E');
}

QByteArray TStandModell::VorlaufStarten() {
    if (const int nr = StartVerweigert(Inaktiv)) return Fehlerantwort('V', nr);
    fehlerNr = fehlerOrt = 0;
    vorlaufZyklen = 0;
    zyklusZeit = 0;
    kuehlSoll = Kuehlziel();
    art = Vorlauf;
    return Quittung('V');
}

QByteArray TStandModell::AufzeichnungStarten() {
    if (const int nr = StartVerweigert(Vorlauf)) return Fehlerantwort('S', nr);
    if (letzteNr - ausgegeben >= opt.maxOffen) return Fehlerantwort('S', FehlerSpeichern);
    Speichern(zyklus > 0 ? UserCont : VersuchStart, 0, 0);
    ersteRunde = true;
    art = Dauerversuch;
    return Quittung('S');
}

QByteArray TStandModell::Anhalten(char buchstabe, bool beenden) {
    if (par.AUFTRAGKEY <= 0) return Fehlerantwort(buchstabe, KeinVersuch);
    if (art == Inaktiv) return Fehlerantwort(buchstabe, FalscheBetriebsart);
    if (art == Dauerversuch) Speichern(beenden ? VersuchsEndeUser : UserStop, 0, 0);
    art = Inaktiv;
    kuehlSoll = Kuehlziel();
    return Quittung(buchstabe);
}

QByteArray TStandModell::Abmelden() {
    if (par.AUFTRAGKEY <= 0) return Fehlerantwort('M', KeinVersuch);
    if (art != Inaktiv) return Fehlerantwort('M', FalscheBetriebsart);
    par = TStandParameter{};
    dut = {};
    DatensaetzeLeeren(0);
    eichPunkte.clear();
    zyklus = vorlaufZyklen = 0;
    fehlerNr = fehlerOrt = 0;
    kuehlSoll = Kuehlziel();
    if (beobachter) beobachter->Abgemeldet();
    return Quittung('M');
}

void TStandModell::SetzeFehler(Anlagenfehler f, bool an) {
    const bool vorher = fehler[int(f)];
    fehler[int(f)] = an;
    if (an && !vorher && art != Inaktiv) FehlerStopp(FehlerTabelle[int(f)].nummer, 0, 0, 0);
}

bool TStandModell::Bereit() const {
    return std::none_of(fehler.begin(), fehler.end(), [](bool b) { return b; });
}

int TStandModell::Anlagenstatus() const {
    if (fehlerNr > 0) return 2;
    for (int i = 0; i < int(Anlagenfehler::Anzahl); ++i)
        if (fehler[i] && FehlerTabelle[i].stoerung) return 2;
    return art != Inaktiv ? 1 : 0;
}

int TStandModell::Fehlercode() const {
    if (fehlerNr > 0) return fehlerNr;
    for (int i = 0; i < int(Anlagenfehler::Anzahl); ++i)
        if (fehler[i]) return FehlerTabelle[i].nummer;
    return 0;
}

QString TStandModell::Zustand() const {
    QStringList aktiv;
    for (int i = 0; i < int(Anlagenfehler::Anzahl); ++i)
        if (fehler[i]) aktiv << QLatin1String(FehlerTabelle[i].name);
    return QStringLiteral("mode=%1 key=%2 cycle=%3 records=%4 handed=%5 calib=%6 error=%7 "
                          "faults=%8")
        .arg(art)
        .arg(par.AUFTRAGKEY)
        .arg(zyklus)
        .arg(letzteNr)
        .arg(ausgegeben)
        .arg(eichPunkte.size())
        .arg(Fehlercode())
        .arg(aktiv.isEmpty() ? QStringLiteral("none") : aktiv.join(','));
}

} // namespace sim
