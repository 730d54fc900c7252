#pragma once

#include "notes/notesdocument.h"
#include "notes/readmeimages.h"

class QTextDocument;

// Replaces the text document's contents with the notes: one block for each paragraph,
// its characters in their formats. Indents and spacing become pixels at 96 dots per
// inch; a format without a font family or a colour takes the viewer's own.
//
// A picture of the notes shows when images holds bytes for its source that are a PNG,
// JPEG, GIF or BMP picture of a sane size; otherwise its alternative text stands there.
// The document is given the picture itself, under a name of its own: it never looks
// for a picture anywhere.
void fillTextDocument(QTextDocument *document, const NotesDocument &notes, const NotesImages &images = {});
