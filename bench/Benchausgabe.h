// What the benchmarks that run the program as a process share: their output line by line (at
// once, so that a long run shows its progress), a millisecond clock since the first call, and
// a memory figure in MB.
#pragma once

#include <QElapsedTimer>
#include <QString>

#include <cstdio>

inline void ausgabe(const QString &text) {
    std::fputs((text + QLatin1Char('\n')).toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
}

inline qint64 jetzt() {
    static QElapsedTimer uhr;
    if (!uhr.isValid()) uhr.start();
    return uhr.elapsed();
}

inline QString mb(double kb) {
    return QString::number(kb / 1024.0, 'f', 1) + QStringLiteral(" MB");
}
