// The program run inside the test's process as its start builds it: the settings written into
// the temporary AppPath, window and data module started by TProgramm, and ended the way the
// operator ends it ("Ende", the window's closing waited for), then the data module released.
#pragma once

#include "app/Programm.h"
#include "app/uFoMainErfassung.h"
#include "bzlib/BZInit.h"
#include "bzlib/platform.h"
#include "data/udm418.h"

#include "OffscreenRuhig.h"
#include "TempAppPath.h"
#include "TempDatabase.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <memory>

// Once per test program: the offscreen platform quiet, message boxes answered with OK, the day
// logs written under the program's name into logordner.
inline void TestprogrammVorbereiten(const QString &name, const QString &logordner) {
    OffscreenRuhig();
    SetMeldungsboxHandler([](TBoxArt, const QString &, TBoxKnoepfe) { return TBoxErgebnis::Ok; });
    AppName = name;
    CommonAppPath = logordner;
    COM_Logging = true;
}

// The change-note window is modal: the timer answers every modal dialog with Cancel.
inline void ModaleDialogeAbweisen(QTimer &timer) {
    timer.setInterval(50);
    QObject::connect(&timer, &QTimer::timeout, [] {
        if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) d->reject();
    });
    timer.start();
}

// Before each test: a program that has not begun to end, the development switch off, a fresh
// AppPath (with arbeitsordner also the working folder) whose Data folder is the Datapath, and
// an empty test database. False when the database could not be made (its fault in db).
inline bool LaufordnerAnlegen(std::unique_ptr<TempAppPath> &app, std::unique_ptr<TempDatabase> &db,
                              bool arbeitsordner = true) {
    Programmende = false;
    EntwicklungsumgebungAktiv = false;
    app = std::make_unique<TempAppPath>();
    app->aktivieren();
    if (arbeitsordner) app->alsArbeitsordner();
    Datapath = app->pfad(QStringLiteral("Data"));
    QDir().mkpath(Datapath);
    db = std::make_unique<TempDatabase>();
    return db->isValid();
}

class Programmlauf {
public:
    ~Programmlauf() { beenden(); }

    // The usual settings: the stand on 127.0.0.1:port, the database, the window not maximized.
    // zusatz holds further lines of [ZYR418] ("Timeout=400\r\n"), pfadZusatz of [PATH].
    static QByteArray einstellungen(quint16 port, const QString &datenbank,
                                    const QByteArray &zusatz = {},
                                    const QByteArray &pfadZusatz = {}) {
        return "[ZYR418]\r\nIPAdresse=127.0.0.1\r\nPort=" + QByteArray::number(port) + "\r\n" +
               zusatz + "[PATH]\r\nZYR418DB=" + datenbank.toLocal8Bit() + "\r\n" + pfadZusatz +
               "[PROGRAMM]\r\nShowMaximized=nein\r\n";
    }

    // Writes the settings and starts the program, waiting for the window's first activation;
    // false with fehler() when the settings could not be written, the data module did not reach
    // its database or the window did not come up.
    bool starten(TempAppPath &app, const QByteArray &ini) {
        beenden();
        m_fehler.clear();
        if (!app.schreibeIni(ini)) {
            m_fehler = QStringLiteral("Einstellungen nicht geschrieben");
            return false;
        }
        m_programm = std::make_unique<TProgramm>();
        if (!m_programm->DatenmodulBereit()) {
            m_fehler = m_programm->Datenmodul().LetzterFehler();
            return false;
        }
        // The first showing resets the header shown; a test is loaded after it.
        const TFoMainErfassung &f = m_programm->Fenster();
        if (m_programm->Gestartet() && !QTest::qWaitFor([&f] { return f.Aktiviert(); }, 15000)) {
            m_fehler = QStringLiteral("Fenster nicht aktiviert");
            return false;
        }
        return true;
    }

    // "Ende" clicked while the window shows, its closing waited for; then the orderly end.
    // False when the window did not close within the patience given.
    bool beenden(int geduldMs = 15000) {
        if (!m_programm) return true;
        bool geschlossen = true;
        TFoMainErfassung &f = m_programm->Fenster();
        if (f.isVisible()) {
            if (auto *ende = f.findChild<QPushButton *>(QStringLiteral("EndeBtn"))) ende->click();
            geschlossen = QTest::qWaitFor([&f] { return !f.isVisible(); }, geduldMs);
        }
        m_programm.reset();
        return geschlossen;
    }

    bool laeuft() const { return m_programm != nullptr; }
    TFoMainErfassung *fenster() { return m_programm ? &m_programm->Fenster() : nullptr; }
    const TFoMainErfassung *fenster() const {
        return m_programm ? &m_programm->Fenster() : nullptr;
    }
    TDM418 *dm() const { return m_programm ? &m_programm->Datenmodul() : nullptr; }
    QString fehler() const { return m_fehler; }

private:
    std::unique_ptr<TProgramm> m_programm;
    QString m_fehler;
};
