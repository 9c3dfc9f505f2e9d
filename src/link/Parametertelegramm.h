// The texts the program sends to the stand: the fixed commands, the clock setting and the
// parameter message "P" that loads a test's settings into the stand.
#pragma once

#include "model/Versuchskopf.h"

#include <QDateTime>
#include <QString>

// Commands end with ";" – except the calibration curve, which the stand expects as the single
// character "E".
inline const QString BefehlStatusabfrage = QStringLiteral("Z;");
inline const QString BefehlDatensatz = QStringLiteral("D;");
inline const QString BefehlEichdaten = QStringLiteral("K;");
inline const QString BefehlVorlauf = QStringLiteral("V;");
inline const QString BefehlAufzeichnen = QStringLiteral("S;");
inline const QString BefehlStoppen = QStringLiteral("A;");
inline const QString BefehlAbmelden = QStringLiteral("M;");
inline const QString BefehlBeenden = QStringLiteral("B;");
inline const QString BefehlEichkurve = QStringLiteral("E");

// "T" + local time as yymmddhhnnss + ";".
QString BefehlUhrzeit(const QDateTime &jetzt);

// The two settings of the calibration run that travel with the parameters (section "ZYR418").
struct TEichkurvenEinstellungen {
    int TAU_Eichkurvenbestimmung = 100;
    int Zyklusdauer_Eichkurvenbestimmung = 100;
};
TEichkurvenEinstellungen LeseEichkurvenEinstellungen();

// Rounds to the nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4),
// independent of the floating-point rounding mode. Not-a-number gives 0; values beyond the
// 64-bit range are clamped.
qint64 RundeGerade(double wert);

// One entry per position of Pruefplaetze, each followed by ",": for a fitted position the
// device kind (1 diode, 2 IGBT), otherwise 0.
QString Belegungsliste(const TVersuchskopfDaten &Kopf);
// One entry per position, each followed by ",": for a fitted position its temperature
// assignment, otherwise 0.
QString Tempzuordnungsliste(const TVersuchskopfDaten &Kopf);

// "P" + 63 comma-separated fields + ";" (the last field is empty).
QString Parametertelegramm(const TVersuchskopfDaten &Kopf, const TEichkurvenEinstellungen &e);
