/*
 * Reads a file's version resource and looks up its string values. setFileName picks the file,
 * falling back to the running program, and loads it at once. LoadVersionInfo keeps the first
 * translation's language and code page, and GetVerValue builds the string-table path from those
 * two values and a key name.
 */
#include "widgets/dzversioninfo.h"

#include <QCoreApplication>

TDZVersionInfo::TDZVersionInfo(QObject *owner) : QObject(owner)
{
    // An empty name resolves to the program's own file, so a new object is loaded immediately.
    setFileName(QString());
}

void TDZVersionInfo::setFileName(const QString &name)
{
    m_fileName = name;
    if (m_fileName.isEmpty() && QCoreApplication::instance())
        m_fileName = QCoreApplication::applicationFilePath();
    LoadVersionInfo();
}

void TDZVersionInfo::LoadVersionInfo()
{
    // Every flag is cleared first, so a failed read leaves the object invalid rather than still
    // describing the previous file.
    m_valid = false;
    m_hasTranslation = false;
    m_buffer.reset();
    m_buffer = VersionResource::read(m_fileName);
    if (!m_buffer)
        return;
    m_valid = true;
    if (const auto t = m_buffer->firstTranslation()) {
        m_hasTranslation = true;
        m_language = t->first;
        m_codePage = t->second;
    }
}

QString TDZVersionInfo::GetVerValue(int index) const
{
    if (!m_valid || !m_hasTranslation || index < 0 || index >= int(VerKeyNames.size()))
        return QString();
    // For example, language 0x041A and code page 0x04E2 give the table name "041a04e2": four
    // lower-case hex digits each, padded with zeros.
    const QString table =
        QStringLiteral("%1%2").arg(m_language, 4, 16, QLatin1Char('0')).arg(m_codePage, 4, 16, QLatin1Char('0'));
    const QString path =
        QStringLiteral("\\StringFileInfo\\") + table + u'\\' + QLatin1String(VerKeyNames[size_t(index)]);
    return m_buffer->queryString(path).value_or(QString());
}
