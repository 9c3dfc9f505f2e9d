// A log line about dropped data at most once per interval and site: a fault that repeats with
// every reply must not flood the day log, and none of the drops may go unmentioned.
#pragma once

#include <QString>

class TDrosselmeldung {
public:
    explicit TDrosselmeldung(qint64 abstand = 10000) : m_abstand(abstand) {}

    // The line to log for one drop at time jetzt (ms), or an empty text while the last line is
    // less than the interval old. The drops kept quiet are counted in the next line.
    QString Melden(const QString &was, qint64 jetzt);
    // Drops counted and not yet in a line.
    qint64 Ungemeldet() const { return m_ungemeldet; }

private:
    qint64 m_abstand;
    qint64 m_letzte = 0;
    bool m_gemeldet = false;
    qint64 m_ungemeldet = 0;
};
