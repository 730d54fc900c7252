#pragma once

#include "core/fileaccess.h"

#include <QByteArray>
#include <QHash>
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
// write, with "Unable to write to <full path>" (SettingsWriteError).
//
// Names and values can never change the file's layout: a name or value that holds a
// line break, a section name holding "]", and a key that holds "=", begins with "[" or
// begins or ends with a blank are refused with SettingsValueError before anything is
// written. A value that begins or ends with a blank is stored in double quotes, so it
// reads back exactly as written.
class IniFile
{
public:
    explicit IniFile(QString path);
    ~IniFile();

    IniFile(const IniFile &) = delete;
    IniFile &operator=(const IniFile &) = delete;

    const QString &path() const { return m_path; }

    QString ReadString(const QString &section, const QString &key, const QString &def);
    void WriteString(const QString &section, const QString &key, const QString &value);
    int ReadInteger(const QString &section, const QString &key, int def);
    void WriteInteger(const QString &section, const QString &key, int value);
    bool ReadBool(const QString &section, const QString &key, bool def);
    void WriteBool(const QString &section, const QString &key, bool value);
    // The section's key names in file order. (No byte limit: every name is returned.)
    QStringList ReadSection(const QString &section);
    // All section names in file order.
    QStringList ReadSections();
    bool SectionExists(const QString &section);
    bool ValueExists(const QString &section, const QString &key);
    void EraseSection(const QString &section);
    // Removes one key; nothing when it is absent.
    void DeleteKey(const QString &section, const QString &key);

    // Groups many writes into one rewrite of the file. Scopes nest; the file is
    // written when the outermost one ends, also when an error leaves it (the error
    // of that write is then swallowed so the first error is the one reported).
    class BatchScope
    {
    public:
        explicit BatchScope(IniFile &file);
        ~BatchScope() noexcept(false);
        BatchScope(const BatchScope &) = delete;
        BatchScope &operator=(const BatchScope &) = delete;

    private:
        IniFile &m_file;
        int m_uncaught;
    };

    // A file that is not UTF-8 was written by the classic program, in its ANSI code page
    // (windows-1252 here). Its values are read in that code page, except where the
    // decoder, given the key and the value's raw bytes (quotes and all), returns a text
    // of its own. Applies from the next load on; a text holding a line break is ignored.
    using LegacyValueDecoder = std::function<std::optional<QString>(const QString &key, const QByteArray &raw)>;
    void setLegacyValueDecoder(LegacyValueDecoder decoder);

    // How many times the file was read from disk / written to disk (for tests and benchmarks).
    int loadCount() const { return m_loads; }
    int writeCount() const { return m_writes; }

    static constexpr int MaxValueLength = 1023;

private:
    struct Entry
    {
        QString key;   // with isKey == false: a line kept as it was (comment, blank, junk)
        QString value; // as stored: quotes and all; the whole line when isKey == false
        bool isKey = true;
    };
    struct Section
    {
        QString name; // as written between the brackets
        std::vector<Entry> entries;
        // Position of the first entry with that key, -1 when there is none. Sections hold
        // a handful of keys: a scan beats a hash table per section, which would cost
        // thousands of allocations when a large file is loaded.
        qsizetype find(const QString &key) const;
    };

    void ensureLoaded();
    void parse(const QByteArray &bytes);
    QByteArray serialise() const;
    void rebuildSectionIndex();
    void changed();
    void flush();
    Section *findSection(const QString &name);
    Section &sectionForWrite(const QString &name);
    const Entry *findEntry(const QString &section, const QString &key);
    void checkSectionName(const QString &name) const;
    void checkKey(const QString &key) const;
    void checkValue(const QString &value) const;
    void checkWritable() const;
    [[noreturn]] void refuse(const QString &what, const QString &text, const QString &why) const;
    static QString fold(const QString &s) { return s.trimmed().toCaseFolded(); }

    QString m_path;
    std::vector<Section> m_sections;
    QHash<QString, int> m_sectionIndex; // folded name -> first section of that name
    QString m_lookupName;               // the last section looked up, as spelt by the caller
    int m_lookupIndex = -1;
    bool m_lookupValid = false;
    std::vector<QString> m_preamble;    // lines before the first section
    bool m_loaded = false;
    bool m_unreadable = false;          // the file is there but could not be read
    FileAccess::FileStamp m_stamp;      // the version of the file the copy in memory is
    int m_batchDepth = 0;
    bool m_dirty = false;
    int m_loads = 0;
    int m_writes = 0;
    LegacyValueDecoder m_legacyValueDecoder;
};
