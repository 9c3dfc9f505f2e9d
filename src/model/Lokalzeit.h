// Record times to chart X values without a time-zone look-up per row. The stand writes local
// wall-clock times; a chart X value is seconds since 1970-01-01 UTC. Asking the system's zone
// for every row (what a local QDateTime does) costs more than reading the row; here the offset
// is asked once per day and serves every time of that day, unless the offset changes during the
// day (summer time): then each time of that day is converted on its own, as QDateTime does.
#pragma once

#include <QtGlobal>

#include <limits>

class TLokalzeit {
public:
    // msLokal: the wall-clock time as milliseconds since 1970-01-01 00:00:00 of the same clock
    // (what DATEDIFF(MILLISECOND FROM TIMESTAMP '1970-01-01 00:00:00' TO t) gives).
    double ChartZeit(qint64 msLokal);

private:
    qint64 m_tag = std::numeric_limits<qint64>::min(); // the day the offset below belongs to
    bool m_einVersatz = false;                         // one offset all day
    qint64 m_versatzMs = 0;
};
