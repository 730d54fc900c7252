/*
 * Classifies a text member by its folders: a member at the top level counts as documents, any
 * folder named for the game's own texts rules it out, and otherwise the first folder decides.
 */
#include "inspection/notesprobe.h"

#include <QList>
#include <QStringView>
#include <algorithm>

NotesPlace NotesPlaceOf(QStringView lowerPath)
{
    const qsizetype last = std::max(lowerPath.lastIndexOf(u'\\'), lowerPath.lastIndexOf(u'/'));
    if (last < 0)
        return NotesPlace::Documents;
    // Both separators count: the folders are split on "\" and each piece again on "/".
    const QList<QStringView> folders = lowerPath.first(last).split(u'\\');
    for (QStringView folder : folders) {
        for (QStringView word : folder.split(u'/'))
            if (word == u"books" || word == u"strings" || word == u"intrface" || word == u"subtitles")
                return NotesPlace::Never;
    }
    const QStringView first = folders.first().split(u'/').first();
    return first == u"docs" || first == u"doc" || first == u"readme" ? NotesPlace::Documents : NotesPlace::Elsewhere;
}
