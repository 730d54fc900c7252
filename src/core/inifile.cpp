#include "core/inifile.h"

#include "core/errors.h"
#include "core/languagetable.h"
#include "core/textcodec.h"

#include <QFileInfo>
#include <utility>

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

// Blanks at the ends of a piece of ASCII, as QChar::isSpace counts them.
bool isAsciiBlank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

QByteArrayView trimmedAscii(QByteArrayView v)
{
    while (!v.isEmpty() && isAsciiBlank(v.front()))
        v = v.sliced(1);
    while (!v.isEmpty() && isAsciiBlank(v.back()))
        v.chop(1);
    return v;
}

bool isAscii(QByteArrayView v)
{
    for (char c : v)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

constexpr QByteArrayView kReplacement("\xEF\xBF\xBD"); // U+FFFD in UTF-8

} // namespace

IniFile::IniFile(QString path) : m_path(QFileInfo(path).absoluteFilePath()) {}

std::unique_ptr<IniFile> IniFile::InMemory()
{
    std::unique_ptr<IniFile> file(new IniFile(QString()));
    file->m_inMemory = true;
    file->m_loaded = true;
    return file;
}

std::vector<IniFile::Write> IniFile::takeWrites()
{
    return std::exchange(m_writes, {});
}

IniFile::~IniFile()
{
    if (m_dirty) {
        try {
            flush();
        } catch (...) {
        }
    }
}

QByteArrayView IniFile::piece(const Line &l) const
{
    const bool added = (l.start & Line::Added) != 0;
    const QByteArray &text = added ? m_added : m_text;
    return QByteArrayView(text).sliced(l.start & ~Line::Added, l.length);
}

QString IniFile::sectionName(const Section &s) const
{
    return QString::fromUtf8(piece(s.header).sliced(s.nameOffset, s.nameLength));
}

QString IniFile::keyOf(const Line &l) const
{
    return QString::fromUtf8(piece(l).first(l.eq)).trimmed();
}

QString IniFile::valueOf(const Line &l) const
{
    return QString::fromUtf8(piece(l).sliced(l.eq + 1)).trimmed();
}

bool IniFile::keyMatches(const Line &l, const QString &trimmedKey) const
{
    const QByteArrayView raw = piece(l).first(l.eq);
    const QByteArrayView k = trimmedAscii(raw);
    if (isAscii(k))
        return QLatin1StringView(k.data(), k.size()).compare(trimmedKey, Qt::CaseInsensitive) == 0;
    return QString::fromUtf8(raw).trimmed().compare(trimmedKey, Qt::CaseInsensitive) == 0;
}

bool IniFile::isBlank(const Line &l) const
{
    const QByteArrayView v = piece(l);
    return trimmedAscii(v).isEmpty() || QString::fromUtf8(v).trimmed().isEmpty();
}

IniFile::Line IniFile::addLine(const QByteArray &text, quint32 eq)
{
    Line l;
    l.start = quint32(m_added.size()) | Line::Added;
    l.length = quint32(text.size());
    l.eq = eq;
    m_added += text;
    return l;
}

qsizetype IniFile::find(const Section &s, const QString &key) const
{
    // Stored keys carry no blanks at their ends as far as a reader can tell (they are
    // trimmed when compared, writers may not add them), so the key asked for is trimmed.
    const QString k = key.trimmed();
    for (qsizetype i = 0; i < qsizetype(s.entries.size()); ++i)
        if (s.entries[i].isKey() && keyMatches(s.entries[i], k))
            return i;
    return -1;
}

void IniFile::clear()
{
    m_text.clear();
    m_added.clear();
    m_preamble.clear();
    m_sections.clear();
    m_sectionIndex.clear();
    m_lookupValid = false;
    m_damaged.clear();
}

void IniFile::ensureLoaded()
{
    if (m_inMemory)
        return;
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
    clear();
    m_unreadable = false;
    if (stamp.exists) {
        if (!stamp.isFile) {
            m_unreadable = true; // a folder (or something else) in the file's place
        } else {
            try {
                parse(FileAccess::readFile(m_path));
            } catch (const IoError &) {
                clear();
                m_unreadable = true;
            }
        }
    }
    m_loaded = true;
    m_stamp = stamp;
}

void IniFile::parse(const QByteArray &bytes)
{
    // Valid UTF-8 is used as it is (no second copy); anything else is decoded and kept
    // as UTF-8, which is what the file is written in.
    // Lines are indexed with 31-bit offsets: no settings file comes near that.
    if (bytes.size() >= qsizetype(Line::Added))
        throw IoError(Lang(Text::CannotRead).arg(m_path, Lang(Text::FileTooLarge)));
    QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF") && isValidUtf8(bytes))
        m_text = bytes.sliced(3);
    else if (!view.startsWith("\xFF\xFE") && !view.startsWith("\xFE\xFF") && isValidUtf8(bytes))
        m_text = bytes;
    else if (m_legacyValueDecoder && !view.startsWith("\xFF\xFE") && !view.startsWith("\xFE\xFF"))
        m_text = withLegacyValues(decodeTextBytes(bytes)).toUtf8();
    else
        m_text = decodeTextBytes(bytes).toUtf8();
    const bool damaged = m_text.contains('\0');

    Section *current = nullptr;
    const char *data = m_text.constData();
    const qsizetype n = m_text.size();
    qsizetype pos = 0;
    while (pos < n) {
        qsizetype end = pos;
        while (end < n && data[end] != '\n' && data[end] != '\r')
            ++end;
        const QByteArrayView line(data + pos, end - pos);
        const quint32 start = quint32(pos);
        pos = (end + 1 < n && data[end] == '\r' && data[end + 1] == '\n') ? end + 2 : end + 1;
        if (damaged && line.contains('\0')) {
            // A damaged line is not to be trusted: its key reads as absent (the copy kept
            // before the first rewrite still holds it). A damaged section header still
            // opens a section, under a name nobody asks for, so that its keys never fall
            // into the section before it.
            QByteArray repaired = line.toByteArray();
            const QByteArrayView t = trimmedAscii(repaired.replace('\0', ' '));
            if (t.startsWith('[')) {
                repaired = line.toByteArray().replace(QByteArrayView("\0", 1), kReplacement);
                const Line kept = addLine(repaired);
                addParsedLine(piece(kept), kept.start, current);
            }
            continue;
        }
        addParsedLine(line, start, current);
    }
    if (damaged)
        m_damaged = bytes;
    m_text.squeeze();
}

void IniFile::addParsedLine(QByteArrayView line, quint32 start, Section *&current)
{
    Line l;
    l.start = start;
    l.length = quint32(line.size());
    const QByteArrayView trimmed = trimmedAscii(line);
    if (trimmed.startsWith('[')) {
        const qsizetype open = trimmed.data() - line.data() + 1;
        const qsizetype close = line.indexOf(']', open);
        Section s;
        s.header = l;
        s.nameOffset = quint32(open);
        s.nameLength = quint32((close < 0 ? trimmed.data() - line.data() + trimmed.size() : close) - open);
        m_sections.push_back(std::move(s));
        indexSection(int(m_sections.size()) - 1);
        current = &m_sections.back();
        return;
    }
    if (current == nullptr) {
        m_preamble.push_back(l);
        return;
    }
    const qsizetype eq = line.indexOf('=');
    if (eq >= 0 && !trimmedAscii(line.first(eq)).isEmpty())
        l.eq = quint32(eq);
    current->entries.push_back(l);
}

QByteArray IniFile::serialise() const
{
    const QByteArrayView eol(kEol.data(), kEol.size());
    qsizetype estimate = 64;
    for (const Line &l : m_preamble)
        estimate += l.length + eol.size();
    for (const Section &s : m_sections) {
        estimate += s.header.length + eol.size();
        for (const Line &l : s.entries)
            estimate += l.length + eol.size();
    }
    QByteArray out;
    out.reserve(estimate);
    for (const Line &l : m_preamble) {
        out += piece(l);
        out += eol;
    }
    for (const Section &s : m_sections) {
        out += piece(s.header);
        out += eol;
        for (const Line &l : s.entries) {
            out += piece(l);
            out += eol;
        }
    }
    return out;
}

void IniFile::indexSection(int i)
{
    const size_t h = qHash(fold(sectionName(m_sections[size_t(i)])));
    if (!m_sectionIndex.contains(h))
        m_sectionIndex.insert(h, i);
}

void IniFile::rebuildSectionIndex()
{
    m_sectionIndex.clear();
    m_lookupValid = false;
    for (int i = 0; i < int(m_sections.size()); ++i)
        indexSection(i);
}

int IniFile::scanForSection(const QString &folded) const
{
    for (int i = 0; i < int(m_sections.size()); ++i)
        if (fold(sectionName(m_sections[size_t(i)])) == folded)
            return i;
    return -1;
}

QString IniFile::fold(const QString &s)
{
    QString t = s.trimmed();
    // An ASCII name folds by lowering A to Z, as Unicode folding does; the general path
    // costs many times more, and a scan folds a name for every archive.
    bool upper = false;
    for (const QChar c : std::as_const(t)) {
        if (c.unicode() >= 0x80)
            return t.toCaseFolded();
        upper = upper || (c >= u'A' && c <= u'Z');
    }
    if (upper)
        for (QChar &c : t)
            if (c >= u'A' && c <= u'Z')
                c = QChar(c.unicode() + (u'a' - u'A'));
    return t;
}

IniFile::Section *IniFile::findSection(const QString &name)
{
    // Callers read several keys of one section in a row (a list row reads five):
    // the last lookup is remembered by its exact spelling, which is cheaper than folding.
    if (m_lookupValid && name == m_lookupName)
        return m_lookupIndex < 0 ? nullptr : &m_sections[size_t(m_lookupIndex)];
    const QString folded = fold(name);
    auto it = m_sectionIndex.constFind(qHash(folded));
    int index = -1;
    if (it != m_sectionIndex.constEnd())
        index = fold(sectionName(m_sections[size_t(*it)])) == folded ? *it : scanForSection(folded);
    m_lookupName = name;
    m_lookupIndex = index;
    m_lookupValid = true;
    return index < 0 ? nullptr : &m_sections[size_t(index)];
}

IniFile::Section &IniFile::sectionForWrite(const QString &name)
{
    if (Section *s = findSection(name))
        return *s;
    // A blank line between sections keeps the file readable for people who open it.
    if (!m_sections.empty()) {
        Section &last = m_sections.back();
        if (!last.entries.empty() && (last.entries.back().isKey() || !isBlank(last.entries.back())))
            last.entries.push_back(addLine(QByteArray()));
    }
    Section s;
    s.header = addLine("[" + name.toUtf8() + "]");
    s.nameOffset = 1;
    s.nameLength = s.header.length - 2;
    m_sections.push_back(std::move(s));
    indexSection(int(m_sections.size()) - 1);
    m_lookupValid = false;
    return m_sections.back();
}

const IniFile::Line *IniFile::findEntry(const QString &section, const QString &key)
{
    ensureLoaded();
    Section *s = findSection(section);
    if (!s)
        return nullptr;
    const qsizetype i = find(*s, key);
    return i < 0 ? nullptr : &s->entries[size_t(i)];
}

void IniFile::refuse(int message, const QString &text, const QString &why) const
{
    throw SettingsValueError(Lang(message).arg(shown(text), m_path, why));
}

void IniFile::checkSectionName(const QString &name) const
{
    const int what = Text::SectionNameNotStored;
    if (name.trimmed().isEmpty())
        refuse(what, name, Lang(Text::ReasonEmpty));
    if (hasLineBreak(name))
        refuse(what, name, Lang(Text::ReasonLineBreak));
    if (name.contains(u']'))
        refuse(what, name, Lang(Text::ReasonContains).arg(QStringLiteral("]")));
}

void IniFile::checkKey(const QString &key) const
{
    const int what = Text::KeyNotStored;
    if (key.isEmpty())
        refuse(what, key, Lang(Text::ReasonEmpty));
    if (hasLineBreak(key))
        refuse(what, key, Lang(Text::ReasonLineBreak));
    if (key.contains(u'='))
        refuse(what, key, Lang(Text::ReasonContains).arg(QStringLiteral("=")));
    if (hasBlankAtEnds(key))
        refuse(what, key, Lang(Text::ReasonBlankAtEnds));
    if (key.startsWith(u'['))
        refuse(what, key, Lang(Text::ReasonBeginsWith).arg(QStringLiteral("[")));
}

void IniFile::checkValue(const QString &value) const
{
    if (hasLineBreak(value))
        refuse(Text::ValueNotStored, value, Lang(Text::ReasonLineBreak));
}

void IniFile::checkWritable() const
{
    // A file that is there but cannot be read may hold the user's settings: writing
    // what little is in memory over it would lose them.
    if (m_unreadable)
        throw SettingsWriteError(Lang(Text::UnableToWrite).arg(m_path));
}

void IniFile::changed()
{
    m_dirty = true;
    if (m_batchDepth == 0)
        flush();
}

void IniFile::keepBackup()
{
    // The file as it was, damaged lines and all, before the first rewrite drops its NULs.
    const QString backup = m_path + QStringLiteral(".bak");
    try {
        FileAccess::writeFileAtomic(backup, m_damaged);
    } catch (const IoError &) {
        m_dirty = false;
        m_loaded = false;
        throw SettingsWriteError(Lang(Text::DamagedSettingsNoCopy).arg(m_path, backup));
    }
    m_damaged.clear();
}

void IniFile::flush()
{
    if (m_inMemory) {
        m_dirty = false;
        return;
    }
    if (!m_damaged.isEmpty())
        keepBackup();
    QByteArray bytes = serialise();
    try {
        FileAccess::writeFileAtomic(m_path, bytes);
    } catch (const IoError &) {
        // What is on disk is the truth again: drop the changes that did not land.
        m_dirty = false;
        m_loaded = false;
        throw SettingsWriteError(Lang(Text::UnableToWrite).arg(m_path));
    }
    m_dirty = false;
    m_stamp = FileAccess::fileStamp(m_path);
    m_loaded = true;
    m_unreadable = false;
    // Lines written since loading pile up in m_added: when they are many, the file as
    // written becomes the text in memory.
    if (m_added.size() > 65536 && m_added.size() > m_text.size() / 4) {
        clear();
        parse(bytes);
    }
}

QString IniFile::ReadString(const QString &section, const QString &key, const QString &def)
{
    const Line *e = findEntry(section, key);
    if (!e)
        return def;
    return cutValue(stripQuotes(valueOf(*e)));
}

void IniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    checkSectionName(section);
    checkKey(key);
    checkValue(value);
    ensureLoaded();
    checkWritable();
    if (m_inMemory)
        m_writes.push_back(Write{section, key, value});
    // The reader trims blanks around a value; quotes keep them.
    const QString stored = hasBlankAtEnds(value) ? u'"' + value + u'"' : value;
    Section &s = sectionForWrite(section);
    const qsizetype found = find(s, key);
    if (found >= 0) {
        Line &e = s.entries[size_t(found)];
        if (valueOf(e) == stored)
            return;
        // The key keeps the spelling it has in the file.
        const QByteArray keyText = piece(e).first(e.eq).toByteArray();
        e = addLine(keyText + '=' + stored.toUtf8(), quint32(keyText.size()));
    } else {
        // A new key goes right after the last key of its section, so that comments and
        // blank lines in front of the next section stay there. In a section without
        // keys it goes before the trailing blank lines.
        qsizetype pos = qsizetype(s.entries.size());
        while (pos > 0 && !s.entries[size_t(pos - 1)].isKey())
            --pos;
        if (pos == 0) {
            pos = qsizetype(s.entries.size());
            while (pos > 0 && isBlank(s.entries[size_t(pos - 1)]))
                --pos;
        }
        const QByteArray keyText = key.toUtf8();
        s.entries.insert(s.entries.begin() + pos, addLine(keyText + '=' + stored.toUtf8(), quint32(keyText.size())));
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
        for (const Line &e : s->entries)
            if (e.isKey())
                out << keyOf(e);
    return out;
}

QList<QPair<QString, QString>> IniFile::ReadSectionValues(const QString &section)
{
    QList<QPair<QString, QString>> out;
    ensureLoaded();
    if (const Section *s = findSection(section))
        for (const Line &e : s->entries)
            if (e.isKey())
                out.append({keyOf(e), cutValue(stripQuotes(valueOf(e)))});
    return out;
}

QStringList IniFile::ReadSections()
{
    ensureLoaded();
    QStringList out;
    for (const Section &s : m_sections)
        out << sectionName(s);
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
    std::erase_if(m_sections, [&](const Section &s) { return fold(sectionName(s)) == f; });
    rebuildSectionIndex();
    changed();
}

void IniFile::DeleteKey(const QString &section, const QString &key)
{
    ensureLoaded();
    Section *s = findSection(section);
    if (!s)
        return;
    const qsizetype i = find(*s, key);
    if (i < 0)
        return;
    checkWritable();
    s->entries.erase(s->entries.begin() + i);
    changed();
}

QString IniFile::withLegacyValues(const QString &text) const
{
    QString out;
    out.reserve(text.size());
    bool inSection = false;
    qsizetype pos = 0;
    const qsizetype n = text.size();
    while (pos < n) {
        qsizetype end = pos;
        while (end < n && text.at(end) != u'\n' && text.at(end) != u'\r')
            ++end;
        const QStringView line = QStringView(text).sliced(pos, end - pos);
        const QStringView trimmed = line.trimmed();
        const qsizetype eq = line.indexOf(u'=');
        if (trimmed.startsWith(u'[')) {
            inSection = true;
            out += line;
        } else if (inSection && eq > 0 && !line.first(eq).trimmed().isEmpty()) {
            const QString value = line.sliced(eq + 1).trimmed().toString();
            const std::optional<QString> own =
                m_legacyValueDecoder(line.first(eq).trimmed().toString(), encodeLegacyText(value));
            out += line.first(eq + 1);
            out += own && !hasLineBreak(*own) ? *own : value;
        } else {
            out += line;
        }
        // The line end as it was.
        qsizetype next = end;
        while (next < n && (text.at(next) == u'\n' || text.at(next) == u'\r') && next - end < 2) {
            if (next > end && !(text.at(end) == u'\r' && text.at(next) == u'\n'))
                break;
            ++next;
        }
        out += QStringView(text).sliced(end, next - end);
        pos = next;
    }
    return out;
}

void IniFile::setLegacyValueDecoder(LegacyValueDecoder decoder)
{
    m_legacyValueDecoder = std::move(decoder);
    // What was read so far was read without it; nothing unwritten is lost outside a batch.
    if (m_batchDepth == 0)
        m_loaded = false;
}

IniFile::BatchScope::BatchScope(IniFile &file) : m_file(file)
{
    ++m_file.m_batchDepth;
}

bool IniFile::BatchScope::end()
{
    if (m_ended)
        return false;
    m_ended = true;
    return --m_file.m_batchDepth == 0 && m_file.m_dirty;
}

void IniFile::BatchScope::commit()
{
    if (end())
        m_file.flush();
}

IniFile::BatchScope::~BatchScope()
{
    // Left without commit(): an error is on its way out. Write what the batch did before
    // it, and let that first error be the one the player sees.
    if (end()) {
        try {
            m_file.flush();
        } catch (...) {
        }
    }
}
