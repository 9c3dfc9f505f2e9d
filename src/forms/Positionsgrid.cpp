#include "forms/Positionsgrid.h"

#include "bzlib/BZLIB_STR.h"

#include <QHeaderView>
#include <QSpinBox>

#include <cmath>

namespace {

constexpr int Zeilenhoehe = 20;
constexpr int BreiteBelegt = 26;
constexpr int BreiteZuordnung = 40;

QTableWidgetItem *checkZelle() {
    auto *item = new QTableWidgetItem;
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    return item;
}

QTableWidgetItem *zahlZelle() {
    auto *item = new QTableWidgetItem;
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    item->setData(Qt::EditRole, 0);
    return item;
}

} // namespace

TPositionsgrid::TPositionsgrid(int strang, QWidget *parent)
    : QTableWidget(Zeilen, 2, parent), m_strang(strang) {
    QStringList nummern;
    for (int r = 0; r < Zeilen; ++r) {
        nummern << QString::number(Position(r));
        setItem(r, SpalteBelegt, checkZelle());
        setItem(r, SpalteZuordnung, zahlZelle());
        setRowHeight(r, Zeilenhoehe);
    }
    setVerticalHeaderLabels(nummern);
    horizontalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setStretchLastSection(true);
    setColumnWidth(SpalteBelegt, BreiteBelegt);
    setColumnWidth(SpalteZuordnung, BreiteZuordnung);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    setItemDelegateForColumn(SpalteZuordnung, new TZuordnungDelegate(this));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

bool TPositionsgrid::Belegt(int zeile) const {
    const QTableWidgetItem *i = item(zeile, SpalteBelegt);
    return i && i->checkState() == Qt::Checked;
}

void TPositionsgrid::SetzeBelegt(int zeile, bool belegt) {
    if (QTableWidgetItem *i = item(zeile, SpalteBelegt))
        i->setCheckState(belegt ? Qt::Checked : Qt::Unchecked);
}

QString TPositionsgrid::Zuordnungstext(int zeile) const {
    const QTableWidgetItem *i = item(zeile, SpalteZuordnung);
    return i ? i->text() : QString();
}

void TPositionsgrid::SetzeZuordnung(int zeile, int wert) {
    if (QTableWidgetItem *i = item(zeile, SpalteZuordnung)) i->setData(Qt::EditRole, wert);
}

bool TPositionsgrid::Zuordnung(int zeile, quint8 &wert, QString *fehler) const {
    const QString text = Zuordnungstext(zeile).trimmed();
    wert = 0;
    if (text.isEmpty() || text == QLatin1String("-")) return true;
    double zahl = 0;
    if (!ZahlAusText(text, zahl) || !std::isfinite(zahl) || std::lround(zahl) < 0 ||
        std::lround(zahl) > 255) {
        if (fehler)
            *fehler = QStringLiteral("Position %1: '%2' ist keine Temperaturzuordnung 0..255")
                          .arg(Position(zeile))
                          .arg(text);
        return false;
    }
    wert = quint8(std::lround(zahl));
    return true;
}

QSize TPositionsgrid::sizeHint() const {
    const int rahmen = 2 * frameWidth();
    return {verticalHeader()->sizeHint().width() + BreiteBelegt + BreiteZuordnung + rahmen,
            Zeilen * Zeilenhoehe + rahmen};
}

QWidget *TZuordnungDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                          const QModelIndex &) const {
    auto *editor = new QSpinBox(parent);
    editor->setRange(0, 255);
    editor->setButtonSymbols(QAbstractSpinBox::NoButtons);
    editor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    editor->setFrame(false);
    return editor;
}

void TZuordnungDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const {
    auto *spin = static_cast<QSpinBox *>(editor);
    quint8 wert = 0;
    const auto *grid = qobject_cast<const TPositionsgrid *>(parent());
    if (grid && grid->Zuordnung(index.row(), wert)) spin->setValue(wert);
}

void TZuordnungDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                      const QModelIndex &index) const {
    auto *spin = static_cast<QSpinBox *>(editor);
    spin->interpretText();
    model->setData(index, spin->value(), Qt::EditRole);
}
