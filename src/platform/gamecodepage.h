#pragma once

#include <QByteArray>
#include <QString>

// The 8-bit code page in which the games and the editor read their text files
// (install.cfg, dromed.cfg, the editor script): Windows' ANSI code page, which under Wine
// follows the Unix locale. Widget-free.
class GameCodePage
{
public:
    // The code page in force: on Windows the system's ANSI code page; elsewhere the one
    // Wine takes for the locale of this process's environment.
    static GameCodePage current();
    // Wine's ANSI code page for a Unix locale name such as "fr_FR.UTF-8", "sr_RS@latin"
    // or "C": 1252 for Western languages, 1250 Central European, 1251 Cyrillic, 1253
    // Greek, 1254 Turkish, 1255 Hebrew, 1256 Arabic, 1257 Baltic, 1258 Vietnamese, 874
    // Thai, 932 Japanese, 936 and 950 Chinese, 949 Korean; 65001 (UTF-8) for languages
    // that Windows writes in Unicode only.
    static int forLocale(const QString &localeName);
    // The locale Wine takes its code page from: the character-type locale this process
    // runs in; when that is the plain "C" locale, the one LC_ALL names (Wine reads that
    // name even where the locale is not installed).
    static QString wineLocaleName();

    explicit GameCodePage(int number) : m_number(number) {}
    int number() const { return m_number; }
    // The converter's name of the code page ("windows-1252", "UTF-8").
    QByteArray name() const;

    // The characters of the text that the code page cannot hold, each once, in order of
    // their first appearance; empty when the whole text fits.
    QString unencodable(const QString &text) const;
    // The text in the code page (characters it cannot hold become its substitute).
    QByteArray encode(const QString &text) const;
    QString decode(const QByteArray &bytes) const;

private:
    int m_number;
};
