#pragma once

#include <QDate>
#include <QLocale>
#include <QString>
#include <optional>

// How the mission list shows its size and date columns. Both take the cell's stored
// text and return nothing when the text is not a whole number (the cell then keeps its
// plain text) or is empty.
namespace ListFormat {

// Bytes as megabytes of 1 048 576 bytes with " MB": rounded once, to 2 decimals or to
// 5 significant digits, whichever keeps fewer digits, and written with exactly 2
// decimals in the locale's notation ("1.00 MB", "1234.60 MB"); a value with more than
// 5 digits before the decimal point is written in exponent form ("1.2346E5 MB").
std::optional<QString> FormatMegabytes(const QString &sizeText, const QLocale &locale = QLocale());

// The same for a byte count, without the " MB".
QString MegabytesText(qint64 bytes, const QLocale &locale = QLocale());

// A day number (days since 30 December 1899) in the locale's short date format; nothing
// for a day outside the years 1 to 9999.
std::optional<QString> FormatDayNumber(const QString &dayText, const QLocale &locale = QLocale());

// The date of a day number, and back.
QDate DayNumberToDate(qint64 day);
qint64 DateToDayNumber(const QDate &date);

} // namespace ListFormat
