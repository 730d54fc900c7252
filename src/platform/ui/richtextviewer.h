#pragma once

#include "notes/notesfile.h"
#include "notes/readmeimages.h"

#include <QByteArray>
#include <QString>
#include <QTextEdit>

class QIODevice;

// The read-only notes viewer: shows a mission's notes file, rich text when the bytes
// are RTF or HTML, the text of a Windows Write document when they are one, and plain
// text otherwise. Background in the button-face colour, both scroll bars.
class RichTextViewer : public QTextEdit
{
    Q_OBJECT

public:
    using Format = NotesFormat;

    explicit RichTextViewer(QWidget *parent = nullptr);

    // Replaces the contents with the document in the bytes: rich text when tryRtf is
    // set and the bytes are RTF, then a Write document, else plain text (UTF-8 when
    // valid, else windows-1252; UTF-16 with a byte-order mark). Returns how the bytes
    // were read. Never fails: any bytes show as something.
    Format loadFromBytes(const QByteArray &data, bool tryRtf = true);
    // The same, an HTML document showing the pictures images holds for its sources
    // (fillTextDocument); nothing else is looked for anywhere.
    Format loadFromBytes(const QByteArray &data, const NotesImages &images);
    // The same, reading the stream from its current position to its end.
    Format loadFromStream(QIODevice *stream, bool tryRtf = true);

    // Adds a paragraph of plain text at the end ("\n" inside it breaks the line).
    void addLine(const QString &line);

    // True when the viewer shows no text at all.
    bool isEmpty() const;

    // How loadFromBytes() would read the bytes (notesFormatOf()).
    static Format formatOf(const QByteArray &data, bool tryRtf = true);
    // The text loadFromBytes() would show, as plain text, without a widget
    // (notesPlainText()).
    static QString plainTextOf(const QByteArray &data, bool tryRtf = true);

protected:
    void changeEvent(QEvent *event) override;
    // Whatever the document asks for that it was not given is not there: never a file.
    QVariant loadResource(int type, const QUrl &name) override;

private:
    Format load(const QByteArray &data, bool tryRtf, const NotesImages &images);
    void applyColours();
    bool m_applyingColours = false;
};

using TOLEEdit = RichTextViewer;
