#include "charts/Chartanzeige.h"

#include "bzlib/BZInit.h"
#include "bzlib/platform_ui.h"
#include "charts/Achsenticker.h"
#include "charts/uFoSetupcharts.h"
#include "model/Eichdaten.h"

#include <QPointer>

namespace {

enum TGruppe { grT, grUI, grTV, grUd };

// One measured quantity of a DUT position: its series on the history chart and the pre-run
// chart of its group. Quantities on one chart differ in line style, positions in colour.
struct TGroessenDef {
    const char *praefix;
    int flag;
    TGruppe gruppe;
    bool rechts;
    Qt::PenStyle stil;
    const char *legende;
};

const TGroessenDef groessen[GroessenAnzahl] = {
    {"Temp_Max_", Auswahl::TEMP_MAX, grT, false, Qt::SolidLine, "Temp Max"},
    {"Temp_Min_", Auswahl::TEMP_MIN, grT, false, Qt::DashLine, "Temp Min"},
    {"VFL_Anf_", Auswahl::VF_ANFANG, grUI, false, Qt::SolidLine, "Vf Anfang"},
    {"VFL_End_", Auswahl::VF_ENDE, grUI, false, Qt::DashLine, "Vf Ende"},
    {"VFM_Anf_", Auswahl::VM_ANFANG, grUI, false, Qt::DotLine, "Vm Anfang"},
    {"tVFM_Anf_", Auswahl::TVM_ANFANG, grTV, false, Qt::SolidLine, "tVm Anfang"},
    {"VFM_End_", Auswahl::VM_ENDE, grUI, false, Qt::DashDotLine, "Vm Ende"},
    {"tVFM_End_", Auswahl::TVM_ENDE, grTV, false, Qt::DashLine, "tVm Ende"},
    {"VF%_", Auswahl::ChartUd, grUd, false, Qt::SolidLine, "VF %"},
    {"IG_", Auswahl::IG, grUI, true, Qt::DashDotDotLine, "IG"},
    {"VG_", Auswahl::VG, grUI, false, Qt::CustomDashLine, "VG"},
};

QPen stift(const QColor &farbe, Qt::PenStyle stil) {
    QPen pen(farbe);
    pen.setStyle(stil);
    if (stil == Qt::CustomDashLine) pen.setDashPattern({8, 3, 2, 3});
    return pen;
}

QString zweistellig(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

void faerben(QCPGraph *g, const QColor &farbe) {
    if (!g) return;
    QPen pen = g->pen();
    pen.setColor(farbe);
    g->setPen(pen);
}

void zeigen(QCPGraph *g, bool an) {
    if (g) g->setVisible(an);
}

} // namespace

double VorlaufEnde(double t0, double jetzt) {
    static const int stunden[] = {2, 3, 6, 9, 12};
    double ende = t0 + 3600.0;
    for (int h : stunden)
        if (jetzt > ende) ende = t0 + h * 3600.0;
    return jetzt > ende ? jetzt : ende;
}

TChartanzeige::TChartanzeige(TChartDaten &Chartdaten, const TVersuchskopfDaten &Versuchskopf,
                             QObject *parent)
    : QObject(parent), mChartdaten(Chartdaten), mVersuchskopf(Versuchskopf) {
    AktionSetup = new QAction(QStringLiteral("Setup"), this);
    AktionVorlaufLoeschen = new QAction(QStringLiteral("Vorlauf löschen"), this);
    connect(AktionSetup, &QAction::triggered, this, &TChartanzeige::Setup1Click);
    connect(AktionVorlaufLoeschen, &QAction::triggered, this,
            &TChartanzeige::Vorlaufloeschen1Click);

    LadeSerienfarben(Serienfarbe);
    diagrammeAnlegen();
    for (int p : Pruefplaetze)
        positionsserienAnlegen(p);
    for (int s = 1; s <= 3; ++s)
        strangserienAnlegen(s);
    GrenzwertX = {0, 0};
    GrenzwertY = {0, 0};
    Showallseries(true);
    ChartauswahlAnwenden();
}

TChartanzeige::~TChartanzeige() {
    // Pages the main window has not taken over are ours to free.
    const QList<QPointer<QWidget>> eigene = {mSetup, mSeiteVorlauf, mSeiteWerteverlauf,
                                             mSeiteEichkurven};
    for (const QPointer<QWidget> &w : eigene)
        if (w && !w->parentWidget()) delete w.data();
}

TDiagramm *TChartanzeige::diagramm(const QString &name, const QString &unten, const QString &links,
                                   const QString &rechts, bool zeitachse) {
    auto *d = new TDiagramm(name);
    d->AchseEinrichten(d->xAxis, unten);
    d->AchseEinrichten(d->yAxis, links);
    d->AchseEinrichten(d->yAxis2, rechts, !rechts.isNull());
    if (zeitachse) {
        auto ticker = QSharedPointer<TZeitTicker>::create(d->xAxis);
        ticker->setDateTimeFormat(QStringLiteral("hh:mm"));
        d->xAxis->setTicker(ticker);
    } else {
        d->xAxis->setTicker(QSharedPointer<TLesbarerTicker>::create(d->xAxis, true));
        d->xAxis->setNumberFormat(QStringLiteral("f"));
        d->xAxis->setNumberPrecision(0);
    }
    d->BestuecktSetzen([this](int farbindex) { return bestueckt(farbindex); });
    d->ZusatzAktion(AktionSetup);
    if (zeitachse) d->ZusatzAktion(AktionVorlaufLoeschen);
    return d;
}

void TChartanzeige::diagrammeAnlegen() {
    const QString keiner;
    const QString grad = QStringLiteral("[°C]");
    const QString mv = QStringLiteral("[mV]");
    const QString ua = QStringLiteral("[µA]");
    const QString zyklus = QStringLiteral("[Zyklus]");
    const QString ampere = QStringLiteral("[A]");
    Vorlauf_T = diagramm(QStringLiteral("Vorlauf_T"), keiner, grad, keiner, true);
    Vorlauf_ui = diagramm(QStringLiteral("Vorlauf_ui"), keiner, mv, ua, true);
    Vorlauf_tv = diagramm(QStringLiteral("Vorlauf_tv"), keiner, grad, keiner, true);
    Vorlauf_Strang = diagramm(QStringLiteral("Vorlauf_Strang"), keiner, ampere, grad, true);
    Chart_t = diagramm(QStringLiteral("Chart_t"), zyklus, grad, keiner, false);
    Chart_ui = diagramm(QStringLiteral("Chart_ui"), zyklus, mv, ua, false);
    Chart_tv = diagramm(QStringLiteral("Chart_tv"), zyklus, grad, keiner, false);
    Chart_Ud = diagramm(QStringLiteral("Chart_Ud"), zyklus, QStringLiteral("[%]"), keiner, false);
    Chart_Strang = diagramm(QStringLiteral("Chart_Strang"), zyklus, ampere, grad, false);
    Chart_Ud->FesterBereich(Chart_Ud->yAxis, 0, 120);
    for (TDiagramm *d : {Vorlauf_Strang, Chart_Strang}) {
        d->yAxis->setLabelColor(Qt::red);
        d->yAxis->setTickLabelColor(Qt::red);
    }

    Eichkurven = new TDiagramm(QStringLiteral("Eichkurven"));
    Eichkurven->AchseEinrichten(Eichkurven->xAxis, grad);
    Eichkurven->AchseEinrichten(Eichkurven->yAxis, mv);
    Eichkurven->FesterBereich(Eichkurven->xAxis, 0, 200);
    Eichkurven->xAxis->setNumberFormat(QStringLiteral("f"));
    Eichkurven->xAxis->setNumberPrecision(1);
    Eichkurven->ZusatzAktion(AktionSetup);
    Eichkurven->BestuecktSetzen([this](int farbindex) { return bestueckt(farbindex); });

    SerGrenzwert = Chart_Ud->addGraph();
    SerGrenzwert->setName(QStringLiteral("Grenzwert"));
    SerGrenzwert->setPen(QPen(Qt::red, 2));
    SerGrenzwert->setSelectable(QCP::stNone);
    TSerienlegende grenze{QStringLiteral("Grenzwert"), QPen(Qt::red, 2), 0, {}, {}};
    // The line holds two zeros until a test with a limit was shown.
    grenze.zeigtWerte = [this] {
        for (auto it = SerGrenzwert->data()->constBegin(); it != SerGrenzwert->data()->constEnd();
             ++it)
            if (it->key != 0 || it->value != 0) return true;
        return false;
    };
    Chart_Ud->SerieEintragen(SerGrenzwert, grenze);

    mSeiteVorlauf = new TChartseite({Vorlauf_T, Vorlauf_ui, Vorlauf_tv, Vorlauf_Strang});
    mSeiteWerteverlauf = new TChartseite({Chart_t, Chart_ui, Chart_tv, Chart_Ud, Chart_Strang});
    mSeiteEichkurven = new TChartseite({Eichkurven});
    mSeiteVorlauf->setObjectName(QStringLiteral("Vorlauf"));
    mSeiteWerteverlauf->setObjectName(QStringLiteral("Werteverlauf"));
    mSeiteEichkurven->setObjectName(QStringLiteral("Eichkurvenseite"));
}

// A position is fitted when the test has it fitted now or had it at its start; a string when one
// of its positions is.
bool TChartanzeige::bestueckt(int farbindex) const {
    if (farbindex <= MaxPosition) return btaktiv(mVersuchskopf, farbindex);
    const int s = farbindex - StrangFarbindex(0);
    for (int p : Pruefplaetze)
        if (StrangVonPosition(p) == s && btaktiv(mVersuchskopf, p)) return true;
    return false;
}

TVerlaufsgraph *TChartanzeige::serieAnlegen(TDiagramm *d, bool rechts, const QString &titel,
                                            const TSerienlegende &legende) {
    auto *g = new TVerlaufsgraph(d->xAxis, rechts ? d->yAxis2 : d->yAxis);
    g->setName(titel);
    d->SerieEintragen(g, legende);
    return g;
}

void TChartanzeige::positionsserienAnlegen(int position) {
    const QColor farbe = ColorToQColor(Serienfarbe[position]);
    const TDiagramm *verlauf[] = {Chart_t, Chart_ui, Chart_tv, Chart_Ud};
    TDiagramm *vorlauf[] = {Vorlauf_T, Vorlauf_ui, Vorlauf_tv, nullptr};
    for (int g = 0; g < GroessenAnzahl; ++g) {
        const TGroessenDef &def = groessen[g];
        const QString titel = QLatin1String(def.praefix) + zweistellig(position);
        const TSerienlegende legende{QLatin1String(def.legende),
                                     stift(Qt::darkGray, def.stil),
                                     position,
                                     zweistellig(position),
                                     {}};
        TDiagramm *v = const_cast<TDiagramm *>(verlauf[def.gruppe]);
        mSer[position][g] = serieAnlegen(v, def.rechts, titel, legende);
        mSer[position][g]->setPen(stift(farbe, def.stil));
        if (TDiagramm *vd = vorlauf[def.gruppe]) {
            mVor[position][g] = serieAnlegen(vd, def.rechts, titel, legende);
            mVor[position][g]->setPen(stift(farbe, def.stil));
        }
    }
    QCPGraph *eich = Eichkurven->addGraph();
    Eichkurven->SerieEintragen(eich, {{}, {}, position, zweistellig(position), {}});
    eich->setName(QStringLiteral("mV/°C_") + zweistellig(position));
    eich->setLineStyle(QCPGraph::lsLine);
    eich->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssSquare, 3));
    eich->setPen(QPen(farbe));
    eich->setSelectable(QCP::stNone);
    mEich[position] = eich;
}

void TChartanzeige::strangserienAnlegen(int s) {
    const QColor farbe = ColorToQColor(Serienfarbe[StrangFarbindex(s)]);
    const QString nr = QString::number(s);
    const int index = StrangFarbindex(s);
    const QString text = QStringLiteral("S") + nr;
    const TSerienlegende temp{
        QStringLiteral("Temperatur"), stift(Qt::darkGray, Qt::DashLine), index, text, {}};
    const TSerienlegende strom{QStringLiteral("Strom"), QPen(Qt::darkGray), index, text, {}};
    mSerTemp[s] = serieAnlegen(Chart_Strang, true, QStringLiteral("Temperatur_S") + nr, temp);
    mVorTemp[s] = serieAnlegen(Vorlauf_Strang, true, QStringLiteral("Temperatur_S") + nr, temp);
    mSerStrom[s] = serieAnlegen(Chart_Strang, false, QStringLiteral("Summenstrom_S") + nr, strom);
    mVorStrom[s] = serieAnlegen(Vorlauf_Strang, false, QStringLiteral("Summenstrom_S") + nr, strom);
    for (TVerlaufsgraph *g : {mSerTemp[s], mVorTemp[s]})
        g->setPen(stift(farbe, Qt::DashLine));
    for (TVerlaufsgraph *g : {mSerStrom[s], mVorStrom[s]})
        g->setPen(stift(farbe, Qt::SolidLine));
}

QList<TDiagramm *> TChartanzeige::Verlaufsdiagramme() const {
    return {Chart_t, Chart_ui, Chart_tv, Chart_Ud, Chart_Strang};
}

QList<TDiagramm *> TChartanzeige::Vorlaufdiagramme() const {
    return {Vorlauf_T, Vorlauf_ui, Vorlauf_tv, Vorlauf_Strang};
}

void TChartanzeige::AlleSerien_AnAus(bool Wert) {
    ::AlleSerien_AnAus(Serienauswahl, Wert);
}

void TChartanzeige::Showallseries(bool Wert) {
    AlleSerien_AnAus(Wert);
    for (TDiagramm *d : Verlaufsdiagramme() + Vorlaufdiagramme()) {
        d->setVisible(Wert);
        for (int i = 0; i < d->graphCount(); ++i)
            d->graph(i)->setVisible(Wert);
    }
    resizeAnzeigen();
    neuzeichnen(Verlaufsdiagramme() + Vorlaufdiagramme(), true);
}

void TChartanzeige::positionAnwenden(int p) {
    const QColor farbe = ColorToQColor(Serienfarbe[p]);
    for (int g = 0; g < GroessenAnzahl; ++g) {
        const bool an = Serienauswahl[p] && Serienauswahl[groessen[g].flag];
        for (QCPGraph *serie :
             {static_cast<QCPGraph *>(mSer[p][g]), static_cast<QCPGraph *>(mVor[p][g])}) {
            zeigen(serie, an);
            faerben(serie, farbe);
        }
    }
    zeigen(mEich[p], Serienauswahl[p]);
    faerben(mEich[p], farbe);
}

void TChartanzeige::strangAnwenden(int s) {
    const QColor farbe = ColorToQColor(Serienfarbe[StrangFarbindex(s)]);
    const bool strang = Serienauswahl[Auswahl::Strang1 + s - 1];
    const bool strom = strang && Serienauswahl[Auswahl::Summenstrom];
    const bool temp = strang && Serienauswahl[Auswahl::Strangtemperatur];
    for (TVerlaufsgraph *g : {mSerStrom[s], mVorStrom[s]}) {
        zeigen(g, strom);
        faerben(g, farbe);
    }
    for (TVerlaufsgraph *g : {mSerTemp[s], mVorTemp[s]}) {
        zeigen(g, temp);
        faerben(g, farbe);
    }
}

void TChartanzeige::ChartauswahlAnwenden() {
    const bool t = Serienauswahl[Auswahl::ChartT];
    const bool ui = Serienauswahl[Auswahl::ChartUI];
    const bool tv = Serienauswahl[Auswahl::ChartTV];
    const bool strang = Serienauswahl[Auswahl::ChartStrang];
    Chart_t->setVisible(t);
    Vorlauf_T->setVisible(t);
    Chart_ui->setVisible(ui);
    Vorlauf_ui->setVisible(ui);
    Chart_tv->setVisible(tv);
    Vorlauf_tv->setVisible(tv);
    Chart_Ud->setVisible(Serienauswahl[Auswahl::ChartUd]);
    Chart_Strang->setVisible(strang);
    Vorlauf_Strang->setVisible(strang);
    for (int p : Pruefplaetze)
        positionAnwenden(p);
    for (int s = 1; s <= 3; ++s)
        strangAnwenden(s);
    resizeAnzeigen();
    neuzeichnen(Verlaufsdiagramme() + Vorlaufdiagramme() + QList<TDiagramm *>{Eichkurven}, true);
}

void TChartanzeige::resizeAnzeigen() {
    for (TChartseite *seite : Seiten())
        if (seite->isVisible()) seite->Anordnen();
}

void TChartanzeige::LegendenAktualisieren() {
    for (TChartseite *seite : Seiten())
        seite->NeuzeichnenAnfordern();
}

void TChartanzeige::neuzeichnen(const QList<TDiagramm *> &diagramme, bool neuAusrichten) {
    for (TDiagramm *d : diagramme)
        d->NeuzeichnenAnfordern(neuAusrichten);
}

TFoSetupCharts *TChartanzeige::SetupDialog() {
    if (!mSetup) mSetup = new TFoSetupCharts(mSeiteWerteverlauf->window());
    return mSetup;
}

void TChartanzeige::Setup1Click() {
    SetupDialog()->Ausfuehren([this] { ChartauswahlAnwenden(); }, Serienauswahl, Serienfarbe);
    if (!Programmende) ChartauswahlAnwenden();
}
