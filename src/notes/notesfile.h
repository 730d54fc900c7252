#pragma once

#include <QByteArray>
#include <QString>

// A mission's notes file as the notes viewer reads it: rich text when the bytes are RTF
// (and RTF is tried), else the text of a Windows Write document when they are one, else
// an HTML document when they are one (and rich text is tried), else plain text. The
// viewer and the analysis both ask here, so that they never disagree on what a file
// shows.
enum class NotesFormat { PlainText, RichText, WriteDocument, Html };

// How the bytes are read.
NotesFormat notesFormatOf(const QByteArray &data, bool tryRtf = true);

// The lines of a plain-text or Write notes file as the viewer shows them: one "\n" for
// each of CR LF, CR, LF and form feed, no control characters, at most as many lines and
// characters as the RTF reader keeps. Plain text is UTF-8 when valid, else in the code
// page detected (DetectedCodePage), else windows-1252; UTF-16 with a byte-order mark. Empty for the other formats.
QString notesLines(const QByteArray &data, NotesFormat format);

// The text the viewer shows for the bytes, as plain text.
QString notesPlainText(const QByteArray &data, bool tryRtf = true);

// Whether the viewer would hold anything at all after loading the bytes (a line end
// counts; a rich-text document whose every group is hidden does not).
bool notesShowText(const QByteArray &data, bool tryRtf = true);
