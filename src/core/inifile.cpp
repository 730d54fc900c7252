#include "core/inifile.h"

#include "core/errors.h"
#include "core/textcodec.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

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

bool hasLineBreakOrNul(const QString &s)
{
    for (QChar c : s) {
        const char16_t u = c.unicode();
        if (u == u'\r' || u == u'\n' || u == 0 || u == 0x2028 || u == 0x2029 || u == 0x85)
            return true;
    }
    return false;
}

#ifdef Q_OS_WIN
constexpr const char *kEol = "\r\n";
#else
constexpr const char *kEol = "\n";
#endif

} // namespace

IniFile::IniFile(QString path) : m_path(std::move(path)) {}

IniFile::~IniFile()
{
    if (m_dirty) {
        try {
            flush();
        } catch (...) {
        }
    }
}

void IniFile::Section::reindex()
{
    index.clear();
    for (int i = int(entries.size()) - 1; i >= 0; --i)
        if (entries[i].isKey)
            index.insert(entries[i].key.toCaseFolded(), i);
}

void IniFile::ensureLoaded()
{
    if (m_dirty)
        return; // our own unwritten changes are the truth until the batch ends
    const QFileInfo fi(m_path);
    const bool exists = fi.exists() && fi.isFile();
    const qint64 size = exists ? fi.size() : -1;
    const QDateTime time = exists ? fi.lastModified() : QDateTime();
    if (m_loaded && size == m_stampSize && time == m_stampTime)
        return;
    m_sections.clear();
    m_sectionIndex.clear();
    m_preamble.clear();
    if (exists) {
        QFile f(m_path);
        if (f.open(QIODevice::ReadOnly))
            parse(f.readAll());
    }
    m_loaded = true;
    m_stampSize = size;
    m_stampTime = time;
    ++m_loads;
}

void IniFile::parse(const QByteArray &bytes)
{
    if (bytes.contains('\0'))
        return; // not a profile file: reads as empty
    const QString text = decodeTextBytes(bytes);
    Section *current = nullptr;
    qsizetype pos = 0;
    const qsizetype n = text.size();
    while (pos <= n) {
        qsizetype end = text.indexOf(u'\n', pos);
        if (end < 0)
            end = n;
        QString line = text.mid(pos, end - pos);
        pos = end + 1;
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (end == n && line.isEmpty())
            break;
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(u'[')) {
            qsizetype close = trimmed.indexOf(u']');
            const QString name = (close < 0 ? trimmed.mid(1) : trimmed.mid(1, close - 1)).trimmed();
            m_sections.push_back(Section{name, {}, {}});
            const QString key = fold(name);
            if (!m_sectionIndex.contains(key))
                m_sectionIndex.insert(key, int(m_sections.size()) - 1);
            current = &m_sections.back();
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        Entry e;
        if (eq < 0 || current == nullptr) {
            e.isKey = false;
            e.value = line;
        } else {
            e.key = line.left(eq).trimmed();
            e.value = line.mid(eq + 1).trimmed();
        }
        if (current == nullptr) {
            m_preamble.push_back(line);
            continue;
        }
        current->entries.push_back(std::move(e));
    }
    for (Section &s : m_sections)
        s.reindex();
}

QByteArray IniFile::serialise() const
{
    QString out;
    for (const QString &l : m_preamble) {
        out += l;
        out += QLatin1String(kEol);
    }
    for (const Section &s : m_sections) {
        out += u'[';
        out += s.name;
        out += u']';
        out += QLatin1String(kEol);
        for (const Entry &e : s.entries) {
            if (e.isKey) {
                out += e.key;
                out += u'=';
            }
            out += e.value;
            out += QLatin1String(kEol);
        }
    }
    return out.toUtf8();
}

IniFile::Section *IniFile::findSection(const QString &name)
{
    auto it = m_sectionIndex.constFind(fold(name));
    return it == m_sectionIndex.constEnd() ? nullptr : &m_sections[*it];
}

IniFile::Section &IniFile::sectionForWrite(const QString &name)
{
    if (Section *s = findSection(name))
        return *s;
    m_sections.push_back(Section{name, {}, {}});
    m_sectionIndex.insert(fold(name), int(m_sections.size()) - 1);
    return m_sections.back();
}

const IniFile::Entry *IniFile::findEntry(const QString &section, const QString &key)
{
    ensureLoaded();
    Section *s = findSection(section);
    if (!s)
        return nullptr;
    auto it = s->index.constFind(fold(key));
    return it == s->index.constEnd() ? nullptr : &s->entries[*it];
}

void IniFile::checkName(const QString &what, const QString &name, bool isSection) const
{
    QString why;
    if (name.isEmpty())
        why = QStringLiteral("it is empty");
    else if (hasLineBreakOrNul(name))
        why = QStringLiteral("it contains a line break");
    else if (name.trimmed() != name)
        why = QStringLiteral("it begins or ends with a blank");
    else if (isSection && name.contains(u']'))
        why = QStringLiteral("it contains \"]\"");
    else if (!isSection && name.contains(u'='))
        why = QStringLiteral("it contains \"=\"");
    else if (!isSection && name.startsWith(u'['))
        why = QStringLiteral("it begins with \"[\"");
    if (!why.isEmpty())
        throw SettingsValueError(QStringLiteral("The %1 \"%2\" cannot be stored in %3: %4.")
                                     .arg(what, name, m_path, why));
}

void IniFile::checkValue(const QString &value) const
{
    if (hasLineBreakOrNul(value))
        throw SettingsValueError(
            QStringLiteral("A value cannot be stored in %1: it contains a line break.").arg(m_path));
}

void IniFile::changed()
{
    m_dirty = true;
    if (m_batchDepth == 0)
        flush();
}

void IniFile::flush()
{
    QSaveFile f(m_path);
    bool ok = f.open(QIODevice::WriteOnly);
    if (ok) {
        const QByteArray bytes = serialise();
        ok = f.write(bytes) == bytes.size();
        ok = f.commit() && ok;
    }
    if (!ok) {
        // What is on disk is the truth again: drop the changes that did not land.
        m_dirty = false;
        m_loaded = false;
        throw SettingsWriteError(QStringLiteral("Unable to write to %1").arg(m_path));
    }
    m_dirty = false;
    ++m_writes;
    const QFileInfo fi(m_path);
    m_stampSize = fi.size();
    m_stampTime = fi.lastModified();
    m_loaded = true;
}

QString IniFile::ReadString(const QString &section, const QString &key, const QString &def)
{
    const Entry *e = findEntry(section, key);
    if (!e)
        return def;
    return stripQuotes(e->value).left(MaxValueLength);
}

void IniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    checkName(QStringLiteral("section name"), section, true);
    checkName(QStringLiteral("key"), key, false);
    checkValue(value);
    ensureLoaded();
    Section &s = sectionForWrite(section);
    auto it = s.index.constFind(fold(key));
    if (it != s.index.constEnd()) {
        Entry &e = s.entries[*it];
        if (e.value == value)
            return;
        e.value = value;
    } else {
        // A new key goes after the last key of its section, before trailing blank lines.
        qsizetype pos = qsizetype(s.entries.size());
        while (pos > 0 && !s.entries[pos - 1].isKey && s.entries[pos - 1].value.trimmed().isEmpty())
            --pos;
        s.entries.insert(s.entries.begin() + pos, Entry{key, value, true});
        if (pos == qsizetype(s.entries.size()) - 1)
            s.index.insert(fold(key), int(pos));
        else
            s.reindex();
    }
    changed();
}

int IniFile::ReadInteger(const QString &section, const QString &key, int def)
{
    QString t = ReadString(section, key, QString());
    if (t.isEmpty())
        return def;
    if (t.size() > 2 && (t.startsWith(QLatin1String("0x")) || t.startsWith(QLatin1String("0X"))))
        t = u'$' + t.mid(2);
    bool ok = false;
    int v = 0;
    if (t.startsWith(u'$')) {
        // Hexadecimal texts denote the 32-bit pattern, as "$FFFFFFFF" = -1.
        const QString digits = t.mid(1);
        const qulonglong u = digits.isEmpty() || digits.startsWith(u'+') || digits.startsWith(u'-')
                                 ? 0
                                 : digits.toULongLong(&ok, 16);
        if (ok && u <= 0xFFFFFFFFull)
            v = int(quint32(u));
        else
            ok = false;
    } else {
        v = t.toInt(&ok, 10);
    }
    return ok ? v : def;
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
    const QString f = fold(section);
    const auto before = m_sections.size();
    std::erase_if(m_sections, [&](const Section &s) { return fold(s.name) == f; });
    if (m_sections.size() == before)
        return;
    m_sectionIndex.clear();
    for (int i = 0; i < int(m_sections.size()); ++i) {
        const QString k = fold(m_sections[i].name);
        if (!m_sectionIndex.contains(k))
            m_sectionIndex.insert(k, i);
    }
    changed();
}

void IniFile::DeleteKey(const QString &section, const QString &key)
{
    ensureLoaded();
    Section *s = findSection(section);
    if (!s)
        return;
    auto it = s->index.constFind(fold(key));
    if (it == s->index.constEnd())
        return;
    s->entries.erase(s->entries.begin() + *it);
    s->reindex();
    changed();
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
        try {
            m_file.flush();
        } catch (...) {
        }
        return;
    }
    m_file.flush();
}
