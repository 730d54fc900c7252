#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Reads the text of a Windows Write 3.x document (.wri; also the Word for DOS files
// that share its layout). The text sits in one stretch after a 128-byte header; the
// paragraph property pages mark which paragraphs are pictures or embedded objects,
// whose binary data lies inside that stretch and is left out. Paragraphs come out as
// lines ("\n"), page breaks as line ends, line breaks inside a paragraph as "\n".
namespace WriReader {

constexpr qsizetype MaxTextLength = qsizetype(1) << 20;

// True when the bytes start with a Write header (0xBE31 or 0xBE32, tool 0xAB00).
bool isWriDocument(QByteArrayView data);

// The visible text; empty when the bytes are not a Write document. Bytes are ANSI
// text (windows-1252) unless the whole text is valid UTF-8. At most MaxTextLength
// characters.
QString toPlainText(QByteArrayView data);

} // namespace WriReader
