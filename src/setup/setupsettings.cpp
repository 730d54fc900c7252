#include "setup/setupsettings.h"

#include "core/fileaccess.h"
#include "core/helpers.h"
#include "core/inifile.h"
#include "core/languagetable.h"
#include "platform/launchcommand.h"
#include "platform/messageservice.h"

namespace {
const QString kOptions = QStringLiteral("options");
const QString kMissionDirs = QStringLiteral("mission directories");
} // namespace

QStringList SetupLanguageList(IniFile &language)
{
    QStringList out;
    for (int n = 1;; ++n) {
        const QString v = language.ReadString(QStringLiteral("languages"), QString::number(n), QStringLiteral("@"));
        if (v == QLatin1String("@"))
            break;
        out << v;
    }
    return out;
}

int ClampCompressLevel(int level) { return std::clamp(level, 1, 9); }

int CompressLevelFromText(const QString &text)
{
    bool ok = false;
    const qlonglong v = text.trimmed().toLongLong(&ok);
    if (!ok)
        return 1;
    return int(std::clamp<qlonglong>(v, 1, 9));
}

SetupFill ReadSetupFill(IniFile &settings, IniFile &language, const QString &programDir)
{
    SetupFill f;
    f.t1dir = settings.ReadString(kOptions, QStringLiteral("thief1dir"), QString());
    if (f.t1dir.isEmpty() && FileAccess::fileExists(programDir + QStringLiteral("thief.exe")))
        f.t1dir = programDir;
    f.t2dir = settings.ReadString(kOptions, QStringLiteral("thief2dir"), QString());
    if (f.t2dir.isEmpty() && FileAccess::fileExists(programDir + QStringLiteral("thief2.exe")))
        f.t2dir = programDir;
    f.languages = SetupLanguageList(language);
    const int sel = settings.ReadInteger(kOptions, QStringLiteral("language"), 1) - 1;
    f.languageIndex = (sel >= 0 && sel < f.languages.size()) ? sel : -1;
    f.missionDirs = settings.ReadSection(kMissionDirs);
    f.compressLevel = ClampCompressLevel(settings.ReadInteger(kOptions, QStringLiteral("compression level"), 5));
    f.windowItem = settings.ReadInteger(QStringLiteral("window"), QStringLiteral("top"), 9999) == 9999 ? 0 : 1;
    f.launchCommand = LaunchCommandSetting(settings);
    f.backgroundAnalysis = BackgroundAnalysisSetting(settings);
    return f;
}

QString MissingGameFileMessage(const QString &fileName, const QString &numberText)
{
    return Lang(62) + fileName + Lang(63) + numberText + Lang(64);
}

bool CheckSetupEntries(const QStringList &missionDirs, const QString &t1dir, const QString &t2dir,
                       const std::function<void(const QString &thief1Dir)> &relocate)
{
    if (missionDirs.isEmpty()) {
        ShowMessage(Lang(66), MsgIcon::Error);
        return false;
    }
    if (t1dir.isEmpty() && t2dir.isEmpty()) {
        ShowMessage(Lang(65), MsgIcon::Error);
        return false;
    }
    bool good = true;
    if (!t1dir.isEmpty()) {
        const QString d = WithTrailingBackslash(t1dir);
        if (!FileAccess::fileExists(d + QStringLiteral("thief.exe"))) {
            ShowMessage(MissingGameFileMessage(QStringLiteral("thief.exe"), QStringLiteral(" 1 ")), MsgIcon::Error);
            good = false;
        } else if (!FileAccess::fileExists(d + QStringLiteral("install.cfg"))) {
            ShowMessage(MissingGameFileMessage(QStringLiteral("install.cfg"), QStringLiteral(" 1 ")), MsgIcon::Error);
            good = false;
        } else {
            if (!FileAccess::fileExists(d + QStringLiteral("convict.osm")))
                ShowMessage(Lang(17), MsgIcon::Warning);
            if (!FileAccess::dirExists(d + QStringLiteral("crfs")) && relocate)
                relocate(d);
        }
    }
    if (!t2dir.isEmpty()) {
        const QString d = WithTrailingBackslash(t2dir);
        if (!FileAccess::fileExists(d + QStringLiteral("thief2.exe"))) {
            ShowMessage(MissingGameFileMessage(QStringLiteral("thief2.exe"), QStringLiteral(" 2 ")), MsgIcon::Error);
            good = false;
        } else if (!FileAccess::fileExists(d + QStringLiteral("install.cfg"))) {
            ShowMessage(MissingGameFileMessage(QStringLiteral("install.cfg"), QStringLiteral(" 2 ")), MsgIcon::Error);
            good = false;
        }
    }
    return good;
}

void WriteSetupSettings(IniFile &settings, const QStringList &missionDirs, const QString &t1dir,
                        const QString &t2dir, int compressLevel)
{
    IniFile::BatchScope batch(settings);
    settings.EraseSection(kMissionDirs);
    for (const QString &dir : missionDirs)
        settings.WriteString(kMissionDirs, dir, QStringLiteral("1"));
    settings.WriteString(kOptions, QStringLiteral("thief1dir"), t1dir);
    settings.WriteString(kOptions, QStringLiteral("thief2dir"), t2dir);
    settings.WriteInteger(kOptions, QStringLiteral("compression level"), ClampCompressLevel(compressLevel));
    batch.commit();
}

bool BackgroundAnalysisSetting(IniFile &settings)
{
    return settings.ReadBool(QStringLiteral("options"), QStringLiteral("background analysis"), true);
}

void WriteBackgroundAnalysisSetting(IniFile &settings, bool on)
{
    settings.WriteBool(QStringLiteral("options"), QStringLiteral("background analysis"), on);
}
