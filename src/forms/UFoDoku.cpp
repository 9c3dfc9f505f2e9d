#include "forms/UFoDoku.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>

#include <limits>

namespace {

QLabel *label(QWidget *parent, const char *name, const QString &text, int links, int oben) {
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->move(links, oben);
    l->adjustSize();
    return l;
}

QLineEdit *feld(QWidget *parent, const char *name, int links, int oben, int breite) {
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setGeometry(links, oben, breite, 21);
    return e;
}

QPushButton *knopf(QWidget *parent, const char *name, QStyle::StandardPixmap bild,
                   const QString &text, const QRect &ort) {
    auto *b = new QPushButton(parent->style()->standardIcon(bild), text, parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(ort);
    return b;
}

// The field as an integer; false when it is none.
bool ganzzahl(const QLineEdit *e, int &wert) {
    bool ok = false;
    const int zahl = e->text().trimmed().toInt(&ok);
    if (ok) wert = zahl;
    return ok;
}

} // namespace

TFoDoku::TFoDoku(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FoDoku"));
    setWindowTitle(QStringLiteral("Änderungsdokumentation"));
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPixelSize(13);
    setFont(f);
    setFixedSize(746, 84);

    Label4 = label(this, "Label4", QStringLiteral("Memo"), 5, 12);
    EdDoku = feld(this, "EdDoku", 55, 10, 676);
    Label1 = label(this, "Label1", QStringLiteral("Betriftt "), 5, 51);
    Label3 = label(this, "Label3", QStringLiteral("Strang"), 60, 51);
    EDStrang = feld(this, "EDStrang", 105, 48, 31);
    Label2 = label(this, "Label2", QStringLiteral("Element"), 140, 51);
    EdElement = feld(this, "EdElement", 195, 48, 36);
    Label5 = label(this, "Label5", QStringLiteral("Gesamtzykluszahl"), 245, 51);
    EDGesamt = new QSpinBox(this);
    EDGesamt->setObjectName(QStringLiteral("EDGesamt"));
    EDGesamt->setRange(0, std::numeric_limits<int>::max());
    EDGesamt->setGeometry(365, 48, 121, 21);
    BitBtn1 = knopf(this, "BitBtn1", QStyle::SP_DialogCancelButton, QStringLiteral("Abbrechen"),
                    QRect(507, 42, 116, 33));
    BitBtn2 = knopf(this, "BitBtn2", QStyle::SP_DialogOkButton, QStringLiteral("OK"),
                    QRect(627, 42, 101, 33));
    BitBtn1->setAutoDefault(false);
    BitBtn2->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::accept);
    Label5->hide();
    EDGesamt->hide();
}

bool TFoDoku::DokuAbfragen(QString &Text, int &Strang, int &Element, qint32 Auftrag,
                           int &Gesamtzyklen) {
    if (Auftrag != LetzterAuftrag) {
        EdDoku->clear();
        EDStrang->clear();
        EdElement->clear();
        EDGesamt->setValue(Gesamtzyklen);
        Label5->setVisible(Gesamtzyklen > 0);
        EDGesamt->setVisible(Gesamtzyklen > 0);
    }
    if (exec() != QDialog::Accepted) return false;
    if (EdDoku->text().trimmed().isEmpty()) return true;
    uebernehmen(Text, Strang, Element, Auftrag, Gesamtzyklen);
    return true;
}

void TFoDoku::uebernehmen(QString &Text, int &Strang, int &Element, qint32 Auftrag,
                          int &Gesamtzyklen) {
    LetzterAuftrag = Auftrag;
    Text = EdDoku->text().trimmed();
    if (ganzzahl(EDStrang, Strang)) ganzzahl(EdElement, Element);
    if (Gesamtzyklen > 0) Gesamtzyklen = EDGesamt->value();
}

void TFoDoku::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    EdDoku->setFocus();
}
