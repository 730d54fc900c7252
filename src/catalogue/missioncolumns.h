#pragma once

// The seven text columns of a mission list row.
//
// An Original row (the game without any fan mission) is told apart from an archive row
// by its empty size column; the kind column puts each game's Original row ("10", "20")
// directly before that game's missions ("11", "21") in a numeric sort, and missions
// whose game is not decided yet ("01") first.
namespace MissionColumn {
enum : int {
    Kind = 0,
    Title = 1,
    Name = 2,
    Directory = 3,
    Size = 4,
    Finished = 5,
    Date = 6,
    Count = 7,
    // Not shown, travelling with the row beyond the columns: the archive's extension
    // when the mission is not a zip (".7z", ".rar", as the file spells it); absent or
    // empty for a zip archive and an Original row.
    Extension = 7
};
}
