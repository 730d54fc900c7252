#pragma once

#include "core/fileaccess.h"

#include <QByteArray>
#include <QByteArrayView>
#include <functional>
#include <memory>
#include <optional>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

// An accessor for a Windows profile (ini) file: the settings file MSBSetting.ini and the
// language file Mslanguage.dat.
//
// Section and key names compare without regard to case (and to blanks around them); a
// value in double or single quotes reads back without them; values are cut to 1023
// characters on reading. Reads come from a copy in memory that is reloaded whenever the
// file changed on disk. Every write reaches the file before the call returns, unless a
// BatchScope is open: then the file is rewritten once, when the outermost scope ends.
// The file is always replaced whole (temporary file, then rename).
//
// A missing, empty, binary or unreadable file reads as all defaults. A file that exists
// but cannot be read is never overwritten: writing to it fails like any other failed
// write, with "Unable to write to <full path>" (SettingsWriteError). A file that holds
// damaged lines (NUL bytes, as a crash or a failing disk leaves them) keeps every line
// that can be read; a damaged line reads as absent, and a damaged section header keeps
// its keys apart under a name nobody asks for (NUL shown as U+FFFD). Before the first
// rewrite of such a file, the file as it was is kept beside it as "<name>.bak"; when
// that copy cannot be written, nothing is.
//
// Names and values can never change the file's layout: a name or value that holds a
// line break, a section name holding "]", and a key that holds "=", begins with "[" or
// begins or ends with a blank are refused with SettingsValueError before anything is
// written. A value that begins or ends with a blank is stored in double quotes, so it
// reads back exactly as written.
//
// The file is held in memory as its own UTF-8 text with an index of its lines, so a
// large file costs a few times its size, not one string per key and value.
class IniFile
{
public:
    explicit IniFile(QString path);
    ~IniFile();

    IniFile(const IniFile &) = delete;
    IniFile &operator=(const IniFile &) = delete;

    const QString &path() const { return m_path; }

    // A copy that lives in memory only: it never reads or writes a file, and it keeps
    // every write in order, so that the same writes can be made to the real file later
    // (by the one thread that owns it). Lets work on another thread use code that takes
    // an IniFile.
    static std::unique_ptr<IniFile> InMemory();
    struct Write
    {
        QString section;
        QString key;
        QString value;
    };
    // The writes made since the last call (in-memory copies only).
    std::vector<Write> takeWrites();

    QString ReadString(const QString &section, const QString &key, const QString &def);
    void WriteString(const QString &section, const QString &key, const QString &value);
    int ReadInteger(const QString &section, const QString &key, int def);
    void WriteInteger(const QString &section, const QString &key, int value);
    bool ReadBool(const QString &section, const QString &key, bool def);
    void WriteBool(const QString &section, const QString &key, bool value);
    // The section's key names in file order. (No byte limit: every name is returned.)
    QStringList ReadSection(const QString &section);
    // The section's keys with their values, in file order, each value as ReadString reads
    // it: one pass over the section, where reading its keys one by one scans it for each.
    QList<QPair<QString, QString>> ReadSectionValues(const QString &section);
    // All section names in file order.
    QStringList ReadSections();
    bool SectionExists(const QString &section);
    bool ValueExists(const QString &section, const QString &key);
    void EraseSection(const QString &section);
    // Removes one key; nothing when it is absent.
    void DeleteKey(const QString &section, const QString &key);
    // Raises the SettingsValueError a write would raise for a key name that cannot be
    // stored; nothing is written either way.
    void checkKeyName(const QString &key) const { checkKey(key); }

    // Groups many writes into one rewrite of the file. Scopes nest; the file is
    // written when the outermost one is committed, and the error of that write reaches
    // the caller of commit(). A scope left without commit() (an error is on its way out)
    // writes what the batch did before it and swallows the error of that write, so that
    // the first error is the one reported; a destructor never throws.
    class BatchScope
    {
    public:
        explicit BatchScope(IniFile &file);
        ~BatchScope();
        BatchScope(const BatchScope &) = delete;
        BatchScope &operator=(const BatchScope &) = delete;

        // Ends the scope; the outermost one writes the file (SettingsWriteError).
        void commit();

    private:
        bool end();
        IniFile &m_file;
        bool m_ended = false;
    };

    // A file that is not UTF-8 was written by the classic program, in its ANSI code page
    // (windows-1252 here). Its values are read in that code page, except where the
    // decoder, given the key and the value's raw bytes (quotes and all), returns a text
    // of its own. Applies from the next load on; a text holding a line break is ignored.
    using LegacyValueDecoder = std::function<std::optional<QString>(const QString &key, const QByteArray &raw)>;
    void setLegacyValueDecoder(LegacyValueDecoder decoder);

    static constexpr int MaxValueLength = 1023;

private:
    // One line of the file: a piece of the file's text as loaded (m_text) or of the
    // lines written since (m_added).
    struct Line
    {
        static constexpr quint32 Added = 0x80000000u;
        static constexpr quint32 NoKey = 0xFFFFFFFFu;
        quint32 start = 0; // with Added set: in m_added
        quint32 length = 0;
        quint32 eq = NoKey; // where "=" is in a key line; NoKey: a line kept as it was
        bool isKey() const { return eq != NoKey; }
    };
    struct Section
    {
        Line header;            // the whole line "[name]..."
        quint32 nameOffset = 0; // where the name begins in the header line
        quint32 nameLength = 0;
        std::vector<Line> entries;
    };

    QByteArrayView piece(const Line &l) const;
    QString sectionName(const Section &s) const;
    QString keyOf(const Line &l) const;
    QString valueOf(const Line &l) const;
    bool keyMatches(const Line &l, const QString &trimmedKey) const;
    bool isBlank(const Line &l) const;
    Line addLine(const QByteArray &text, quint32 eq = Line::NoKey);
    // Position of the first entry with that key, -1 when there is none. Sections hold a
    // handful of keys: a scan beats a hash table per section.
    qsizetype find(const Section &s, const QString &key) const;

    void ensureLoaded();
    void clear();
    void parse(const QByteArray &bytes);
    void addParsedLine(QByteArrayView line, quint32 start, Section *&current);
    QByteArray serialise() const;
    void indexSection(int i);
    int scanForSection(const QString &folded) const;
    void rebuildSectionIndex();
    void changed();
    void flush();
    void keepBackup();
    Section *findSection(const QString &name);
    Section &sectionForWrite(const QString &name);
    const Line *findEntry(const QString &section, const QString &key);
    void checkSectionName(const QString &name) const;
    void checkKey(const QString &key) const;
    void checkValue(const QString &value) const;
    void checkWritable() const;
    // message: the language slot of the refusal for a section name, a name or a value.
    [[noreturn]] void refuse(int message, const QString &text, const QString &why) const;
    static QString fold(const QString &s);

    QString m_path;
    QByteArray m_text;            // the file as loaded, as UTF-8
    QByteArray m_added;           // lines written since
    std::vector<Line> m_preamble; // lines before the first section
    std::vector<Section> m_sections;
    // Hash of the folded name -> the first section of that name. Two names of one hash
    // are told apart by a scan (findSection), which no real file will ever need.
    QHash<size_t, int> m_sectionIndex;
    QString m_lookupName; // the last section looked up, as spelt by the caller
    int m_lookupIndex = -1;
    bool m_lookupValid = false;
    bool m_loaded = false;
    bool m_unreadable = false;     // the file is there but could not be read
    QByteArray m_damaged;          // the bytes of a file with damaged lines, until kept as .bak
    FileAccess::FileStamp m_stamp; // the version of the file the copy in memory is
    int m_batchDepth = 0;
    bool m_dirty = false;
    LegacyValueDecoder m_legacyValueDecoder;
    bool m_inMemory = false;
    std::vector<Write> m_writes;
    // The decoded text of a classic file with every value the decoder reads its own way.
    QString withLegacyValues(const QString &text) const;
};
