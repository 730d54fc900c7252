#include "core/textcodec.h"

#include <QStringDecoder>
#include <QStringEncoder>

bool isValidUtf8(const QByteArray &bytes)
{
    QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)QString(dec(bytes));
    return !dec.hasError();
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
