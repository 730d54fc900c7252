#pragma once

#include "core/archiveprogress.h"
#include "core/gamerecords.h"
#include "core/programfiles.h"
#include "core/settings.h"

#include <utility>

// What one run of the program keeps between its operations: its two files, the settings
// setting by setting, the game records with the selected game, and the phase of the
// archive progress display. The
// code that assembles the program (the window's entry, the command line's run) makes
// it and owns it; each subsystem is handed the part it works on, never the whole.
// The language table stays process-wide: it is filled from the files when the run
// starts or the player picks another language, and otherwise only read.
struct AppContext
{
    explicit AppContext(ProgramFiles programFiles) : files(std::move(programFiles)), settings(files.settings()) {}
    AppContext(const AppContext &) = delete;
    AppContext &operator=(const AppContext &) = delete;

    ProgramFiles files;
    Settings settings; // on files.settings()
    GameState games;
    ArchiveProgress archiveProgress;
};
