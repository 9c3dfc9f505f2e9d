#include "link/Linkeinstellungen.h"

#include "bzlib/BZLIB_INI.h"

namespace {
const QString Sektion = QStringLiteral("ZYR418");

// The port as text, or the default when the text names no TCP port.
QString GueltigerPort(const QString &gelesen, const QString &def, QString &meldung) {
    bool ok = false;
    const int port = gelesen.trimmed().toInt(&ok);
    if (ok && port >= Port_Min && port <= Port_Max) return gelesen;
    EinstellungBegrenztMelden(Sektion, QStringLiteral("Port"), gelesen, def,
                              QStringLiteral("ist kein Port (%1..%2)").arg(Port_Min).arg(Port_Max));
    meldung = (QStringLiteral("Port \"%1\" in den Einstellungen ungültig (erlaubt %2 bis %3) - "
                              "Port %4 wird verwendet")
                   .arg(gelesen.left(20))
                   .arg(Port_Min)
                   .arg(Port_Max)
                   .arg(def));
    return def;
}

} // namespace

TLinkeinstellungen LeseLinkeinstellungen() {
    const TLinkeinstellungen def;
    TLinkeinstellungen e;
    e.IPAdresse = IniReadString(Sektion, QStringLiteral("IPAdresse"), def.IPAdresse);
    e.Port = GueltigerPort(IniReadString(Sektion, QStringLiteral("Port"), def.Port), def.Port,
                           e.Meldung);
    e.Frequenz_Z = IniReadIntegerBereich(Sektion, QStringLiteral("Frequenz_Z"), def.Frequenz_Z,
                                         Frequenz_Z_Min, Frequenz_Z_Max);
    e.Timeout = IniReadIntegerBereich(Sektion, QStringLiteral("Timeout"), int(def.Timeout),
                                      Timeout_Min, Timeout_Max);
    return e;
}
