// The widget part of the platform layer: the message box, the notice and the screen size the
// library asks for, system colours, and the application-wide rules for tool tips and the mouse
// wheel.
#pragma once

#include "bzlib/BZLIB_INI.h"

#include <QColor>

// Gives the library its widget message box, notice dialog and screen work area, and shows tool
// tips for the time the settings name (SetzeTooltipDauer). Needs the widget application object;
// call it before the library's start-up. A second call changes nothing.
void OberflaecheEinrichten();

// The colour of a Windows system colour index (clBtnFace = 15 …) from the toolkit's palette.
QColor SystemFarbe(int index);

// A colour of the settings file as the toolkit draws it; system colours from the palette.
QColor ColorToQColor(TColor color);

// Number fields, spin boxes and combo boxes take the mouse wheel only while they have the
// keyboard focus (and no longer take the focus from the wheel): over an unfocused one the wheel
// scrolls what holds it, so scrolling a panel never changes a value. Installs an application-wide
// filter once; widgets created before the call are left as they are.
void MausradNurMitFokus();
