#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>

// The code pages of the texts missions come with. Authors wrote their readmes and titles
// in their own system's code page (Russian windows-1251 or KOI8-R, Central European
// windows-1250 or ISO-8859-2, Japanese Shift_JIS, Chinese GBK or Big5 ...); the bytes
// say nothing of it, so uchardet guesses it from them.

// The code page of text bytes that are not UTF-8, as a name QStringDecoder knows: empty
// when the detector finds none, finds a Western code page (the callers' own rule reads
// those, with the DOS letters where they belong), names one no mission is written in,
// or has too few bytes above ASCII to go by. An ISO-8859 code page is never taken for
// bytes of 0x80 to 0x9F, which are no characters in it (they are DOS letters).
QByteArray DetectedCodePage(QByteArrayView bytes);

// The text of bytes from a mission: a byte-order mark (UTF-8, UTF-16) or valid UTF-8
// decides; otherwise the detected code page; when none is detected, fallback's text.
QString DecodeDetectedText(const QByteArray &bytes, const std::function<QString(const QByteArray &)> &fallback);
