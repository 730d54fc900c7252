#pragma once

#include <QByteArray>
#include <QByteArrayView>

class QIODevice;

// Whether the byte sequence occurs anywhere in the bytes (a plain substring search:
// an occurrence right after a broken partial match, as "SKYOBJVAR" in "SSKYOBJVAR",
// is found). An empty text is never found.
bool StreamContains(QByteArrayView text, QByteArrayView bytes);

// Where text first occurs in bytes at or after from; -1: nowhere (and for an empty text).
qsizetype FindBytes(QByteArrayView bytes, QByteArrayView text, qsizetype from = 0);

// The same over a stream, from its current position, reading in chunks; at most
// maxBytes are examined (-1: until the end). No stream: not found.
bool StreamContains(QByteArrayView text, QIODevice *stream, qint64 maxBytes = -1);
