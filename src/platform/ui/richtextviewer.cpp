#include "platform/ui/richtextviewer.h"

#include "core/textcodec.h"
#include "notes/rtfreader.h"
#include "notes/wrireader.h"

#include <QEvent>
#include <QIODevice>
#include <QPalette>
#include <QStringDecoder>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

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
        if (c == u'\r' || c == u'\n' || c == u'\f' || c == QChar::ParagraphSeparator
            || c == QChar::LineSeparator) {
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
        text = decodeTextBytes(head);
    }
    if (text.size() > RtfReader::MaxTextLength)
        text.truncate(RtfReader::MaxTextLength);
    return cleanLines(text);
}

} // namespace

RichTextViewer::RichTextViewer(QWidget *parent)
    : QTextEdit(parent)
{
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setAcceptRichText(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setLineWrapMode(QTextEdit::WidgetWidth);
    applyColours();
}

void RichTextViewer::applyColours()
{
    // The page in the button-face colour, as the rest of the info panel.
    m_applyingColours = true;
    QPalette p = palette();
    p.setColor(QPalette::Base, p.color(QPalette::Button));
    setPalette(p);
    m_applyingColours = false;
}

void RichTextViewer::changeEvent(QEvent *event)
{
    QTextEdit::changeEvent(event);
    if (event->type() == QEvent::StyleChange && !m_applyingColours)
        applyColours();
}

RichTextViewer::Format RichTextViewer::formatOf(const QByteArray &data, bool tryRtf)
{
    if (tryRtf && RtfReader::isRtf(data))
        return Format::RichText;
    if (WriReader::isWriDocument(data))
        return Format::WriteDocument;
    return Format::PlainText;
}

RichTextViewer::Format RichTextViewer::loadFromBytes(const QByteArray &data, bool tryRtf)
{
    const Format format = formatOf(data, tryRtf);
    // Plain text takes the format at the cursor: nothing of a rich text shown before
    // may stay with it.
    document()->clear();
    setCurrentCharFormat(QTextCharFormat());
    switch (format) {
    case Format::RichText:
        RtfReader(data).readInto(document());
        break;
    case Format::WriteDocument:
        setPlainText(cleanLines(WriReader::toPlainText(data)));
        break;
    case Format::PlainText:
        setPlainText(plainNotes(data));
        break;
    }
    moveCursor(QTextCursor::Start);
    return format;
}

RichTextViewer::Format RichTextViewer::loadFromStream(QIODevice *stream, bool tryRtf)
{
    return loadFromBytes(stream ? stream->readAll() : QByteArray(), tryRtf);
}

void RichTextViewer::addLine(const QString &line)
{
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    if (!document()->isEmpty())
        cursor.insertBlock();
    QString text = line;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    cursor.insertText(text, QTextCharFormat());
}

bool RichTextViewer::isEmpty() const
{
    return document()->isEmpty();
}

QString RichTextViewer::plainTextOf(const QByteArray &data, bool tryRtf)
{
    switch (formatOf(data, tryRtf)) {
    case Format::RichText:
        return rtfToPlainText(data);
    case Format::WriteDocument:
        return cleanLines(WriReader::toPlainText(data));
    case Format::PlainText:
        break;
    }
    return plainNotes(data);
}

QString notesPlainText(const QByteArray &data, bool tryRtf)
{
    return RichTextViewer::plainTextOf(data, tryRtf);
}
