#include "catalogue/listformat.h"

#include <QDate>

namespace ListFormat {

namespace {

using u128 = unsigned __int128;

const QDate kDayZero(1899, 12, 30);

int digitCount(u128 v)
{
    int n = 1;
    while (v >= 10) {
        v /= 10;
        ++n;
    }
    return n;
}

u128 pow10(int n)
{
    u128 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

QString digitsOf(u128 v)
{
    QString s;
    do {
        s.prepend(QChar(u'0' + int(v % 10)));
        v /= 10;
    } while (v != 0);
    return s;
}

// Rounds num / den to the nearest whole number, halves away from zero.
u128 roundDiv(u128 num, u128 den)
{
    return (num * 2 + den) / (den * 2);
}

bool wholeNumber(const QString &text, qint64 &value)
{
    bool ok = false;
    value = text.trimmed().toLongLong(&ok, 10);
    return ok;
}

} // namespace

QString MegabytesText(qint64 bytes, const QLocale &locale)
{
    const bool negative = bytes < 0;
    const u128 a = negative ? u128(-(bytes + 1)) + 1 : u128(bytes);
    constexpr u128 mb = u128(1) << 20;
    const QString point = locale.decimalPoint();

    // Digits before the decimal point of the unrounded value decide how many decimals
    // survive the rounding: 2, unless that would exceed 5 significant digits.
    const u128 whole = a / mb;
    const int intDigits = whole > 0 ? digitCount(whole) : 0;
    const int decimals = std::min(2, 5 - intDigits);

    u128 q;
    int roundedIntDigits;
    if (decimals >= 0) {
        q = roundDiv(a * pow10(decimals), mb);
        roundedIntDigits = digitCount(q) - decimals;
    } else {
        q = roundDiv(a, mb * pow10(-decimals));
        roundedIntDigits = digitCount(q) - decimals;
    }
    const QString sign = negative && q != 0 ? QStringLiteral("-") : QString();

    if (roundedIntDigits > 5) {
        // Exponent form: the significant digits without trailing zeros, then "E" and
        // the exponent without sign or padding.
        QString d = digitsOf(q);
        while (d.size() > 1 && d.endsWith(u'0'))
            d.chop(1);
        QString mantissa = d.left(1);
        if (d.size() > 1)
            mantissa += point + d.mid(1);
        return sign + mantissa + u'E' + QString::number(roundedIntDigits - 1);
    }

    const u128 scale = pow10(decimals);
    const u128 intPart = q / scale;
    u128 frac = q % scale;
    frac *= pow10(2 - decimals);
    QString fracText = digitsOf(frac);
    while (fracText.size() < 2)
        fracText.prepend(u'0');
    return sign + digitsOf(intPart) + point + fracText;
}

std::optional<QString> FormatMegabytes(const QString &sizeText, const QLocale &locale)
{
    if (sizeText.isEmpty())
        return std::nullopt;
    qint64 bytes = 0;
    if (!wholeNumber(sizeText, bytes))
        return std::nullopt;
    return MegabytesText(bytes, locale) + QStringLiteral(" MB");
}

QDate DayNumberToDate(qint64 day)
{
    return kDayZero.addDays(day);
}

qint64 DateToDayNumber(const QDate &date)
{
    return kDayZero.daysTo(date);
}

std::optional<QString> FormatDayNumber(const QString &dayText, const QLocale &locale)
{
    if (dayText.isEmpty())
        return std::nullopt;
    qint64 day = 0;
    if (!wholeNumber(dayText, day))
        return std::nullopt;
    const QDate d = DayNumberToDate(day);
    // The calendar a day number can stand for: years 1 to 9999.
    if (!d.isValid() || d.year() < 1 || d.year() > 9999)
        return std::nullopt;
    return locale.toString(d, QLocale::ShortFormat);
}

} // namespace ListFormat
