#pragma once

#include "platform/versionresource.h"

#include <QObject>
#include <QString>
#include <array>
#include <optional>

// Reads string values out of a file's version information (by default the running
// program's own): product name, version, copyright line and the rest of VerKeyNames.
class TDZVersionInfo : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString FileName READ FileName WRITE setFileName)
public:
    static constexpr std::array<const char *, 12> VerKeyNames = {
        "Comments",        "CompanyName",      "FileDescription", "FileVersion", "InternalName",   "LegalCopyright",
        "LegalTrademarks", "OriginalFileName", "PrivateBuild",    "ProductName", "ProductVersion", "SpecialBuild"};
    enum Key {
        Comments = 0,
        CompanyName,
        FileDescription,
        FileVersion,
        InternalName,
        LegalCopyright,
        LegalTrademarks,
        OriginalFileName,
        PrivateBuild,
        ProductName,
        ProductVersion,
        SpecialBuild
    };

    explicit TDZVersionInfo(QObject *owner = nullptr);

    QString FileName() const { return m_fileName; }
    // An empty name stands for the running program's own file; setting loads at once.
    void setFileName(const QString &name);

    void LoadVersionInfo();
    // The value of key VerKeyNames[index] in the string table of the first
    // translation; empty when there is none, or for an index outside 0..11.
    QString GetVerValue(int index) const;

    bool valid() const { return m_valid; }

private:
    QString m_fileName;
    std::optional<VersionResource> m_buffer;
    bool m_valid = false;
    bool m_hasTranslation = false;
    quint16 m_language = 0;
    quint16 m_codePage = 0;
};
