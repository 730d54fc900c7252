/*
 * Decides which mission list rows a filter keeps: its words must all occur in the row's folded
 * title, name and folder, and its game and finished settings must fit. setFilter must come before
 * any matching. matchAll keeps the folded texts by row index, so repeated passes over an unchanged
 * list fold nothing again. Original rows always pass.
 */
#include "catalogue/missionfilter.h"

#include "catalogue/missioncolumns.h"
#include "core/languageslots.h"
#include "core/languagetable.h"

bool MissionFilter::active() const
{
    // Text of only blanks counts as no text.
    return !text.trimmed().isEmpty() || game != 0 || finished != Finished::Any;
}

QString FoldForFilter(const QString &text)
{
    // Plain ASCII, by far the most common, needs only the case folded.
    bool ascii = true;
    for (QChar c : text)
        ascii = ascii && c.unicode() < 0x80;
    if (ascii)
        return text.toLower();
    // Compatibility decomposition splits a letter such as "é" into "e" plus a non-spacing accent;
    // the accent is dropped, so "café" and "cafe" match each other.
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    for (QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing && c.category() != QChar::Mark_Enclosing)
            out += c;
    return out.toCaseFolded();
}

void MissionFilterMatcher::setFilter(const MissionFilter &filter)
{
    m_filter = filter;
    // Split on spaces only; trimming then strips tabs or line breaks at a word's ends, and a word
    // left empty is removed.
    m_words = FoldForFilter(filter.text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString &w : m_words)
        w = w.trimmed();
    m_words.removeAll(QString());
}

bool MissionFilterMatcher::matchesFolded(const QStringList &row, const QString &folded) const
{
    if (row.value(MissionColumn::Directory).isEmpty())
        return true; // an Original row stands for the game itself
    // The kind's first digit is the game, so game 2 keeps "21", and undecided "01" rows fail any
    // game filter.
    if (m_filter.game != 0 && !row.value(MissionColumn::Kind).startsWith(QChar(u'0' + m_filter.game)))
        return false;
    const bool finished = row.value(MissionColumn::Finished) == QLatin1String("F");
    if ((m_filter.finished == MissionFilter::Finished::Only && !finished) ||
        (m_filter.finished == MissionFilter::Finished::Not && finished))
        return false;
    // All words must match, each anywhere in the folded text.
    for (const QString &w : m_words)
        if (!folded.contains(w))
            return false;
    return true;
}

bool MissionFilterMatcher::matches(const QStringList &row) const
{
    if (row.value(MissionColumn::Directory).isEmpty())
        return true;
    // Without words the texts are never looked at: a list without a filter folds nothing.
    if (m_words.isEmpty())
        return matchesFolded(row, QString());
    // No cache here: every call folds the row's texts again.
    const QString folded = FoldForFilter(row.value(MissionColumn::Title)) + u'\n' +
                           FoldForFilter(row.value(MissionColumn::Name)) + u'\n' +
                           FoldForFilter(row.value(MissionColumn::Directory));
    return matchesFolded(row, folded);
}

const QString &MissionFilterMatcher::foldedOf(qsizetype i, const QStringList &row)
{
    // The cache grows to cover index i; entries belong to row positions, not to rows.
    if (size_t(i) >= m_cache.size())
        m_cache.resize(size_t(i) + 1);
    Folded &f = m_cache[size_t(i)];
    const QString &title = row.at(MissionColumn::Title);
    const QString &name = row.at(MissionColumn::Name);
    const QString &dir = row.at(MissionColumn::Directory);
    // Comparing with the texts kept is cheap: unchanged rows share their data with them.
    if (f.text.isNull() || f.title != title || f.name != name || f.dir != dir) {
        f.title = title;
        f.name = name;
        f.dir = dir;
        f.text = FoldForFilter(title) + u'\n' + FoldForFilter(name) + u'\n' + FoldForFilter(dir);
    }
    return f.text;
}

std::vector<bool> MissionFilterMatcher::matchAll(const QList<QStringList> &rows)
{
    std::vector<bool> out(size_t(rows.size()), true);
    if (!m_filter.active())
        return out;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QStringList &row = rows.at(i);
        // Rows shorter than seven columns are not filtered and stay shown, as do Original rows.
        if (row.size() < MissionColumn::Count || row.at(MissionColumn::Directory).isEmpty())
            continue;
        out[size_t(i)] = matchesFolded(row, m_words.isEmpty() ? QString() : foldedOf(i, row));
    }
    return out;
}

QString MissionListCaption(const QString &applicationTitle, int missions, int shown, bool filterActive)
{
    // With a filter the caption gives shown and total counts, otherwise only the total.
    const QString count =
        filterActive ? Lang(Text::MissionsShown).arg(shown).arg(missions) : Lang(Text::MissionCount).arg(missions);
    return applicationTitle + QStringLiteral(" \u2013 ") + count;
}
