// The program's start and its orderly end: the main window, then the data module from the
// settings, the table page and the dialogs, then the window shown; at the end the data module
// released before the window goes. main() and the tests that run the program in their own
// process start it the same way.
#pragma once

#include <memory>

class TDM418;
class TFoMainErfassung;

class TProgramm {
public:
    // Builds the window and the data module; shows the window unless a stop request came while
    // the start-up showed a message box (Programmende).
    TProgramm();
    ~TProgramm();
    TProgramm(const TProgramm &) = delete;
    TProgramm &operator=(const TProgramm &) = delete;

    // False when the start ended early on a stop request: no event loop then.
    bool Gestartet() const { return m_gestartet; }
    // Whether the data module reached its database at the start (the program runs either way).
    bool DatenmodulBereit() const { return m_datenmodulBereit; }

    TFoMainErfassung &Fenster() { return *m_fenster; }
    const TFoMainErfassung &Fenster() const { return *m_fenster; }
    TDM418 &Datenmodul() const { return *m_datenmodul; }

private:
    // The window first: nothing in its creation touches the database.
    std::unique_ptr<TFoMainErfassung> m_fenster;
    std::unique_ptr<TDM418> m_datenmodul;
    bool m_gestartet = false;
    bool m_datenmodulBereit = false;
};
