#include "core/languagetable.h"

#include "core/inifile.h"
#include "core/settings.h"

#include <QStringList>
#include <array>

namespace {
std::array<QString, LanguageSlotCount + 1> g_slots;
}

void LoadLanguageSlots(IniFile &languageFile, Settings &settings)
{
    // The same reading of the setting as the setup dialog's: "02" or "0x2" select the
    // second language there and here alike.
    const QString selected = QString::number(settings.languageIndex() + 1);
    for (int n = 1; n <= LanguageSlotCount; ++n) {
        const QString k = QString::number(n);
        const QString english = languageFile.ReadString(QStringLiteral("English"), k, QString());
        const QString name = languageFile.ReadString(QStringLiteral("languages"), selected,
                                                     QStringLiteral("English"));
        g_slots[n] = languageFile.ReadString(name, k, english);
    }
}

QString Lang(int n)
{
    if (n < 1 || n > LanguageSlotCount)
        return QString();
    return g_slots[n];
}

void SetLang(int n, const QString &text)
{
    if (n >= 1 && n <= LanguageSlotCount)
        g_slots[n] = text;
}

void ClearLanguageTable()
{
    for (QString &s : g_slots)
        s.clear();
}

QStringList LanguageNames(IniFile &languageFile)
{
    // Keys "1", "2", ... until the first one that is missing (or holds "@", the
    // setup dialog's marker of a missing key).
    QStringList out;
    const QString absent = QStringLiteral("@");
    for (int i = 1;; ++i) {
        const QString name = languageFile.ReadString(QStringLiteral("languages"), QString::number(i), absent);
        if (name == absent)
            break;
        out << name;
    }
    return out;
}
