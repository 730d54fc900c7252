#pragma once

#include <QDate>
#include <QString>

class Settings;

// What the launch after an installation needs to know.
struct LaunchRequest
{
    QString gameDir; // ends in the directory separator
    QString misfile; // member path of the mission file (editor script); may be empty
    bool editormode = false;
    bool originalRow = false;     // the game without any fan mission: the editor gets no mission file
    QString missionSection;       // settings section stamped with "date" after a game start; empty: none
    Settings *settings = nullptr; // the date goes there, the launch command comes from there; nullptr: neither
};

struct LaunchResult
{
    bool started = false;
    QString executable;  // the program asked to start (full path)
    int failureSlot = 0; // language slot of the message shown when the start failed
    QString failureText; // the message shown: that slot, and why when the launcher knows
    bool dateStamped = false;
};

inline constexpr const char *EditorConfigLine = "edit_script_mossbarrow mossbarrow.dromed";
inline constexpr const char *EditorScriptName = "mossbarrow.dromed";

// Starts the editor (editormode) or the game, as the installation's last step. The editor
// first gets its configuration line and the script that loads the mission file; the game
// start stamps the mission's "date" when it succeeded. A failed start shows the message
// Text::DromEdNotStarted, Text::ThiefNotStarted or Text::Thief2NotStarted, followed by why when
// the launcher knows (a launch command that cannot be found). Raises IoError when the
// editor configuration or script cannot be written, UnencodableTextError when the
// editor's code page cannot hold the mission file's name (the editor is then not
// started; the refusal comes before either file changes). The Windows executables run
// through the settings' launch command (options/launch command).
LaunchResult LaunchGameOrEditor(const LaunchRequest &request);

// Appends the editor configuration line to dromed.cfg unless a line equals it exactly;
// creates the file with that line when it does not exist.
void EnsureEditorConfigLine(const QString &gameDir);
// Rewrites the editor script: "load_file " followed by the mission file, or no line at
// all when there is no mission file to load. Written in the code page the editor reads;
// a name that code page cannot hold raises UnencodableTextError, and a name with control
// characters UnsafePathError, before anything is written.
void WriteEditorScript(const QString &gameDir, const QString &misfile);
// The bytes of that script.
QByteArray EditorScriptBytes(const QString &gameDir, const QString &misfile);

// A date as a day number: whole days since 30 December 1899.
int DayNumber(const QDate &date);
