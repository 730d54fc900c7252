#pragma once

#include <QByteArray>

// Questions about a notes file that the analysis must answer without the viewer.

// Whether the bytes are a rich-text document (they begin with "{\rtf"); the viewer
// shows anything else as plain text.
bool IsRichTextNotes(const QByteArray &bytes);

// Whether the viewer would hold any text after loading the bytes: plain text with at
// least one byte (besides a UTF-8 byte-order mark), or a rich-text document that puts
// at least one character (a paragraph or line break counts) into its body. Font and
// colour tables, style sheets, document information, pictures and every other
// destination that is not shown are ignored. Hostile input (unbalanced braces, deep
// nesting, huge numbers) is scanned in one linear pass.
bool NotesShowText(const QByteArray &bytes);
