#include "core/textcodec.h"

#include <QStringDecoder>
#include <QVarLengthArray>

#include <algorithm>
#include <QStringEncoder>

bool isValidUtf8(const QByteArray &bytes)
{
    // In pieces through one small buffer: a settings file of many megabytes must not
    // cost twice its size again only to be checked. Each piece ends before a character
    // begins, so it is whole on its own.
    constexpr qsizetype piece = 64 * 1024;
    QVarLengthArray<QChar, 1> buffer(piece + 8);
    const QByteArrayView all(bytes);
    qsizetype at = 0;
    while (at < all.size()) {
        qsizetype end = std::min(at + piece, all.size());
        // Back to the first byte of a character (at most three continuation bytes).
        for (int back = 0; back < 3 && end < all.size() && (quint8(all[end]) & 0xC0) == 0x80; ++back)
            --end;
        QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        dec.appendToBuffer(buffer.data(), all.sliced(at, end - at));
        if (dec.hasError())
            return false;
        at = end;
    }
    return true;
}

QString decodeTextBytes(const QByteArray &bytes, const char *legacyCodec)
{
    QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF"))
        view = view.sliced(3);
    else if (view.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringDecoder::Utf16LE)(view.sliced(2)); // Notepad's "Unicode"
    else if (view.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringDecoder::Utf16BE)(view.sliced(2));
    {
        QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString s = dec(view);
        if (!dec.hasError())
            return s;
    }
    QStringDecoder legacy(legacyCodec);
    if (!legacy.isValid())
        legacy = QStringDecoder(QStringDecoder::Latin1);
    return legacy(view);
}

QByteArray encodeLegacyText(const QString &text, const char *legacyCodec)
{
    QStringEncoder legacy(legacyCodec);
    if (!legacy.isValid())
        legacy = QStringEncoder(QStringEncoder::Latin1);
    return legacy(text);
}
