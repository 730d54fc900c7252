#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class Settings;

// What the settings file knows about each mission archive, one section per archive,
// keyed by the archive's file name and size (not its path): the same archive found in
// two mission directories shares one section, an archive that changes size starts afresh.

// The section of a mission list row (seven texts). An archive row (size column not
// empty): name column + "." + size column, every "]" removed; a 7z or RAR archive keeps
// its extension in lower case after the name ("Cold Feet.7z.2345678"), so that it never
// shares the section of a zip of the same name and size, and every zip keeps its old one. An Original row (size
// column empty): characters 2 to 31 of the name column, which drops its leading blank.
QString MissionSectionName(const QStringList &row);

// The section of an archive from its name as the section keeps it (MissionSectionBase)
// and its size text; the rule of an archive row above. The scan uses it before a row
// exists.
QString ArchiveSectionName(const QString &name, const QString &sizeText);

// The archive formats missions come in: ".zip", ".7z" and ".rar", in any letter case.
bool IsMissionArchiveName(const QString &fileName);
// The name column of an archive: its file name without the extension.
QString MissionRowName(const QString &fileName);
// What the row keeps of the extension (MissionColumn::Extension): empty for a zip.
QString MissionRowExtension(const QString &fileName);
// The name a section is made of: the name column, and a kept extension in lower case.
QString MissionSectionBase(const QString &rowName, const QString &rowExtension);
// The archive of an archive row: directory + name + the kept extension, or ".zip".
QString MissionArchivePath(const QStringList &row);
QString MissionArchivePath(const QString &dir, const QString &rowName, const QString &rowExtension);

// Fills the title, kind, finished and date columns of a row from its section:
// the stored title (the name column when there is none); for an archive row the stored
// type (default "0") followed by "1"; "F" when finished; the stored day number.
// The settings file holds readable text, so the title is taken as stored (see
// ReadLegacyTitlesAsMissionText for a file of the classic program).
void LoadRowMetadata(Settings &settings, QStringList &row);

// The game of a mission in its section: "type" holds the game the analysis decided (0
// while undecided), "game rule" the version of the rule that decided it (absent: the
// first rule), and "chosen game" the game the player said the mission is for
// (MissionRecord).

// The player's word on the game of a mission (1 or 2): it wins over every rule of the
// analysis and is kept. "type" follows it at once, so the list shows the game.
void SetChosenGame(Settings &settings, const QString &section, int game);
// The game the player chose for the mission, 0 when none (or not 1 or 2).
int ChosenGame(Settings &settings, const QString &section);

// A settings file of the classic program (not UTF-8) holds each title as the bytes the
// mission's titles file gave: from such a file, titles are read by the mission text
// rule (DecodeMissionText, the DOS letters mapped), everything else in the code page.
// Set it before the settings are first written: the next write stores the file in UTF-8.
void ReadLegacyTitlesAsMissionText(Settings &settings);

// Replaces, byte by byte, the DOS code page's German letters by their Latin-1 values
// (0x81 ü, 0x84 ä, 0x8E Ä, 0x94 ö, 0x99 Ö, 0x9A Ü, 0xE1 ß); every other byte stays.
// It applies to raw bytes from a mission only, never to text already decoded.
QByteArray DosUmlautsToAnsi(const QByteArray &bytes);

// The text with every byte (character) of the set deleted, the others kept in order.
QByteArray RemoveChars(const QByteArray &text, const QByteArray &set);
QString RemoveChars(const QString &text, const QString &set);

// Decodes text bytes found in a mission archive (a title line, a notes file) once, where
// they are read: UTF-8 when they are valid UTF-8; otherwise the DOS umlauts are mapped
// first and the bytes are read in the legacy Windows code page.
QString DecodeMissionText(const QByteArray &raw);
