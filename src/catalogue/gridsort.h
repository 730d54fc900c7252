#pragma once

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

// The sort of the sortable grid, free of widgets.
//
// A column sorts numerically when every value is empty or a number in the locale's
// notation, otherwise as text. Text keys are compared with only the letters a-z made
// upper case, byte by byte (UTF-8, unsigned), a key that begins a longer one first.
// Numeric keys compare as numbers, an empty value as -999999999.
// The entries are ordered by a quicksort on (row, key) pairs; the descending order is
// the exact reverse of the ascending result, equal keys included.
namespace GridSort {

// Converts a text as the platform's float conversion does: blanks around it, an
// optional sign, digits with the locale's decimal separator, an optional exponent.
bool TextToFloat(const QString &text, double &value, QChar decimalSeparator);

// True when every row's value of the column is empty or converts to a number.
bool IsNumericColumn(const QList<QStringList> &rows, int column, const QLocale &locale = QLocale());

// The key of a textual sort: the UTF-8 bytes with a-z replaced by A-Z.
QByteArray TextKey(const QString &text);

// The new order of the rows: result[p] is the index (before the sort) of the row that
// goes to position p.
QList<int> SortedOrder(const QList<QStringList> &rows, int column, bool descending, const QLocale &locale = QLocale());

} // namespace GridSort
