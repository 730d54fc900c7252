// DOS date-times, the zip format's member times: the fast converter the member list uses
// against the plain conversion, and the stored values read back through the member list,
// in time zones with summer time, odd offsets and none.
#include "platform/dostimeconverter.h"
#include "platform/localtimezone.h"
#include "platform/zipcomponent.h"
#include "support/testsupport.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <ctime>

using TestSupport::FixtureMember;

namespace {

const char *const kZones[] = {
    "UTC", "Europe/Berlin", "America/New_York", "Australia/Lord_Howe", "Asia/Kathmandu", "America/Sao_Paulo"};

// Sets the process's time zone for as long as it lives.
class ZoneScope
{
public:
    explicit ZoneScope(const QByteArray &zone) : m_previous(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~ZoneScope()
    {
        if (m_previous.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", m_previous);
        tzset();
    }

private:
    QByteArray m_previous;
};

bool zoneInstalled(const QByteArray &zone)
{
    return zone == "UTC" || QFileInfo::exists(QStringLiteral("/usr/share/zoneinfo/") + QString::fromLatin1(zone));
}

quint32 dos(int y, int mo, int d, int h, int mi, int s)
{
    return (quint32(y - 1980) << 25) | (quint32(mo) << 21) | (quint32(d) << 16) | (quint32(h) << 11) |
           (quint32(mi) << 5) | quint32(s / 2);
}

} // namespace

class TestZipDosTime : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_tmp;

private slots:
    void converterGivesThePlainResult_data();
    void converterGivesThePlainResult();
    void timeFromDosRoundTrip_data();
    void timeFromDosRoundTrip();
    void memberTimesInEveryTimeZone_data();
    void memberTimesInEveryTimeZone();
    void cachedLocalZoneGivesTheSameTimes();
};

void TestZipDosTime::converterGivesThePlainResult_data()
{
    QTest::addColumn<QByteArray>("zone");
    for (const char *z : kZones)
        QTest::newRow(z) << QByteArray(z);
}

// The converter keeps a window of one offset and a day of date bits between calls: times
// in order, backwards, at random and across every change of summer time must all come
// out as localtime says.
void TestZipDosTime::converterGivesThePlainResult()
{
    QFETCH(QByteArray, zone);
    if (!zoneInstalled(zone))
        QSKIP("time zone data is not installed");
    const ZoneScope scope(zone);
    QList<time_t> times;
    // Every 20 minutes over four years that hold changes in every zone above.
    for (time_t t = 1609459200 - 86400; t < 1609459200 + 4 * 366 * 86400; t += 1200)
        times << t;
    const qsizetype ordered = times.size();
    for (qsizetype i = ordered - 1; i >= 0; i -= 7)
        times << times[i];
    QRandomGenerator rng(42);
    for (int i = 0; i < 20000; ++i)
        times << time_t(qint64(rng.bounded(4102444800u))); // 1970 .. 2100
    // Before 1980, the last moment of 2107 and beyond, and the epoch itself.
    times << time_t(0) << time_t(315532799) << time_t(315532800) << time_t(4354819199) << time_t(4354819200)
          << time_t(-86400);
    DosTimeConverter convert;
    for (const time_t t : times) {
        const quint32 expected = dosFromTime(t);
        const quint32 got = convert(t);
        if (got != expected)
            QFAIL(
                qPrintable(QStringLiteral("%1: %2 instead of %3").arg(qint64(t)).arg(got, 8, 16).arg(expected, 8, 16)));
    }
}

void TestZipDosTime::timeFromDosRoundTrip_data()
{
    converterGivesThePlainResult_data();
}

void TestZipDosTime::timeFromDosRoundTrip()
{
    QFETCH(QByteArray, zone);
    if (!zoneInstalled(zone))
        QSKIP("time zone data is not installed");
    const ZoneScope scope(zone);
    for (const quint32 d : {dos(1980, 1, 1, 0, 0, 0), dos(1999, 12, 31, 23, 58, 0), dos(2021, 3, 15, 12, 34, 56),
                            dos(2024, 2, 29, 12, 0, 0), dos(2107, 12, 31, 23, 59, 58)})
        QCOMPARE(dosFromTime(timeFromDos(d)), d);
    QCOMPARE(dosFromTime(time_t(0)), dos(1980, 1, 1, 0, 0, 0)); // the format starts in 1980
}

// libzip hands out member times through the local time zone; the list must give back the
// stored DOS values exactly, also around daylight-saving changes.
void TestZipDosTime::memberTimesInEveryTimeZone_data()
{
    converterGivesThePlainResult_data();
}

void TestZipDosTime::memberTimesInEveryTimeZone()
{
    QFETCH(QByteArray, zone);
    if (!zoneInstalled(zone))
        QSKIP("time zone data is not installed");
    const QList<quint32> times{dos(1980, 1, 1, 0, 0, 0),    dos(1999, 12, 31, 23, 58, 0), dos(2021, 3, 28, 1, 59, 58),
                               dos(2021, 3, 28, 3, 0, 0),   dos(2021, 3, 28, 23, 0, 0),   dos(2021, 10, 31, 1, 59, 58),
                               dos(2021, 10, 31, 2, 30, 0), dos(2021, 10, 31, 3, 0, 2),   dos(2021, 11, 7, 0, 59, 58),
                               dos(2021, 11, 7, 1, 30, 0),  dos(2021, 11, 7, 3, 0, 0),    dos(2021, 4, 4, 1, 45, 0),
                               dos(2021, 4, 4, 2, 15, 0),   dos(2024, 2, 29, 12, 0, 0),   dos(2107, 12, 31, 23, 59, 58),
                               dos(2038, 1, 19, 3, 14, 8),  dos(2000, 2, 29, 0, 0, 0),    dos(2100, 3, 1, 0, 0, 0)};
    QList<quint32> got;
    QList<quint32> want;
    bool made = false;
    {
        const ZoneScope scope(zone);
        const QString archive = m_tmp.filePath(QStringLiteral("zone.zip"));
        QList<FixtureMember> members;
        for (int i = 0; i < times.size(); ++i)
            members.append({QStringLiteral("m%1.txt").arg(i), "x", times[i]});
        made = TestSupport::makeZip(archive, members);
        ZipComponent zip;
        zip.setZipFileName(archive);
        for (const ZipMember &m : zip.members())
            got << m.dosDateTime;
        // Local times that do not exist in the zone (skipped by a change to summer time)
        // cannot survive libzip's own conversion; they are left out of the comparison.
        for (quint32 t : times) {
            struct tm tm = {};
            tm.tm_year = int(t >> 25) + 80;
            tm.tm_mon = int((t >> 21) & 15) - 1;
            tm.tm_mday = int((t >> 16) & 31);
            tm.tm_hour = int((t >> 11) & 31);
            tm.tm_min = int((t >> 5) & 63);
            tm.tm_sec = int(t & 31) * 2;
            tm.tm_isdst = -1;
            struct tm back = tm;
            const time_t u = mktime(&back);
            const bool exists = u != time_t(-1) && back.tm_hour == tm.tm_hour && back.tm_min == tm.tm_min;
            want << (exists ? t : 0u);
        }
    }
    QVERIFY(made);
    QCOMPARE(got.size(), want.size());
    for (int i = 0; i < want.size(); ++i)
        if (want[i] != 0)
            QCOMPARE(got[i], want[i]);
}

// The programs name /etc/localtime in TZ when it is unset, so that the C library reads it
// once: the member times must be the ones read without it, and a TZ of the user's own
// must stay.
void TestZipDosTime::cachedLocalZoneGivesTheSameTimes()
{
    if (!QFileInfo::exists(QStringLiteral("/etc/localtime")))
        QSKIP("this machine has no /etc/localtime");
    const QByteArray previous = qgetenv("TZ");
    const QString archive = m_tmp.filePath(QStringLiteral("local.zip"));
    QList<FixtureMember> members;
    for (int month = 1; month <= 12; ++month)
        members.append({QStringLiteral("m%1.txt").arg(month), "x", dos(2021, month, 14, 2, 30, 0)});
    QVERIFY(TestSupport::makeZip(archive, members));
    const auto readTimes = [&archive] {
        ZipComponent zip;
        zip.setZipFileName(archive);
        QList<quint32> t;
        for (const ZipMember &m : zip.members())
            t << m.dosDateTime;
        return t;
    };

    qunsetenv("TZ");
    tzset();
    const QList<quint32> plain = readTimes();
    CacheLocalTimeZone();
    tzset();
    QCOMPARE(qgetenv("TZ"), QByteArray(":/etc/localtime"));
    const QList<quint32> cached = readTimes();

    qputenv("TZ", QByteArrayLiteral("Asia/Kathmandu"));
    CacheLocalTimeZone();
    QCOMPARE(qgetenv("TZ"), QByteArray("Asia/Kathmandu"));

    if (previous.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", previous);
    tzset();
    QCOMPARE(cached.size(), members.size());
    QCOMPARE(cached, plain);
}

QTEST_GUILESS_MAIN(TestZipDosTime)
#include "test_zipdostime.moc"
