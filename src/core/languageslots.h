#pragma once

// The slots of the language table by name: every text of the user interface is one key
// of each language section of the language file, and this is the one place where the
// numbers live. Code says Text::PlayCaption, never the number.
namespace Text {

// The texts the language file has always held.
inline constexpr int InstallingMission = 1; // status prefix while a mission is installed
inline constexpr int CrfsFolderMissing = 2; // first line of the resource question
inline constexpr int CrfsMoveQuestion = 3; // second line of the resource question
inline constexpr int PleaseWait = 4;
inline constexpr int Done = 5;
inline constexpr int AboutCaption = 6;
inline constexpr int AboutHint = 7;
inline constexpr int InstallOnlyCaption = 8;
inline constexpr int InstallOnlyHint = 9;
inline constexpr int DromEdHint = 10;
inline constexpr int PlayCaption = 11;
inline constexpr int PlayHint = 12;
inline constexpr int RemoveMission = 13;
inline constexpr int Finished = 14; // check box and list column
inline constexpr int MissionsWord = 15; // window caption after the number of rows
inline constexpr int InstalledLabel = 16; // installed-missions bar, before the games
inline constexpr int ConvictOsmMissing = 17;
inline constexpr int Extracting = 18; // status verb while a member is extracted
inline constexpr int Storing = 19; // status verb while a member is stored
inline constexpr int DromEdNotStarted = 20;
inline constexpr int ThiefNotStarted = 21;
inline constexpr int Thief2NotStarted = 22;
inline constexpr int RestoringSaves = 23;
inline constexpr int ArchivingSaves = 24;
inline constexpr int Remarks = 25;
inline constexpr int RemovingMission = 26;
inline constexpr int RestoringGameFiles = 27;
inline constexpr int BackingUpGameFiles = 28;
inline constexpr int NoFilesForGameLanguage = 29;
inline constexpr int ChooseLanguage = 30;
inline constexpr int SelectFolder = 31; // folder picker's title
inline constexpr int NoGoals = 32;
inline constexpr int NoMaps = 33;
inline constexpr int OriginalGame = 34; // Original row notes, first line
inline constexpr int OriginalGamePlay = 35; // Original row notes, second line
inline constexpr int ArchiveGone = 36; // followed by the path
inline constexpr int GamesysCheck = 37;
inline constexpr int GoalsCheck = 38;
inline constexpr int MapCheck = 39;
inline constexpr int AutomapCheck = 40;
inline constexpr int TexturesCheck = 41;
inline constexpr int SoundsCheck = 42;
inline constexpr int ObjectsCheck = 43;
inline constexpr int CreaturesCheck = 44;
inline constexpr int BooksCheck = 45;
inline constexpr int MoviesCheck = 46;
inline constexpr int NoTitle = 47; // after "Thief <game>"
inline constexpr int UnknownGame = 48;
inline constexpr int VoteCaption = 49;
inline constexpr int VoteHint = 50;
inline constexpr int MissionFolders = 51;
inline constexpr int GameFolders = 52;
inline constexpr int Compression = 53;
inline constexpr int Language = 54;
inline constexpr int AddCaption = 55;
inline constexpr int RemoveCaption = 56;
inline constexpr int CompressionLevel = 57;
inline constexpr int CompressionHint = 58;
inline constexpr int CancelCaption = 59;
inline constexpr int NoGameFolderBefore = 60; // before the game number
inline constexpr int NoGameFolderAfter = 61; // after the game number
inline constexpr int MissingFileBefore = 62; // joined without separators: before the file
inline constexpr int MissingFileMiddle = 63; // between the file and the game number
inline constexpr int MissingFileAfter = 64; // after the game number
inline constexpr int NoGameFolders = 65;
inline constexpr int NoMissionFolders = 66;
inline constexpr int SetupHint = 67;
inline constexpr int WindowAtStart = 68;
inline constexpr int WindowMaximized = 69;
inline constexpr int WindowLastPosition = 70;
inline constexpr int AnalysingArchive = 71;
inline constexpr int SetupCaption = 72;
inline constexpr int OkCaption = 73;
inline constexpr int Converting = 74; // mp3 conversion verb
inline constexpr int TitleColumn = 75;
inline constexpr int SizeColumn = 76;
inline constexpr int NameColumn = 77;
inline constexpr int TypeColumn = 78;
inline constexpr int FolderColumn = 79;
inline constexpr int LastPlayedColumn = 80;
inline constexpr int ScriptsCheck = 81;
inline constexpr int ForThief1 = 82; // game menu entry
inline constexpr int ForThief2 = 83; // game menu entry

// The texts about starting the games under Wine, finding the game folders and the paths
// written for the games.
inline constexpr int FindButton = 300;             // caption beside each game folder
inline constexpr int FindHint = 301;               // its hint
inline constexpr int LaunchWithLabel = 302;        // caption of the launch command field
inline constexpr int LaunchWithHint = 303;         // its hint
inline constexpr int NothingFound = 304;           // %1 game number
inline constexpr int ChooseFound = 305;            // %1 game number
inline constexpr int LaunchCommandMissing = 306;   // %1 launch command, %2 its program
inline constexpr int WinePackage = 307;            // added when the program is wine
inline constexpr int UnencodablePath = 308;        // %1 file, %2 code page, %3 characters, %4 path
inline constexpr int UnreachablePath = 309;        // %1 path, %2 Wine prefix

// The highest slot of the table.
inline constexpr int Last = UnreachablePath;

} // namespace Text
