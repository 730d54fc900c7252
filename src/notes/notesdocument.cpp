/*
 * Joins the paragraphs with "\n", after reserving each paragraph's length plus one per separator,
 * then turns line separators into "\n" and no-break spaces into blanks.
 */
#include "notes/notesdocument.h"

QString NotesDocument::plainText() const
{
    qsizetype size = 0;
    for (const NotesParagraph &p : paragraphs)
        size += p.text.size() + 1;
    QString s;
    s.reserve(size);
    for (const NotesParagraph &p : paragraphs) {
        if (&p != &paragraphs.front())
            s += u'\n';
        s += p.text;
    }
    for (QChar &c : s) {
        if (c == QChar(QChar::LineSeparator))
            c = u'\n';
        else if (c == QChar(QChar::Nbsp))
            c = u' ';
    }
    return s;
}
