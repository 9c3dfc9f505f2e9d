// Program start: the library, the message window's settings, the application title, the main
// window, the data module and the dialogs; the event loop; then the orderly end.
#include "app/uFoMainErfassung.h"
#include "bzlib/BZInit.h"
#include "bzlib/bzlib_msg.h"
#include "bzlib/platform.h"
#include "bzlib/platform_signals.h"
#include "data/udm418.h"

#include <QApplication>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    // Qt's own buttons and dialogs speak German like the rest of the program, from the first
    // question of the start-up on.
    QtUebersetzungLaden();
    MausradNurMitFokus();
    // Early, so that a stop request during the start-up waits in the pipe for the event loop.
    SignaleEinrichten();
    if (!BZInit(QApplication::arguments().mid(1))) return 1;
    MsgInit();
    QApplication::setApplicationName(QStringLiteral("ZYR418"));
    int rc = 0;
    {
        // The window comes first: nothing in its creation touches the database.
        TFoMainErfassung fenster;
        TDM418 datenmodul(DatenbankZugangLesen());
        DM418 = &datenmodul;
        datenmodul.DataModuleCreate();
        // A stop request while the start-up showed a message box ends the program here.
        if (!Programmende) {
            fenster.DatenmodulVerbunden();
            fenster.show();
            rc = QApplication::exec();
        }
        datenmodul.DataModuleDestroy();
        DM418 = nullptr;
    }
    ProgrammAufraeumen();
    return rc;
}
