#include "charts/Farbwahl.h"
#include "bzlib/platform_ui.h"

#include <QColorDialog>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

namespace {

QIcon farbfeld(const QColor &farbe, int breite, int hoehe) {
    QPixmap bild(breite, hoehe);
    bild.fill(farbe);
    QPainter p(&bild);
    p.setPen(Qt::darkGray);
    p.drawRect(0, 0, breite - 1, hoehe - 1);
    return QIcon(bild);
}

constexpr TColor bgr(int r, int g, int b) {
    return TColor((b << 16) | (g << 8) | r);
}

} // namespace

TFarbwahl::TFarbwahl(QWidget *parent) : QToolButton(parent) {
    setPopupMode(QToolButton::InstantPopup);
    setIconSize(QSize(36, 14));
    auto *menu = new QMenu(this);
    static const TColor grundfarben[] = {
        bgr(0, 0, 0),       bgr(128, 0, 0),   bgr(0, 128, 0),   bgr(128, 128, 0),
        bgr(0, 0, 128),     bgr(128, 0, 128), bgr(0, 128, 128), bgr(128, 128, 128),
        bgr(192, 192, 192), bgr(255, 0, 0),   bgr(0, 255, 0),   bgr(255, 255, 0),
        bgr(0, 0, 255),     bgr(255, 0, 255), bgr(0, 255, 255), bgr(255, 255, 255)};
    for (TColor f : grundfarben) {
        QAction *a = menu->addAction(farbfeld(ColorToQColor(f), 36, 14), ColorToString(f).mid(2));
        connect(a, &QAction::triggered, this, [this, f] { SetzeFarbe(f, true); });
    }
    menu->addSeparator();
    menu->addAction(QStringLiteral("Andere..."), this, &TFarbwahl::andereFarbe);
    setMenu(menu);
    SetzeFarbe(0);
}

void TFarbwahl::SetzeFarbe(TColor farbe, bool melden) {
    mFarbe = farbe;
    setIcon(farbfeld(ColorToQColor(farbe), 36, 14));
    if (melden) emit Farbwechsel();
}

void TFarbwahl::andereFarbe() {
    const QColor f = QColorDialog::getColor(ColorToQColor(mFarbe), this);
    if (f.isValid()) SetzeFarbe(bgr(f.red(), f.green(), f.blue()), true);
}
