#pragma once
// Shared by the window tests: a program folder with its own language file, and a
// program context with the program's two files opened on it.

#include "core/appcontext.h"
#include "core/inifile.h"
#include "core/languagetable.h"

#include <QHash>
#include "core/programfiles.h"
#include "core/settings.h"
#include "support/testsupport.h"

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

namespace UiFixture {

// Slot n reads "E<n>" in English and "D<n>" in Deutsch (odd slots only, so even slots
// fall back to English). The program's own messages are left out: they read as the
// program's English. Languages: 1 English, 2 Deutsch, then `extra` more names.
inline QByteArray languageFile(const QStringList &extraLanguages = {})
{
    QByteArray t = "[languages]\n1=English\n2=Deutsch\n";
    for (int i = 0; i < extraLanguages.size(); ++i)
        t += QByteArray::number(i + 3) + '=' + extraLanguages[i].toUtf8() + '\n';
    t += "[English]\n";
    // Texts that take values carry their places, so that the values show.
    const QHash<int, QByteArray> places{{200, " %1/%2"},    {210, " %1"},    {211, " %1/%2"},
                                        {215, " %1 %2 %3"}, {216, " %1"},    {217, " %1 %2"},
                                        {218, " %1 %2"},    {219, " %1 %2"}, {221, " %1 %2"}};
    const auto message = [](int n) { return IsProgramMessage(n); };
    for (int n = 1; n <= LanguageSlotCount; ++n)
        if (!message(n))
            t += QByteArray::number(n) + "=E" + QByteArray::number(n) + places.value(n) + '\n';
    t += "[Deutsch]\n";
    for (int n = 1; n <= LanguageSlotCount; n += 2)
        if (!message(n))
            t += QByteArray::number(n) + "=D" + QByteArray::number(n) + '\n';
    return t;
}

// A fresh program folder with the language file, and a context of its own for one test:
// the program's files opened on the folder, no game records, nothing selected. The
// language table is emptied.
struct ProgramFolder
{
    QTemporaryDir dir;
    AppContext context;

    explicit ProgramFolder(const QByteArray &language = languageFile()) : context(open(dir, language))
    {
        ClearLanguageTable();
    }
    QString path() const { return dir.path() + u'/'; }
    QString file(const QString &name) const { return dir.filePath(name); }
    ProgramFiles &files() { return context.files; }
    IniFile &settings() { return context.files.settings(); }
    // The same file setting by setting.
    Settings &typedSettings() { return context.settings; }
    // LoadLanguageSlots on the folder's two files.
    void loadLanguage() { LoadLanguageSlots(context.files.language(), context.settings); }

private:
    static ProgramFiles open(const QTemporaryDir &dir, const QByteArray &language)
    {
        TestSupport::writeFile(dir.filePath(QStringLiteral("Mslanguage.dat")), language);
        return ProgramFiles(dir.path());
    }
};

// A game directory with the files the setup dialog looks for; leave out some by name.
inline QString makeGameDir(const QString &dir, const QString &exe, const QStringList &without = {})
{
    QDir().mkpath(dir);
    for (const QString &f : {exe, QStringLiteral("install.cfg"), QStringLiteral("convict.osm")})
        if (!without.contains(f))
            TestSupport::writeFile(dir + u'/' + f, "x");
    if (!without.contains(QStringLiteral("crfs")))
        QDir().mkpath(dir + QStringLiteral("/crfs"));
    return dir;
}

} // namespace UiFixture
