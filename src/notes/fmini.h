#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

// What a mission's fm.ini (at the top of its archive) says about it: lines of
// "Key=Value", keys in any letter case, the first of a key counting.
//   NiceName     the mission's name, when its titles file gives none
//   InfoFile     the member to show as its notes, before every other rule
//   Descr        a short description, shown when the mission has no notes
//   Tags         words or "category:value" pairs, apart by commas or semicolons
//   ReleaseDate  a Unix time in hexadecimal or decimal, or a date written out
struct FmIni
{
    QString niceName;
    QString infoFile;
    QString description;
    QStringList tags;
    std::optional<QDate> releaseDate;

    bool isEmpty() const
    {
        return niceName.isEmpty() && infoFile.isEmpty() && description.isEmpty() && tags.isEmpty() && !releaseDate;
    }

    // From the decoded text of the file.
    static FmIni parse(const QString &text);
    // A release date as fm.ini writes it: "0x5F5E1000" or "5F5E1000" (hexadecimal),
    // "1600000000" (decimal), or a date such as "2020-09-13", "13.09.2020",
    // "09/13/2020", "13 September 2020", "September 13, 2020". nullopt when it is none,
    // or lies before 1998 (the first Thief) or far in the future.
    static std::optional<QDate> parseReleaseDate(const QString &value);
};
