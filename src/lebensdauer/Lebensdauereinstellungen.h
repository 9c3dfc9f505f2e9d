// The end-of-life criteria of the lifetime evaluation, section "ZYR418" of the settings file.
#pragma once

#include "auswertung/Lebensdauer.h"

// Keys "Lebensdauer_VF_Anstieg" and "Lebensdauer_Rth_Anstieg", in percent (defaults 5 and 20);
// a missing key is written back with its default. A value that is not above 0 or above 100 would
// end every device at once or none ever: the default takes its place for this run and one line
// in the day log names the key.
TLebensdauerKriterien LeseLebensdauerkriterien();
