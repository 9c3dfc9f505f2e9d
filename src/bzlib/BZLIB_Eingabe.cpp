#include "BZLIB_Eingabe.h"

#include "BZLIB_INI.h"
#include "TBZCurrencyEdit.h"
#include "bzlib_Logging.h"
#include "platform.h"
#include "platform_ui.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>

namespace {

const QString kEingaben = QStringLiteral("Eingaben");
constexpr int kClientBreite = 472;
constexpr int kClientHoehe = 154;
constexpr int kTextLinks = 11;

QPointer<QWidget> &offenerDialog() {
    static QPointer<QWidget> d;
    return d;
}

QPushButton *knopf(QWidget *parent, const char *name, int links, const QString &hinweis) {
    auto *b = new QPushButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(links, 113, 119, 35);
    b->setCursor(Qt::PointingHandCursor);
    b->setToolTip(hinweis);
    return b;
}

bool mitFensterprogramm() {
    return qobject_cast<QApplication *>(QCoreApplication::instance());
}

void LadeEingabe(TBZCurrencyEdit *feld) {
    const QString name = feld->objectName();
    if (name.isEmpty()) return; // the keys are named after the field
    const double maximum = IniReadFloat(kEingaben, name + QStringLiteral("_Max"), feld->maximum());
    const double minimum = IniReadFloat(kEingaben, name + QStringLiteral("_Min"), feld->minimum());
    const int stellen =
        IniReadInteger(kEingaben, name + QStringLiteral("_NkStellen"), feld->decimals());
    // An empty default: no unit key is written until someone sets one, and until then the
    // field keeps the unit it was built with.
    const QString einheit =
        IniReadString(kEingaben, name + QStringLiteral("_Einheit"), QString()).trimmed();
    feld->SetzeEingabe(minimum, maximum, stellen, einheit.isEmpty() ? feld->Einheit() : einheit);
}

} // namespace

QWidget *OffenerDialog() {
    return offenerDialog();
}

TFoEingabe::TFoEingabe(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FoEingabe"));
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(16);
    setFont(f);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, SystemFarbe(15));
    setPalette(pal);
    setAutoFillBackground(true);
    resize(kClientBreite, kClientHoehe);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(kTextLinks, 10);
    Label1->setTextFormat(Qt::RichText);

    ESCBtn = knopf(this, "ESCBtn", 213, QStringLiteral("abbrechen"));
    ESCBtn->setAutoDefault(false);
    connect(ESCBtn, &QPushButton::clicked, this, &QDialog::reject);
    OKBtn = knopf(this, "OKBtn", 340, QStringLiteral("Daten übernehmen"));
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
}

TFoEingabe::~TFoEingabe() {
    if (offenerDialog() == this) offenerDialog() = nullptr;
}

void TFoEingabe::SetzeText(const QString &text) {
    static const QRegularExpression umbruch(QStringLiteral("\r\n|<BR>"),
                                            QRegularExpression::CaseInsensitiveOption);
    QStringList teile = text.split(umbruch);
    for (QString &t : teile)
        t = t.toHtmlEscaped();
    Label1->setText(teile.join(QStringLiteral("<br>")));
}

void TFoEingabe::done(int result) {
    if (offenerDialog() == this) offenerDialog() = nullptr;
    QDialog::done(result);
}

void TFoEingabe::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    if (m_aktiviert) return;
    m_aktiviert = true;
    ErsteAktivierung();
}

// Sizes the dialog around its text, keeps the buttons below the text and the dialog on screen.
void TFoEingabe::ErsteAktivierung() {
    offenerDialog() = this;
    const int mindestBreite = ESCBtn->x() + ESCBtn->width() + OKBtn->width() + 30;
    Label1->adjustSize();
    // A text wider than the dialog wraps instead of being cut off.
    const int textBreite = mindestBreite - kTextLinks - 10;
    if (Label1->width() > textBreite) {
        Label1->setWordWrap(true);
        Label1->resize(textBreite, Label1->heightForWidth(textBreite));
    }
    const int w = qMax(qMin(Label1->width() + 10, width()), mindestBreite);
    const int h = Label1->y() + Label1->height() + 60;
    resize(w, h);
    int oben = OKBtn->y();
    if (h < OKBtn->y() + OKBtn->height() + 10) oben = h - OKBtn->height() - 10;
    // Buttons never cover the text.
    oben = qMax(oben, Label1->y() + Label1->height() + 10);
    ESCBtn->move(ESCBtn->x(), oben);
    OKBtn->move(OKBtn->x(), oben);
    InDenBildschirm();
    OKBtn->setFocus();
    raise();
}

void TFoEingabe::InDenBildschirm() {
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect s = screen->geometry();
    const QRect f = frameGeometry();
    int x = s.x() + (s.width() - f.width()) / 2;
    int y = s.y() + (s.height() - f.height()) / 2;
    y = qMax(y, s.top());
    x = qMax(x, s.left());
    x = qMin(x, s.x() + s.width() - f.width());
    y = qMin(y, s.y() + s.height() - f.height());
    move(x, y);
}

bool Frage(const QString &text) {
    if (!mitFensterprogramm()) {
        LogText(QStringLiteral("DLG"), QStringLiteral("Frage ") + text);
        return false;
    }
    QCoreApplication::processEvents();
    TFoEingabe dlg;
    dlg.setWindowTitle(QStringLiteral("Frage"));
    dlg.OKBtn->setText(QStringLiteral("&Ja"));
    dlg.ESCBtn->setText(QStringLiteral("&Nein"));
    dlg.SetzeText(text);
    LogText(QStringLiteral("DLG"), dlg.windowTitle() + QLatin1Char(' ') + text);
    const bool ja = dlg.exec() == QDialog::Accepted;
    QCoreApplication::processEvents();
    return ja;
}

void Hinweis(const QString &text) {
    if (!mitFensterprogramm()) {
        LogText(QStringLiteral("DLG"), QStringLiteral("Hinweis ") + text);
        return;
    }
    QCoreApplication::processEvents();
    TFoEingabe dlg;
    dlg.setWindowTitle(QStringLiteral("Hinweis"));
    dlg.ESCBtn->hide();
    dlg.OKBtn->setText(QStringLiteral("&Weiter"));
    dlg.SetzeText(text);
    LogText(QStringLiteral("DLG"), dlg.windowTitle() + QLatin1Char(' ') + text);
    dlg.exec();
    QCoreApplication::processEvents();
}

void LadeEingaben(QWidget *window) {
    if (!window) return;
    const QList<TBZCurrencyEdit *> felder = window->findChildren<TBZCurrencyEdit *>();
    for (TBZCurrencyEdit *feld : felder)
        LadeEingabe(feld);
}
