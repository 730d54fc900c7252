#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// A file's version information: the block a Windows executable carries as its version
// resource. Linux executables carry none; there the running program's own block is
// made from the values compiled in from the build, in the same shape.
class VersionResource
{
public:
    // The version block of the file, or nothing when it has none or cannot be read.
    static std::optional<VersionResource> read(const QString &fileName);

    // The first entry of the translation table: language and code page. Empty
    // (nothing) when the block has no translation table.
    std::optional<std::pair<quint16, quint16>> firstTranslation() const;
    // The string at a query path such as "\StringFileInfo\040704E4\ProductName";
    // nothing when the path does not exist.
    std::optional<QString> queryString(const QString &path) const;

private:
#ifdef Q_OS_WIN
    QByteArray m_block;
#else
    bool m_ownProgram = false;
#endif
};
