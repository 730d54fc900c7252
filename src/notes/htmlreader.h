#pragma once

#include "notes/notesdocument.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Reads an HTML readme into a NotesDocument: headings, paragraphs, line breaks, lists,
// tables (a row a paragraph, its cells apart by tabs), preformatted text, bold, italic,
// underline, strike-out, typewriter text, and links (shown underlined in blue, never
// followed). Nothing is ever loaded or run: scripts, styles, frames, forms, objects and
// the head are skipped. An image is kept as its source (NotesDocument::imageSources)
// with its alternative text, which the plain text gives; the reader loads nothing.
// Character references (&amp;, &eacute;, &#233;, &#xE9;) are decoded.
//
// The text is decoded by the charset the document declares (a <meta charset> or a
// Content-Type with charset=, or a byte-order mark); without one, as UTF-8 when valid,
// else in the code page detected (DetectedCodePage), else windows-1252.
//
// Like the RTF reader it never fails and never trusts the input: one linear pass, the
// text cut after RtfReader's limits.
class HtmlReader
{
public:
    // Whether the bytes are an HTML document: after an optional byte-order mark and
    // white space they begin with "<" and, near their start, hold an HTML tag such as
    // <html>, <!DOCTYPE html>, <head>, <body>, <p> or <br>.
    static bool isHtml(QByteArrayView data);

    explicit HtmlReader(const QByteArray &data);

    const NotesDocument &document() const { return m_document; }
    // The visible text: paragraphs and line breaks as "\n", no-break spaces as blanks.
    QString plainText() const { return m_document.plainText(); }

    // The text of the bytes in the charset the document declares, or the one found.
    static QString decode(const QByteArray &data);

private:
    NotesDocument m_document;
};
