/*
 * Orders grid rows by one column. SortedOrder uses IsNumericColumn to learn whether every
 * non-empty cell parses through TextToFloat, then builds (row, key) entries of doubles or of
 * upper-cased UTF-8 bytes. orderOf runs the in-place quickSort on them and writes the rows out,
 * reversed for a descending sort.
 */
#include "catalogue/gridsort.h"

#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

namespace GridSort {

namespace {

// Key of an empty cell in a numeric column, so in an ascending sort empty cells come before every
// number greater than this.
constexpr double EmptyNumericKey = -999999999.0;

template <typename Key>
struct Entry
{
    int row;
    Key key;
};

// The quicksort of the grid, exactly: the pivot key is taken once from the middle
// position; equal keys stop both scans and are exchanged. The smaller part is handled
// by recursion and the larger one by the loop, which keeps the stack shallow and gives
// the same result as sorting the lower part first (the parts are disjoint).
template <typename Key>
void quickSort(std::vector<Entry<Key>> &a, int lo, int hi)
{
    while (lo < hi) {
        int i = lo;
        int j = hi;
        const Key pivot = a[size_t((lo + hi) / 2)].key;
        do {
            while (a[size_t(i)].key < pivot)
                ++i;
            while (pivot < a[size_t(j)].key)
                --j;
            if (i <= j) {
                std::swap(a[size_t(i)], a[size_t(j)]);
                ++i;
                --j;
            }
        } while (i <= j);
        // Example: lo = 0, hi = 9, j = 3, i = 5 gives 3 < 4, so the four entries 0..3 are sorted
        // by recursion and the loop goes on with 5..9.
        if (j - lo < hi - i) {
            quickSort(a, lo, j);
            lo = i;
        } else {
            quickSort(a, i, hi);
            hi = j;
        }
    }
}

template <typename Key>
QList<int> orderOf(std::vector<Entry<Key>> &entries, bool descending)
{
    const int n = int(entries.size());
    // An empty list gives hi = -1, so quickSort does nothing and an empty order is returned.
    quickSort(entries, 0, n - 1);
    QList<int> order(n);
    for (int p = 0; p < n; ++p)
        order[descending ? n - 1 - p : p] = entries[size_t(p)].row;
    return order;
}

} // namespace

bool TextToFloat(const QString &text, double &value, QChar decimalSeparator)
{
    // Only blanks, not tabs, are trimmed from both ends, and an all-blank text is no number.
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && text[b] == u' ')
        ++b;
    while (e > b && text[e - 1] == u' ')
        --e;
    if (b == e)
        return false;
    QByteArray c; // the number in C notation for strtod
    c.reserve(e - b);
    qsizetype i = b;
    if (text[i] == u'+' || text[i] == u'-')
        c += char(text[i++].unicode());
    int mantissaDigits = 0;
    while (i < e && text[i] >= u'0' && text[i] <= u'9') {
        c += char(text[i++].unicode());
        ++mantissaDigits;
    }
    // Any separator other than the given one ends the mantissa and then fails the final check, so
    // "1,5" with '.' is rejected.
    if (i < e && text[i] == decimalSeparator) {
        c += '.';
        ++i;
        while (i < e && text[i] >= u'0' && text[i] <= u'9') {
            c += char(text[i++].unicode());
            ++mantissaDigits;
        }
    }
    // A lone sign or separator, such as "-" or ".", has no digit and is rejected.
    if (mantissaDigits == 0)
        return false;
    if (i < e && (text[i] == u'e' || text[i] == u'E')) {
        c += 'e';
        ++i;
        if (i < e && (text[i] == u'+' || text[i] == u'-'))
            c += char(text[i++].unicode());
        int expDigits = 0;
        while (i < e && text[i] >= u'0' && text[i] <= u'9') {
            c += char(text[i++].unicode());
            ++expDigits;
        }
        // An exponent letter needs digits after it, so "1e" and "1e+" fail.
        if (expDigits == 0)
            return false;
    }
    if (i != e)
        return false;
    const double v = std::strtod(c.constData(), nullptr);
    if (!std::isfinite(v))
        return false; // out of the range of a floating-point number
    value = v;
    return true;
}

bool IsNumericColumn(const QList<QStringList> &rows, int column, const QLocale &locale)
{
    const QChar sep = locale.decimalPoint().isEmpty() ? QChar(u'.') : locale.decimalPoint().front();
    double v = 0;
    for (const QStringList &r : rows) {
        const QString &t = r.at(column);
        // Empty cells do not decide the type, so a column of only empty cells is numeric.
        if (!t.isEmpty() && !TextToFloat(t, v, sep))
            return false;
    }
    return true;
}

QByteArray TextKey(const QString &text)
{
    // Only ASCII a-z are raised; other letters keep their UTF-8 bytes and sort by them.
    QByteArray k = text.toUtf8();
    for (char &c : k)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return k;
}

QList<int> SortedOrder(const QList<QStringList> &rows, int column, bool descending, const QLocale &locale)
{
    const int n = int(rows.size());
    if (IsNumericColumn(rows, column, locale)) {
        const QChar sep = locale.decimalPoint().isEmpty() ? QChar(u'.') : locale.decimalPoint().front();
        std::vector<Entry<double>> entries;
        entries.reserve(size_t(n));
        for (int r = 0; r < n; ++r) {
            const QString &t = rows[r].at(column);
            double v = EmptyNumericKey;
            // An empty cell keeps EmptyNumericKey. Every non-empty cell was already accepted by
            // IsNumericColumn, so this conversion succeeds.
            if (!t.isEmpty())
                TextToFloat(t, v, sep);
            entries.push_back({r, v});
        }
        return orderOf(entries, descending);
    }
    std::vector<Entry<QByteArray>> entries;
    entries.reserve(size_t(n));
    for (int r = 0; r < n; ++r)
        entries.push_back({r, TextKey(rows[r].at(column))});
    return orderOf(entries, descending);
}

} // namespace GridSort
