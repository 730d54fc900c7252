#pragma once

#include <QtGlobal>

#include <ctime>
#include <limits>

// DOS date-time as the zip format stores it: date in the high word, time in the low one,
// local time, two-second steps, from 1980-01-01 (earlier times become that day).
quint32 dosFromTime(time_t t);
// The moment a DOS date-time means in the local time zone.
time_t timeFromDos(quint32 dos);

// Converts many time stamps of one archive to DOS date-times. libzip hands out member
// times as time_t (it converts the stored local time with mktime), so each one has to go
// back through the local time zone. The zone's offset is looked up once for a window of
// time and applied by arithmetic when it is the same at both ends of that window, so no
// change to or from summer time falls inside it (about 12 days, else one day); where it
// is not, and where the offset is not available, each time goes through localtime. It
// gives what dosFromTime gives; listing a whole mission folder passes through here for
// every member, so the common case is inline.
class DosTimeConverter
{
public:
    quint32 operator()(time_t t)
    {
        // Within the window and the local day of the time before: arithmetic only.
        const qint64 u = qint64(t);
        const qint64 local = u + m_offset;
        if (m_dateBits == 0 || u < m_windowStart || u >= m_windowEnd || local < m_dayStart ||
            local >= m_dayStart + 86400)
            return slow(t);
        const quint32 secs = quint32(local - m_dayStart);
        const quint32 minutes = secs / 60;
        const quint32 hours = minutes / 60;
        return m_dateBits | (hours << 11) | ((minutes - hours * 60) << 5) | ((secs - minutes * 60) >> 1);
    }

private:
    quint32 slow(time_t t);
    // A window of 2^bits seconds (bits 0: the UTC day) around u with one offset throughout.
    bool findWindow(qint64 u, int bits);

    qint64 m_windowStart = 0;
    qint64 m_windowEnd = 0;
    long m_offset = 0;
    qint64 m_localDay = std::numeric_limits<qint64>::min();
    qint64 m_dayStart = 0;  // where m_localDay starts, in local seconds
    quint32 m_dateBits = 0; // of m_localDay; 0 before 1980 or when none is known
};
