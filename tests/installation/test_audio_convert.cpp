// ConvertMp3ToWav on real mp3 files made by lame, through the real decoder module, and
// through broken modules of our own.

#include "audio_fixtures.h"
#include "audio_testmodule.h"
#include "core/errors.h"
#include "core/languagetable.h"
#include "support/nullprogressview.h"
#include "installation/elsounds.h"
#include "installation/mp3convert.h"
#include "installation/wavinfo.h"
#include "platform/dynlib.h"
#include "support/testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>
#endif

using AudioFixtures::Pcm;

namespace {

// Builds the path of one of the small test modules built beside the tests; the variant picks its
// behaviour, so "stub" gives MB_TEST_MODULE_DIR "/tm_stub.esp".
QString testModule(const char *variant)
{
    return QStringLiteral(MB_TEST_MODULE_DIR "/tm_%1.esp").arg(QLatin1String(variant));
}

// Records every status line the conversion shows.
class RecordingProgress : public NullProgressView
{
public:
    // Keeps each status line in call order and still passes it to the base view, so the progress
    // position and event count that the tests read later stay up to date.
    void setStatusText(const QString &text) override
    {
        statuses << text;
        NullProgressView::setStatusText(text);
    }
    QStringList statuses;
};

// Lists only plain files, hidden and system ones included, so any leftover temporary file beside a
// wav shows up; subfolders are left out, which lets each check look at one folder at a time.
QStringList filesIn(const QString &dir)
{
    QStringList out;
    for (const QFileInfo &fi : QDir(dir).entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
        out << fi.fileName();
    return out;
}

} // namespace

class TestAudioConvert : public QObject
{
    Q_OBJECT

    // A program directory whose elamp.esp is one of the test modules.
    bool programDirWith(const QTemporaryDir &tmp, const char *variant, QString &dir)
    {
        dir = tmp.filePath(QStringLiteral("prog"));
        // The copy renames the variant to elamp.esp, the name the conversion loads from a program
        // directory. Returns false when either the folder or the copy fails, and a file already at
        // that name makes the copy fail.
        return QDir().mkpath(dir) && QFile::copy(testModule(variant), dir + QStringLiteral("/elamp.esp"));
    }

    // Runs the conversion and returns the text of the error it raised (empty: none).
    QString convert(const QStringList &list, ProgressView &progress, const QString &programDir,
                    const Mp3ConversionLimits &limits = Mp3ConversionLimits())
    {
        // Only MbError is caught and turned into its text, so tests can compare messages as
        // strings; any other exception passes through and fails the test.
        try {
            ConvertMp3ToWav(list, progress, programDir, limits);
        } catch (const MbError &e) {
            return e.text();
        }
        return QString();
    }

private slots:
    void initTestCase()
    {
        // The conversion builds its status line from these two language strings, so the expected
        // text "Installing: converting <path>..." in the tests depends on them.
        SetLang(1, QStringLiteral("Installing:"));
        SetLang(74, QStringLiteral("converting"));
        // Either no program directory is configured, and the tests of the real module then skip
        // through MB_REQUIRE_PROGRAM_DIR, or the built decoder module must be there, so a missing
        // build fails here instead of looking like a skip.
        QVERIFY(TestSupport::programDir().isEmpty() ||
                QFile::exists(TestSupport::programDir() + QStringLiteral("/elamp.esp")));
    }

    void conversions_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<double>("amplitude");
        QTest::addColumn<QStringList>("lame");
        // Splits a lame option string at single spaces; an option value that contains spaces, such
        // as the tag title below, has to be appended as its own list item instead.
        auto opts = [](const char *s) { return QString::fromLatin1(s).split(u' '); };
        QTest::newRow("mono 22.05 kHz CBR") << 22050 << 1 << 16000.0 << opts("-m m -b 64");
        QTest::newRow("mono 44.1 kHz CBR") << 44100 << 1 << 16000.0 << opts("-m m -b 128");
        QTest::newRow("stereo 22.05 kHz CBR") << 22050 << 2 << 16000.0 << opts("-m s -b 96");
        QTest::newRow("stereo 44.1 kHz CBR") << 44100 << 2 << 16000.0 << opts("-m s -b 192");
        QTest::newRow("mono 22.05 kHz VBR") << 22050 << 1 << 16000.0 << opts("-m m -V 4");
        QTest::newRow("stereo 44.1 kHz VBR") << 44100 << 2 << 16000.0 << opts("-m j -V 2");
        // The padded ID3v2 tag puts bytes before the first audio frame, which the decoder must
        // skip instead of decoding them as sound.
        QTest::newRow("stereo 44.1 kHz CBR, ID3v2 tag")
            << 44100 << 2 << 16000.0
            << (opts("-m s -b 160 --add-id3v2 --pad-id3v2-size 3000 --tt") +
                QStringList{QStringLiteral("A title"), QStringLiteral("--ta"), QStringLiteral("An artist")});
        QTest::newRow("stereo 22.05 kHz VBR, ID3v2 only")
            << 22050 << 2 << 16000.0 << opts("-m j -V 5 --id3v2-only --tc note");
        // An amplitude of 0 sends these rows to the silence branch of conversions: no SNR check,
        // only a check that the decoded peak stays near zero.
        QTest::newRow("silence mono 44.1 kHz CBR") << 44100 << 1 << 0.0 << opts("-m m -b 128");
        QTest::newRow("silence stereo 22.05 kHz VBR") << 22050 << 2 << 0.0 << opts("-m j -V 2");
    }
    void conversions()
    {
        MB_REQUIRE_PROGRAM_DIR();
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(double, amplitude);
        QFETCH(QStringList, lame);
        QTemporaryDir tmp;
        const QString mp3 = tmp.filePath(QStringLiteral("sound.mp3"));
        // Two seconds of a 440 Hz tone at the row's rate, channel count and amplitude.
        const Pcm source = AudioFixtures::tone(rate, channels, 2.0, 440.0, amplitude);
        QString error;
        // The --resample value is the rate in kHz, e.g. 22050 / 1000.0 gives "22.05", so lame
        // keeps the source rate and the wav rate can be compared exactly.
        QVERIFY2(
            AudioFixtures::makeMp3(
                mp3, source, lame + QStringList{QStringLiteral("--resample"), QString::number(rate / 1000.0)}, &error),
            qPrintable(error));
        // Read now because a successful conversion deletes the mp3, and the final progress
        // position must equal this size.
        const qint64 mp3Size = QFileInfo(mp3).size();

        RecordingProgress progress;
        QCOMPARE(convert({mp3}, progress, TestSupport::programDir()), QString());

        const QString wav = tmp.filePath(QStringLiteral("sound.wav"));
        // A successful conversion removes the mp3 it converted.
        QVERIFY(!QFile::exists(mp3));
        QCOMPARE(filesIn(tmp.path()), QStringList{QStringLiteral("sound.wav")}); // nothing left behind
        const WavInfo info = ReadWavInfo(wav);
        // whole means the wav holds as much data as its header announces (see wavWholeness).
        QVERIFY(info.whole);
        QCOMPARE(info.formatTag, 1);
        QCOMPARE(info.bitsPerSample, 16);
        QCOMPARE(info.sampleRate, rate);
        QCOMPARE(info.channels, channels);

        Pcm decoded;
        QVERIFY(AudioFixtures::readWav(wav, decoded));
        // An mp3 frame holds 1152 samples per channel, and encoding plus decoding may add or drop
        // up to one frame's worth, so the lengths may differ by that much.
        QVERIFY2(qAbs(decoded.frames() - source.frames()) <= 1152,
                 qPrintable(QStringLiteral("%1 frames decoded from %2").arg(decoded.frames()).arg(source.frames())));
        if (amplitude > 0) {
            int lag = 0;
            double gain = 0;
            // snrDb searches lags up to 1200 frames and reports the best lag and gain; at least 25
            // dB and a gain between 0.8 and 1.25 allow for lossy coding while still catching a
            // wrong rate, channel layout or volume.
            const double snr = AudioFixtures::snrDb(source, decoded, 1200, &lag, &gain);
            qInfo("SNR %.1f dB at a lag of %d frames and a gain of %.3f", snr, lag, gain);
            QVERIFY2(snr >= 25.0, qPrintable(QStringLiteral("SNR %1 dB").arg(snr)));
            QVERIFY2(gain > 0.8 && gain < 1.25, qPrintable(QStringLiteral("gain %1").arg(gain)));
            // Gapless decoding: the samples sit where they were.
            QVERIFY(qAbs(lag) <= 1);
        } else {
            // Silence must decode to near-silence; a peak of at most 4 out of 32767 allows only
            // small rounding noise.
            qint16 peak = 0;
            for (qint16 s : decoded.samples)
                peak = std::max<qint16>(peak, qAbs(s));
            QVERIFY2(peak <= 4, qPrintable(QString::number(peak)));
        }

        // Exactly one status line per file, naming the path as it was handed over.
        QCOMPARE(progress.statuses,
                 QStringList{QStringLiteral("Installing: converting ") + mp3 + QStringLiteral("...")});
        // Progress counts the bytes of each mp3 converted, so a single file ends exactly at its
        // size.
        QCOMPARE(progress.progressPosition(), mp3Size);
        // The conversion must let events run at least once while it waits for the module.
        QVERIFY(progress.eventRuns() > 0);
    }

    // Several files, each in turn; folders named in another letter case than on disk.
    void severalFiles()
    {
        MB_REQUIRE_PROGRAM_DIR();
        QTemporaryDir tmp;
        // The folders are created in mixed case while the list below names them in lower case, so
        // on a case-sensitive file system the conversion has to find the existing folder.
        QVERIFY(QDir(tmp.path()).mkpath(QStringLiteral("SND/Sub")));
        QVERIFY(QDir(tmp.path()).mkpath(QStringLiteral("intrface")));
        const QStringList onDisk{QStringLiteral("SND/music.mp3"), QStringLiteral("SND/Sub/voice.mp3"),
                                 QStringLiteral("intrface/click.mp3")};
        qint64 total = 0;
        for (int i = 0; i < onDisk.size(); ++i) {
            QString error;
            const QString path = tmp.filePath(onDisk[i]);
            // Each file differs: i=0 is 0.5 s mono at 300 Hz, i=1 is 0.75 s stereo at 400 Hz, i=2
            // is 1.0 s mono at 500 Hz; the stereo one is checked for 2 channels afterwards.
            QVERIFY2(AudioFixtures::makeMp3(path,
                                            AudioFixtures::tone(22050, 1 + i % 2, 0.5 + 0.25 * i, 300.0 + 100 * i),
                                            {QStringLiteral("-b"), QStringLiteral("64")}, &error),
                     qPrintable(error));
            // Progress adds up across files, so the sum of all mp3 sizes is the expected final
            // position.
            total += QFileInfo(path).size();
        }
        // The installation hands over lower-case paths.
        QStringList list;
        for (const QString &f : onDisk)
            list << tmp.path() + u'/' + f.toLower();
        // An existing wav of the same name is replaced.
        QVERIFY(TestSupport::writeFile(tmp.filePath(QStringLiteral("SND/music.wav")), "old"));

        RecordingProgress progress;
        QCOMPARE(convert(list, progress, TestSupport::programDir()), QString());
        QCOMPARE(progress.progressPosition(), total);
        // One status line per file, in list order.
        QCOMPARE(progress.statuses.size(), 3);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(progress.statuses[i], QStringLiteral("Installing: converting ") + list[i] + QStringLiteral("..."));
        // Each folder holds only its wav: the mp3s are gone and the earlier "old" wav was replaced
        // rather than kept beside the new one.
        QCOMPARE(filesIn(tmp.filePath(QStringLiteral("SND"))), QStringList{QStringLiteral("music.wav")});
        QCOMPARE(filesIn(tmp.filePath(QStringLiteral("SND/Sub"))), QStringList{QStringLiteral("voice.wav")});
        QCOMPARE(filesIn(tmp.filePath(QStringLiteral("intrface"))), QStringList{QStringLiteral("click.wav")});
        // music.wav is whole, so it is the new wav and not the 3-byte file written before.
        QVERIFY(ReadWavInfo(tmp.filePath(QStringLiteral("SND/music.wav"))).whole);
        QCOMPARE(ReadWavInfo(tmp.filePath(QStringLiteral("SND/Sub/voice.wav"))).channels, 2);
        QVERIFY(!QDir(tmp.filePath(QStringLiteral("snd"))).exists()); // no second folder beside SND
    }

    // The module is loaded per file and sees the calls in the order the player makes them.
    void moduleCallsPerFile()
    {
        // No program directory is needed: this test uses only the stub copied into a temporary
        // program directory.
        QTemporaryDir tmp;
        QString prog;
        QVERIFY(programDirWith(tmp, "stub", prog));
        // Holding the stub loaded here keeps the library, and with it the TMState the counters
        // live in, resident while the conversion loads and unloads the module for each file.
        DynLib stub;
        QVERIFY(stub.load(prog + QStringLiteral("/elamp.esp")));
        TMState *state = reinterpret_cast<TMGetStateProc>(stub.symbol("TMGetState"))();
        // Makes the stub write a wav, so the conversion's check for a whole wav passes.
        state->writeWav = 1;
        const QString a = tmp.filePath(QStringLiteral("a.mp3"));
        const QString b = tmp.filePath(QStringLiteral("b.mp3"));
        // The contents need not be mp3 because the stub decodes nothing; the sizes 3000 and 500
        // make the expected progress 3500.
        QVERIFY(TestSupport::writeFile(a, QByteArray(3000, 'a')));
        QVERIFY(TestSupport::writeFile(b, QByteArray(500, 'b')));

        NullProgressView progress;
        QCOMPARE(convert({a, b}, progress, prog), QString());
        // One init and one deinit per file: the module gets a fresh instance for each file.
        QCOMPARE(state->initCalls, 2);
        QCOMPARE(state->deinitCalls, 2);
        const QString wa = tmp.filePath(QStringLiteral("a.wav"));
        const QString wb = tmp.filePath(QStringLiteral("b.wav"));
        // The calls for one file: %1 is the mp3, %2 its wav, and %3 the output name sent before
        // ESOpen, which is the previous file's wav; the first file sends an empty name, so b's
        // sequence carries a's wav.
        const QString one =
            QStringLiteral("ESInitModule;ESSetOutCB;ESSetInCB;ESSetInputName(%1);"
                           "ESSetInputMode(0);ESSetInputName(%1);ESSetOutputMode(1);ESSetOutputName(%3);"
                           "ESSetPriority(1);ESOpen;ESSetDevNum(-1);ESInitStream;ESSetOutputName(%2);"
                           "ESSetLimits(0,0);ESSetLimits(0,0);ESSetWindow;ESUseOutCB(0);ESPlay;"
                           "ESCanSetVolume;ESDeInitModule;");
        QCOMPARE(QString::fromLatin1(state->log), one.arg(a, wa, QString()) + one.arg(b, wb, wa));
        QCOMPARE(progress.progressPosition(), qint64(3500));
        QCOMPARE(filesIn(tmp.path()), (QStringList{QStringLiteral("a.wav"), QStringLiteral("b.wav")}));
    }

    // The conversion stops at the broken file: the files before it are converted, it and
    // the files after it stay mp3.
    void stopsAtABrokenFile()
    {
        MB_REQUIRE_PROGRAM_DIR();
        QTemporaryDir tmp;
        QStringList list;
        for (const char *name : {"a.mp3", "b.mp3", "c.mp3"})
            list << tmp.filePath(QString::fromLatin1(name));
        QString error;
        QVERIFY2(AudioFixtures::makeMp3(list[0], AudioFixtures::tone(44100, 2, 0.5, 440),
                                        {QStringLiteral("-b"), QStringLiteral("128")}, &error),
                 qPrintable(error));
        // A text file in the middle of the list; the real module rejects it with Input stream
        // failure.
        QVERIFY(TestSupport::writeFile(list[1], QByteArray("This is a text file, not an mp3 at all.\n").repeated(50)));
        QVERIFY2(AudioFixtures::makeMp3(list[2], AudioFixtures::tone(44100, 2, 0.5, 440),
                                        {QStringLiteral("-b"), QStringLiteral("128")}, &error),
                 qPrintable(error));
        const qint64 firstSize = QFileInfo(list[0]).size();

        NullProgressView progress;
        // a is converted, b raises the error, and c is never reached, so c.mp3 stays and no c.wav
        // appears.
        QCOMPARE(convert(list, progress, TestSupport::programDir()), QStringLiteral("Input stream failure"));
        QCOMPARE(filesIn(tmp.path()),
                 (QStringList{QStringLiteral("a.wav"), QStringLiteral("b.mp3"), QStringLiteral("c.mp3")}));
        // Only the finished first file counts towards progress.
        QCOMPARE(progress.progressPosition(), firstSize);
    }

    // An mp3 cut short (a broken download) gives the sound up to the cut, like any player.
    void truncatedMp3()
    {
        QTemporaryDir tmp;
        const QString mp3 = tmp.filePath(QStringLiteral("cut.mp3"));
        QString error;
        QVERIFY2(AudioFixtures::makeMp3(mp3, AudioFixtures::tone(44100, 2, 2.0, 440),
                                        {QStringLiteral("-b"), QStringLiteral("128")}, &error),
                 qPrintable(error));
        QByteArray bytes = TestSupport::readFile(mp3);
        bytes.truncate(bytes.size() / 2 + 123); // mid-frame
        QVERIFY(TestSupport::writeFile(mp3, bytes));
        NullProgressView progress;
        QCOMPARE(convert({mp3}, progress, TestSupport::programDir()), QString());
        const WavInfo info = ReadWavInfo(tmp.filePath(QStringLiteral("cut.wav")));
        QVERIFY(info.whole);
        // A 2 s tone cut at about half its bytes should decode to about one second, 44100 frames;
        // four mp3 frames of 1152 samples give slack for the cut frame and the encoder's padding.
        QVERIFY2(qAbs(info.frames() - 44100) < 4 * 1152, qPrintable(QString::number(info.frames())));
        QVERIFY(!QFile::exists(mp3));
    }

    void failures_data()
    {
        QTest::addColumn<QString>("module"); // test module variant, or "elamp" / "none"
        QTest::addColumn<QString>("input");  // "tone", "text", "empty", "zeros"
        QTest::addColumn<int>("stubMode");   // what the stub reports after Play
        QTest::addColumn<int>("stubError");  // what its ESLastError then answers
        QTest::addColumn<QString>("message");
        // A missing module and one lacking an entry point both count as load failures and share
        // this text.
        const QString load = QStringLiteral("Failed to load or initialize decoder module");
        QTest::newRow("no module") << "none"
                                   << "tone" << 0 << 0 << load;
        QTest::newRow("module lacks an entry point") << "lacksentry"
                                                     << "tone" << 0 << 0 << load;
        QTest::newRow("module refuses an instance") << "initfails"
                                                    << "tone" << 0 << 0 << "Module not initialized";
        QTest::newRow("module refuses the input") << "refuses"
                                                  << "tone" << 0 << 0 << "Input stream failure";
        QTest::newRow("text file") << "elamp"
                                   << "text" << 0 << 0 << "Input stream failure";
        QTest::newRow("empty file") << "elamp"
                                    << "empty" << 0 << 0 << "Input stream failure";
        QTest::newRow("zeros") << "elamp"
                               << "zeros" << 0 << 0 << "Input stream failure";
        // A mode of 2 after Play keeps the stub from reporting the end, so the conversion runs
        // into the 0.3 s limit set below.
        QTest::newRow("never finishes") << "stub"
                                        << "tone" << 2 << 0
                                        << "The decoder module did not finish converting MP3 within 0.3 seconds";
        // A mode of 3 reports the end, but the stub writes no wav unless writeWav is set, so the
        // check for a whole wav fails; "MP3" and "WAV" in the messages are replaced by the real
        // paths before the comparison.
        QTest::newRow("done without a wav") << "stub"
                                            << "tone" << 3 << 0 << "The decoder module did not write WAV in full";
        // After the reported end the conversion raises the module's last error, and code 6 reads
        // Output device failure.
        QTest::newRow("done with an error") << "stub"
                                            << "tone" << 3 << 6 << "Output device failure";
    }
    void failures()
    {
        MB_REQUIRE_PROGRAM_DIR();
        QFETCH(QString, module);
        QFETCH(QString, input);
        QFETCH(int, stubMode);
        QFETCH(int, stubError);
        QFETCH(QString, message);
        QTemporaryDir tmp;
        const QString dir = tmp.filePath(QStringLiteral("snd"));
        QVERIFY(QDir().mkpath(dir));
        const QString mp3 = dir + QStringLiteral("/sound.mp3");
        if (input == QLatin1String("tone")) {
            QString error;
            QVERIFY2(AudioFixtures::makeMp3(mp3, AudioFixtures::tone(22050, 1, 0.5, 440),
                                            {QStringLiteral("-b"), QStringLiteral("32")}, &error),
                     qPrintable(error));
        } else {
            // "text" gives 300 short text lines, "zeros" gives 20000 zero bytes, and "empty" gives
            // a file with no bytes at all.
            const QByteArray bytes = input == QLatin1String("text")    ? QByteArray("not an mp3\n").repeated(300)
                                     : input == QLatin1String("zeros") ? QByteArray(20000, '\0')
                                                                       : QByteArray();
            QVERIFY(TestSupport::writeFile(mp3, bytes));
        }
        const QByteArray original = TestSupport::readFile(mp3);

        // The elamp rows use the real module in the program directory as it stands.
        QString prog = TestSupport::programDir();
        DynLib stub;
        TMState *state = nullptr;
        if (module == QLatin1String("none")) {
            // An existing folder with no elamp.esp in it, so loading the module fails.
            prog = tmp.filePath(QStringLiteral("empty-program-dir"));
            QVERIFY(QDir().mkpath(prog));
        } else if (module != QLatin1String("elamp")) {
            QVERIFY(programDirWith(tmp, qPrintable(module), prog));
            if (module == QLatin1String("stub")) {
                // Loaded here as well, so the stub's state outlives the conversion's unload and
                // liveInstances can still be read afterwards.
                QVERIFY(stub.load(prog + QStringLiteral("/elamp.esp")));
                state = reinterpret_cast<TMGetStateProc>(stub.symbol("TMGetState"))();
                state->modeAfterPlay = stubMode;
                state->lastError = stubError;
            }
        }

        NullProgressView progress;
        Mp3ConversionLimits limits;
        // With no allowance per megabyte the limit is 300 ms whatever the file's size, which keeps
        // the "never finishes" row short.
        limits.baseMs = 300;
        limits.perMegabyteMs = 0;
        QElapsedTimer clock;
        clock.start();
        // For example "did not write WAV in full" becomes "did not write <tmp>/snd/sound.wav in
        // full".
        message.replace(QLatin1String("MP3"), mp3).replace(QLatin1String("WAV"), dir + QStringLiteral("/sound.wav"));
        QCOMPARE(convert({mp3}, progress, prog, limits), message);
        // The 20 s bound catches a conversion that ignores its time limit.
        QVERIFY(clock.elapsed() < 20000);
        // The mp3 stays as it was, and nothing else is left beside it.
        QCOMPARE(filesIn(dir), QStringList{QStringLiteral("sound.mp3")});
        QCOMPARE(TestSupport::readFile(mp3), original);
        // Progress counts only finished files, so a failed single file leaves it at 0.
        QCOMPARE(progress.progressPosition(), qint64(0));
        if (state)
            QCOMPARE(state->liveInstances, 0); // unloaded also when it never finished
        // For the modules this test did not load itself, the conversion must also unload the
        // library after a failure.
        if (!state && module != QLatin1String("elamp"))
            QVERIFY(!DynLib::isResident(prog + QStringLiteral("/elamp.esp")));
    }

    // A module that reports the end without writing anything, beside a whole wav of the
    // same name from before: the old wav does not pass for the new one.
    void oldWavIsNoProof()
    {
        QTemporaryDir tmp;
        QString prog;
        QVERIFY(programDirWith(tmp, "stub", prog));
        DynLib stub;
        QVERIFY(stub.load(prog + QStringLiteral("/elamp.esp")));
        // Mode 3 straight away: the module reports the end after Play without writing anything.
        reinterpret_cast<TMGetStateProc>(stub.symbol("TMGetState"))()->modeAfterPlay = 3;
        const QString mp3 = tmp.filePath(QStringLiteral("a.mp3"));
        const QString wav = tmp.filePath(QStringLiteral("a.wav"));
        QVERIFY(TestSupport::writeFile(mp3, QByteArray(100, 'x')));
        // A complete 0.1 s wav already sits under the target name; the conversion must not take it
        // as its own output.
        QVERIFY(AudioFixtures::writeWav(wav, AudioFixtures::tone(8000, 1, 0.1, 440)));
        NullProgressView progress;
        QCOMPARE(convert({mp3}, progress, prog),
                 QStringLiteral("The decoder module did not write %1 in full").arg(wav));
        // The mp3 is kept because no new wav was proven.
        QVERIFY(QFile::exists(mp3));
    }

    void unwritableFolder()
    {
        MB_REQUIRE_PROGRAM_DIR();
#ifdef Q_OS_LINUX
        // The superuser can write into the read-only folder, so the failure this test needs would
        // not happen.
        if (::geteuid() == 0)
            QSKIP("file permissions do not bind the superuser");
#endif
        QTemporaryDir tmp;
        const QString dir = tmp.filePath(QStringLiteral("snd"));
        QVERIFY(QDir().mkpath(dir));
        const QString mp3 = dir + QStringLiteral("/sound.mp3");
        QString error;
        QVERIFY2(AudioFixtures::makeMp3(mp3, AudioFixtures::tone(22050, 1, 0.5, 440),
                                        {QStringLiteral("-b"), QStringLiteral("32")}, &error),
                 qPrintable(error));
        // Leaves the folder readable and enterable but not writable, so the wav cannot be created;
        // write access comes back straight after the call and before any comparison, so a failed
        // comparison leaves no folder that QTemporaryDir cannot clean up.
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        NullProgressView progress;
        const QString raised = convert({mp3}, progress, TestSupport::programDir());
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(raised, QStringLiteral("Output device failure"));
        QCOMPARE(filesIn(dir), QStringList{QStringLiteral("sound.mp3")});
    }

    // A disk that fills up while the wav is written: no wav, the mp3 kept.
    void fullDisk()
    {
        MB_REQUIRE_PROGRAM_DIR();
#ifndef Q_OS_LINUX
        QSKIP("needs a file size limit");
#else
        QTemporaryDir tmp;
        const QString mp3 = tmp.filePath(QStringLiteral("music.mp3"));
        QString error;
        // Three seconds of stereo 16-bit PCM at 44.1 kHz are 3 × 44100 × 4 = 529200 bytes, far
        // above the 100 KiB limit set below.
        QVERIFY2(AudioFixtures::makeMp3(mp3, AudioFixtures::tone(44100, 2, 3.0, 440),
                                        {QStringLiteral("-b"), QStringLiteral("128")}, &error),
                 qPrintable(error));
        const QByteArray original = TestSupport::readFile(mp3);

        // Writes beyond 100 KiB fail as on a full disk (the wav would be about 520 KiB).
        struct rlimit old;
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        // Going past RLIMIT_FSIZE sends SIGXFSZ, which ends the process by default; ignoring it
        // makes the oversized write fail with an error instead, as on a full disk.
        auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = old;
        // Only the soft limit is lowered, so setrlimit can raise it back to the old value
        // afterwards.
        small.rlim_cur = 100 * 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        NullProgressView progress;
        const QString raised = convert({mp3}, progress, TestSupport::programDir());
        // Limit and handler are restored before any comparison, so a failing check cannot leave
        // them in place for the remaining tests.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);

        QCOMPARE(raised, QStringLiteral("Output device failure"));
        QCOMPARE(filesIn(tmp.path()), QStringList{QStringLiteral("music.mp3")});
        QCOMPARE(TestSupport::readFile(mp3), original);
#endif
    }

    // A file that already bears its wav name is neither overwritten nor deleted.
    void fileNamedLikeItsWav()
    {
        MB_REQUIRE_PROGRAM_DIR();
        QTemporaryDir tmp;
        // The file on disk has an upper-case extension, while the list below names the same file
        // with a lower-case one.
        const QString wav = tmp.filePath(QStringLiteral("sound.WAV"));
        QVERIFY(TestSupport::writeFile(wav, "keep me"));
        NullProgressView progress;
        // Named in the list with a .wav extension, the file already bears its wav name; the
        // conversion raises nothing and leaves the file alone.
        QCOMPARE(convert({tmp.filePath(QStringLiteral("sound.wav"))}, progress, TestSupport::programDir()), QString());
        QCOMPARE(TestSupport::readFile(wav), QByteArray("keep me"));
        // 7 is the length of "keep me": the file is counted as done although nothing was
        // converted.
        QCOMPARE(progress.progressPosition(), qint64(7));
    }

    void wavNames_data()
    {
        QTest::addColumn<QString>("mp3");
        QTest::addColumn<QString>("wav");
        // Only the file name's extension changes; a dot in a folder name stays, and a backslash is
        // kept as an ordinary character of the path.
        QTest::newRow("plain") << "/g/snd/music.mp3"
                               << "/g/snd/music.wav";
        QTest::newRow("dots in folders") << "/g/snd.v2/a.b.mp3"
                                         << "/g/snd.v2/a.b.wav";
        QTest::newRow("backslashes") << "/g/snd\\music.mp3"
                                     << "/g/snd\\music.wav";
    }
    void wavNames()
    {
        QFETCH(QString, mp3);
        QFETCH(QString, wav);
        QCOMPARE(WavNameFor(mp3), wav);
    }

    // A wav cut short (the writer stopped) is told apart from a whole one.
    void wavWholeness_data()
    {
        // cut is the number of bytes chopped off the end of a valid wav.
        QTest::addColumn<int>("cut");
        QTest::addColumn<bool>("whole");
        QTest::newRow("whole") << 0 << true;
        QTest::newRow("last sample missing") << 2 << false;
        QTest::newRow("header only") << 400 << false;
    }
    void wavWholeness()
    {
        QFETCH(int, cut);
        QFETCH(bool, whole);
        QTemporaryDir tmp;
        const QString path = tmp.filePath(QStringLiteral("a.wav"));
        // 0.025 s at 8000 Hz mono is 200 frames, 400 bytes of 16-bit samples; chopping 2 bytes
        // drops the last sample and chopping 400 drops all the data, leaving only the header.
        QByteArray bytes = AudioFixtures::wavBytes(AudioFixtures::tone(8000, 1, 0.025, 440));
        bytes.chop(cut);
        QVERIFY(TestSupport::writeFile(path, bytes));
        const WavInfo info = ReadWavInfo(path);
        // The header stays readable in every row, so the file is valid even when it is cut.
        QVERIFY(info.valid);
        QCOMPARE(info.whole, whole);
        // The frame count comes from the header, 200 in every row; whole compares it with the
        // bytes actually present.
        QCOMPARE(info.frames(), qint64(200));
    }
};

QTEST_GUILESS_MAIN(TestAudioConvert)
#include "test_audio_convert.moc"
