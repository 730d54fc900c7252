#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

// A mission's titles file (strings\titles.str) holds lines such as
//     title_20: "The Keep"
// in the encoding its author's system used.

// The file's text, decoded once: UTF-8 when the bytes are valid UTF-8 (a byte-order
// mark dropped); otherwise the code page detected in them (a Russian, Central European
// or East Asian one, DetectedCodePage); otherwise the legacy code page after the German
// DOS letters have been mapped to their Windows values (0x81 -> ü, 0x84 -> ä, 0x8E -> Ä,
// 0x94 -> ö, 0x99 -> Ö, 0x9A -> Ü, 0xE1 -> ß), the rule of every other mission text
// (DecodeMissionText). The mapping never touches valid UTF-8.
QString DecodeTitlesText(const QByteArray &bytes);

// The lines of a text: CR, LF, CR LF and the Unicode line separators end a line; NUL
// characters are dropped (neither may reach the settings file).
QStringList SplitTitleLines(const QString &text);

// The title for mission number n: of every line holding "title_" + n + ":"
// (case-sensitive) the last one wins, taken from its first double quote (from its
// start when it has none), at most 256 characters, and trimmed at its end. Returns
// the empty quoted title "\"\"" when no line holds the key.
QString LookUpTitle(const QStringList &lines, int missionNumber);
QString LookUpTitle(const QByteArray &titlesBytes, int missionNumber);

inline constexpr int MaxTitleLength = 256;

// The language variants of one text file of a mission (titles.str, newgame.str, goals.str)
// in the order they are to be read for a game language (1 to 4 as in GameLanguageNames,
// 0 when none is known): those whose folder is that language, then English, then the
// one directly in baseFolder ("strings\titles.str"), then the rest; each group keeps the
// order of the list. Paths are compared in lower case, folders separated by "\".
QStringList OrderByLanguage(const QStringList &paths, QStringView baseFolder, int gameLanguage);
