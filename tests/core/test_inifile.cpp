#include "core/errors.h"
#include "core/inifile.h"
#include "support/testsupport.h"

#include <QTemporaryDir>
#include <QtTest>

class TestIniFile : public QObject
{
    Q_OBJECT
private slots:
    void readInteger_data();
    void readInteger();
    void caseInsensitiveNamesAndQuotes();
    void batchWritesOnce();
};

void TestIniFile::readInteger_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("expected");
    QTest::newRow("decimal") << "42" << 42;
    QTest::newRow("0x prefix") << "0x7" << 7;
    QTest::newRow("0X prefix") << "0X1f" << 31;
    QTest::newRow("dollar hex") << "$10" << 16;
    QTest::newRow("junk after digits") << "7abc" << 9999;
    QTest::newRow("0x alone is not hex") << "0x" << 9999;
    QTest::newRow("negative") << "-3" << -3;
}

void TestIniFile::readInteger()
{
    QFETCH(QString, stored);
    QFETCH(int, expected);
    QTemporaryDir dir;
    IniFile ini(dir.filePath("s.ini"));
    ini.WriteString("options", "compression level", stored);
    QCOMPARE(ini.ReadInteger("options", "compression level", 9999), expected);
}

void TestIniFile::caseInsensitiveNamesAndQuotes()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("s.ini");
    QVERIFY(TestSupport::writeFile(path, "[Mission directories]\n/a=1\n[m.100]\ntitle=\"The Title\"\n"));
    IniFile ini(path);
    ini.WriteBool("mission directories", "/b", true);
    QCOMPARE(ini.ReadSection("MISSION DIRECTORIES"), QStringList({"/a", "/b"}));
    QCOMPARE(ini.ReadString("M.100", "TITLE", "_"), QString("The Title"));
    QCOMPARE(ini.ReadSections().size(), 2);
}

void TestIniFile::batchWritesOnce()
{
    QTemporaryDir dir;
    IniFile ini(dir.filePath("s.ini"));
    {
        IniFile::BatchScope batch(ini);
        for (int i = 0; i < 100; ++i)
            ini.WriteInteger(QString("m%1.%2").arg(i).arg(i * 10), "type", 0);
    }
    QCOMPARE(ini.writeCount(), 1);
    IniFile again(dir.filePath("s.ini"));
    QCOMPARE(again.ReadInteger("m5.50", "type", -1), 0);
}

QTEST_GUILESS_MAIN(TestIniFile)
#include "test_inifile.moc"
