/*
 * Supplies the setup dialog's data side. ReadSetupFill gathers the values the dialog shows when it
 * opens from the settings and the language file. When OK is pressed, CheckSetupEntries validates
 * the entered directories and shows each problem in a message box. Only when it returns true does
 * WriteSetupSettings store the values in one batch. The helpers for the language list and the
 * compression level keep the values in the ranges the controls expect.
 */
#include "setup/setupsettings.h"

#include "core/fileaccess.h"
#include "core/helpers.h"
#include "core/inifile.h"
#include "core/languagetable.h"
#include "core/settings.h"
#include "platform/launchcommand.h"
#include "platform/messageservice.h"

QStringList SetupLanguageList(IniFile &language)
{
    QStringList out;
    for (int n = 1;; ++n) {
        // "@" as the default marks a missing key, so a missing key and a key reading "@" both end
        // the list; with keys 1, 2 and 4, only the first two are listed.
        const QString v = language.ReadString(QStringLiteral("languages"), QString::number(n), QStringLiteral("@"));
        if (v == QLatin1String("@"))
            break;
        out << v;
    }
    return out;
}

int ClampCompressLevel(int level)
{
    // For example, 0 becomes 1 and 12 becomes 9.
    return std::clamp(level, 1, 9);
}

int CompressLevelFromText(const QString &text)
{
    bool ok = false;
    // Read as a 64-bit number so that a long text such as "99999999999" clamps to 9 rather than
    // failing; " 7 " gives 7. An empty text, letters, or a number beyond 64 bits fails the
    // conversion and gives 1.
    const qlonglong v = text.trimmed().toLongLong(&ok);
    if (!ok)
        return 1;
    return int(std::clamp<qlonglong>(v, 1, 9));
}

SetupFill ReadSetupFill(Settings &settings, IniFile &language, const QString &programDir)
{
    SetupFill f;
    f.t1dir = settings.gameFolder(1);
    // programDir is joined without a separator, so it must already end in one.
    if (f.t1dir.isEmpty() && FileAccess::fileExists(programDir + QStringLiteral("thief.exe")))
        f.t1dir = programDir;
    f.t2dir = settings.gameFolder(2);
    if (f.t2dir.isEmpty() && FileAccess::fileExists(programDir + QStringLiteral("thief2.exe")))
        f.t2dir = programDir;
    f.languages = SetupLanguageList(language);
    const int sel = settings.languageIndex();
    // A stored index outside the list, e.g. 5 with three languages, leaves no selection.
    f.languageIndex = (sel >= 0 && sel < f.languages.size()) ? sel : -1;
    f.missionDirs = settings.missionFolders();
    // Clamped so that an edited settings file cannot put the control out of range.
    f.compressLevel = ClampCompressLevel(settings.compressionLevel());
    f.windowItem = settings.windowGeometryKept() ? 1 : 0;
    f.launchCommand = LaunchCommandSetting(settings);
    f.backgroundAnalysis = settings.backgroundAnalysis();
    return f;
}

QString MissingGameFileMessage(const QString &fileName, const QString &numberText)
{
    // No spaces are added here; they come from numberText or the texts themselves.
    return Lang(Text::MissingFileBefore) + fileName + Lang(Text::MissingFileMiddle) + numberText +
           Lang(Text::MissingFileAfter);
}

bool CheckSetupEntries(const QStringList &missionDirs, const QString &t1dir, const QString &t2dir,
                       const std::function<void(const QString &thief1Dir)> &relocate)
{
    // These two failures end the checks at once, with a single error box.
    if (missionDirs.isEmpty()) {
        ShowMessage(Lang(Text::NoMissionFolders), MsgIcon::Error);
        return false;
    }
    if (t1dir.isEmpty() && t2dir.isEmpty()) {
        ShowMessage(Lang(Text::NoGameFolders), MsgIcon::Error);
        return false;
    }
    bool good = true;
    if (!t1dir.isEmpty()) {
        const QString d = WithTrailingBackslash(t1dir);
        // The executable is checked first, then install.cfg. The warning and the relocation offer
        // come only when both are present, and the missing convict.osm leaves the result true.
        if (!FileAccess::fileExists(d + QStringLiteral("thief.exe"))) {
            ShowMessage(MissingGameFileMessage(QStringLiteral("thief.exe"), QStringLiteral(" 1 ")), MsgIcon::Error);
            good = false;
        } else if (!FileAccess::fileExists(d + QStringLiteral("install.cfg"))) {
            ShowMessage(MissingGameFileMessage(QStringLiteral("install.cfg"), QStringLiteral(" 1 ")), MsgIcon::Error);
            good = false;
        } else {
            if (!FileAccess::fileExists(d + QStringLiteral("convict.osm")))
                ShowMessage(Lang(Text::ConvictOsmMissing), MsgIcon::Warning);
            // An empty relocate function skips the offer.
            if (!FileAccess::dirExists(d + QStringLiteral("crfs")) && relocate)
                relocate(d);
        }
    }
    // Checked even when Thief 1 failed, so both games' errors are shown in one press of OK.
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

void WriteSetupSettings(Settings &settings, const QStringList &missionDirs, const QString &t1dir, const QString &t2dir,
                        int compressLevel)
{
    Settings::BatchScope batch(settings);
    settings.setMissionFolders(missionDirs);
    settings.setGameFolder(1, t1dir);
    settings.setGameFolder(2, t2dir);
    // Clamped again, since the caller may pass any number.
    settings.setCompressionLevel(ClampCompressLevel(compressLevel));
    batch.commit();
}
