#pragma once

#include <QString>

// The author's addresses shown in the About window, and the mission voting page.
inline const QString AuthorWebAddress = QStringLiteral("https://mossbarrow.example.org/");
inline const QString AuthorMailAddress = QStringLiteral("mossbarrow@example.org");
inline const QString MissionVotePage = QStringLiteral("https://mossbarrow.example.org/thief/vote");
