#pragma once

#include <QByteArray>
#include <QStringView>
#include <string_view>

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

// Whether a rich-text group that starts with this control word (without its backslash)
// holds nothing that is shown: font and colour tables, style sheets, document
// information, pictures, headers and footers and the like.
bool IsHiddenRtfDestination(std::string_view word);

// Where a text member lies, for the choice of the notes (and of the readmes that may
// name the mission's game), from its lower-case path with "\" between folders.
enum class NotesPlace {
    Documents, // at the top of the archive, or in a folder for documents (docs\, doc\, readme\)
    Elsewhere, // in any other folder
    Never,     // under books\, strings\, intrface\ or subtitles\: the game's own texts
};
NotesPlace NotesPlaceOf(QStringView lowerPath);
