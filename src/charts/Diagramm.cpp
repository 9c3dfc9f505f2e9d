/*
 * Implements a QCustomPlot chart that fits its automatic axes to its visible series and keeps a
 * legend of its quantities in a second layout column. Once a TChartseite sets mSeite, the chart
 * shares its bottom-axis range and axis mode with the page's other charts and leaves replots to
 * the page. Layout has two modes: Bedarf(true) measures the chart's own margins, and Bedarf(false)
 * lays it out with the page margins passed in through Ausrichten and records any growth, which
 * BrauchtMehrPlatz reports so the page can arrange again. Without a page, a single-shot timer
 * coalesces replots and each layout measures the chart by itself.
 */
#include "charts/Diagramm.h"

#include "bzlib/BZInit.h"
#include "bzlib/BZLIB_STR.h"
#include "charts/Achsenticker.h"
#include "charts/Chartseite.h"
#include "charts/Diagrammeigenschaften.h"

#include <QContextMenuEvent>
#include <QFileDialog>
#include <QMenu>

#include <cmath>

namespace {

constexpr int NeuzeichnenMs = 40;

// A comma as decimal separator selects the German locale, anything else the C locale; group
// separators are left out so that tick labels such as 1234,5 stay short.
QLocale zahlenLocale() {
    QLocale locale =
        Formate().DecimalSeparator == QLatin1Char(',') ? QLocale(QLocale::German) : QLocale::c();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

} // namespace

TDiagramm::TDiagramm(const QString &name, QWidget *parent) : QCustomPlot(parent) {
    setObjectName(name);
    setBackground(Qt::white);
    setLocale(zahlenLocale());
    setNoAntialiasingOnDrag(true);
    setPlottingHint(QCP::phCacheLabels, true);
    xAxis->setTickLabelRotation(-90);
    yAxis2->setVisible(false);
    for (QCPAxis *a : {xAxis, yAxis, yAxis2}) {
        a->setLabelPadding(2);
        a->setTicker(QSharedPointer<TLesbarerTicker>::create(a));
    }
    axisRect()->setRangeZoomAxes({xAxis}, {yAxis, yAxis2});

    // The legend of the quantities goes beside the plot: the height is what a stack of charts
    // lacks, not the width.
    legend->setVisible(false);
    // The legend block sits in column 1 of the plot layout; with a stretch factor of 0.001, nearly
    // all spare width goes to the plot in column 0.
    mLegende = new TLegendenblock(this);
    plotLayout()->addElement(0, 1, mLegende);
    plotLayout()->setColumnStretchFactor(1, 0.001);
    plotLayout()->setColumnSpacing(0);

    mNeuzeichnenTimer.setSingleShot(true);
    mNeuzeichnenTimer.setInterval(NeuzeichnenMs);
    connect(&mNeuzeichnenTimer, &QTimer::timeout, this, &TDiagramm::Neuzeichnen);
    // A Shift-drag zoom makes all three axes manual, so Skalieren no longer overrides the zoomed
    // ranges, and hands the bottom-axis mode to the partner charts.
    connect(selectionRect(), &QCPSelectionRect::accepted, this, [this] {
        mManuelleAchsen = {xAxis, yAxis, yAxis2};
        xModusTeilen();
    });
    // Every change of the bottom range, whether from zoom, the dialog or Skalieren, is passed on
    // to the partners.
    connect(xAxis, qOverload<const QCPRange &>(&QCPAxis::rangeChanged), this,
            &TDiagramm::xBereichTeilen);
}

void TDiagramm::AchseEinrichten(QCPAxis *achse, const QString &titel, bool sichtbar) {
    if (achse == xAxis) mUntenTitel = titel;
    // While the bottom tick labels are off (any chart but the lowest on a page), the title is only
    // kept in mUntenTitel, and UntereBeschriftung puts it on the axis when the labels come on.
    if (achse != xAxis || xAxis->tickLabels()) achse->setLabel(titel);
    achse->setVisible(sichtbar);
}

QString TDiagramm::Achsentitel(QCPAxis *achse) const {
    return achse == xAxis ? mUntenTitel : achse->label();
}

void TDiagramm::UntereBeschriftung(bool an) {
    if (xAxis->tickLabels() == an) return;
    xAxis->setTickLabels(an);
    xAxis->setLabel(an ? mUntenTitel : QString());
    // Labels and title change the bottom margin, so the next updateLayout must measure the chart
    // afresh.
    mGemessen = false;
}

void TDiagramm::FesterBereich(QCPAxis *achse, double von, double bis) {
    // The range is stored so that every later Skalieren restores it instead of fitting it to the
    // data.
    mFesteAchsen.insert(achse, QCPRange(von, bis));
    if (achse == xAxis) xModusTeilen();
    achse->setRange(von, bis);
}

void TDiagramm::Automatisch(QCPAxis *achse, bool an) {
    // Clears both fixed and manual mode first; with `an` false the axis becomes manual and keeps
    // whatever range it has now.
    mFesteAchsen.remove(achse);
    mManuelleAchsen.removeAll(achse);
    if (!an) mManuelleAchsen.append(achse);
    if (achse == xAxis) xModusTeilen();
}

bool TDiagramm::IstAutomatisch(QCPAxis *achse) const {
    return !mFesteAchsen.contains(achse) && !mManuelleAchsen.contains(achse);
}

void TDiagramm::Bereich(QCPAxis *achse, double von, double bis) {
    Automatisch(achse, false);
    achse->setRange(von, bis);
}

// Includes hidden charts of the page; a chart without a page has no partners.
QList<TDiagramm *> TDiagramm::xPartner() const {
    QList<TDiagramm *> andere;
    if (mSeite)
        for (TDiagramm *d : mSeite->Diagramme())
            if (d != this) andere.append(d);
    return andere;
}

// The charts of a page show the same stretch of the bottom axis: a zoom or a range set on one
// is the range of all.
void TDiagramm::xBereichTeilen(const QCPRange &bereich) {
    // A partner's setRange reports back through its own rangeChanged into this method, and the
    // equality check skips every chart already at the range, which ends that recursion.
    for (TDiagramm *p : xPartner()) {
        if (p->xAxis->range() == bereich) continue;
        p->xAxis->setRange(bereich);
        p->NeuzeichnenAnfordern();
    }
}

// Each partner's bottom-axis mode is cleared and then set to this chart's: fixed with the same
// range, manual, or automatic when neither applies.
void TDiagramm::xModusTeilen() {
    for (TDiagramm *p : xPartner()) {
        p->mFesteAchsen.remove(p->xAxis);
        p->mManuelleAchsen.removeAll(p->xAxis);
        if (mFesteAchsen.contains(xAxis)) p->mFesteAchsen.insert(p->xAxis, mFesteAchsen[xAxis]);
        if (mManuelleAchsen.contains(xAxis)) p->mManuelleAchsen.append(p->xAxis);
    }
}

void TDiagramm::SerieEintragen(QCPAbstractPlottable *serie, const TSerienlegende &legende) {
    // Registering a series again replaces its legend data but keeps its first place in the order.
    if (!mSerienlegenden.contains(serie)) mSerienfolge.append(serie);
    mSerienlegenden.insert(serie, legende);
}

void TDiagramm::BestuecktSetzen(std::function<bool(int)> bestueckt) {
    mBestueckt = std::move(bestueckt);
}

// The checks run in order: a hidden series is never shown, a custom zeigtWerte decides alone, a
// graph with points is shown, and otherwise only a fitted colour index counts; for example an
// empty graph with farbindex 3 shows only when mBestueckt(3) is true.
bool TDiagramm::Gezeigt(const QCPAbstractPlottable *serie) const {
    if (!serie->visible()) return false;
    const TSerienlegende l = mSerienlegenden.value(serie);
    if (l.zeigtWerte) return l.zeigtWerte();
    const auto *graph = qobject_cast<const QCPGraph *>(serie);
    if (graph && graph->dataCount() > 0) return true;
    return l.farbindex > 0 && mBestueckt && mBestueckt(l.farbindex);
}

// One entry per quantity; the first shown series in registration order supplies the line sample.
QList<TLegendeneintrag> TDiagramm::Groessenlegende() const {
    QList<TLegendeneintrag> eintraege;
    QStringList schon;
    for (const QCPAbstractPlottable *serie : mSerienfolge) {
        const TSerienlegende &l = mSerienlegenden[serie];
        if (l.groesse.isEmpty() || schon.contains(l.groesse) || !Gezeigt(serie)) continue;
        schon.append(l.groesse);
        eintraege.append({l.groesse, l.muster});
    }
    return eintraege;
}

// The first shown series of each colour index supplies its text and its pen colour, drawn 2 pixels
// wide.
QMap<int, TLegendeneintrag> TDiagramm::Farblegende() const {
    QMap<int, TLegendeneintrag> farben;
    for (const QCPAbstractPlottable *serie : mSerienfolge) {
        const TSerienlegende &l = mSerienlegenden[serie];
        if (l.farbindex <= 0 || farben.contains(l.farbindex) || !Gezeigt(serie)) continue;
        farben.insert(l.farbindex, {l.farbtext, QPen(serie->pen().color(), 2)});
    }
    return farben;
}

QStringList TDiagramm::Legendentexte() const {
    QStringList texte;
    if (mLegende->visible())
        for (const TLegendeneintrag &e : mLegende->Eintraege())
            texte.append(e.text);
    return texte;
}

QRect TDiagramm::Legendenrechteck() const {
    return mLegende->visible() ? mLegende->outerRect() : QRect();
}

bool TDiagramm::LegendeSichtbar() const {
    return mLegende->visible();
}

void TDiagramm::LegendeZeigen(bool an) {
    mLegende->setVisible(an);
}

void TDiagramm::NeuzeichnenAnfordern(bool neuAusrichten) {
    if (mSeite)
        mSeite->NeuzeichnenAnfordern(neuAusrichten);
    else if (!mNeuzeichnenTimer.isActive())
        mNeuzeichnenTimer.start();
}

bool TDiagramm::NeuzeichnenAngefordert() const {
    return mSeite ? mSeite->NeuzeichnenAngefordert() : mNeuzeichnenTimer.isActive();
}

// Unites the key ranges (bottom axis) or value ranges of the visible plottables on the axis;
// returns false and leaves `bereich` unchanged when none yields a valid range.
bool TDiagramm::datenbereich(QCPAxis *achse, QCPRange &bereich) const {
    bool gefunden = false;
    for (QCPAbstractPlottable *p : achse->plottables()) {
        // A line without meaning yet (the limit line of a test without limit) stretches nothing.
        const auto l = mSerienlegenden.constFind(p);
        if (!p->visible() || (l != mSerienlegenden.cend() && l->zeigtWerte && !l->zeigtWerte()))
            continue;
        bool ok = false;
        const QCPRange r = achse == xAxis ? p->getKeyRange(ok) : p->getValueRange(ok);
        if (!ok) continue;
        if (gefunden)
            bereich.expand(r);
        else
            bereich = r;
        gefunden = true;
    }
    return gefunden;
}

// Manual axes keep their range, fixed axes get their stored range back, and the others fit the
// data; for the bottom axis the data of every partner that is not hidden is added.
void TDiagramm::Skalieren() {
    for (QCPAxis *achse : {xAxis, yAxis, yAxis2}) {
        if (mManuelleAchsen.contains(achse)) continue;
        if (mFesteAchsen.contains(achse)) {
            achse->setRange(mFesteAchsen.value(achse));
            continue;
        }
        QCPRange bereich;
        bool gefunden = datenbereich(achse, bereich);
        if (achse == xAxis)
            for (TDiagramm *p : xPartner()) {
                QCPRange r;
                if (p->isHidden() || !p->datenbereich(p->xAxis, r)) continue;
                if (gefunden)
                    bereich.expand(r);
                else
                    bereich = r;
                gefunden = true;
            }
        if (!gefunden) continue;
        // An empty range is widened: all values 0 gives -1..1, all values 50 gives 5% of 50, so
        // 47.5..52.5.
        if (bereich.size() <= 0) {
            const double rand = bereich.lower == 0 ? 1 : std::fabs(bereich.lower) * 0.05;
            bereich = QCPRange(bereich.lower - rand, bereich.upper + rand);
        } else if (achse != xAxis) {
            // a little room, so that extremes do not run along the frame
            const double rand = bereich.size() * 0.03;
            bereich = QCPRange(bereich.lower - rand, bereich.upper + rand);
        }
        achse->setRange(bereich);
    }
}

void TDiagramm::Neuzeichnen() {
    mNeuzeichnenTimer.stop();
    // Scaling happens even while hidden; only the replot waits for showEvent.
    Skalieren();
    // A chart on a page that is not shown is drawn when it is shown.
    mVeraltet = !isVisible();
    if (!mVeraltet) replot(rpImmediateRefresh);
}

void TDiagramm::showEvent(QShowEvent *event) {
    QCustomPlot::showEvent(event);
    if (!mVeraltet) return;
    mVeraltet = false;
    // On a page the page replots all its charts together; a chart by itself replots at once.
    if (mSeite)
        mSeite->NeuzeichnenAnfordern();
    else
        Neuzeichnen();
}

void TDiagramm::resizeEvent(QResizeEvent *event) {
    if (!mSeite) {
        QCustomPlot::resizeEvent(event);
        return;
    }
    // The page resizes all its charts at once and replots them together afterwards.
    setViewport(rect());
    mSeite->NeuzeichnenAnfordern();
}

TRaender TDiagramm::Bedarf(bool messen) {
    // In both modes the legend entries are refreshed first, and the legend width is measured for
    // the current viewport height.
    mLegende->Setzen(Groessenlegende());
    mBedarf.legende = mLegende->Bedarf(viewport().height());
    if (!messen) {
        ausgerichtetesLayout();
        return mBedarf;
    }
    // The chart by itself, without the page's margins (the ticks of a pass follow the axis
    // lengths of the pass before, hence two).
    axisRect()->setMinimumMargins(QMargins());
    mLegende->BreiteSetzen(mBedarf.legende);
    QCustomPlot::updateLayout();
    QCustomPlot::updateLayout();
    const QMargins m = axisRect()->margins();
    // The fields are filled in TRaender order: left, right, legend, top, bottom.
    mBedarf = {m.left(), m.right(), mBedarf.legende, m.top(), m.bottom()};
    mGemessen = true;
    return mBedarf;
}

void TDiagramm::Ausrichten(const TRaender &seite) {
    mAusrichtung = seite;
}

// Lays the chart out with the page's margins. A margin that comes out wider than asked for is
// what the chart needs now (its labels grew).
void TDiagramm::ausgerichtetesLayout() {
    // Each side gets the larger of the chart's own need and the page margin, with no minimum at
    // top and bottom. Example: own left 40 and page 55 gives 55; if grown labels push the margin
    // to 62, mBedarf.links becomes 62 and BrauchtMehrPlatz turns true.
    const QMargins soll(qMax(mBedarf.links, mAusrichtung.links), 0,
                        qMax(mBedarf.rechts, mAusrichtung.rechts), 0);
    axisRect()->setMinimumMargins(soll);
    mLegende->BreiteSetzen(qMax(mBedarf.legende, mAusrichtung.legende));
    const QRect vorher = axisRect()->rect();
    QCustomPlot::updateLayout();
    // The ticks of the pass were made for the plot as it was; once more when it changed.
    if (axisRect()->rect() != vorher) QCustomPlot::updateLayout();
    const QMargins m = axisRect()->margins();
    // Left and right needs only grow here; a smaller need appears only after a new measurement
    // through Bedarf(true).
    if (m.left() > soll.left()) mBedarf.links = m.left();
    if (m.right() > soll.right()) mBedarf.rechts = m.right();
    mBedarf.oben = m.top();
    mBedarf.unten = m.bottom();
}

bool TDiagramm::BrauchtMehrPlatz() const {
    // Only the widths that the page lines up are compared; top and bottom belong to each chart
    // alone.
    return mBedarf.links > mAusrichtung.links || mBedarf.rechts > mAusrichtung.rechts ||
           mBedarf.legende > mAusrichtung.legende;
}

// Overrides QCustomPlot's layout step. The chart is measured when it has not been measured yet or
// has no page, and is then laid out with the aligned margins; on a page, outgrown margins ask the
// page for another arrangement.
void TDiagramm::updateLayout() {
    // A chart on its own has nothing to line up with and always lays out by itself.
    if (!mGemessen || !mSeite) Bedarf(true);
    Bedarf(false);
    if (mSeite && BrauchtMehrPlatz()) mSeite->NeuzeichnenAnfordern();
}

bool TDiagramm::GrafikSpeichern(const QString &datei) {
    // Scaling first makes the file show the current data ranges even if no replot has run since
    // new data arrived.
    Skalieren();
    if (datei.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) return savePdf(datei);
    return savePng(datei);
}

void TDiagramm::grafikSpeichernFragen() {
    QString filter;
    const QString vorschlag = Exportpath + QLatin1Char('/') + objectName() + QLatin1String(".png");
    const QString datei = QFileDialog::getSaveFileName(
        this, QStringLiteral("Grafik speichern"), vorschlag,
        QStringLiteral("PNG-Grafik (*.png);;PDF-Dokument (*.pdf)"), &filter);
    if (datei.isEmpty()) return;
    QString ziel = datei;
    // A name without a suffix gets one from the chosen filter: "Bild" with the PDF filter becomes
    // "Bild.pdf".
    if (QFileInfo(ziel).suffix().isEmpty())
        ziel +=
            filter.contains(QLatin1String("pdf")) ? QLatin1String(".pdf") : QLatin1String(".png");
    GrafikSpeichern(ziel);
}

void TDiagramm::mousePressEvent(QMouseEvent *event) {
    const bool zoom = event->button() == Qt::LeftButton && (event->modifiers() & Qt::ShiftModifier);
    // Zoom by selection rectangle only with the left button and Shift held; every other press
    // turns the rectangle off.
    setSelectionRectMode(zoom ? QCP::srmZoom : QCP::srmNone);
    QCustomPlot::mousePressEvent(event);
}

void TDiagramm::mouseDoubleClickEvent(QMouseEvent *event) {
    QCustomPlot::mouseDoubleClickEvent(event);
    emit Doppelklick();
    EigenschaftenZeigen();
}

void TDiagramm::EigenschaftenZeigen() {
    TDiagrammeigenschaften dialog(this);
    // The dialog is modal; on OK the chart rescales and replots at once.
    if (dialog.exec() == QDialog::Accepted) Neuzeichnen();
}

void TDiagramm::contextMenuEvent(QContextMenuEvent *event) {
    QMenu menu(this);
    menu.addAction(QStringLiteral("Grafik speichern …"), this, &TDiagramm::grafikSpeichernFragen);
    menu.addAction(QStringLiteral("Zoom zurücksetzen"), this, [this] {
        // Only zoomed and manual axes go back to automatic, while fixed ranges stay. The page's
        // replot lets the partners rescale to the shared bottom range.
        mManuelleAchsen.clear();
        xModusTeilen();
        Neuzeichnen();
        if (mSeite) mSeite->NeuzeichnenAnfordern();
    });
    menu.addAction(QStringLiteral("Eigenschaften …"), this, &TDiagramm::EigenschaftenZeigen);
    // Actions deleted elsewhere turn into null QPointers; dropping them first keeps them out of
    // the menu and avoids a separator with nothing after it.
    mZusatzAktionen.removeAll(nullptr);
    if (!mZusatzAktionen.isEmpty()) menu.addSeparator();
    for (QAction *a : mZusatzAktionen)
        menu.addAction(a);
    menu.exec(event->globalPos());
}
