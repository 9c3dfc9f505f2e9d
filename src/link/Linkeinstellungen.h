// The settings of the link to the stand, section "ZYR418" of the settings file.
#pragma once

#include <QString>

struct TLinkeinstellungen {
    QString IPAdresse = QStringLiteral("127.0.0.1");
    QString Port = QStringLiteral("1209");
    int Frequenz_Z = 1000; // ms between two status polls
    qint64 Timeout = 5000; // ms: reply time-out and silence limit before a reconnect
    QString Meldung;       // for the operator when a value had to be replaced; empty otherwise
};

// The ranges the link works with. A poll period of seconds-long gaps or a time-out of weeks
// would silently stop the supervision; below the lower limits the stand could not answer.
constexpr int Frequenz_Z_Min = 50;
constexpr int Frequenz_Z_Max = 60000;
constexpr int Timeout_Min = 500;
constexpr int Timeout_Max = 300000;
constexpr int Port_Min = 1;
constexpr int Port_Max = 65535;

// Reads the four keys; a missing key is written back with its default. A fresh installation
// talks to a stand simulator on the same machine until a technician sets the address.
// Frequenz_Z and Timeout outside their ranges are held to the nearer limit; a port that is not
// a number in 1..65535 is replaced by the default, with a text for the operator in Meldung. Each of
// these is logged with its key.
TLinkeinstellungen LeseLinkeinstellungen();
