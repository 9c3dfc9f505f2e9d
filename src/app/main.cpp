// Program start: the library, the message window's settings, the application title, the main
// window, the data module and the dialogs; the event loop; then the orderly end.
#include "app/Programm.h"
#include "bzlib/BZInit.h"
#include "bzlib/bzlib_msg.h"
#include "bzlib/platform.h"
#include "bzlib/platform_signals.h"
#include "bzlib/platform_ui.h"

#include <QApplication>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    // Qt's own buttons and dialogs speak German like the rest of the program, from the first
    // question of the start-up on.
    QtUebersetzungLaden();
    // The library's message boxes, notices and screen size come from the widgets from here on.
    OberflaecheEinrichten();
    MausradNurMitFokus();
    // Early, so that a stop request during the start-up waits in the pipe for the event loop.
    SignaleEinrichten();
    if (!BZInit(QApplication::arguments().mid(1))) return 1;
    MsgInit();
    QApplication::setApplicationName(QStringLiteral("ZYR418"));
    int rc = 0;
    {
        TProgramm programm;
        if (programm.Gestartet()) rc = QApplication::exec();
    }
    ProgrammAufraeumen();
    return rc;
}
