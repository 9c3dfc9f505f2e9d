// The page "Lebensdauer": end of life per fitted position of the loaded test, the Weibull plot
// of the batch, and "Auswertung speichern …" (the table as CSV, the plot as PDF and PNG).
#pragma once

#include "lebensdauer/Lebensdauerdaten.h"

#include <QTimer>
#include <QWidget>

class QCPGraph;
class QCPItemText;
class QCustomPlot;
class QLabel;
class QPushButton;
class QTableWidget;

class TLebensdauerseite : public QWidget {
    Q_OBJECT

public:
    TLebensdauerseite(const TChartDaten &Chartdaten, const TVersuchskopfDaten &Versuchskopf,
                      const TLebensdauerKriterien &Kriterien, QString Exportpfad,
                      QWidget *parent = nullptr);

    // The chart data changed: the page follows within the next 40 ms, a burst of calls costs
    // one evaluation; while the page is hidden it waits until it is shown.
    void Anfordern();
    bool RefreshAngefordert() const { return m_timer.isActive(); }
    // Evaluates the new points now and shows the result.
    void Auswerten();

    // Writes the table to csvDatei and the plot beside it (same name, ".pdf" and ".png"). False
    // with the German reason in fehler when a file could not be written.
    bool Speichern(const QString &csvDatei, QString &fehler);
    // The button: the save dialog in the export folder, then Speichern; a failure is reported.
    void BtnSpeichernClick();

    const TLebensdauerdaten &Daten() const { return m_daten; }
    QTableWidget *Tabelle() const { return m_tabelle; }
    QCustomPlot *Plot() const { return m_plot; }
    QString Plottext() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void tabelleFuellen();
    void plotFuellen();

    const TChartDaten &m_chartdaten;
    const TVersuchskopfDaten &m_kopf;
    TLebensdauerKriterien m_kriterien;
    QString m_exportpfad;
    TLebensdauerdaten m_daten;
    QTimer m_timer;
    bool m_veraltet = true;

    QPushButton *m_speichern = nullptr;
    QTableWidget *m_tabelle = nullptr;
    QCustomPlot *m_plot = nullptr;
    QCPGraph *m_punkte = nullptr;
    QCPGraph *m_gerade = nullptr;
    QCPItemText *m_text = nullptr;
};
