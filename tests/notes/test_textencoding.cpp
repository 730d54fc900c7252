// The code pages of mission texts: what the detector finds in readmes and titles written
// in the code pages of Russian, Polish, Czech, Hungarian, Japanese, Chinese and Korean
// authors, and where the old rule (windows-1252, the DOS letters) keeps its place.
#include "inspection/titleslookup.h"
#include "notes/notesfile.h"
#include "notes/textencoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTest>

class TestTextEncoding : public QObject
{
    Q_OBJECT
private slots:
    void detectsTheAuthorsCodePage_data();
    void detectsTheAuthorsCodePage();
    void theOldRuleKeepsItsPlace_data();
    void theOldRuleKeepsItsPlace();
    void titlesInTheAuthorsCodePage();
    void realLabelledTexts_data();
    void realLabelledTexts();
};

void TestTextEncoding::detectsTheAuthorsCodePage_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("codePage");
    const QString russian =
        QStringLiteral("Миссия в старом замке. Вор должен украсть золотую чашу и уйти незамеченным, пока стража спит.");
    const QString polish =
        QStringLiteral("Zamek w Łodzi. Złodziej musi ukraść złoty kielich i wyjść niezauważony przez straże.");
    const QString czech =
        QStringLiteral("Hrad na kopci. Zloděj musí ukrást zlatý pohár a odejít nepozorovaně, než přijdou stráže.");
    const QString hungarian = QStringLiteral(
        "A tolvajnak el kell lopnia az aranyserleget, és észrevétlenül kell távoznia a kastélyból. Ősi, hűvös.");
    const QString japanese = QStringLiteral("古い城の任務。泥棒は金の杯を盗み、見つからずに立ち去らなければならない。");
    const QString simplified = QStringLiteral("古老城堡中的任务。小偷必须偷走金杯，然后悄悄离开，不被守卫发现。");
    const QString traditional = QStringLiteral("古老城堡中的任務。小偷必須偷走金杯，然後悄悄離開，不被守衛發現。");
    const QString korean = QStringLiteral("오래된 성의 임무. 도둑은 금잔을 훔쳐서 들키지 않고 떠나야 한다.");
    QTest::newRow("Russian windows-1251") << russian << QByteArray("windows-1251");
    QTest::newRow("Russian KOI8-R") << russian << QByteArray("KOI8-R");
    QTest::newRow("Russian DOS 866") << russian << QByteArray("IBM866");
    QTest::newRow("Polish windows-1250") << polish << QByteArray("windows-1250");
    QTest::newRow("Polish ISO-8859-2") << polish << QByteArray("ISO-8859-2");
    QTest::newRow("Czech windows-1250") << czech << QByteArray("windows-1250");
    QTest::newRow("Hungarian windows-1250") << hungarian << QByteArray("windows-1250");
    QTest::newRow("Japanese Shift_JIS") << japanese << QByteArray("Shift_JIS");
    QTest::newRow("Japanese EUC-JP") << japanese << QByteArray("EUC-JP");
    QTest::newRow("Chinese GBK") << simplified << QByteArray("GBK");
    QTest::newRow("Chinese Big5") << traditional << QByteArray("Big5");
    QTest::newRow("Korean EUC-KR") << korean << QByteArray("EUC-KR");
}

// The text comes back whole, from the notes as from a titles file; what matters is the
// text, not the name the detector gives (ISO-8859-2 for Hungarian windows-1250 reads the
// same letters, GB18030 holds GBK).
void TestTextEncoding::detectsTheAuthorsCodePage()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, codePage);
    QStringEncoder encoder(codePage.constData());
    QVERIFY(encoder.isValid());
    const QByteArray bytes = encoder(text);
    QVERIFY(!encoder.hasError());
    QVERIFY(!DetectedCodePage(bytes).isEmpty());
    QCOMPARE(notesPlainText(bytes), text);
    QCOMPARE(DecodeTitlesText(bytes), text);
    // A byte-order mark or valid UTF-8 is never second-guessed.
    QCOMPARE(notesPlainText(text.toUtf8()), text);
}

void TestTextEncoding::theOldRuleKeepsItsPlace_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QString>("title");
    // Western texts are the old rule's: windows-1252.
    QTest::newRow("French windows-1252")
        << QByteArray("La mission se d\xE9roule dans un vieux ch\xE2teau. Le voleur doit d\xE9rober la coupe dor\xE9"
                      "e.")
        << QStringLiteral("La mission se déroule dans un vieux château. Le voleur doit dérober la coupe dorée.")
        << QStringLiteral("La mission se déroule dans un vieux château. Le voleur doit dérober la coupe dorée.");
    // (A titles file maps the DOS letters first: there 0x94 is an ö, as it always was.)
    QTest::newRow("curly quotes and dashes")
        << QByteArray("\x93Quoted\x94 \x96 dash \x97 more") << QStringLiteral("“Quoted” – dash — more")
        << QStringLiteral("“Quotedö – dash — more");
    // One letter is no evidence of a code page: the old rule reads it.
    QTest::newRow("one accented letter") << QByteArray("An English readme with one caf\xE9 in it.")
                                         << QStringLiteral("An English readme with one café in it.")
                                         << QStringLiteral("An English readme with one café in it.");
    // The German DOS letters in a title: the mapping they were meant for.
    QTest::newRow("DOS German") << QByteArray("Die Burg: f\x81r \x8E"
                                              "rger, Gr\x94\xE1"
                                              "e und Stra\xE1"
                                              "e.")
                                << QStringLiteral("Die Burg: f\u0081r \u017Drger, Gr\u201D\u00E1e und Stra\u00E1e.")
                                << QStringLiteral("Die Burg: für Ärger, Größe und Straße.");
}

void TestTextEncoding::theOldRuleKeepsItsPlace()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, notes);
    QFETCH(QString, title);
    QCOMPARE(DetectedCodePage(bytes), QByteArray());
    QCOMPARE(DecodeTitlesText(bytes), title);
    QString shown = notesPlainText(bytes);
    QCOMPARE(shown, QString(notes).remove(QChar(0x81)));
}

void TestTextEncoding::titlesInTheAuthorsCodePage()
{
    QStringEncoder cp1251("windows-1251");
    const QByteArray titles = cp1251(QStringLiteral("title_20: \"Тайна старого замка\"\r\ntitle_21: \"Вор\"\r\n"));
    QCOMPARE(LookUpTitle(titles, 20), QStringLiteral("\"Тайна старого замка\""));
    QCOMPARE(LookUpTitle(titles, 21), QStringLiteral("\"Вор\""));
}

// Real texts from public detector test suites, labelled with their code page, beside the
// project (never inside it; see shared/data/MANIFEST.md for their sources and licences):
// the folder MB_SAMPLE_TEXTS names, else shared/data/txt beside the source tree or one of
// its parents. Skipped where they are not.
static QString sampleTexts()
{
    const QString given = QString::fromLocal8Bit(qgetenv("MB_SAMPLE_TEXTS"));
    if (!given.isEmpty())
        return given;
    QDir dir(QStringLiteral(MB_SOURCE_DIR));
    for (int up = 0; up < 4; ++up) {
        if (QFileInfo::exists(dir.absoluteFilePath(QStringLiteral("../shared/data/txt"))))
            return QDir::cleanPath(dir.absoluteFilePath(QStringLiteral("../shared/data/txt")));
        if (!dir.cdUp())
            break;
    }
    return QString();
}

void TestTextEncoding::realLabelledTexts_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reference"); // the same text in UTF-8
    QTest::newRow("Japanese Shift_JIS (Rashomon)") << "xtext__rashomon-shift-jis.txt"
                                                   << "xtext__rashomon-utf-8.txt";
    QTest::newRow("French windows-1252 (Candide)") << "xtext__candide-windows-1252.txt"
                                                   << "xtext__candide-utf-8.txt";
}

void TestTextEncoding::realLabelledTexts()
{
    QFETCH(QString, file);
    QFETCH(QString, reference);
    const QString dir = sampleTexts();
    QFile bytes(dir + u'/' + file), utf8(dir + u'/' + reference);
    if (dir.isEmpty() || !bytes.open(QIODevice::ReadOnly) || !utf8.open(QIODevice::ReadOnly))
        QSKIP("the sample texts are not beside the project");
    QCOMPARE(notesPlainText(bytes.readAll()), notesPlainText(utf8.readAll()));
}

QTEST_GUILESS_MAIN(TestTextEncoding)
#include "test_textencoding.moc"
