#include "charts/uFoSetupcharts.h"

#include "charts/Farbwahl.h"
#include "model/records.h"

#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

const int TFoSetupCharts::ChartauswahlEintrag[17] = {
    Auswahl::ChartT,      Auswahl::TEMP_MAX,        Auswahl::TEMP_MIN,
    Auswahl::ChartUI,     Auswahl::VF_ANFANG,       Auswahl::VF_ENDE,
    Auswahl::VM_ANFANG,   Auswahl::VM_ENDE,         Auswahl::IG,
    Auswahl::VG,          Auswahl::ChartTV,         Auswahl::TVM_ANFANG,
    Auswahl::TVM_ENDE,    Auswahl::ChartUd,         Auswahl::ChartStrang,
    Auswahl::Summenstrom, Auswahl::Strangtemperatur};

int TFoSetupCharts::PositionVonItem(int k) {
    return Pruefplaetze[size_t(k)];
}

namespace {

QListWidget *checkliste(const QStringList &texte) {
    auto *liste = new QListWidget;
    liste->setSelectionMode(QAbstractItemView::MultiSelection);
    for (const QString &t : texte) {
        auto *item = new QListWidgetItem(t, liste);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    return liste;
}

// Lays a list out in columns of `zeilen` items, top to bottom.
void spalten(QListWidget *liste, int zeilen, int spaltenzahl) {
    const int h = liste->sizeHintForRow(0) + 2;
    const int w = liste->sizeHintForColumn(0) + 12;
    liste->setFlow(QListView::TopToBottom);
    liste->setWrapping(true);
    liste->setGridSize(QSize(w, h));
    liste->setFixedSize(spaltenzahl * w + 2 * liste->frameWidth() + 4,
                        zeilen * h + 2 * liste->frameWidth() + 4);
    liste->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    liste->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

bool angehakt(QListWidget *liste, int k) {
    return liste->item(k)->checkState() == Qt::Checked;
}

QVBoxLayout *spalteMitTitel(const QString &titel, QWidget *inhalt) {
    auto *spalte = new QVBoxLayout;
    spalte->addWidget(new QLabel(titel));
    spalte->addWidget(inhalt);
    return spalte;
}

} // namespace

TFoSetupCharts::TFoSetupCharts(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("FoSetupCharts"));
    setWindowTitle(QStringLiteral("Auswahl Grafiken und Prüflinge"));

    Chartauswahl =
        checkliste({"T", " - Temp Max", " - Temp Min", "V", " - Vf Anfang", " - Vf Ende",
                    " - Vm Anfang", " - Vm Ende", " - IG", " - VG", "tV", " - tVm Anfang",
                    " - tVm Ende", "Vd", "Strang", " - Strom", " - Temp"});
    QStringList positionen;
    for (int p : Pruefplaetze)
        positionen << QStringLiteral("%1").arg(p, 2, 10, QLatin1Char('0'));
    BTAuswahl = checkliste(positionen);
    spalten(BTAuswahl, 6, 3);
    Strangauswahl = checkliste({"S1", "S2", "S3"});
    spalten(Strangauswahl, 1, 3);
    Strangauswahl->setFlow(QListView::LeftToRight);
    BTAll = new QCheckBox(QStringLiteral("Alle"));

    auto *pruefling = new QVBoxLayout;
    pruefling->addLayout(spalteMitTitel(QStringLiteral("Prüflinge"), BTAuswahl));
    pruefling->addWidget(Strangauswahl);
    pruefling->addWidget(BTAll);
    pruefling->addStretch();

    QList<int> positionsEintraege(Pruefplaetze.begin(), Pruefplaetze.end());
    auto *farben = new QVBoxLayout;
    farben->addWidget(
        farbGruppe(QStringLiteral("Farbeinstellungen Prüflinge"), positionsEintraege, 3));
    farben->addWidget(farbGruppe(QStringLiteral("Farbeinstellungen Lastpfade"), {27, 28, 29}, 3));
    farben->addStretch();

    BitBtn1 = new QPushButton(QStringLiteral("Abbrechen"));
    BitBtn2 = new QPushButton(QStringLiteral("OK"));
    BitBtn2->setDefault(true);
    auto *knoepfe = new QHBoxLayout;
    knoepfe->addStretch();
    knoepfe->addWidget(BitBtn1);
    knoepfe->addWidget(BitBtn2);

    auto *oben = new QHBoxLayout;
    oben->addLayout(spalteMitTitel(QStringLiteral("Grafik"), Chartauswahl));
    oben->addLayout(pruefling);
    oben->addLayout(farben);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(oben);
    layout->addLayout(knoepfe);
    Chartauswahl->setFixedWidth(Chartauswahl->sizeHintForColumn(0) + 40);
    setFixedSize(sizeHint());

    connect(Chartauswahl, &QListWidget::itemChanged, this, [this] {
        if (!mIntern) ChartauswahlClickCheck();
    });
    connect(BTAuswahl, &QListWidget::itemChanged, this, [this] {
        if (!mIntern) BTAuswahlClickCheck();
    });
    connect(Strangauswahl, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        if (!mIntern) StrangauswahlClickCheck(item);
    });
    connect(BTAll, &QCheckBox::clicked, this, &TFoSetupCharts::BTAllClick);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::accept);
}

QWidget *TFoSetupCharts::farbGruppe(const QString &titel, const QList<int> &eintraege,
                                    int spaltenzahl) {
    auto *gruppe = new QGroupBox(titel);
    auto *raster = new QGridLayout(gruppe);
    const int zeilen = int((eintraege.size() + spaltenzahl - 1) / spaltenzahl);
    for (int k = 0; k < eintraege.size(); ++k) {
        const int e = eintraege[k];
        auto *wahl = new TFarbwahl;
        const QString name = e > 26 ? QStringLiteral("S%1").arg(e - 26)
                                    : QStringLiteral("%1").arg(e, 2, 10, QLatin1Char('0'));
        wahl->setObjectName(QStringLiteral("EdCol_") + name);
        connect(wahl, &TFarbwahl::Farbwechsel, this, &TFoSetupCharts::EdCol_Change);
        EdCol.insert(e, wahl);
        const int zeile = k % zeilen;
        const int spalte = k / zeilen;
        const QString beschriftung = e > 26 ? QString::number(e - 26) : name;
        raster->addWidget(new QLabel(beschriftung), zeile, 2 * spalte);
        raster->addWidget(wahl, zeile, 2 * spalte + 1);
    }
    return gruppe;
}

void TFoSetupCharts::setzeHaken(QListWidget *liste, int k, bool an) {
    const bool vorher = mIntern;
    mIntern = true;
    liste->item(k)->setCheckState(an ? Qt::Checked : Qt::Unchecked);
    mIntern = vorher;
}

void TFoSetupCharts::anzeigen() {
    for (int k = 0; k < 17; ++k)
        setzeHaken(Chartauswahl, k, (*mAuswahl)[ChartauswahlEintrag[k]]);
    for (int k = 0; k < 18; ++k)
        setzeHaken(BTAuswahl, k, (*mAuswahl)[PositionVonItem(k)]);
    for (int s = 0; s < 3; ++s)
        setzeHaken(Strangauswahl, s, (*mAuswahl)[Auswahl::Strang1 + s]);
    for (auto it = EdCol.cbegin(); it != EdCol.cend(); ++it)
        it.value()->SetzeFarbe((*mFarben)[it.key()]);
    bool alle = true;
    for (int k = 0; k < 18; ++k)
        alle = alle && angehakt(BTAuswahl, k);
    for (int s = 0; s < 3; ++s)
        alle = alle && angehakt(Strangauswahl, s);
    BTAll->setChecked(alle);
}

void TFoSetupCharts::uebernehmen() {
    if (!mAuswahl || !mFarben) return;
    for (int k = 0; k < 17; ++k)
        (*mAuswahl)[ChartauswahlEintrag[k]] = angehakt(Chartauswahl, k);
    for (int k = 0; k < 18; ++k)
        (*mAuswahl)[PositionVonItem(k)] = angehakt(BTAuswahl, k);
    for (int s = 0; s < 3; ++s)
        (*mAuswahl)[Auswahl::Strang1 + s] = angehakt(Strangauswahl, s);
    for (auto it = EdCol.cbegin(); it != EdCol.cend(); ++it)
        (*mFarben)[it.key()] = it.value()->Farbe();
}

void TFoSetupCharts::aenderung() {
    Geaendert = true;
    if (!mAuswahl) return;
    uebernehmen();
    Geaendert = false;
    if (mAnwenden) mAnwenden();
}

void TFoSetupCharts::ChartauswahlClickCheck() {
    Chartauswahl->clearSelection();
    aenderung();
}

void TFoSetupCharts::BTAuswahlClickCheck() {
    for (int k = 0; k < 18; ++k)
        if (angehakt(BTAuswahl, k)) setzeHaken(Strangauswahl, k / 6, true);
    BTAuswahl->clearSelection();
    aenderung();
}

void TFoSetupCharts::StrangauswahlClickCheck(QListWidgetItem *item) {
    const int s = Strangauswahl->row(item);
    const bool an = item->checkState() == Qt::Checked;
    for (int k = 6 * s; k < 6 * s + 6; ++k)
        setzeHaken(BTAuswahl, k, an);
    Strangauswahl->clearSelection();
    aenderung();
}

void TFoSetupCharts::BTAllClick() {
    const bool an = BTAll->isChecked();
    for (int s = 0; s < 3; ++s)
        setzeHaken(Strangauswahl, s, an);
    for (int k = 0; k < 18; ++k)
        setzeHaken(BTAuswahl, k, an);
    aenderung();
}

void TFoSetupCharts::EdCol_Change() {
    aenderung();
}

void TFoSetupCharts::FormShow() {
    Chartauswahl->clearSelection();
    BTAuswahl->clearSelection();
    Strangauswahl->clearSelection();
}

void TFoSetupCharts::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    FormShow();
}

void TFoSetupCharts::hideEvent(QHideEvent *event) {
    QDialog::hideEvent(event);
    emit Verborgen();
}

void TFoSetupCharts::HauptfensterAktiviert() {
    if (isVisible()) done(QDialog::Accepted);
}

void TFoSetupCharts::Ausfuehren(const std::function<void()> &Anwenden,
                                TSerienauswahl &Serienauswahl, TSerienfarben &Serienfarbe) {
    if (isVisible()) {
        raise();
        activateWindow();
        return;
    }
    mAuswahl = &Serienauswahl;
    mFarben = &Serienfarbe;
    mAnwenden = Anwenden;
    mAuswahlVorher = Serienauswahl;
    mFarbenVorher = Serienfarbe;
    anzeigen();
    Geaendert = false;
    setResult(QDialog::Rejected);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    QEventLoop schleife;
    connect(this, &TFoSetupCharts::Verborgen, &schleife, &QEventLoop::quit);
    // A click into the main window keeps the changes, as OK does.
    const auto fokus =
        connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *w) {
            QWidget *haupt = parentWidget() ? parentWidget()->window() : nullptr;
            if (w && haupt && w == haupt->windowHandle()) HauptfensterAktiviert();
        });
    show();
    schleife.exec();
    disconnect(fokus);

    if (result() == QDialog::Accepted) {
        SpeichereSerienfarben(Serienfarbe);
    } else {
        Serienauswahl = mAuswahlVorher;
        Serienfarbe = mFarbenVorher;
    }
    mAuswahl = nullptr;
    mFarben = nullptr;
    mAnwenden = nullptr;
}
