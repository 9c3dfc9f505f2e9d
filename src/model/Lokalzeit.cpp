#include "model/Lokalzeit.h"

#include "model/Chartdaten.h"

#include <QDateTime>

namespace {

constexpr qint64 MsProTag = 24 * 3600 * 1000;

qint64 tagVon(qint64 ms) {
    return ms >= 0 ? ms / MsProTag : -((-ms + MsProTag - 1) / MsProTag);
}

} // namespace

double TLokalzeit::ChartZeit(qint64 msLokal) {
    const qint64 tag = tagVon(msLokal);
    const QDate datum = QDate(1970, 1, 1).addDays(tag);
    if (tag != m_tag) {
        m_tag = tag;
        const QDateTime anfang(datum, QTime(0, 0));
        const QDateTime ende(datum, QTime(23, 59, 59, 999));
        m_einVersatz =
            anfang.isValid() && ende.isValid() && anfang.offsetFromUtc() == ende.offsetFromUtc() &&
            anfang.toMSecsSinceEpoch() + anfang.offsetFromUtc() * qint64(1000) == tag * MsProTag;
        m_versatzMs = qint64(anfang.offsetFromUtc()) * 1000;
    }
    if (m_einVersatz) return double(msLokal - m_versatzMs) / 1000.0;
    const QTime zeit = QTime::fromMSecsSinceStartOfDay(int(msLokal - tag * MsProTag));
    return ::ChartZeit(QDateTime(datum, zeit));
}
