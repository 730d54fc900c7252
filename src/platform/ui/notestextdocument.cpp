#include "platform/ui/notestextdocument.h"

#include <QColor>
#include <QFont>
#include <QStringList>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <vector>

namespace {

QColor qColour(const NotesColour &c)
{
    return QColor(c.red, c.green, c.blue);
}

QTextCharFormat charFormat(const NotesCharFormat &n)
{
    QTextCharFormat f;
    if (n.bold)
        f.setFontWeight(QFont::Bold);
    if (n.italic)
        f.setFontItalic(true);
    if (n.underline)
        f.setFontUnderline(true);
    if (n.strike)
        f.setFontStrikeOut(true);
    f.setFontPointSize(n.pointSize);
    if (n.position == NotesCharFormat::Position::Superscript)
        f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    else if (n.position == NotesCharFormat::Position::Subscript)
        f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    if (n.foreground)
        f.setForeground(qColour(*n.foreground));
    if (n.background)
        f.setBackground(qColour(*n.background));
    if (!n.fontFamily.isEmpty())
        f.setFontFamilies(QStringList{n.fontFamily});
    if (n.fixedPitch) {
        f.setFontFixedPitch(true);
        f.setFontStyleHint(QFont::TypeWriter);
    }
    return f;
}

QTextBlockFormat blockFormat(const NotesParagraphFormat &p)
{
    QTextBlockFormat f;
    switch (p.alignment) {
    case NotesAlignment::Centre:
        f.setAlignment(Qt::AlignHCenter);
        break;
    case NotesAlignment::Right:
        f.setAlignment(Qt::AlignRight);
        break;
    case NotesAlignment::Justify:
        f.setAlignment(Qt::AlignJustify);
        break;
    case NotesAlignment::Left:
        f.setAlignment(Qt::AlignLeft);
        break;
    }
    // Twips to pixels at 96 dots per inch.
    auto px = [](int twips) { return std::clamp(twips, 0, 15000) / 15.0; };
    f.setLeftMargin(px(p.leftIndent));
    f.setRightMargin(px(p.rightIndent));
    f.setTextIndent(std::clamp(p.firstLineIndent, -15000, 15000) / 15.0);
    f.setTopMargin(px(p.spaceBefore));
    f.setBottomMargin(px(p.spaceAfter));
    return f;
}

} // namespace

void fillTextDocument(QTextDocument *document, const NotesDocument &notes)
{
    const bool undo = document->isUndoRedoEnabled();
    document->setUndoRedoEnabled(false);
    document->clear();
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    // Each format is made once, when a run first needs it.
    std::vector<QTextCharFormat> formats(notes.formats.size());
    std::vector<bool> made(notes.formats.size(), false);
    auto formatOf = [&](int index) -> const QTextCharFormat & {
        if (!made[index]) {
            formats[index] = charFormat(notes.formats[index]);
            made[index] = true;
        }
        return formats[index];
    };
    bool first = true;
    for (const NotesParagraph &p : notes.paragraphs) {
        if (first)
            cursor.setBlockFormat(blockFormat(p.format));
        else
            cursor.insertBlock(blockFormat(p.format));
        first = false;
        qsizetype pos = 0;
        for (const NotesRun &run : p.runs) {
            cursor.insertText(p.text.mid(pos, run.length), formatOf(run.format));
            pos += run.length;
        }
    }
    cursor.endEditBlock();
    document->setUndoRedoEnabled(undo);
}
