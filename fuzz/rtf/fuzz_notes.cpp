// libFuzzer target over the notes readers: the RTF reader (plain text and document),
// the Write reader and the viewer's loading. Any crash, sanitizer report, hang, a
// document whose shown text differs from the reader's plain text, or a viewer that
// disagrees with the analysis on whether a file shows anything is a finding.

#include "notes/notesfile.h"
#include "notes/rtfreader.h"
#include "notes/wrireader.h"
#include "platform/ui/notestextdocument.h"
#include "platform/ui/richtextviewer.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QByteArray>
#include <QTextDocument>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    // Most inputs lack the header; read them as the body of a document all the same.
    const QByteArray rtf = RtfReader::isRtf(bytes) ? bytes : QByteArray("{\\rtf1 ") + bytes;
    {
        RtfReader reader(rtf);
        QTextDocument doc;
        fillTextDocument(&doc, reader.document());
        const QString plain = reader.plainText();
        if (plain != doc.toPlainText() || plain.size() > RtfReader::MaxTextLength ||
            doc.blockCount() > RtfReader::MaxParagraphs) {
            std::fprintf(stderr, "document text differs from plain text\n");
            std::abort();
        }
        if (RtfReader::showsText(rtf) == doc.isEmpty()) {
            std::fprintf(stderr, "the reader's answer whether text shows differs from its document\n");
            std::abort();
        }
        if (size < 2048)
            (void)doc.documentLayout()->documentSize(); // lay the formats out once
    }

    const QString wri = WriReader::toPlainText(bytes);
    if (wri.size() > WriReader::MaxTextLength)
        std::abort();

    static RichTextViewer *viewer = new RichTextViewer;
    viewer->loadFromBytes(bytes);
    if (notesShowText(bytes) == viewer->isEmpty()) {
        std::fprintf(stderr, "the analysis and the viewer disagree whether the notes show text\n");
        std::abort();
    }
    (void)notesPlainText(bytes, false);
    return 0;
}
