#include "core/programfiles.h"

#include "core/errors.h"
#include "core/helpers.h"
#include "core/inifile.h"

#include <memory>

namespace {
QString g_programDir;
std::unique_ptr<IniFile> g_settings;
std::unique_ptr<IniFile> g_language;
} // namespace

QString ProgramDir() { return g_programDir; }

void OpenProgramFiles(const QString &programDir, const QString &settingsDir)
{
    g_programDir = WithTrailingBackslash(programDir);
    const QString sdir = settingsDir.isEmpty() ? g_programDir : WithTrailingBackslash(settingsDir);
    g_settings = std::make_unique<IniFile>(sdir + QLatin1String(SettingsFileName));
    g_language = std::make_unique<IniFile>(g_programDir + QLatin1String(LanguageFileName));
}

void CloseProgramFiles()
{
    g_language.reset();
    g_settings.reset();
}

bool ProgramFilesOpen() { return g_settings && g_language; }

IniFile &settingsFile()
{
    if (!g_settings)
        throw MbError(QStringLiteral("The settings file is not open."));
    return *g_settings;
}

IniFile &languageFile()
{
    if (!g_language)
        throw MbError(QStringLiteral("The language file is not open."));
    return *g_language;
}
