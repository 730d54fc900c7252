#include "core/inifile.h"

#include "core/errors.h"
#include "core/textcodec.h"

#include <QFileInfo>

namespace {

#ifdef Q_OS_WIN
constexpr QLatin1StringView kEol("\r\n");
#else
constexpr QLatin1StringView kEol("\n");
#endif

// Characters that end a line for this parser or for any other program that may read
// the file, and the NUL that ends a text for the C functions of the platform.
bool isLineBreak(char16_t u)
{
    return u == u'\r' || u == u'\n' || u == 0 || u == 0x85 || u == 0x2028 || u == 0x2029;
}

bool hasLineBreak(const QString &s)
{
    for (QChar c : s)
        if (isLineBreak(c.unicode()))
            return true;
    return false;
}

bool hasBlankAtEnds(const QString &s)
{
    return !s.isEmpty() && (s.front().isSpace() || s.back().isSpace());
}

QString stripQuotes(const QString &v)
{
    if (v.size() >= 2) {
        const QChar f = v.front();
        const QChar l = v.back();
        if ((f == u'"' && l == u'"') || (f == u'\'' && l == u'\''))
            return v.mid(1, v.size() - 2);
    }
    return v;
}

// The first 1023 characters; a character outside the basic plane is never cut in half.
QString cutValue(const QString &v)
{
    if (v.size() <= IniFile::MaxValueLength)
        return v;
    qsizetype n = IniFile::MaxValueLength;
    if (v.at(n - 1).isHighSurrogate())
        --n;
    return v.left(n);
}

// A name or value as it appears inside an error message: on one line, not endless.
QString shown(const QString &s)
{
    QString out;
    for (QChar c : s)
        out += isLineBreak(c.unicode()) ? QChar(u'\u21B5') : c;
    if (out.size() > 120)
        out = out.left(117) + QLatin1String("...");
    return out;
}

} // namespace

IniFile::IniFile(QString path) : m_path(QFileInfo(path).absoluteFilePath()) {}

IniFile::~IniFile()
{
    if (m_dirty) {
        try {
            flush();
        } catch (...) {
        }
    }
}

qsizetype IniFile::Section::find(const QString &key) const
{
    // Stored keys carry no blanks at their ends (the parser trims them, writers may not
    // add them), so only the key asked for needs trimming.
    const QString k = key.trimmed();
    for (qsizetype i = 0; i < qsizetype(entries.size()); ++i)
        if (entries[i].isKey && entries[i].key.compare(k, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void IniFile::ensureLoaded()
{
    if (m_dirty)
        return; // our own unwritten changes are the truth until the batch ends
    // Inside a batch nobody else writes the file (one instance runs at a time): a scan
    // reading five keys per archive must not ask the file system each time.
    if (m_batchDepth > 0 && m_loaded && !m_unreadable)
        return;
    const FileAccess::FileStamp stamp = FileAccess::fileStamp(m_path);
    // A file that could not be read is tried again at every access: a lock goes away.
    if (m_loaded && !m_unreadable && stamp == m_stamp)
        return;
    m_sections.clear();
    m_sectionIndex.clear();
    m_lookupValid = false;
    m_preamble.clear();
    m_unreadable = false;
    if (stamp.exists) {
        if (!stamp.isFile) {
            m_unreadable = true; // a folder (or something else) in the file's place
        } else {
            try {
                parse(FileAccess::readFile(m_path));
            } catch (const IoError &) {
                m_sections.clear();
                m_sectionIndex.clear();
    m_lookupValid = false;
                m_preamble.clear();
                m_unreadable = true;
            }
        }
    }
    m_loaded = true;
    m_stamp = stamp;
    ++m_loads;
}

void IniFile::parse(const QByteArray &bytes)
{
    const bool utf16 = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
    if (!utf16 && bytes.contains('\0'))
        return; // not a profile file: reads as empty
    const QString text = decodeTextBytes(bytes);
    const bool legacy = m_legacyValueDecoder && !utf16 && !isValidUtf8(bytes);
    Section *current = nullptr;
    const qsizetype n = text.size();
    const QChar *data = text.constData();
    qsizetype pos = 0;
    while (pos < n) {
        qsizetype end = pos;
        while (end < n && data[end] != u'\n' && data[end] != u'\r')
            ++end;
        const QStringView line(data + pos, end - pos);
        pos = (end + 1 < n && data[end] == u'\r' && data[end + 1] == u'\n') ? end + 2 : end + 1;

        const QStringView trimmed = line.trimmed();
        if (trimmed.startsWith(u'[')) {
            const qsizetype close = trimmed.indexOf(u']');
            const QStringView name = close < 0 ? trimmed.mid(1) : trimmed.mid(1, close - 1);
            m_sections.push_back(Section{name.toString(), {}});
            const QString folded = fold(m_sections.back().name);
            if (!m_sectionIndex.contains(folded))
                m_sectionIndex.insert(folded, int(m_sections.size()) - 1);
            current = &m_sections.back();
            continue;
        }
        if (current == nullptr) {
            m_preamble.push_back(line.toString());
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        const QStringView key = eq < 0 ? QStringView() : line.left(eq).trimmed();
        if (key.isEmpty()) {
            current->entries.push_back(Entry{QString(), line.toString(), false});
        } else {
            QString value = line.mid(eq + 1).trimmed().toString();
            if (legacy) {
                const std::optional<QString> own = m_legacyValueDecoder(key.toString(), encodeLegacyText(value));
                if (own && !hasLineBreak(*own))
                    value = *own;
            }
            current->entries.push_back(Entry{key.toString(), std::move(value), true});
        }
    }
}

QByteArray IniFile::serialise() const
{
    QString out;
    qsizetype estimate = 0;
    for (const Section &s : m_sections) {
        estimate += s.name.size() + 4;
        for (const Entry &e : s.entries)
            estimate += e.key.size() + e.value.size() + 3;
    }
    out.reserve(estimate + 64);
    for (const QString &l : m_preamble) {
        out += l;
        out += kEol;
    }
    for (const Section &s : m_sections) {
        out += u'[';
        out += s.name;
        out += u']';
        out += kEol;
        for (const Entry &e : s.entries) {
            if (e.isKey) {
                out += e.key;
                out += u'=';
            }
            out += e.value;
            out += kEol;
        }
    }
    return out.toUtf8();
}

void IniFile::rebuildSectionIndex()
{
    m_sectionIndex.clear();
    m_lookupValid = false;
    for (int i = 0; i < int(m_sections.size()); ++i) {
        const QString k = fold(m_sections[i].name);
        if (!m_sectionIndex.contains(k))
            m_sectionIndex.insert(k, i);
    }
}

IniFile::Section *IniFile::findSection(const QString &name)
{
    // Callers read several keys of one section in a row (a list row reads five):
    // the last lookup is remembered by its exact spelling, which is cheaper than folding.
    if (m_lookupValid && name == m_lookupName)
        return m_lookupIndex < 0 ? nullptr : &m_sections[m_lookupIndex];
    auto it = m_sectionIndex.constFind(fold(name));
    m_lookupName = name;
    m_lookupIndex = it == m_sectionIndex.constEnd() ? -1 : *it;
    m_lookupValid = true;
    return m_lookupIndex < 0 ? nullptr : &m_sections[m_lookupIndex];
}

IniFile::Section &IniFile::sectionForWrite(const QString &name)
{
    const QString folded = fold(name);
    auto it = m_sectionIndex.constFind(folded);
    if (it != m_sectionIndex.constEnd())
        return m_sections[*it];
    // A blank line between sections keeps the file readable for people who open it.
    if (!m_sections.empty()) {
        Section &last = m_sections.back();
        if (!last.entries.empty() && (last.entries.back().isKey || !last.entries.back().value.trimmed().isEmpty()))
            last.entries.push_back(Entry{QString(), QString(), false});
    }
    m_sections.push_back(Section{name, {}});
    m_sectionIndex.insert(folded, int(m_sections.size()) - 1);
    m_lookupValid = false;
    return m_sections.back();
}

const IniFile::Entry *IniFile::findEntry(const QString &section, const QString &key)
{
    ensureLoaded();
    Section *s = findSection(section);
    if (!s)
        return nullptr;
    const qsizetype i = s->find(key);
    return i < 0 ? nullptr : &s->entries[i];
}

void IniFile::refuse(const QString &what, const QString &text, const QString &why) const
{
    throw SettingsValueError(QStringLiteral("The %1 \"%2\" cannot be stored in %3: %4.")
                                 .arg(what, shown(text), m_path, why));
}

void IniFile::checkSectionName(const QString &name) const
{
    const QString what = QStringLiteral("section name");
    if (name.trimmed().isEmpty())
        refuse(what, name, QStringLiteral("it is empty"));
    if (hasLineBreak(name))
        refuse(what, name, QStringLiteral("it contains a line break"));
    if (name.contains(u']'))
        refuse(what, name, QStringLiteral("it contains \"]\""));
}

void IniFile::checkKey(const QString &key) const
{
    const QString what = QStringLiteral("name");
    if (key.isEmpty())
        refuse(what, key, QStringLiteral("it is empty"));
    if (hasLineBreak(key))
        refuse(what, key, QStringLiteral("it contains a line break"));
    if (key.contains(u'='))
        refuse(what, key, QStringLiteral("it contains \"=\""));
    if (hasBlankAtEnds(key))
        refuse(what, key, QStringLiteral("it begins or ends with a blank"));
    if (key.startsWith(u'['))
        refuse(what, key, QStringLiteral("it begins with \"[\""));
}

void IniFile::checkValue(const QString &value) const
{
    if (hasLineBreak(value))
        refuse(QStringLiteral("value"), value, QStringLiteral("it contains a line break"));
}

void IniFile::checkWritable() const
{
    // A file that is there but cannot be read may hold the user's settings: writing
    // what little is in memory over it would lose them.
    if (m_unreadable)
        throw SettingsWriteError(QStringLiteral("Unable to write to %1").arg(m_path));
}

void IniFile::changed()
{
    m_dirty = true;
    if (m_batchDepth == 0)
        flush();
}

void IniFile::flush()
{
    try {
        FileAccess::writeFileAtomic(m_path, serialise());
    } catch (const IoError &) {
        // What is on disk is the truth again: drop the changes that did not land.
        m_dirty = false;
        m_loaded = false;
        throw SettingsWriteError(QStringLiteral("Unable to write to %1").arg(m_path));
    }
    m_dirty = false;
    ++m_writes;
    m_stamp = FileAccess::fileStamp(m_path);
    m_loaded = true;
    m_unreadable = false;
}

QString IniFile::ReadString(const QString &section, const QString &key, const QString &def)
{
    const Entry *e = findEntry(section, key);
    if (!e)
        return def;
    return cutValue(stripQuotes(e->value));
}

void IniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    checkSectionName(section);
    checkKey(key);
    checkValue(value);
    ensureLoaded();
    checkWritable();
    // The reader trims blanks around a value; quotes keep them.
    const QString stored = hasBlankAtEnds(value) ? u'"' + value + u'"' : value;
    Section &s = sectionForWrite(section);
    const qsizetype found = s.find(key);
    if (found >= 0) {
        Entry &e = s.entries[found];
        if (e.value == stored)
            return;
        e.value = stored;
    } else {
        // A new key goes right after the last key of its section, so that comments and
        // blank lines in front of the next section stay there. In a section without
        // keys it goes before the trailing blank lines.
        qsizetype pos = qsizetype(s.entries.size());
        while (pos > 0 && !s.entries[pos - 1].isKey)
            --pos;
        if (pos == 0) {
            pos = qsizetype(s.entries.size());
            while (pos > 0 && s.entries[pos - 1].value.trimmed().isEmpty())
                --pos;
        }
        s.entries.insert(s.entries.begin() + pos, Entry{key, stored, true});
    }
    changed();
}

namespace {

// Digits only, in the given base, into a 64-bit accumulator; false on anything else.
bool parseDigits(QStringView t, int base, quint64 limit, quint64 &out)
{
    if (t.isEmpty())
        return false;
    quint64 v = 0;
    for (QChar c : t) {
        const char16_t u = c.unicode();
        int d;
        if (u >= u'0' && u <= u'9')
            d = u - u'0';
        else if (base == 16 && u >= u'a' && u <= u'f')
            d = u - u'a' + 10;
        else if (base == 16 && u >= u'A' && u <= u'F')
            d = u - u'A' + 10;
        else
            return false;
        v = v * quint64(base) + quint64(d);
        if (v > limit)
            return false;
    }
    out = v;
    return true;
}

} // namespace

int IniFile::ReadInteger(const QString &section, const QString &key, int def)
{
    QString t = ReadString(section, key, QString());
    if (t.size() > 2 && (t.startsWith(QLatin1String("0x")) || t.startsWith(QLatin1String("0X"))))
        t = u'$' + t.mid(2);
    quint64 v = 0;
    if (t.startsWith(u'$')) {
        // Hexadecimal texts denote the 32-bit pattern, as "$FFFFFFFF" = -1.
        if (!parseDigits(QStringView(t).mid(1), 16, 0xFFFFFFFFull, v))
            return def;
        return int(quint32(v));
    }
    QStringView digits(t);
    bool negative = false;
    if (digits.startsWith(u'-') || digits.startsWith(u'+')) {
        negative = digits.front() == u'-';
        digits = digits.mid(1);
    }
    const quint64 limit = negative ? 2147483648ull : 2147483647ull;
    if (!parseDigits(digits, 10, limit, v))
        return def;
    return negative ? int(-qint64(v)) : int(v);
}

void IniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    WriteString(section, key, QString::number(value));
}

bool IniFile::ReadBool(const QString &section, const QString &key, bool def)
{
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void IniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QStringList IniFile::ReadSection(const QString &section)
{
    QStringList out;
    ensureLoaded();
    if (const Section *s = findSection(section))
        for (const Entry &e : s->entries)
            if (e.isKey)
                out << e.key;
    return out;
}

QStringList IniFile::ReadSections()
{
    ensureLoaded();
    QStringList out;
    for (const Section &s : m_sections)
        out << s.name;
    return out;
}

bool IniFile::SectionExists(const QString &section)
{
    ensureLoaded();
    return findSection(section) != nullptr;
}

bool IniFile::ValueExists(const QString &section, const QString &key)
{
    return findEntry(section, key) != nullptr;
}

void IniFile::EraseSection(const QString &section)
{
    ensureLoaded();
    if (!findSection(section))
        return;
    checkWritable();
    const QString f = fold(section);
    std::erase_if(m_sections, [&](const Section &s) { return fold(s.name) == f; });
    rebuildSectionIndex();
    changed();
}

void IniFile::DeleteKey(const QString &section, const QString &key)
{
    ensureLoaded();
    Section *s = findSection(section);
    if (!s)
        return;
    const qsizetype i = s->find(key);
    if (i < 0)
        return;
    checkWritable();
    s->entries.erase(s->entries.begin() + i);
    changed();
}

void IniFile::setLegacyValueDecoder(LegacyValueDecoder decoder)
{
    m_legacyValueDecoder = std::move(decoder);
    // What was read so far was read without it; nothing unwritten is lost outside a batch.
    if (m_batchDepth == 0)
        m_loaded = false;
}

IniFile::BatchScope::BatchScope(IniFile &file) : m_file(file), m_uncaught(std::uncaught_exceptions())
{
    ++m_file.m_batchDepth;
}

IniFile::BatchScope::~BatchScope() noexcept(false)
{
    if (--m_file.m_batchDepth > 0 || !m_file.m_dirty)
        return;
    if (std::uncaught_exceptions() > m_uncaught) {
        // An error is already on its way out: write what the batch did before it, and
        // let that first error be the one the player sees.
        try {
            m_file.flush();
        } catch (...) {
        }
        return;
    }
    m_file.flush();
}
