// The receive buffer of the link: text from the stand that no reply has consumed yet.
#pragma once

#include <QString>
#include <QStringView>

// Replies are a few kilobytes at most and end with "#". Two bounds keep the buffer small under a
// flood without touching any text that can still be (part of) a reply:
//  - a run of text without "#" longer than MaxAntwort cannot be a reply as a whole; only its
//    last MaxAntwort characters can still belong to one (the reply that ends at the next "#"),
//    so the front of such a run is dropped, wherever in the buffer it stands;
//  - once the buffer passes Kappe characters, only the last Behalten characters are kept, cut
//    at a "#" so that no reply is split. A stand answers each command once, so besides the
//    reply awaited the buffer holds at most a few late ones; more complete text than Kappe
//    is junk, and every command would take one piece of it for its reply.
// Every dropped character is counted. The owner may shorten the text only at its front.
class TEmpfangspuffer {
public:
    static constexpr qsizetype MaxAntwort = 16 * 1024;
    static constexpr qsizetype Kappe = 2 * MaxAntwort;
    static constexpr qsizetype Behalten = MaxAntwort;

    // Appends received text; returns how many characters the bounds dropped (usually 0).
    qsizetype Anhaengen(const QString &text);

    QString &Text() { return text_; }
    const QString &Text() const { return text_; }
    bool isEmpty() const { return text_.isEmpty(); }
    qsizetype size() const { return text_.size(); }
    // All characters the bounds have dropped since the start.
    qint64 Verworfen() const { return verworfen_; }

private:
    qsizetype LaufAnhaengen(QStringView teil);

    QString text_;
    qint64 verworfen_ = 0;
};
