#pragma once

#include "notes/notesdocument.h"

class QTextDocument;

// Replaces the text document's contents with the notes: one block for each paragraph,
// its characters in their formats. Indents and spacing become pixels at 96 dots per
// inch; a format without a font family or a colour takes the viewer's own.
void fillTextDocument(QTextDocument *document, const NotesDocument &notes);
