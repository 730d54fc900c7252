/*
 * Converts between time_t and the zip format's DOS date-time. dosFromTime and timeFromDos go
 * through the C library's local time. DosTimeConverter::slow finds a stretch of time with one UTC
 * offset, then gets the local date by arithmetic. It caches the date bits of the last local day,
 * which the inline operator() reuses.
 */
#include "platform/dostimeconverter.h"

#include <algorithm>

namespace {

qint64 floorDiv(qint64 a, qint64 b)
{
    // Rounds toward minus infinity for b > 0: floorDiv(-1, 86400) is -1, so one second before 1970
    // falls on the previous day.
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// The date part of a DOS date-time for days since 1970-01-01 (0 before 1980).
quint32 dateBits(qint64 days)
{
    // Days are counted from 0000-03-01, so a leap day is the last day of its year. Example: days
    // 3652 gives z 723120, era 4, doe 138732, yoe 379, doy 306, mp 10, d 1, m 1, y 1980, which is
    // 1980-01-01.
    const qint64 z = days + 719468;
    const qint64 era = floorDiv(z, 146097);
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    const qint64 d = doy - (153 * mp + 2) / 5 + 1;
    const qint64 m = mp < 10 ? mp + 3 : mp - 9;
    const qint64 y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    if (y < 1980)
        return 0;
    // The year field has 7 bits, so years after 1980 + 127 are clamped there.
    const quint32 year = quint32(std::min<qint64>(y - 1980, 127));
    return (year << 25) | (quint32(m) << 21) | (quint32(d) << 16);
}

} // namespace

quint32 dosFromTime(time_t t)
{
    struct tm tm;
#ifdef Q_OS_WIN
    if (localtime_s(&tm, &t) != 0)
        return 0;
#else
    if (!localtime_r(&t, &tm))
        return 0;
#endif
    if (tm.tm_year < 80)
        return (1u << 21) | (1u << 16); // the format starts at 1980-01-01
    const quint32 year = quint32(std::min(tm.tm_year - 80, 127));
    // Bits 25-31 hold the year since 1980, 21-24 the month, 16-20 the day, 11-15 the hour, 5-10
    // the minute, and 0-4 the seconds halved.
    return (year << 25) | (quint32(tm.tm_mon + 1) << 21) | (quint32(tm.tm_mday) << 16) | (quint32(tm.tm_hour) << 11) |
           (quint32(tm.tm_min) << 5) | quint32(tm.tm_sec / 2);
}

time_t timeFromDos(quint32 dos)
{
    struct tm tm = {};
    tm.tm_sec = int(dos & 0x1F) * 2;
    tm.tm_min = int((dos >> 5) & 0x3F);
    tm.tm_hour = int((dos >> 11) & 0x1F);
    tm.tm_mday = int((dos >> 16) & 0x1F);
    tm.tm_mon = int((dos >> 21) & 0x0F) - 1;
    tm.tm_year = int((dos >> 25) & 0x7F) + 80;
    // With -1, mktime itself decides whether summer time applies to the date.
    tm.tm_isdst = -1;
    return mktime(&tm);
}

quint32 DosTimeConverter::slow(time_t t)
{
#ifdef Q_OS_WIN
    return dosFromTime(t);
#else
    const qint64 u = qint64(t);
    if (u < m_windowStart || u >= m_windowEnd) {
        // A window aligned to 2^20 seconds is tried first, then the UTC day. When the offset
        // changes within both, the time goes through localtime.
        if (!findWindow(u, 20) && !findWindow(u, 0))
            return dosFromTime(t);
    }
    const qint64 local = u + m_offset;
    const qint64 days = floorDiv(local, 86400);
    if (days != m_localDay) {
        m_localDay = days;
        m_dayStart = days * 86400;
        m_dateBits = dateBits(days);
    }
    if (m_dateBits == 0)
        return (1u << 21) | (1u << 16); // the format starts at 1980-01-01
    // Example: 45296 local seconds into the day is 12:34:56, stored as hour 12, minute 34 and 28
    // two-second steps.
    const quint32 secs = quint32(local - days * 86400);
    const quint32 minutes = secs / 60;
    const quint32 hours = minutes / 60;
    return m_dateBits | (hours << 11) | ((minutes - hours * 60) << 5) | ((secs - minutes * 60) >> 1);
#endif
}

bool DosTimeConverter::findWindow(qint64 u, int bits)
{
#ifdef Q_OS_WIN
    Q_UNUSED(u);
    Q_UNUSED(bits);
    return false;
#else
    const qint64 start = bits ? (u >> bits) << bits : floorDiv(u, 86400) * 86400;
    const qint64 end = bits ? start + (qint64(1) << bits) : start + 86400;
    struct tm first, last;
    const time_t a = time_t(start);
    const time_t b = time_t(end - 1);
    if (!localtime_r(&a, &first) || !localtime_r(&b, &last) || first.tm_gmtoff != last.tm_gmtoff)
        return false;
    m_windowStart = start;
    m_windowEnd = end;
    // A new offset makes the cached local day stale. Resetting it, and clearing m_dateBits, sends
    // operator() back to slow().
    if (m_offset != first.tm_gmtoff) {
        m_localDay = std::numeric_limits<qint64>::min();
        m_dateBits = 0;
    }
    m_offset = first.tm_gmtoff;
    return true;
#endif
}
