// The end of the program from outside: SIGTERM, SIGINT and the end of the desktop session take
// the same orderly path as the "Ende" button.
#pragma once

#include <functional>

// Installs the handlers (a self-pipe read in the event loop; the signal handler itself only
// writes one byte) and connects the session's end. Needs the application object.
void SignaleEinrichten();

// The main window's "Ende" path; until one is registered an outside stop ends the program with
// the log written.
void SetBeendenFunktion(std::function<void()> funktion);

// What a signal or the session's end runs: the registered function, or Programmende, the log's
// end and the end of the event loop. Only the first request counts.
void ProgrammBeenden();

// The last steps after the event loop: settings flushed (a failure is logged, never asked
// about), log closed, the library's end.
void ProgrammAufraeumen();
