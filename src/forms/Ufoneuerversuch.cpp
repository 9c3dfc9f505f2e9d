#include "forms/Ufoneuerversuch.h"

#include "bzlib/BZLIB_STR.h"
#include "forms/Versuchskopfpanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

const QString TextFehlendeAngaben =
    QStringLiteral("Versuchsnr. oder Bauteilbelegung\nnicht angegeben");
const QString TextExistiert = QStringLiteral("Versuchsnr. existiert bereits");
const QString TextZuLang = QStringLiteral("Versuchsnr. zu lang\n(höchstens %1 Zeichen)");
const QString TextZeichen =
    QStringLiteral("Versuchsnr. enthält Zeichen, die nicht gespeichert werden können:\n%1");
const QString TextNichtGeprueft =
    QStringLiteral("Versuchsnr. kann nicht geprüft werden:\nDatenbank nicht erreichbar");

bool irgendeinePosition(const TVersuchskopfDaten &Kopf) {
    for (int p : Pruefplaetze)
        if (Kopf.BELEGUNG_AKTUELL[p]) return true;
    return false;
}

// The characters of the text that Windows-1252, the database's character set, cannot hold
// (they would be stored as "?").
QString nichtSpeicherbar(const QString &text) {
    QString fremd;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype laenge = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString zeichen = text.mid(i, laenge);
        if (FromAnsi(ToAnsi(zeichen)) != zeichen && !fremd.contains(zeichen)) fremd += zeichen;
        i += laenge;
    }
    return fremd;
}

} // namespace

TFoNeuerVersuch::TFoNeuerVersuch(TDM418 &DM, QWidget *parent) : QDialog(parent), m_dm(DM) {
    setObjectName(QStringLiteral("FoNeuerVersuch"));
    setWindowTitle(QStringLiteral("Neuen Versuch erstellen"));
    // No close box: the window closes through its two buttons (or Escape) only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    auto *oben = new QHBoxLayout;
    EdVersuchsnr = new QLineEdit;
    EdVersuchsnr->setObjectName(QStringLiteral("EdVersuchsnr"));
    auto *label = new QLabel(QStringLiteral("Versuchsnr."));
    label->setBuddy(EdVersuchsnr);
    oben->addWidget(label);
    oben->addWidget(EdVersuchsnr, 1);

    GroupVersuch = new TVersuchskopfpanel(TKopfpanelArt::NeuerVersuch);

    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton),
                              QStringLiteral("Abbrechen"));
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setAutoDefault(false);
    BitBtn2 =
        new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"));
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setAutoDefault(false);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::accept);
    auto *unten = new QHBoxLayout;
    unten->addStretch();
    unten->addWidget(BitBtn1);
    unten->addWidget(BitBtn2);

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(6, 6, 6, 6);
    v->addLayout(oben);
    v->addWidget(GroupVersuch, 1);
    v->addLayout(unten);

    ProDialog = new QMessageBox(QMessageBox::Critical, QStringLiteral("Überprüfung Versuchsdaten"),
                                QString(), QMessageBox::Ok, this);
    ProDialog->setObjectName(QStringLiteral("ProDialog"));
    FormCreate();
}

void TFoNeuerVersuch::FormCreate() {
    GroupVersuch->EingabenLaden();
}

bool TFoNeuerVersuch::NeuerVersuchAbfragen(TVersuchskopfDaten &Kopf) {
    InitVersuchskopf(Kopf, true);
    Kopf2Dialog(Kopf);
    if (exec() != QDialog::Accepted) return false;
    return Dialog2Kopf(Kopf);
}

void TFoNeuerVersuch::Kopf2Dialog(const TVersuchskopfDaten &Kopf) {
    EdVersuchsnr->clear();
    GroupVersuch->Record2Anzeige(Kopf);
}

bool TFoNeuerVersuch::Dialog2Kopf(TVersuchskopfDaten &Kopf, QString *fehler) const {
    Kopf.VERSUCHSNR = EdVersuchsnr->text();
    return GroupVersuch->Anzeige2Record(Kopf, fehler);
}

// The reason why the editors do not make a valid new test; empty when they do.
QString TFoNeuerVersuch::Pruefung() {
    TVersuchskopfDaten probe;
    QString fehler;
    if (!Dialog2Kopf(probe, &fehler)) return fehler;
    if (!irgendeinePosition(probe) || probe.VERSUCHSNR.trimmed().isEmpty())
        return TextFehlendeAngaben;
    if (probe.VERSUCHSNR.size() > MaxVersuchsnrLaenge) return TextZuLang.arg(MaxVersuchsnrLaenge);
    // Such a character would be stored as "?" and the number could then equal another one.
    const QString fremd = nichtSpeicherbar(probe.VERSUCHSNR);
    if (!fremd.isEmpty()) return TextZeichen.arg(fremd);
    switch (m_dm.VersuchsnrVergeben(probe.VERSUCHSNR)) {
    case 0:
        return {};
    case 1:
        return TextExistiert;
    default:
        return TextNichtGeprueft;
    }
}

bool TFoNeuerVersuch::FormCloseQuery(int Ergebnis) {
    if (Ergebnis != QDialog::Accepted) return true;
    const QString grund = Pruefung();
    if (grund.isEmpty()) return true;
    Meldung(grund);
    return false;
}

void TFoNeuerVersuch::done(int Ergebnis) {
    if (FormCloseQuery(Ergebnis)) QDialog::done(Ergebnis);
}

void TFoNeuerVersuch::Meldung(const QString &text) {
    ProDialog->setText(text);
    if (auto *l = ProDialog->findChild<QLabel *>(QStringLiteral("qt_msgbox_label")))
        l->setAlignment(Qt::AlignCenter);
    ProDialog->exec();
}

void TFoNeuerVersuch::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    EdVersuchsnr->setFocus();
}
