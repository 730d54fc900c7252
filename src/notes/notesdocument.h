#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

// A mission's notes as the readers find them, before anything shows them: paragraphs of
// text, each with its alignment and indents, cut into runs of one character format.
// Plain values only; the viewer turns them into its own document.

// A colour as the document gives it.
struct NotesColour
{
    quint8 red = 0;
    quint8 green = 0;
    quint8 blue = 0;
    bool operator==(const NotesColour &) const = default;
};

// How a run of characters looks.
struct NotesCharFormat
{
    enum class Position : quint8 { Normal, Superscript, Subscript };

    QString fontFamily;      // empty: the viewer's own font
    bool fixedPitch = false; // a typewriter font
    qreal pointSize = 12;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    Position position = Position::Normal;
    std::optional<NotesColour> foreground; // none: the viewer's own colour
    std::optional<NotesColour> background; // none: no highlight
    bool operator==(const NotesCharFormat &) const = default;
};

enum class NotesAlignment : quint8 { Left, Centre, Right, Justify };

// Indents and spacing in twips (1/1440 inch), as documents give them; a negative
// first-line indent hangs.
struct NotesParagraphFormat
{
    NotesAlignment alignment = NotesAlignment::Left;
    qint32 leftIndent = 0;
    qint32 firstLineIndent = 0;
    qint32 rightIndent = 0;
    qint32 spaceBefore = 0;
    qint32 spaceAfter = 0;
    bool operator==(const NotesParagraphFormat &) const = default;
};

// A stretch of a paragraph's text in one format (an index into NotesDocument::formats).
// A run with an image (an index into NotesDocument::imageSources) stands for that
// picture; its text (it may be empty) is what shows when the picture does not.
struct NotesRun
{
    qsizetype length = 0;
    int format = 0;
    int image = -1;
};

// One paragraph. Its text holds tabs as "\t" and line breaks as U+2028 (a line break
// inside the paragraph), never a paragraph break or another control character. A row of
// a table is one paragraph, its cells apart by tabs. The runs cover the text in order.
struct NotesParagraph
{
    NotesParagraphFormat format;
    QString text;
    std::vector<NotesRun> runs;
};

struct NotesDocument
{
    std::vector<NotesParagraph> paragraphs;
    std::vector<NotesCharFormat> formats;
    // The pictures the document names, as it names them (an HTML readme's <img src>).
    std::vector<QString> imageSources;
    bool truncated = false; // the document was longer than a reader keeps

    // No paragraph: a viewer shows nothing at all.
    bool isEmpty() const { return paragraphs.empty(); }
    // The text: paragraphs and line breaks as "\n", no-break spaces as blanks (what a
    // viewer's plain text gives).
    QString plainText() const;
};
