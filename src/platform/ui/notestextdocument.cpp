/*
 * Builds a QTextDocument from parsed notes: each paragraph becomes a block, and each run becomes a
 * piece of text or a picture in a converted character format. Formats and pictures are converted
 * lazily, at most once each, keyed by their index in the notes. Pictures come only from the given
 * bytes, limited to a few bitmap formats and sizes, and are handed to the document as resources
 * under generated names.
 */
#include "platform/ui/notestextdocument.h"

#include <QColor>
#include <QFont>
#include <QStringList>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QBuffer>
#include <QImageReader>
#include <QUrl>

#include <algorithm>
#include <optional>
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
    // The typewriter hint lets font matching fall back to some fixed-width font when the named
    // family is missing.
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
    // A first-line indent may be negative (a hanging indent), so only its size is limited: -300
    // twips gives -20 pixels.
    f.setTextIndent(std::clamp(p.firstLineIndent, -15000, 15000) / 15.0);
    f.setTopMargin(px(p.spaceBefore));
    f.setBottomMargin(px(p.spaceAfter));
    return f;
}

// The picture in the bytes, or a null image: only the plain bitmap formats (an SVG
// could name files of its own), and nothing that would take more than a few screens.
QImage notesPicture(const QByteArray &bytes)
{
    constexpr int MaxSide = 4096;
    constexpr qint64 MaxPixels = 8ll * 1024 * 1024;
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return QImage();
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    // The format is decided from the bytes alone; an unrecognised picture gives an empty format
    // and is refused.
    const QByteArray format = reader.format().toLower();
    if (format != "png" && format != "jpeg" && format != "jpg" && format != "gif" && format != "bmp")
        return QImage();
    // The size is read from the header without decoding. A picture of 4096 by 4096 passes the side
    // check but is refused, because 16777216 pixels exceed 8388608.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > MaxSide || size.height() > MaxSide ||
        qint64(size.width()) * size.height() > MaxPixels)
        return QImage();
    return reader.read();
}

} // namespace

void fillTextDocument(QTextDocument *document, const NotesDocument &notes, const NotesImages &images)
{
    // Undo is off so the fill leaves no undo history; the earlier setting is put back at the end.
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
    // Each picture is decoded once, however often it shows; a null image: its text.
    std::vector<std::optional<QUrl>> pictures(notes.imageSources.size());
    std::vector<bool> tried(notes.imageSources.size(), false);
    auto pictureOf = [&](int index) -> const std::optional<QUrl> & {
        if (!tried[index]) {
            tried[index] = true;
            const auto bytes = images.constFind(notes.imageSources[index]);
            const QImage picture = bytes == images.constEnd() ? QImage() : notesPicture(*bytes);
            if (!picture.isNull()) {
                // The index in the name gives each source its own resource, and the image format
                // later refers to it by this name.
                const QUrl name(QStringLiteral("mossbarrow-notes-image:%1").arg(index));
                document->addResource(QTextDocument::ImageResource, name, picture);
                pictures[index] = name;
            }
        }
        return pictures[index];
    };
    bool first = true;
    for (const NotesParagraph &p : notes.paragraphs) {
        // The cleared document already holds one empty block: the first paragraph reuses it, so no
        // blank line comes first.
        if (first)
            cursor.setBlockFormat(blockFormat(p.format));
        else
            cursor.insertBlock(blockFormat(p.format));
        first = false;
        qsizetype pos = 0;
        for (const NotesRun &run : p.runs) {
            // A run with an out-of-range image index, or with a picture that could not be shown,
            // inserts its own characters from the paragraph text.
            const std::optional<QUrl> *picture =
                run.image >= 0 && size_t(run.image) < notes.imageSources.size() ? &pictureOf(run.image) : nullptr;
            if (picture && *picture) {
                QTextImageFormat image;
                image.merge(formatOf(run.format));
                image.setName((*picture)->toString());
                cursor.insertImage(image);
            } else {
                cursor.insertText(p.text.mid(pos, run.length), formatOf(run.format));
            }
            // pos advances by every run's length, pictures included, so later runs still take the
            // right characters.
            pos += run.length;
        }
    }
    cursor.endEditBlock();
    document->setUndoRedoEnabled(undo);
}
