#pragma once

#include "notes/notesdocument.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>
#include <string_view>

// Reads a Rich Text Format document: the visible text with its paragraphs, line breaks,
// tabs, character formatting (bold, italic, underline, strike-out, font, size, colours,
// super/subscript) and paragraph formatting (alignment, indents, spacing). Pictures,
// objects, style sheets, document information, headers, footers, footnotes and every
// "\*" destination are skipped; table cells come out separated by tabs, one row a
// paragraph. Bytes written as \'hh or as raw text are decoded through the code page of
// the current font (its \fcharset or \cpg) or the document's \ansicpg, so multi-byte
// code pages such as Shift_JIS work; \uN characters honour \ucN.
//
// The reader never fails and never trusts the input: unbalanced braces, huge numbers,
// deep nesting and long documents are all read in one linear pass. Groups nested deeper
// than MaxGroupDepth are skipped; the text ends after MaxTextLength characters or
// MaxParagraphs paragraphs (a text viewer slows down badly beyond that); after
// MaxRuns changes of character formatting the rest keeps the last formatting.
//
// What it reads is a NotesDocument (plain values, no widgets); the notes viewer shows it.
class RtfReader
{
public:
    static constexpr int MaxGroupDepth = 200;
    static constexpr qsizetype MaxTextLength = qsizetype(1) << 20;
    static constexpr int MaxParagraphs = 50000;
    static constexpr int MaxRuns = 50000;

    // True when the bytes start (after an optional UTF-8 byte-order mark and white
    // space) with "{\rtf", the way rich-edit controls tell rich text from plain text.
    static bool isRtf(QByteArrayView data);

    // The bytes must outlive the reader.
    explicit RtfReader(QByteArrayView data);
    ~RtfReader();
    RtfReader(const RtfReader &) = delete;
    RtfReader &operator=(const RtfReader &) = delete;

    // The document: paragraphs, their formats and their runs of characters.
    const NotesDocument &document();
    // The visible text: paragraphs and line breaks as "\n", non-breaking spaces as
    // spaces (the same text a viewer's plain text gives for document()).
    QString plainText();
    // True when the text was longer than MaxTextLength and was cut there.
    bool truncated();

    // Whether the document shows anything at all: !document().isEmpty(), read only as
    // far as needed to tell.
    static bool showsText(QByteArrayView data);

    // Whether a group that starts with this control word (without its backslash) is
    // left out of the document: font and colour tables, style sheets, document
    // information, pictures, headers and footers, comments, index entries and the like.
    static bool isHiddenDestination(std::string_view word);

private:
    QByteArrayView m_data;
    std::unique_ptr<NotesDocument> m_document;
};

// The visible text of an RTF document (see RtfReader::plainText()).
QString rtfToPlainText(const QByteArray &data);
