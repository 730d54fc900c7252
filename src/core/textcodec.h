#pragma once

#include <QByteArray>
#include <QString>

// Bytes from outside (settings written by older versions, mission titles and notes)
// are UTF-8 when they are valid UTF-8, otherwise the legacy Windows code page.
// A UTF-8 byte-order mark is dropped; a UTF-16 byte-order mark selects UTF-16.
QString decodeTextBytes(const QByteArray &bytes, const char *legacyCodec = "windows-1252");

// True when the bytes are valid UTF-8 (an empty text is valid).
bool isValidUtf8(const QByteArray &bytes);

// The bytes a text decoded from the legacy code page came from (decodeTextBytes' legacy
// path maps every byte to one character and back).
QByteArray encodeLegacyText(const QString &text, const char *legacyCodec = "windows-1252");
