/*
 * Builds the modal properties dialog of a TDiagramm: a group for each visible axis with an
 * Automatisch box and minimum and maximum editors, a legend checkbox, and a checklist of the
 * chart's graphs. The chart stays unchanged until OK: each axis group stores a closure in
 * mUebernahmen, and Uebernehmen runs the closures, then applies the legend and graph visibility.
 * The caller replots afterwards.
 */
#include "charts/Diagrammeigenschaften.h"

#include "charts/Diagramm.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// One end of an axis range: a date-time editor on time axes, a number editor elsewhere.
struct TGrenze {
    QWidget *editor = nullptr;
    std::function<double()> wert;
};

// An axis counts as a time axis when its ticker is a QCPAxisTickerDateTime; its keys are seconds
// since the epoch, shown in local time. Other axes get a number editor limited to ±1e12 with 3
// decimals.
TGrenze grenzeEditor(QCPAxis *achse, double wert) {
    TGrenze g;
    if (qSharedPointerDynamicCast<QCPAxisTickerDateTime>(achse->ticker())) {
        auto *e = new QDateTimeEdit(QCPAxisTickerDateTime::keyToDateTime(wert).toLocalTime());
        e->setDisplayFormat(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
        g.editor = e;
        g.wert = [e] { return QCPAxisTickerDateTime::dateTimeToKey(e->dateTime()); };
        return g;
    }
    auto *e = new QDoubleSpinBox;
    e->setRange(-1e12, 1e12);
    e->setDecimals(3);
    e->setValue(wert);
    g.editor = e;
    g.wert = [e] { return e->value(); };
    return g;
}

} // namespace

TDiagrammeigenschaften::TDiagrammeigenschaften(TDiagramm *diagramm)
    : QDialog(diagramm), mDiagramm(diagramm) {
    setWindowTitle(QStringLiteral("Eigenschaften ") + diagramm->objectName());
    auto *layout = new QVBoxLayout(this);
    const QList<QPair<QCPAxis *, QString>> achsen = {{diagramm->xAxis, QStringLiteral("Unten")},
                                                     {diagramm->yAxis, QStringLiteral("Links")},
                                                     {diagramm->yAxis2, QStringLiteral("Rechts")}};
    // An invisible axis gets no group and no closure, so its mode stays as it is.
    for (const auto &a : achsen)
        if (a.first->visible()) layout->addWidget(achsenZeile(a.first, a.second));

    mLegende = new QCheckBox(QStringLiteral("Legende anzeigen"));
    mLegende->setChecked(diagramm->LegendeSichtbar());
    layout->addWidget(mLegende);

    layout->addWidget(new QLabel(QStringLiteral("Serien")));
    mSerien = new QListWidget;
    // Row i stands for graph(i); Uebernehmen relies on that order. Only graphs are listed, not
    // other plottables.
    for (int i = 0; i < diagramm->graphCount(); ++i) {
        QCPGraph *g = diagramm->graph(i);
        auto *item = new QListWidgetItem(g->name(), mSerien);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(g->visible() ? Qt::Checked : Qt::Unchecked);
        item->setForeground(g->pen().color());
    }
    layout->addWidget(mSerien);

    auto *knoepfe = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    knoepfe->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    connect(knoepfe, &QDialogButtonBox::accepted, this, [this] {
        Uebernehmen();
        accept();
    });
    connect(knoepfe, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(knoepfe);
}

QWidget *TDiagrammeigenschaften::achsenZeile(QCPAxis *achse, const QString &titel) {
    auto *box = new QGroupBox(titel + QLatin1Char(' ') + mDiagramm->Achsentitel(achse));
    auto *form = new QFormLayout(box);
    auto *automatisch = new QCheckBox(QStringLiteral("Automatisch"));
    automatisch->setChecked(mDiagramm->IstAutomatisch(achse));
    const TGrenze von = grenzeEditor(achse, achse->range().lower);
    const TGrenze bis = grenzeEditor(achse, achse->range().upper);
    form->addRow(automatisch);
    form->addRow(QStringLiteral("Minimum"), von.editor);
    form->addRow(QStringLiteral("Maximum"), bis.editor);
    // The editors are disabled while Automatisch is checked; with `box` as the context object, the
    // connection ends when the group is destroyed.
    auto sperren = [von, bis](bool an) {
        von.editor->setEnabled(!an);
        bis.editor->setEnabled(!an);
    };
    sperren(automatisch->isChecked());
    connect(automatisch, &QCheckBox::toggled, box, sperren);
    // The editors are read only on OK; an unchecked box makes the axis manual with the entered
    // range through Bereich.
    mUebernahmen.append([this, achse, automatisch, von, bis] {
        if (automatisch->isChecked())
            mDiagramm->Automatisch(achse, true);
        else
            mDiagramm->Bereich(achse, von.wert(), bis.wert());
    });
    return box;
}

void TDiagrammeigenschaften::Uebernehmen() {
    // The axis closures run in the order bottom, left, right; a bottom-axis change also reaches
    // the partner charts through xModusTeilen and rangeChanged.
    for (const auto &f : mUebernahmen)
        f();
    mDiagramm->LegendeZeigen(mLegende->isChecked());
    // Both counts bound the loop, so graphs added after the dialog opened keep their visibility.
    for (int i = 0; i < mSerien->count() && i < mDiagramm->graphCount(); ++i)
        mDiagramm->graph(i)->setVisible(mSerien->item(i)->checkState() == Qt::Checked);
}
