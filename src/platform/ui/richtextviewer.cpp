#include "platform/ui/richtextviewer.h"

#include "notes/htmlreader.h"
#include "notes/rtfreader.h"
#include "platform/ui/notestextdocument.h"

#include <QEvent>
#include <QFontDatabase>
#include <QImage>
#include <QIODevice>
#include <QPalette>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

RichTextViewer::RichTextViewer(QWidget *parent) : QTextEdit(parent)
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
    return notesFormatOf(data, tryRtf);
}

RichTextViewer::Format RichTextViewer::loadFromBytes(const QByteArray &data, bool tryRtf)
{
    return load(data, tryRtf, NotesImages());
}

RichTextViewer::Format RichTextViewer::loadFromBytes(const QByteArray &data, const NotesImages &images)
{
    return load(data, true, images);
}

QVariant RichTextViewer::loadResource(int, const QUrl &)
{
    // An empty answer, not none: with none the document would try the disk itself.
    return QVariant(QImage());
}

RichTextViewer::Format RichTextViewer::load(const QByteArray &data, bool tryRtf, const NotesImages &images)
{
    const Format format = formatOf(data, tryRtf);
    // Plain text takes the format at the cursor: nothing of a rich text shown before
    // may stay with it.
    document()->clear();
    setCurrentCharFormat(QTextCharFormat());
    switch (format) {
    case Format::RichText:
        fillTextDocument(document(), RtfReader(data).document());
        break;
    case Format::Html:
        // Read by our own reader, never by QTextDocument's HTML: nothing is loaded from
        // anywhere, nothing runs.
        fillTextDocument(document(), HtmlReader(data).document(), images);
        break;
    case Format::WriteDocument:
    case Format::PlainText:
        setPlainText(notesLines(data, format));
        break;
    }
    // Old readmes draw with characters: plain text keeps its columns in a fixed-width font.
    QFont shown = font();
    if (format == Format::PlainText) {
        shown = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        shown.setPointSizeF(font().pointSizeF() > 0 ? font().pointSizeF() : shown.pointSizeF());
    }
    document()->setDefaultFont(shown);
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
    return notesPlainText(data, tryRtf);
}
