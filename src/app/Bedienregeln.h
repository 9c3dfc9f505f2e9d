// The rules of the plant status panel, apart from the widgets that show them: which commands the
// operator may give, the LED and mode texts, the status grid's texts, the error label and the
// colour of the test's panel. Each takes the plant state, the link state and the header and
// returns what to show; the main window only applies the result.
#pragma once

#include "model/Versuchskopf.h"
#include "model/records.h"

#include <QColor>
#include <QString>

#include <array>

// The command buttons an operator may press now.
struct TBefehlsfreigabe {
    bool Paramsenden = false;
    bool Vorlauf = false;
    bool Aufzeichnen = false;
    bool Versuchstoppen = false;
    bool Memoryloeschen = false;
    bool NeuerVersuch = false;
    bool Eichkurve = false;
    bool Versuchbeenden = false;
};

// In the development environment (alleFrei) every command is open.
TBefehlsfreigabe Befehlsfreigabe(const TAnlagenzustand &anlage, bool online,
                                 const TVersuchskopfDaten &kopf, bool alleFrei);

// The status LED and the mode label.
struct TLinkanzeige {
    bool Leuchtet = false;
    QString Ledtext;
    QString Betriebsart;
};

TLinkanzeige Linkanzeige(const TAnlagenzustand &anlage, bool online);

// The ten cells of the status grid, left to right.
std::array<QString, 10> Statusgridtexte(const TAnlagenzustand &anlage);

// The error label. With a negative error code the label stays as it is (Aendern false); a
// fault names itself and keeps the colours; otherwise the colours are set too, and a test that
// records without limits blinks while it runs.
struct TFehleranzeige {
    bool Aendern = false;
    QString Text;
    bool FarbenSetzen = false;
    QColor Textfarbe;
    QColor Hintergrund;
    bool Blinken = false;
};

TFehleranzeige Fehleranzeige(const TAnlagenzustand &anlage, const TVersuchskopfDaten &kopf);

// One blink step of the warning: the colours that follow the current text colour; false when
// the label shows neither of the two blink states.
bool Blinkschritt(const QColor &textfarbe, QColor &neueTextfarbe, QColor &neuerHintergrund);

// The colour of the test's panel; invalid when no test is shown (the panel is hidden then).
QColor Versuchsfarbe(const TAnlagenzustand &anlage, const TVersuchskopfDaten &kopf);
