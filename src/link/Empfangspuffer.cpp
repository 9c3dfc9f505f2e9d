#include "link/Empfangspuffer.h"

qsizetype TEmpfangspuffer::Anhaengen(const QString &text) {
    qsizetype verworfen = 0;
    for (qsizetype pos = 0; pos < text.size();) {
        const qsizetype raute = text.indexOf(QLatin1Char('#'), pos);
        const qsizetype ende = raute < 0 ? text.size() : raute;
        verworfen += LaufAnhaengen(QStringView(text).mid(pos, ende - pos));
        if (raute < 0) break;
        text_ += QLatin1Char('#');
        pos = raute + 1;
    }
    if (text_.size() > Kappe) {
        // Keep the tail from its first "#" on: complete replies in it stay whole, and the text
        // behind the last "#" is the reply that may still be arriving. Without a "#" in the
        // tail, a reply can only start inside it.
        const qsizetype start = text_.size() - Behalten;
        const qsizetype raute = text_.indexOf(QLatin1Char('#'), start);
        const qsizetype schnitt = raute >= 0 ? raute : start;
        text_.remove(0, schnitt);
        verworfen += schnitt;
    }
    verworfen_ += verworfen;
    return verworfen;
}

// Adds text without "#" to the run at the buffer's end; of a run longer than a reply can be,
// only its last MaxAntwort characters stay.
qsizetype TEmpfangspuffer::LaufAnhaengen(QStringView teil) {
    if (teil.isEmpty()) return 0;
    const qsizetype laufbeginn = text_.lastIndexOf(QLatin1Char('#')) + 1;
    const qsizetype lauf = text_.size() - laufbeginn;
    const qsizetype zuviel = lauf + teil.size() - MaxAntwort;
    if (zuviel <= 0) {
        text_ += teil;
        return 0;
    }
    const qsizetype ausAltem = qMin(zuviel, lauf);
    text_.remove(laufbeginn, ausAltem);
    text_ += teil.mid(zuviel - ausAltem);
    return zuviel;
}
