/*
 * Maps mission archive file names and list rows to their settings sections and archive paths,
 * fills a row's metadata columns from its section, and decodes raw text bytes from a mission. The
 * name helpers build on each other: MissionRowName and MissionRowExtension split a file name,
 * MissionSectionBase and ArchiveSectionName turn the parts into a section, and MissionSectionName
 * and LoadRowMetadata read a row through them. DecodeMissionText passes bytes through
 * DosUmlautsToAnsi and its compile-time byte table only when they are not valid UTF-8.
 */
#include "catalogue/missionmetadata.h"

#include "catalogue/missioncolumns.h"
#include "core/settings.h"
#include "core/textcodec.h"

#include <QStringDecoder>
#include <array>

namespace {

// Starts from a table that maps every byte to itself and overrides seven entries, so
// DosUmlautsToAnsi changes only those bytes.
constexpr std::array<unsigned char, 256> makeUmlautTable()
{
    std::array<unsigned char, 256> t{};
    for (int i = 0; i < 256; ++i)
        t[size_t(i)] = static_cast<unsigned char>(i);
    t[0x81] = 0xFC;
    t[0x84] = 0xE4;
    t[0x8E] = 0xC4;
    t[0x94] = 0xF6;
    t[0x99] = 0xD6;
    t[0x9A] = 0xDC;
    t[0xE1] = 0xDF;
    return t;
}
constexpr std::array<unsigned char, 256> kUmlauts = makeUmlautTable();

} // namespace

void SetChosenGame(Settings &settings, const QString &section, int game)
{
    settings.mission(section).setChosenGame(game);
}

int ChosenGame(Settings &settings, const QString &section)
{
    return settings.mission(section).chosenGame();
}

QString ArchiveSectionName(const QString &name, const QString &sizeText)
{
    const QString section = name + u'.' + sizeText;
    // Copies only when a "]" is present: name "A]B", size "1234" gives "A]B.1234", which becomes
    // "AB.1234".
    return section.contains(u']') ? RemoveChars(section, QStringLiteral("]")) : section;
}

bool IsMissionArchiveName(const QString &fileName)
{
    for (const char *ext : {".zip", ".7z", ".rar"})
        if (fileName.endsWith(QLatin1String(ext), Qt::CaseInsensitive))
            return true;
    return false;
}

QString MissionRowExtension(const QString &fileName)
{
    // A zip and a non-archive name both give an empty extension. "Map.7Z" gives ".7Z" with its
    // case kept, and MissionSectionBase lowers it.
    if (!IsMissionArchiveName(fileName) || fileName.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive))
        return QString();
    return fileName.mid(fileName.lastIndexOf(u'.'));
}

QString MissionRowName(const QString &fileName)
{
    // Drops the four characters of ".zip" in any case. Otherwise the kept extension's length is
    // cut, so "Cold Feet.7z" gives "Cold Feet" and a non-archive name stays whole.
    if (fileName.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive))
        return fileName.left(fileName.size() - 4);
    return fileName.left(fileName.size() - MissionRowExtension(fileName).size());
}

QString MissionSectionBase(const QString &rowName, const QString &rowExtension)
{
    return rowName + rowExtension.toLower();
}

QString MissionArchivePath(const QString &dir, const QString &rowName, const QString &rowExtension)
{
    // An empty kept extension stands for ".zip", the reverse of MissionRowExtension.
    return dir + rowName + (rowExtension.isEmpty() ? QStringLiteral(".zip") : rowExtension);
}

QString MissionArchivePath(const QStringList &row)
{
    return MissionArchivePath(row.value(MissionColumn::Directory), row.value(MissionColumn::Name),
                              row.value(MissionColumn::Extension));
}

QString MissionSectionName(const QStringList &row)
{
    const QString name = row.value(MissionColumn::Name);
    const QString size = row.value(MissionColumn::Size);
    if (!size.isEmpty())
        return ArchiveSectionName(MissionSectionBase(name, row.value(MissionColumn::Extension)), size);
    // Takes at most 30 characters from the second one on; a name of one character or none gives an
    // empty section.
    return name.mid(1, 30);
}

void LoadRowMetadata(Settings &settings, QStringList &row)
{
    // Padding to MissionColumn::Count keeps the column indexing below in range for a short row.
    while (row.size() < MissionColumn::Count)
        row << QString();
    MissionRecord mission = settings.mission(MissionSectionName(row));

    QString title = mission.title();
    row[MissionColumn::Title] = title.isEmpty() ? row[MissionColumn::Name] : title;

    // Only archive rows get a kind; an Original row keeps whatever its kind column held.
    if (!row[MissionColumn::Size].isEmpty())
        row[MissionColumn::Kind] = mission.typeText() + u'1';

    row[MissionColumn::Finished] = mission.finished() ? QStringLiteral("F") : QString();
    row[MissionColumn::Date] = mission.dateText();
}

void ReadLegacyTitlesAsMissionText(Settings &settings)
{
    settings.setLegacyTitleDecoder(DecodeMissionText);
}

QByteArray DosUmlautsToAnsi(const QByteArray &bytes)
{
    QByteArray out(bytes);
    // The unsigned cast makes bytes above 0x7F index entries 128 to 255 rather than a negative
    // position.
    for (char &c : out)
        c = static_cast<char>(kUmlauts[static_cast<unsigned char>(c)]);
    return out;
}

QByteArray RemoveChars(const QByteArray &text, const QByteArray &set)
{
    QByteArray out;
    out.reserve(text.size());
    for (char c : text)
        if (!set.contains(c))
            out += c;
    return out;
}

QString RemoveChars(const QString &text, const QString &set)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (!set.contains(c))
            out += c;
    return out;
}

QString DecodeMissionText(const QByteArray &raw)
{
    if (isValidUtf8(raw))
        return decodeTextBytes(raw);
    // Decoded as legacy directly: the mapped bytes could by chance form valid UTF-8.
    QStringDecoder legacy("windows-1252");
    // Falls back to Latin-1 when the Qt build has no windows-1252 codec.
    if (!legacy.isValid())
        legacy = QStringDecoder(QStringDecoder::Latin1);
    return legacy(DosUmlautsToAnsi(raw));
}
