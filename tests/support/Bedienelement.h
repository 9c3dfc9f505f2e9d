// A control of a window found the way an operator knows it: by its name (or, for a part that
// occurs once, by its kind). A control that is missing ends the test with its name.
#pragma once

#include <QObject>
#include <QString>
#include <QTabWidget>

template <class W> W *Bedienelement(const QObject &fenster, const QString &name = {}) {
    W *w = name.isEmpty() ? fenster.findChild<W *>() : fenster.findChild<W *>(name);
    if (!w) qFatal("Bedienelement fehlt: %s", qPrintable(name));
    return w;
}

// Turns the page control to the page of that name, as a click on its tab does.
inline void SeiteWaehlen(const QObject &fenster, const QString &seite) {
    auto *seiten = Bedienelement<QTabWidget>(fenster, QStringLiteral("PageControl"));
    for (int i = 0; i < seiten->count(); ++i)
        if (seiten->widget(i)->objectName() == seite) return seiten->setCurrentIndex(i);
    qFatal("Seite fehlt: %s", qPrintable(seite));
}
