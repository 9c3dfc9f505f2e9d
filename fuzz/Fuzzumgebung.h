// What every fuzz target needs once per process: a core application object (no windows), a
// message box handler that answers without showing anything, and a private temporary folder
// as the application folder. Each target resets what it changes itself, per input.
#pragma once

#include "bzlib/BZInit.h"
#include "bzlib/platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

class TFuzzumgebung {
public:
    TFuzzumgebung() {
        static int argc = 1;
        static char name[] = "zyr418-fuzz";
        static char *argv[] = {name, nullptr};
        app_ = new QCoreApplication(argc, argv);
        SetMeldungsboxHandler(
            [](TBoxArt, const QString &, TBoxKnoepfe) { return TBoxErgebnis::Abbrechen; });
        if (!ordner_.isValid()) {
            std::fprintf(stderr, "no temporary folder\n");
            std::abort();
        }
        AppName = QStringLiteral("zyr418fuzz");
        AppPath = ordner_.path();
        Configpath = AppPath + QStringLiteral("/Config");
        Datapath = AppPath + QStringLiteral("/Data");
        QDir().mkpath(Configpath);
        QDir().mkpath(Datapath);
        COM_Logging = false;
        Programmende = false;
    }

    QString Pfad() const { return ordner_.path(); }

    static TFuzzumgebung &Instanz() {
        static TFuzzumgebung u;
        return u;
    }

private:
    QCoreApplication *app_ = nullptr; // lives as long as the process
    QTemporaryDir ordner_;
};
