#pragma once

#include <QStringView>

// Whether a notes file shows any text, and how it is read, the notes module tells
// (notes/notesfile.h): the analysis asks the same reader as the viewer.

// Where a text member lies, for the choice of the notes (and of the readmes that may
// name the mission's game), from its lower-case path with "\" between folders.
enum class NotesPlace {
    Documents, // at the top of the archive, or in a folder for documents (docs\, doc\, readme\)
    Elsewhere, // in any other folder
    Never,     // under books\, strings\, intrface\ or subtitles\: the game's own texts
};
NotesPlace NotesPlaceOf(QStringView lowerPath);
