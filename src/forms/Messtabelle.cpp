#include "forms/Messtabelle.h"

#include "bzlib/BZLIB_INI.h"
#include "bzlib/BZLIB_STR.h"
#include "bzlib/platform.h"
#include "data/udm418.h"

#include <QApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSqlQuery>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Where the column layout lives: QHeaderView::saveState, base64-encoded.
const QString SektionLayout = QStringLiteral("Gridmessungen");
const QString SchluesselLayout = QStringLiteral("Spaltenlayout");
constexpr int LayoutSpeichernNachMs = 300;

enum class TFormat { Zeit, Ganzzahl, Text, EineStelle, KeineStelle };

struct TSpalte {
    Messung::Spalte feld;
    const char *titel;
    TFormat format;
    const char *einheit;
    const char *muster; // a typical value, for the starting width
};

// The columns in their initial order.
const TSpalte Spalten[] = {
    {Messung::AUFTRAGKEY, "AUFTRAGKEY", TFormat::Ganzzahl, "", "00000"},
    {Messung::ZEITPUNKT, "Zeit", TFormat::Zeit, "", "00.00.00 00:00:00"},
    {Messung::ZYKLUSNR, "Zyklus", TFormat::Ganzzahl, "", "5000000"},
    {Messung::EREIGNIS, "E", TFormat::Ganzzahl, "", "000"},
    {Messung::EREIGNISTEXT, "Ereignis", TFormat::Text, "", "VersuchsEnde Dauer"},
    {Messung::STRANG, "Strang", TFormat::Ganzzahl, "", "0"},
    {Messung::SUMMENSTROM, "I Strang", TFormat::EineStelle, "A", "300,0 A"},
    {Messung::TEMPERATUR, "T STrang", TFormat::EineStelle, "°C", "150,0 °C"},
    {Messung::BAUTEILNR, "Element", TFormat::Ganzzahl, "", "26"},
    {Messung::TEMP_MAX, "T max", TFormat::EineStelle, "°C", "150,0 °C"},
    {Messung::TEMP_MIN, "T min", TFormat::EineStelle, "°C", "150,0 °C"},
    {Messung::TVM_ANFANG, "tVM Anf", TFormat::EineStelle, "°C", "150,0 °C"},
    {Messung::TVM_ENDE, "tVM End", TFormat::EineStelle, "°C", "150,0 °C"},
    {Messung::VF_ANFANG, "VF Anf", TFormat::KeineStelle, "mV", "15000 mV"},
    {Messung::VF_ENDE, "VF End", TFormat::KeineStelle, "mV", "15000 mV"},
    {Messung::VM_ANFANG, "VM Anf", TFormat::KeineStelle, "mV", "15000 mV"},
    {Messung::VM_ENDE, "VM End", TFormat::KeineStelle, "mV", "15000 mV"},
    {Messung::VG, "VG", TFormat::KeineStelle, "mV", "15000 mV"},
    {Messung::IG, "IG", TFormat::EineStelle, "µA", "1000,0 µA"},
    {Messung::FUNKTION, "Fu.", TFormat::Ganzzahl, "", "00"},
    {Messung::TEMP_RUECKLAUF, "T.Rücklauf", TFormat::EineStelle, "°C", "150,0 °C"},
    {Messung::TEMP_VORLAUF, "T.Vorlauf", TFormat::EineStelle, "°C", "150,0 °C"},
};
constexpr int Spaltenzahl = int(std::size(Spalten));
static_assert(Spaltenzahl == 22 && Spaltenzahl <= 32, "one NULL bit per column");

QString mitEinheit(const QString &zahl, const char *einheit) {
    return zahl + QLatin1Char(' ') + QString::fromUtf8(einheit);
}

} // namespace

QString TMessungModell::Ueberschrift(int spalte) {
    return spalte >= 0 && spalte < Spaltenzahl ? QString::fromUtf8(Spalten[spalte].titel)
                                               : QString();
}

QString TMessungModell::Formatiert(int spalte, const QVariant &wert) {
    if (spalte < 0 || spalte >= Spaltenzahl || wert.isNull() || !wert.isValid()) return {};
    const TSpalte &s = Spalten[spalte];
    switch (s.format) {
    case TFormat::Zeit:
        return wert.toDateTime().toString(QStringLiteral("dd.MM.yy HH:mm:ss"));
    case TFormat::Ganzzahl:
        return QString::number(wert.toLongLong());
    case TFormat::Text:
        return wert.toString();
    case TFormat::EineStelle:
        return mitEinheit(FloatToStrNk(1, wert.toDouble()), s.einheit);
    case TFormat::KeineStelle:
        return mitEinheit(FloatToStrNk(0, wert.toDouble()), s.einheit);
    }
    return {};
}

bool TMessungModell::Laden(TDM418 &dm) {
    QVector<TZeile> zeilen;
    QHash<QString, QString> texte; // one copy of each event text
    const bool ok = dm.QueryMessungLesen([&](const QSqlQuery &q) {
        TZeile z;
        for (int c = 0; c < Spaltenzahl; ++c) {
            const QVariant v = q.value(int(Spalten[c].feld));
            if (v.isNull()) {
                z.Null |= 1u << c;
            } else if (Spalten[c].format == TFormat::Zeit) {
                z.Zeit = v.toDateTime();
            } else if (Spalten[c].format == TFormat::Text) {
                const QString t = v.toString();
                z.Text = texte.value(t, t);
                texte.insert(z.Text, z.Text);
            } else {
                z.Zahl[c] = v.toDouble();
            }
        }
        zeilen.append(std::move(z));
        return true;
    });
    beginResetModel();
    m_zeilen = ok ? std::move(zeilen) : QVector<TZeile>();
    endResetModel();
    return ok;
}

void TMessungModell::Leeren() {
    beginResetModel();
    m_zeilen.clear();
    endResetModel();
}

QVariant TMessungModell::Wert(int zeile, int spalte) const {
    if (zeile < 0 || zeile >= m_zeilen.size() || spalte < 0 || spalte >= Spaltenzahl) return {};
    const TZeile &z = m_zeilen[zeile];
    if (z.Null & (1u << spalte)) return {};
    switch (Spalten[spalte].format) {
    case TFormat::Zeit:
        return z.Zeit;
    case TFormat::Text:
        return z.Text;
    case TFormat::Ganzzahl:
        return qlonglong(z.Zahl[spalte]);
    default:
        return z.Zahl[spalte];
    }
}

int TMessungModell::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_zeilen.size());
}

int TMessungModell::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : Spaltenzahl;
}

QVariant TMessungModell::data(const QModelIndex &index, int role) const {
    if (!index.isValid()) return {};
    switch (role) {
    case Qt::DisplayRole:
        return Formatiert(index.column(), Wert(index.row(), index.column()));
    case Qt::UserRole:
        return Wert(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return Spalten[index.column()].format == TFormat::Text
                   ? int(Qt::AlignLeft | Qt::AlignVCenter)
                   : int(Qt::AlignRight | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant TMessungModell::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) return Ueberschrift(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

TMesstabelle::TMesstabelle(TDM418 &dm, QWidget *parent) : QWidget(parent), m_dm(dm) {
    setObjectName(QStringLiteral("Messtabelle"));
    BtnRefreshMWList = new QPushButton(QStringLiteral("Refresh"));
    BtnRefreshMWList->setObjectName(QStringLiteral("BtnRefreshMWList"));
    BtnExport = new QPushButton(QStringLiteral("CSV Export"));
    BtnExport->setObjectName(QStringLiteral("BtnExport"));
    auto *leiste = new QVBoxLayout;
    for (QPushButton *b : {BtnRefreshMWList, BtnExport}) {
        b->setFlat(true);
        b->setCursor(Qt::PointingHandCursor);
        leiste->addWidget(b);
    }
    leiste->addStretch();

    Modell = new TMessungModell(this);
    Sortierung = new QSortFilterProxyModel(this);
    Sortierung->setSourceModel(Modell);
    Sortierung->setSortRole(Qt::UserRole);
    Sortierung->setSortLocaleAware(true);
    Gridmessungen = new QTableView;
    Gridmessungen->setObjectName(QStringLiteral("Gridmessungen"));
    Gridmessungen->setModel(Sortierung);
    Gridmessungen->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Gridmessungen->setSelectionBehavior(QAbstractItemView::SelectRows);
    Gridmessungen->setSelectionMode(QAbstractItemView::SingleSelection);
    Gridmessungen->verticalHeader()->hide();
    Gridmessungen->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    QHeaderView *kopf = Gridmessungen->horizontalHeader();
    kopf->setSectionsMovable(true);
    kopf->setStretchLastSection(true);
    kopf->setSortIndicator(-1, Qt::AscendingOrder); // query order until the operator sorts
    Gridmessungen->setSortingEnabled(true);
    StandardBreiten();
    Gridmessungen->setColumnHidden(0, true);

    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->addLayout(leiste);
    h->addWidget(Gridmessungen, 1);

    connect(BtnRefreshMWList, &QPushButton::clicked, this, &TMesstabelle::Refreshmessdatengrid);
    connect(BtnExport, &QPushButton::clicked, this, &TMesstabelle::ExportAngefordert);

    LadeLayout();
    m_layoutSpeichern = new QTimer(this);
    m_layoutSpeichern->setSingleShot(true);
    m_layoutSpeichern->setInterval(LayoutSpeichernNachMs);
    connect(m_layoutSpeichern, &QTimer::timeout, this, &TMesstabelle::SpeichereLayout);
    auto spaeter = [this] { m_layoutSpeichern->start(); };
    connect(kopf, &QHeaderView::sectionMoved, this, spaeter);
    connect(kopf, &QHeaderView::sectionResized, this, spaeter);
    connect(kopf, &QHeaderView::sortIndicatorChanged, this, spaeter);
}

TMesstabelle::~TMesstabelle() {
    if (m_layoutSpeichern->isActive()) SpeichereLayout();
}

void TMesstabelle::StandardBreiten() {
    const QFontMetrics fm(Gridmessungen->font());
    for (int c = 0; c < Spaltenzahl; ++c) {
        // Room for the sort arrow beside the caption and a margin beside the value.
        const int breite = qMax(fm.horizontalAdvance(QString::fromUtf8(Spalten[c].muster)) + 10,
                                fm.horizontalAdvance(TMessungModell::Ueberschrift(c)) + 22);
        Gridmessungen->setColumnWidth(c, breite);
    }
}

void TMesstabelle::LadeLayout() {
    bool gefunden = false;
    const QString text = IniValue(SektionLayout, SchluesselLayout, &gefunden);
    if (!gefunden || text.isEmpty()) return;
    QHeaderView *kopf = Gridmessungen->horizontalHeader();
    if (!kopf->restoreState(QByteArray::fromBase64(text.toLatin1()))) return;
    Gridmessungen->sortByColumn(kopf->sortIndicatorSection(), kopf->sortIndicatorOrder());
}

void TMesstabelle::SpeichereLayout() {
    m_layoutSpeichern->stop();
    const QByteArray zustand = Gridmessungen->horizontalHeader()->saveState();
    IniWriteString(SektionLayout, SchluesselLayout, QString::fromLatin1(zustand.toBase64()));
}

bool TMesstabelle::Refreshmessdatengrid() {
    if (!Modell->Laden(m_dm)) {
        Meldungsbox(TBoxArt::Information, m_dm.LetzterFehler(), TBoxKnoepfe::Ok);
        return false;
    }
    NeuesteZeileWaehlen();
    return true;
}

void TMesstabelle::Leeren() {
    Modell->Leeren();
}

// The newest row is the last one of the query (ordered by time and cycle), wherever the
// operator's sorting has put it.
void TMesstabelle::NeuesteZeileWaehlen() {
    const int zeilen = Modell->rowCount();
    if (zeilen == 0) return;
    const QModelIndex quelle = Modell->index(zeilen - 1, 1);
    const QModelIndex index = Sortierung->mapFromSource(quelle);
    Gridmessungen->setCurrentIndex(index);
    Gridmessungen->selectRow(index.row());
    Gridmessungen->scrollTo(index);
}
