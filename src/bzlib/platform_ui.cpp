#include "platform_ui.h"

#include "BZLIB_Eingabe.h"
#include "platform.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QMessageBox>
#include <QPalette>
#include <QPointer>
#include <QScreen>
#include <QToolTip>
#include <QWidget>

namespace {

TBoxErgebnis standardBox(TBoxArt art, const QString &text, TBoxKnoepfe knoepfe) {
    QMessageBox box;
    box.setWindowTitle(QCoreApplication::applicationName());
    box.setText(text);
    box.setIcon(art == TBoxArt::Frage         ? QMessageBox::Question
                : art == TBoxArt::Information ? QMessageBox::Information
                                              : QMessageBox::NoIcon);
    if (knoepfe == TBoxKnoepfe::Ok) {
        box.setStandardButtons(QMessageBox::Ok);
        box.exec();
        return TBoxErgebnis::Ok;
    }
    box.setStandardButtons(QMessageBox::Abort | QMessageBox::Ignore);
    return box.exec() == QMessageBox::Ignore ? TBoxErgebnis::Ignorieren : TBoxErgebnis::Abbrechen;
}

QSize bildschirm() {
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().size() : QSize();
}

// Shows a widget's own tool tip for the chosen time; widgets with their own duration and
// item tool tips of views (the widget has no tool tip of its own) keep the toolkit's way.
class TTooltipFilter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject *object, QEvent *event) override {
        const int dauer = TooltipDauer();
        if (event->type() != QEvent::ToolTip || dauer < 0) return false;
        auto *widget = qobject_cast<QWidget *>(object);
        if (!widget || widget->toolTip().isEmpty() || widget->toolTipDuration() >= 0) return false;
        const auto *help = static_cast<QHelpEvent *>(event);
        QToolTip::showText(help->globalPos(), widget->toolTip(), widget, QRect(), dauer);
        return true;
    }
};

class TMausradFilter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject *object, QEvent *event) override {
        if (event->type() != QEvent::Polish && event->type() != QEvent::Wheel) return false;
        if (!qobject_cast<QAbstractSpinBox *>(object) && !qobject_cast<QComboBox *>(object))
            return false;
        auto *feld = static_cast<QWidget *>(object);
        if (event->type() == QEvent::Polish) {
            // The wheel would otherwise give the field the focus first, and then its value.
            if (feld->focusPolicy() == Qt::WheelFocus) feld->setFocusPolicy(Qt::StrongFocus);
            return false;
        }
        if (feld->hasFocus()) return false;
        // Handled here but not accepted: the toolkit hands the wheel on to the parent.
        event->ignore();
        return true;
    }
};

} // namespace

void OberflaecheEinrichten() {
    static QPointer<TTooltipFilter> filter;
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app || filter) return;
    filter = new TTooltipFilter(app);
    app->installEventFilter(filter);
    SetOberflaeche({standardBox, Hinweis, bildschirm});
}

QColor SystemFarbe(int index) {
    const QPalette pal = QGuiApplication::instance() ? QGuiApplication::palette() : QPalette();
    switch (index) {
    case 5: // clWindow
        return pal.color(QPalette::Base);
    case 8: // clWindowText
    case 7: // clMenuText
        return pal.color(QPalette::Text);
    case 13: // clHighlight
        return pal.color(QPalette::Highlight);
    case 14: // clHighlightText
        return pal.color(QPalette::HighlightedText);
    case 17: // clGrayText
        return pal.color(QPalette::PlaceholderText);
    case 18: // clBtnText
        return pal.color(QPalette::ButtonText);
    case 23: // clInfoText
        return pal.color(QPalette::ToolTipText);
    case 24: // clInfoBk
        return pal.color(QPalette::ToolTipBase);
    default: // clBtnFace and the rest of the frame colours
        return pal.color(QPalette::Button);
    }
}

QColor ColorToQColor(TColor color) {
    const quint32 c = quint32(color);
    if ((c & 0xFF000000u) == 0xFF000000u) return SystemFarbe(int(c & 0xFF));
    if (c == 0x1FFFFFFFu) return QColor(Qt::transparent);
    if (c == 0x20000000u) return SystemFarbe(5);
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

void MausradNurMitFokus() {
    static QPointer<TMausradFilter> filter;
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app || filter) return;
    filter = new TMausradFilter(app);
    app->installEventFilter(filter);
}
