#include "link/Drosselmeldung.h"

QString TDrosselmeldung::Melden(const QString &was, qint64 jetzt) {
    if (m_gemeldet && jetzt - m_letzte < m_abstand) {
        ++m_ungemeldet;
        return {};
    }
    m_gemeldet = true;
    m_letzte = jetzt;
    QString zeile = was;
    if (m_ungemeldet > 0)
        zeile += QStringLiteral(" (dazu %1 gleiche seit der letzten Meldung)").arg(m_ungemeldet);
    m_ungemeldet = 0;
    return zeile;
}
