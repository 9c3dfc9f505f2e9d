// Reading the status reply "Z": its payload becomes the plant state, the live DUT values, the
// stand clock and the CAN status. No socket, no timer, no log: the caller applies the result.
#pragma once

#include "model/records.h"

#include <QDateTime>
#include <QString>

// Background of the CAN status label.
enum class TCanfarbe { Weiss, Gelb, Rot };

struct TStatusinhalt {
    // The plant state before the reply with every field the reply carries replaced. NeuerStatus
    // is left as it was: whether the reply counts is the caller's decision.
    TAnlagenzustand Anlage;
    // The DUT values of the reply; the junction temperatures (TVM_…) are left to the caller,
    // who knows the calibration.
    TBauteilwerteArray Bauteilwerte{};
    QString Uhrzeit;   // "hh:mm"
    QString Canstatus; // the CAN field as five blocks of ten characters
    TCanfarbe Canfarbe = TCanfarbe::Weiss;
    bool EichdatenAnfordern = false; // the stand holds calibration data to fetch
    bool ZeitSenden = false;         // the stand clock is more than two minutes off
    // False when a status flag is no digit. Then only the head up to the CAN status and the
    // flags before the faulty one are read; the rest of Anlage and Bauteilwerte is as before.
    bool Vollstaendig = false;
};

// Reads the payload (the reply without its letter and "#"). vorher/werteVorher are the state
// the reply updates; jetzt is the local time the stand clock is compared with.
TStatusinhalt StatusLesen(const QString &nutzdaten, const TAnlagenzustand &vorher,
                          const TBauteilwerteArray &werteVorher, const QDateTime &jetzt);
