#include "notes/notesfile.h"

#include "core/textcodec.h"
#include "notes/htmlreader.h"
#include "notes/rtfreader.h"
#include "notes/textencoding.h"
#include "notes/wrireader.h"

#include <QByteArrayView>
#include <QStringDecoder>

namespace {

// Enough bytes for the longest text shown in any encoding.
constexpr qsizetype MaxPlainBytes = RtfReader::MaxTextLength * 3;

// One line end for each of CR LF, CR, LF and form feed; no control characters (they
// would show as boxes); at most as many lines as the viewer keeps paragraphs of rich
// text.
QString cleanLines(const QString &text)
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    int lines = 1;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n' || c == u'\f' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator) {
            if (++lines > RtfReader::MaxParagraphs)
                break;
            out += u'\n';
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
        } else if (c == u'\t' || (c.unicode() >= 0x20 && (c.unicode() < 0x7f || c.unicode() > 0x9f))) {
            out += c;
        }
    }
    return out;
}

// Plain text as a notes file holds it: any kind of line ends, perhaps a DOS
// end-of-file mark or other control characters that would show as boxes.
QString plainNotes(const QByteArray &data)
{
    QByteArray head = data.left(MaxPlainBytes);
    QString text;
    if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF")) {
        QStringDecoder d(head.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        text = d(QByteArrayView(head).sliced(2));
    } else {
        if (head.size() < data.size()) {
            // Cut on a character boundary so that cut UTF-8 stays valid UTF-8.
            while (!head.isEmpty() && (uchar(head.back()) & 0xC0) == 0x80)
                head.chop(1);
            if (!head.isEmpty() && uchar(head.back()) >= 0xC0)
                head.chop(1);
        }
        text = DecodeDetectedText(head, [](const QByteArray &bytes) { return decodeTextBytes(bytes); });
    }
    if (text.size() > RtfReader::MaxTextLength)
        text.truncate(RtfReader::MaxTextLength);
    return cleanLines(text);
}

} // namespace

NotesFormat notesFormatOf(const QByteArray &data, bool tryRtf)
{
    if (tryRtf && RtfReader::isRtf(data))
        return NotesFormat::RichText;
    if (WriReader::isWriDocument(data))
        return NotesFormat::WriteDocument;
    if (tryRtf && HtmlReader::isHtml(data))
        return NotesFormat::Html;
    return NotesFormat::PlainText;
}

QString notesLines(const QByteArray &data, NotesFormat format)
{
    switch (format) {
    case NotesFormat::RichText:
    case NotesFormat::Html:
        break;
    case NotesFormat::WriteDocument:
        return cleanLines(WriReader::toPlainText(data));
    case NotesFormat::PlainText:
        return plainNotes(data);
    }
    return QString();
}

QString notesPlainText(const QByteArray &data, bool tryRtf)
{
    const NotesFormat format = notesFormatOf(data, tryRtf);
    if (format == NotesFormat::RichText)
        return rtfToPlainText(data);
    if (format == NotesFormat::Html)
        return HtmlReader(data).plainText();
    return notesLines(data, format);
}

bool notesShowText(const QByteArray &data, bool tryRtf)
{
    const NotesFormat format = notesFormatOf(data, tryRtf);
    if (format == NotesFormat::RichText)
        return RtfReader::showsText(data);
    if (format == NotesFormat::Html)
        return !HtmlReader(data).document().isEmpty();
    return !notesLines(data, format).isEmpty();
}
