#include "lebensdauer/Lebensdauerseite.h"

#include "bzlib/BZLIB_STR.h"

#include <qcustomplot.h>

#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QTableWidget>

#include <cmath>

namespace {

constexpr int Refreshabstand = 40; // ms, as the charts

const QStringList Spalten = {QStringLiteral("Position"),
                             QStringLiteral("Lebensende (Zyklus)"),
                             QStringLiteral("Kriterium"),
                             QStringLiteral("VF-Anstieg %"),
                             QStringLiteral("Temperaturhub-Anstieg %"),
                             QStringLiteral("Rth-Anstieg %")};

QString prozent(double wert) {
    return std::isfinite(wert) ? FloatToStrNk(1, wert) : QString();
}

// The probability axis: ticks at familiar failure fractions.
QSharedPointer<QCPAxisTickerText> wahrscheinlichkeitsticker() {
    auto ticker = QSharedPointer<QCPAxisTickerText>::create();
    for (double f : {0.1, 0.5, 1.0, 2.0, 5.0, 10.0, 20.0, 30.0, 50.0, 63.2, 80.0, 90.0, 99.0})
        ticker->addTick(WeibullSkala(f / 100.0),
                        (f < 1 || f == 63.2 ? FloatToStrNk(1, f) : FloatToStrNk(0, f)) +
                            QStringLiteral(" %"));
    return ticker;
}

bool schreiben(const QString &datei, const QByteArray &inhalt) {
    QSaveFile f(datei);
    return f.open(QIODevice::WriteOnly) && f.write(inhalt) == inhalt.size() && f.commit();
}

} // namespace

TLebensdauerseite::TLebensdauerseite(const TChartDaten &Chartdaten,
                                     const TVersuchskopfDaten &Versuchskopf,
                                     const TLebensdauerKriterien &Kriterien, QString Exportpfad,
                                     QWidget *parent)
    : QWidget(parent), m_chartdaten(Chartdaten), m_kopf(Versuchskopf), m_kriterien(Kriterien),
      m_exportpfad(std::move(Exportpfad)) {
    m_timer.setSingleShot(true);
    m_timer.setInterval(Refreshabstand);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (isVisible())
            Auswerten();
        else
            m_veraltet = true;
    });

    auto *spalte = new QVBoxLayout(this);
    auto *zeile = new QHBoxLayout;
    m_speichern = new QPushButton(QStringLiteral("Auswertung speichern …"));
    m_speichern->setObjectName(QStringLiteral("BtnAuswertungSpeichern"));
    connect(m_speichern, &QPushButton::clicked, this, &TLebensdauerseite::BtnSpeichernClick);
    zeile->addWidget(m_speichern);
    zeile->addWidget(new QLabel(QStringLiteral("Lebensende bei VF-Anstieg ≥ %1 %, "
                                               "Rth-Anstieg ≥ %2 % oder Abschaltung der Anlage")
                                    .arg(FloatToStrGeneral(m_kriterien.VFAnstieg),
                                         FloatToStrGeneral(m_kriterien.RthAnstieg))));
    zeile->addStretch(1);
    spalte->addLayout(zeile);

    auto *teiler = new QHBoxLayout;
    m_tabelle = new QTableWidget(0, Spalten.size());
    m_tabelle->setObjectName(QStringLiteral("TabelleLebensdauer"));
    m_tabelle->setHorizontalHeaderLabels(Spalten);
    m_tabelle->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tabelle->verticalHeader()->hide();
    m_tabelle->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    teiler->addWidget(m_tabelle, 0);

    m_plot = new QCustomPlot;
    m_plot->setObjectName(QStringLiteral("WeibullPlot"));
    m_plot->xAxis->setScaleType(QCPAxis::stLogarithmic);
    m_plot->xAxis->setTicker(QSharedPointer<QCPAxisTickerLog>::create());
    m_plot->xAxis->setLabel(QStringLiteral("[Zyklus]"));
    m_plot->yAxis->setTicker(wahrscheinlichkeitsticker());
    m_plot->yAxis->setLabel(QStringLiteral("Ausfallwahrscheinlichkeit"));
    m_plot->yAxis->setRange(WeibullSkala(0.001), WeibullSkala(0.995));
    m_plot->xAxis->setRange(100, 1e6);
    m_punkte = m_plot->addGraph();
    m_punkte->setLineStyle(QCPGraph::lsNone);
    m_punkte->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, Qt::blue, 7));
    m_gerade = m_plot->addGraph();
    m_gerade->setPen(QPen(Qt::red, 2));
    m_text = new QCPItemText(m_plot);
    m_text->setPositionAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_text->position->setType(QCPItemPosition::ptAxisRectRatio);
    m_text->position->setCoords(0.02, 0.02);
    m_text->setTextAlignment(Qt::AlignLeft);
    m_text->setBrush(QBrush(Qt::white));
    m_text->setPadding(QMargins(4, 4, 4, 4));
    teiler->addWidget(m_plot, 1);
    spalte->addLayout(teiler, 1);
}

void TLebensdauerseite::Anfordern() {
    if (!m_timer.isActive()) m_timer.start();
}

void TLebensdauerseite::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (m_veraltet) Anfordern();
}

void TLebensdauerseite::Auswerten() {
    const bool neu = m_veraltet;
    m_veraltet = false;
    if (!m_daten.Aktualisieren(m_chartdaten, m_kopf, m_kriterien) && !neu) return;
    tabelleFuellen();
    plotFuellen();
}

void TLebensdauerseite::tabelleFuellen() {
    const QVector<TLebensdauerErgebnis> &e = m_daten.Ergebnisse();
    m_tabelle->setRowCount(e.size());
    for (int i = 0; i < e.size(); ++i) {
        const QStringList zellen = {QString::number(e[i].Position), LebensdauerText(e[i]),
                                    KriteriumText(e[i].Kriterium),  prozent(e[i].VFAnstieg),
                                    prozent(e[i].TempHubAnstieg),   prozent(e[i].RthAnstieg)};
        for (int s = 0; s < zellen.size(); ++s) {
            QTableWidgetItem *z = m_tabelle->item(i, s);
            if (!z) {
                z = new QTableWidgetItem;
                z->setTextAlignment(s == 2 ? Qt::AlignLeft | Qt::AlignVCenter
                                           : Qt::AlignRight | Qt::AlignVCenter);
                m_tabelle->setItem(i, s, z);
            }
            z->setText(zellen[s]);
        }
    }
    // The table keeps the width of its columns; the plot takes the rest of the page.
    m_tabelle->setFixedWidth(m_tabelle->horizontalHeader()->length() + 2 * m_tabelle->frameWidth() +
                             m_tabelle->verticalScrollBar()->sizeHint().width());
}

QString TLebensdauerseite::Plottext() const {
    const TWeibullErgebnis &w = m_daten.Weibull();
    if (!w.Gueltig) return w.Meldung;
    return QStringLiteral("β = %1\nη = %2 Zyklen\nB10 = %3 Zyklen\nr = %4\nAusfälle %5 von %6")
        .arg(FloatToStrNk(2, w.Beta), FloatToStrNk(0, w.Eta), FloatToStrNk(0, w.B10),
             FloatToStrNk(3, w.r))
        .arg(w.Ausfaelle)
        .arg(w.Einheiten);
}

void TLebensdauerseite::plotFuellen() {
    const TWeibullErgebnis &w = m_daten.Weibull();
    QVector<double> x, y;
    double tmin = 0, tmax = 0;
    for (const TWeibullPunkt &p : w.Punkte) {
        x.append(p.Zyklen);
        y.append(WeibullSkala(p.F));
    }
    for (const TLebensdauerErgebnis &e : m_daten.Ergebnisse()) {
        if (e.Status == TLebensdauerStatus::KeineAuswertung || e.Zyklus <= 0) continue;
        tmin = tmin > 0 ? qMin<double>(tmin, e.Zyklus) : e.Zyklus;
        tmax = qMax<double>(tmax, e.Zyklus);
    }
    m_punkte->setData(x, y, true);
    m_gerade->data()->clear();
    // At least two decades, so that the logarithmic axis labels whole decades.
    if (tmax > 0) {
        const double mitte = std::sqrt(tmin * tmax);
        m_plot->xAxis->setRange(qMin(tmin / 3, mitte / 10), qMax(tmax * 3, mitte * 10));
    }
    if (w.Gueltig) {
        const double von = qMin(m_plot->xAxis->range().lower, w.B10 / 3);
        const double bis = qMax(m_plot->xAxis->range().upper, w.Eta * 3);
        m_plot->xAxis->setRange(von, bis);
        QVector<double> gx{von, bis};
        QVector<double> gy{w.Beta * std::log(von / w.Eta), w.Beta * std::log(bis / w.Eta)};
        m_gerade->setData(gx, gy, true);
    }
    m_text->setText(Plottext());
    m_plot->replot(QCustomPlot::rpQueuedReplot);
}

bool TLebensdauerseite::Speichern(const QString &csvDatei, QString &fehler) {
    Auswerten();
    const QString basis = csvDatei.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive)
                              ? csvDatei.left(csvDatei.size() - 4)
                              : csvDatei;
    const QString csv = basis + QStringLiteral(".csv");
    if (!schreiben(csv, LebensdauerCsv(m_daten.Ergebnisse(), m_daten.Weibull()))) {
        fehler = QStringLiteral("Auswertung konnte nicht gespeichert werden: ") + csv;
        return false;
    }
    // The plot file at a fixed size, whatever the page's size on screen.
    for (const QString &endung : {QStringLiteral(".pdf"), QStringLiteral(".png")}) {
        const QString datei = basis + endung;
        const bool ok = endung == QLatin1String(".pdf") ? m_plot->savePdf(datei, 900, 600)
                                                        : m_plot->savePng(datei, 900, 600);
        if (!ok) {
            fehler = QStringLiteral("Grafik konnte nicht gespeichert werden: ") + datei;
            return false;
        }
    }
    return true;
}

void TLebensdauerseite::BtnSpeichernClick() {
    const QString vorschlag = m_exportpfad + QLatin1Char('/') + Bezeichner(m_kopf.VERSUCHSNR) +
                              QStringLiteral("_Lebensdauer.csv");
    const QString datei =
        QFileDialog::getSaveFileName(this, QStringLiteral("Auswertung speichern"), vorschlag,
                                     QStringLiteral("CSV-Dateien (*.csv)"));
    if (datei.isEmpty()) return;
    QString fehler;
    if (!Speichern(datei, fehler))
        QMessageBox::warning(this, QStringLiteral("Auswertung speichern"), fehler);
}
