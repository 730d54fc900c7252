#pragma once

#include <QString>

// Writes a settings file as a long-time player's would look: the options, a few mission
// directories, the window section, and one section per mission archive ever seen, each
// with its type, quoted title, finished mark, last play date and content counts.
// Returns the file's size in bytes.
qint64 writeSettingsFixture(const QString &path, int missionSections);

// The name of mission section i of the fixture (0-based), and of a section that is not
// in it yet.
QString fixtureSectionName(int i);
QString newSectionName(int i);
