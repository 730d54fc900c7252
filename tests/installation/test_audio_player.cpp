// TElPlayer against the real decoder module and against small modules of our own.

#include "audio_fixtures.h"
#include "audio_testmodule.h"
#include "installation/elsounds.h"
#include "platform/dynlib.h"
#include "support/testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <array>
#include <cstring>

namespace {

QString moduleDir()
{
    return QStringLiteral(MB_TEST_MODULE_DIR);
}
// Path of one test module variant, the same naming as the conversion tests use.
QString testModule(const char *variant)
{
    return moduleDir() + QStringLiteral("/tm_%1.esp").arg(QLatin1String(variant));
}
// The real decoder module in the configured program directory; only meaningful when that directory
// is set, which the tests of the real module require.
QString elampPath()
{
    return QDir(TestSupport::programDir()).filePath(QStringLiteral("elamp.esp"));
}

// Runs f and returns the code of the TElSException it raised, -1000 when it raised none.
template <typename F>
int raisedCode(F f, QString *message = nullptr)
{
    // Only TElSException is caught; any other exception passes through. rawCode keeps negative
    // codes as they are, unlike ErrorCode (see exceptionMessages), and -1000 is outside the codes
    // used here, so it stands for nothing raised.
    try {
        f();
    } catch (const TElSException &e) {
        if (message)
            *message = e.text();
        return e.rawCode();
    }
    return -1000;
}

// One property setter each, in the order of settersSendWithAnInstance's rows.
using Setter = void (*)(TElPlayer &);
// Each setter writes 5, "x.mp3" or "x.wav", the values the expected log lines of
// settersSendWithAnInstance contain.
const std::array<Setter, 10> kSetters = {
    [](TElPlayer &p) { p.setInputMode(imCallback); },
    [](TElPlayer &p) { p.setInputName(QStringLiteral("x.mp3")); },
    [](TElPlayer &p) { p.setOutputMode(omCallback); },
    [](TElPlayer &p) { p.setOutputName(QStringLiteral("x.wav")); },
    [](TElPlayer &p) { p.setStartPos(5); },
    [](TElPlayer &p) { p.setEndPos(5); },
    [](TElPlayer &p) { p.setPriority(5); },
    [](TElPlayer &p) { p.setBuffersCount(5); },
    [](TElPlayer &p) { p.setBufferSize(5); },
    [](TElPlayer &p) { p.setOutputDevNum(5); },
};

} // namespace

class TestAudioPlayer : public QObject
{
    Q_OBJECT

    DynLib m_stub; // keeps the stub loaded, and its state with it, between the player's loads
    // Points into the stub library's memory and stays valid only while m_stub keeps the library
    // loaded.
    TMState *m_state = nullptr;

    void resetStub()
    {
        // Clears the counters, the log and any refusal between tests; modeAfterPlay 3 makes Play
        // report the end by default.
        std::memset(m_state, 0, sizeof *m_state);
        m_state->modeAfterPlay = 3;
    }
    QString log() const { return QString::fromLatin1(m_state->log); }
    // Setting the first character to zero empties the C string the stub appends its log to.
    void clearLog() { m_state->log[0] = '\0'; }
    void refuse(const char *names, int code)
    {
        // Stores the entry names between semicolons, e.g. refuse("ESOpen", 5) stores ";ESOpen;",
        // together with the code the refused calls report.
        std::snprintf(m_state->refuse, sizeof m_state->refuse, ";%s;", names);
        m_state->refuseCode = code;
    }
    // A player on the stub with its instance.
    void loadStub(TElPlayer &p)
    {
        // InitModule itself logs ESInitModule;ESSetOutCB;ESSetInCB; (see
        // callsAsTheConversionMakesThem), so the log is cleared and each test sees only the calls
        // it makes.
        p.setPathToDLL(testModule("stub"));
        p.InitModule();
        clearLog();
    }

private slots:
    void initTestCase()
    {
        // Loading the stub once for the whole test case keeps its state alive across the players'
        // own loads and unloads.
        QVERIFY2(m_stub.load(testModule("stub")), qPrintable(m_stub.errorString()));
        auto get = reinterpret_cast<TMGetStateProc>(m_stub.symbol("TMGetState"));
        QVERIFY(get);
        m_state = get();
        // The built decoder module, where the program's folder is known (the tests of the
        // real module skip otherwise).
        QVERIFY(TestSupport::programDir().isEmpty() || QFile::exists(elampPath()));
    }

    // Runs before each test function, so no counter, log or refusal carries over between tests.
    void init() { resetStub(); }

    void exceptionMessages_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("errorCode");
        // The array index is the error code, so row c expects texts[c] and an ErrorCode of c.
        const char *texts[] = {
            "No error",
            "Requested operation is not implemented in the decoder",
            "Incorrect decoder mode",
            "Internal decoder error",
            "Invalid object handle passed to decoder",
            "Input stream failure",
            "Output device failure",
            "Not enough memory to perform an operation",
            "Decoder failed to allocate resources",
            "One of callback functions needed to perform an operation not defined",
            "Failed to load or initialize decoder module",
            "Module not initialized",
        };
        for (int c = 0; c < 12; ++c)
            QTest::addRow("code %d", c) << c << QString::fromLatin1(texts[c]) << c;
        // Codes past the table get a generic text that names the code; for -1 the text keeps -1
        // while ErrorCode gives 255, the value's low byte.
        QTest::newRow("12 has no entry") << 12 << QStringLiteral("Unknown decoder error (code 12)") << 12;
        QTest::newRow("negative") << -1 << QStringLiteral("Unknown decoder error (code -1)") << 255;
    }
    void exceptionMessages()
    {
        QFETCH(int, code);
        QFETCH(QString, message);
        QFETCH(int, errorCode);
        const TElSException e(code);
        QCOMPARE(e.text(), message);
        QCOMPARE(int(e.ErrorCode()), errorCode);
        // The main window's catch point knows only MbError.
        const MbError &base = e;
        // The same text must come through the base class reference.
        QCOMPARE(base.text(), message);
    }

    void withoutModule()
    {
        TElPlayer p;
        QCOMPARE(p.Initialized(), false);
        // Without an instance the module's properties fall back to -1 and a placeholder text; 8
        // buffers of 16384 bytes are the defaults.
        QCOMPARE(p.Version(), -1);
        QCOMPARE(p.About(), QStringLiteral("(Module not initialized)"));
        QCOMPARE(p.ModuleName(), QStringLiteral("(Module not initialized)"));
        QCOMPARE(p.Extensions(), QString());
        QCOMPARE(p.BuffersCount(), 8);
        QCOMPARE(p.BufferSize(), 16384);
        // Read-only in effect: writing changes nothing.
        p.setVersion(7);
        p.setAbout(QStringLiteral("x"));
        p.setExtensions(QStringLiteral("x"));
        p.setModuleName(QStringLiteral("mine"));
        QCOMPARE(p.Version(), -1);
        QCOMPARE(p.About(), QStringLiteral("(Module not initialized)"));
        QCOMPARE(p.ModuleName(), QStringLiteral("(Module not initialized)"));
        // Stored properties are only remembered.
        p.setInputMode(imCallback);
        p.setInputName(QStringLiteral("in.mp3"));
        p.setOutputMode(omCallback);
        p.setOutputName(QStringLiteral("out.wav"));
        p.setStartPos(5);
        p.setEndPos(9);
        p.setPriority(3);
        p.setBuffersCount(4);
        p.setBufferSize(8196);
        p.setOutputDevNum(-1);
        p.setUseEqualizer(true);
        QCOMPARE(p.InputMode(), imCallback);
        QCOMPARE(p.InputName(), QStringLiteral("in.mp3"));
        QCOMPARE(p.OutputMode(), omCallback);
        QCOMPARE(p.OutputName(), QStringLiteral("out.wav"));
        QCOMPARE(p.StartPos(), 5);
        QCOMPARE(p.EndPos(), 9);
        QCOMPARE(p.Priority(), 3);
        QCOMPARE(p.BuffersCount(), 4);
        QCOMPARE(p.BufferSize(), 8196);
        QCOMPARE(p.OutputDevNum(), -1);
        QCOMPARE(p.UseEqualizer(), true);
        // The log stays empty: without an instance no setter calls the module.
        QCOMPARE(log(), QString());
    }

    void operationsNeedAnInstance_data()
    {
        QTest::addColumn<int>("operation");
        const char *names[] = {"Open", "InitStream", "Play", "GetPlayerMode", "GetVolume", "CanSetVolume", "HasEQ"};
        // The row's index picks the operation in the switch below, in the order of names.
        for (int i = 0; i < 7; ++i)
            QTest::newRow(names[i]) << i;
    }
    void operationsNeedAnInstance()
    {
        QFETCH(int, operation);
        TElPlayer p;
        bool flag = false;
        QString message;
        const int code = raisedCode(
            [&] {
                switch (operation) {
                case 0:
                    p.Open();
                    break;
                case 1:
                    p.InitStream();
                    break;
                case 2:
                    p.Play();
                    break;
                case 3:
                    p.GetPlayerMode();
                    break;
                case 4:
                    p.GetVolume();
                    break;
                case 5:
                    p.CanSetVolume(flag);
                    break;
                case 6:
                    p.HasEQ();
                    break;
                }
            },
            &message);
        // Every one of these operations raises code 11, Module not initialized, when no instance
        // exists.
        QCOMPARE(code, 11);
        QCOMPARE(message, QStringLiteral("Module not initialized"));
    }

    void loadFailures_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("code");
        // A module that cannot be loaded or lacks an entry point gives code 10; one that loads but
        // refuses an instance gives 11.
        QTest::newRow("no such file") << moduleDir() + QStringLiteral("/none.esp") << 10;
        QTest::newRow("empty path") << QString() << 10;
        QTest::newRow("not a library") << QStringLiteral("NOT_A_LIBRARY") << 10;
        QTest::newRow("lacks an entry point") << testModule("lacksentry") << 10;
        QTest::newRow("init fails") << testModule("initfails") << 11;
    }
    void loadFailures()
    {
        QFETCH(QString, path);
        QFETCH(int, code);
        QTemporaryDir tmp;
        // The placeholder row is turned into a real text file in the temporary folder, so loading
        // meets a file that is not a library.
        if (path == QLatin1String("NOT_A_LIBRARY")) {
            path = tmp.filePath(QStringLiteral("text.esp"));
            QVERIFY(TestSupport::writeFile(path, "this is not a module\n"));
        }
        TElPlayer p;
        p.setPathToDLL(path);
        QCOMPARE(raisedCode([&] { p.InitModule(); }), code);
        QCOMPARE(p.Initialized(), false);
        QCOMPARE(p.Version(), -1);
        // Nothing stays loaded behind a failed start.
        if (!path.isEmpty())
            QVERIFY(!DynLib::isResident(path));
    }

    void initializedLoadsOnce()
    {
        {
            TElPlayer p;
            p.setPathToDLL(testModule("stub"));
            // Setting true twice still loads and initialises only once: initCalls stays at 1.
            p.setInitialized(true);
            p.setInitialized(true);
            QCOMPARE(p.Initialized(), true);
            QCOMPARE(m_state->initCalls, 1);
            QCOMPARE(m_state->liveInstances, 1);
            p.setInitialized(false);
            QCOMPARE(p.Initialized(), false);
            QCOMPARE(m_state->deinitCalls, 1);
            QCOMPARE(m_state->liveInstances, 0);
            // Setting false again after the instance has ended makes no further deinit call.
            p.setInitialized(false);
            QCOMPARE(m_state->deinitCalls, 1);

            // A second InitModule replaces the instance instead of leaking the first.
            p.InitModule();
            p.InitModule();
            QCOMPARE(m_state->liveInstances, 1);
            QCOMPARE(p.Initialized(), true);
        }
        // Destruction ends the instance.
        QCOMPARE(m_state->liveInstances, 0);
    }

    void destructionReleasesTheLibrary()
    {
        const QString path = testModule("refuses"); // nobody else holds this one
        {
            TElPlayer p;
            p.setPathToDLL(path);
            p.InitModule();
            QVERIFY(DynLib::isResident(path));
        }
        QVERIFY(!DynLib::isResident(path));
    }

    // Exactly what the module sees when the conversion drives the player.
    void callsAsTheConversionMakesThem()
    {
        TElPlayer p;
        p.setPathToDLL(testModule("stub"));
        // The same settings the conversion makes before loading; before InitModule they are only
        // stored, as the empty log shows.
        p.setInputMode(imFile);
        p.setOutputMode(omFile);
        p.setOutputDevNum(-1);
        p.setBuffersCount(8);
        p.setBufferSize(8196);
        p.setPriority(1);
        QCOMPARE(log(), QString());

        p.InitModule();
        // InitModule registers the output and input callbacks right after initialising the module.
        QCOMPARE(log(), QStringLiteral("ESInitModule;ESSetOutCB;ESSetInCB;"));
        clearLog();
        p.setInputName(QStringLiteral("/m/a.mp3"));
        p.Open();
        p.InitStream();
        p.setOutputName(QStringLiteral("/m/a.wav"));
        p.Play();
        QCOMPARE(p.GetPlayerMode(), 3);
        // setInputName sends at once; Open resends input mode, input name, output mode, the output
        // name (still empty here) and priority before ESOpen; InitStream sends the device number
        // first; Play sends the output name, the limits twice, the window and the callback flag, 0
        // since no events are set, then ESPlay and a volume query.
        QCOMPARE(log(), QStringLiteral("ESSetInputName(/m/a.mp3);"
                                       "ESSetInputMode(0);ESSetInputName(/m/a.mp3);ESSetOutputMode(1);"
                                       "ESSetOutputName();ESSetPriority(1);ESOpen;"
                                       "ESSetDevNum(-1);ESInitStream;"
                                       "ESSetOutputName(/m/a.wav);"
                                       "ESSetLimits(0,0);ESSetLimits(0,0);ESSetWindow;ESUseOutCB(0);ESPlay;"
                                       "ESCanSetVolume;"));
        // Play handed the module a window.
        QVERIFY(m_state->window != nullptr);
        // The buffer settings never reach the module.
        QVERIFY(!log().contains(QLatin1String("ESSetBuffers")));

        // The next file: Open sends the previous wav name again.
        p.DeInitModule();
        p.InitModule();
        clearLog();
        p.setInputName(QStringLiteral("/m/b.mp3"));
        p.Open();
        QVERIFY(log().contains(QLatin1String("ESSetOutputName(/m/a.wav);ESSetPriority(1);ESOpen;")));
    }

    // The presets below make the pairs: StartPos 5 with EndPos 9 gives (5,9), EndPos 5 with
    // StartPos 2 gives (2,5), 5 buffers of 100 bytes give (5,100), and 3 buffers of 5 bytes give
    // (3,5); imCallback goes out as 1 and omCallback as 3.
    void settersSendWithAnInstance_data()
    {
        QTest::addColumn<int>("property");
        QTest::addColumn<QString>("sent");
        QTest::newRow("InputMode") << 0 << "ESSetInputMode(1);";
        QTest::newRow("InputName") << 1 << "ESSetInputName(x.mp3);";
        QTest::newRow("OutputMode") << 2 << "ESSetOutputMode(3);";
        QTest::newRow("OutputName") << 3 << "ESSetOutputName(x.wav);";
        QTest::newRow("StartPos") << 4 << "ESSetLimits(5,9);";
        QTest::newRow("EndPos") << 5 << "ESSetLimits(2,5);";
        QTest::newRow("Priority") << 6 << "ESSetPriority(5);";
        QTest::newRow("BuffersCount") << 7 << "ESSetBuffers(5,100);";
        QTest::newRow("BufferSize") << 8 << "ESSetBuffers(3,5);";
        QTest::newRow("OutputDevNum") << 9 << "ESSetDevNum(5);";
    }
    void settersSendWithAnInstance()
    {
        QFETCH(int, property);
        QFETCH(QString, sent);
        TElPlayer p;
        // Set before loading, so they are only stored, and the limit and buffer calls pair the new
        // value with these presets.
        p.setStartPos(2);
        p.setEndPos(9);
        p.setBuffersCount(3);
        p.setBufferSize(100);
        loadStub(p);
        kSetters[size_t(property)](p);
        QCOMPARE(log(), sent);

        // Refused: the module's code is raised and the old value stays.
        const QString name = sent.left(sent.indexOf(u'('));
        refuse(qPrintable(name), 6);
        // A second player with the same presets is loaded after the refusal is set, so the refused
        // setter is the first call it makes.
        p.DeInitModule();
        TElPlayer q;
        q.setStartPos(2);
        q.setEndPos(9);
        q.setBuffersCount(3);
        q.setBufferSize(100);
        loadStub(q);
        auto values = [&q] {
            return QStringList{QString::number(q.InputMode()),  q.InputName(),
                               QString::number(q.OutputMode()), q.OutputName(),
                               QString::number(q.StartPos()),   QString::number(q.EndPos()),
                               QString::number(q.Priority()),   QString::number(q.BuffersCount()),
                               QString::number(q.BufferSize()), QString::number(q.OutputDevNum())};
        };
        const QStringList old = values();
        QString message;
        // The setter raises the module's code 6 and stores nothing.
        const int code = raisedCode([&] { kSetters[size_t(property)](q); }, &message);
        QCOMPARE(code, 6);
        QCOMPARE(message, QStringLiteral("Output device failure"));
        // lastErrorCode keeps the module's code after the refusal.
        QCOMPARE(q.lastErrorCode(), 6);
        // All ten values read the same as before the refused call.
        QCOMPARE(values(), old);
    }

    void refusingModule()
    {
        TElPlayer p;
        // Set before InitModule, so it is only stored and the refusing module never sees it.
        p.setInputName(QStringLiteral("before.mp3"));
        p.setPathToDLL(testModule("refuses"));
        p.InitModule();
        QString message;
        // The refuses module rejects the input name with code 5, so the raised text is Input
        // stream failure.
        QCOMPARE(raisedCode([&] { p.setInputName(QStringLiteral("after.mp3")); }, &message), 5);
        QCOMPARE(message, QStringLiteral("Input stream failure"));
        QCOMPARE(p.InputName(), QStringLiteral("before.mp3"));
        // Open sends the name again, and so fails the same way.
        QCOMPARE(raisedCode([&] { p.Open(); }), 5);
    }

    void refusedWithCodeZero()
    {
        TElPlayer p;
        loadStub(p);
        refuse("ESSetOutputName", 0);
        QString message;
        // A refusal with code 0 still raises, with the text No error, and the new name is not
        // stored; compare openInitStreamPlayFailures, where code 0 raises nothing.
        QCOMPARE(raisedCode([&] { p.setOutputName(QStringLiteral("x.wav")); }, &message), 0);
        QCOMPARE(message, QStringLiteral("No error"));
        QCOMPARE(p.OutputName(), QString());
    }

    void openSwallowsARefusedPriority()
    {
        TElPlayer p;
        loadStub(p);
        refuse("ESSetPriority", 1);
        p.Open();
        // A refused priority does not stop Open: the priority is sent again as 0 and ESOpen
        // follows without any exception.
        QVERIFY(log().endsWith(QLatin1String("ESSetPriority(0);ESOpen;")));
    }

    void openInitStreamPlayFailures_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("moduleCode");
        QTest::addColumn<int>("raised");
        // Three rows per entry: code 5 is raised as 5, while codes 0 and -2 raise nothing;
        // lastErrorCode records the module's code either way.
        for (const char *e : {"ESOpen", "ESInitStream", "ESPlay"}) {
            QTest::addRow("%s code 5", e) << QString::fromLatin1(e) << 5 << 5;
            QTest::addRow("%s code 0", e) << QString::fromLatin1(e) << 0 << -1000;
            QTest::addRow("%s code -2", e) << QString::fromLatin1(e) << -2 << -1000;
        }
    }
    void openInitStreamPlayFailures()
    {
        QFETCH(QString, entry);
        QFETCH(int, moduleCode);
        QFETCH(int, raised);
        TElPlayer p;
        loadStub(p);
        refuse(qPrintable(entry), moduleCode);
        const int code = raisedCode([&] {
            if (entry == QLatin1String("ESOpen"))
                p.Open();
            else if (entry == QLatin1String("ESInitStream"))
                p.InitStream();
            else
                p.Play();
        });
        QCOMPARE(code, raised);
        QCOMPARE(p.lastErrorCode(), moduleCode);
        // Nothing about the volume after a failed start.
        QVERIFY(!log().contains(QLatin1String("ESCanSetVolume")));
    }

    void volumeAfterPlay_data()
    {
        QTest::addColumn<int>("canSet");
        QTest::addColumn<QString>("refused");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("raised");
        QTest::addColumn<int>("setCalls");
        // A settable volume is read back and set once; a refused query with code 6 raises 6, one
        // with code 0 raises nothing, and neither sets the volume.
        QTest::newRow("settable") << 1 << QString() << 0 << -1000 << 1;
        QTest::newRow("not settable") << 0 << QString() << 0 << -1000 << 0;
        QTest::newRow("query fails with a code") << 1 << "ESCanSetVolume" << 6 << 6 << 0;
        QTest::newRow("query fails without a code") << 1 << "ESCanSetVolume" << 0 << -1000 << 0;
    }
    void volumeAfterPlay()
    {
        QFETCH(int, canSet);
        QFETCH(QString, refused);
        QFETCH(int, code);
        QFETCH(int, raised);
        QFETCH(int, setCalls);
        TElPlayer p;
        p.setOutputMode(omFile);
        loadStub(p);
        m_state->canSetVolume = canSet;
        // The two halves differ, so a swap of the halves would show in the checks below.
        m_state->volume = 0xBEEF1234u;
        if (!refused.isEmpty())
            refuse(qPrintable(refused), code);
        QCOMPARE(raisedCode([&] { p.Play(); }), raised);
        QCOMPARE(m_state->volumeSetCalls, setCalls);
        if (setCalls) {
            // The first half is the low 16 bits of 0xBEEF1234, 0x1234, and the second the high 16
            // bits, 0xBEEF.
            QCOMPARE(p.volumeFirstHalf(), quint16(0x1234));
            QCOMPARE(p.volumeSecondHalf(), quint16(0xBEEF));
            // The volume goes back as it was read: starting playback must not swap channels.
            QCOMPARE(m_state->volumeSet, 0xBEEF1234u);
        }
    }

    void getVolume_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("raised");
        QTest::addColumn<int>("result");
        // File output returns the low half, 0x1234. On device output a failure raises the module's
        // code, even 0; file and callback outputs raise nothing and return 0.
        QTest::newRow("read") << int(omFile) << false << 0 << -1000 << 0x1234;
        QTest::newRow("device fails with a code") << int(omMMSystem) << true << 6 << 6 << 0;
        QTest::newRow("device fails without a code") << int(omMMSystem) << true << 0 << 0 << 0;
        QTest::newRow("file fails") << int(omFile) << true << 6 << -1000 << 0;
        QTest::newRow("callback fails") << int(omCallback) << true << 6 << -1000 << 0;
    }
    void getVolume()
    {
        QFETCH(int, mode);
        QFETCH(bool, fails);
        QFETCH(int, code);
        QFETCH(int, raised);
        QFETCH(int, result);
        TElPlayer p;
        p.setOutputMode(TElSOutputMode(mode));
        loadStub(p);
        m_state->volume = 0xBEEF1234u;
        if (fails)
            refuse("ESGetVolume", code);
        int got = -1;
        QCOMPARE(raisedCode([&] { got = p.GetVolume(); }), raised);
        if (raised == -1000)
            QCOMPARE(got, result);
    }

    void equalizer()
    {
        TElPlayer p;
        p.setUseEqualizer(true);
        loadStub(p);
        QCOMPARE(p.UseEqualizer(), true);

        // A module without an equaliser: nothing is sent, nothing changes.
        m_state->hasEQ = 0;
        // With HasEQ false, setUseEqualizer sends nothing and the stored value stays true.
        QCOMPARE(p.HasEQ(), false);
        p.setUseEqualizer(false);
        QVERIFY(!log().contains(QLatin1String("ESUseEQ")));
        QCOMPARE(p.UseEqualizer(), true);

        m_state->hasEQ = 1;
        QCOMPARE(p.HasEQ(), true);
        p.setUseEqualizer(false);
        QVERIFY(log().endsWith(QLatin1String("ESHasEQ;ESUseEQ(0);")));
        QCOMPARE(p.UseEqualizer(), false);

        // A refusal with code 3 raises 3, and the value stays false.
        refuse("ESUseEQ", 3);
        QCOMPARE(raisedCode([&] { p.setUseEqualizer(true); }), 3);
        QCOMPARE(p.UseEqualizer(), false);
    }

    void textProperties()
    {
        TElPlayer p;
        loadStub(p);
        QCOMPARE(p.ModuleName(), QStringLiteral("testmodule"));
        QCOMPARE(p.About(), QStringLiteral("Test module for the player"));
        QCOMPARE(p.Extensions(), QStringLiteral("tst;tmp"));
        // The stub's own name, description, extensions and version.
        QCOMPARE(p.Version(), 42);

        // When the module's text calls fail, the player falls back to these texts.
        m_state->textFails = 1;
        QCOMPARE(p.ModuleName(), QStringLiteral("Unknown module"));
        QCOMPARE(p.About(), QStringLiteral("Unknown module ... "));
        QCOMPARE(p.Extensions(), QString());

        // A module that leaves its text unterminated still gives a text, and no more.
        m_state->textFails = 0;
        m_state->textLengthLies = 1;
        QCOMPARE(p.ModuleName(), QStringLiteral("testmodule"));
    }

    void callbacksWithoutEvents()
    {
        TElPlayer p;
        loadStub(p);
        // With callbacksOnPlay the stub calls every callback during Play; the results are preset
        // to -1 so a callback that was never called would show.
        m_state->callbacksOnPlay = 1;
        for (int &r : m_state->callbackResults)
            r = -1;
        p.Play();
        // No output events are set, so output callbacks are switched off.
        QVERIFY(log().contains(QLatin1String("ESUseOutCB(0)")));
        for (int i = 0; i < TM_CB_COUNT; ++i)
            QVERIFY2(m_state->callbackResults[i] == 0, qPrintable(QString::number(i)));
    }

    void callbacksWithEvents()
    {
        TElPlayer p;
        QStringList calls;
        // The ok flag arrives preset: true for the output events and for close, false for open, as
        // the checks inside show.
        p.OnOutputInit = [&](TElPlayer *s, bool &ok) {
            QCOMPARE(s, &p);
            QVERIFY(ok); // preset true
            calls << QStringLiteral("init");
        };
        p.OnOutputDone = [&](TElPlayer *, bool &ok) {
            QVERIFY(ok);
            calls << QStringLiteral("done");
        };
        p.OnOutput = [&](TElPlayer *, void *data, int bits, int channels, int rate, int size, bool &ok) {
            QVERIFY(ok);
            calls << QStringLiteral("data %1 %2 %3 %4 %5")
                         .arg(int(static_cast<unsigned char *>(data)[0]))
                         .arg(bits)
                         .arg(channels)
                         .arg(rate)
                         .arg(size);
        };
        p.OnInputOpen = [&](TElPlayer *, int &user, bool &canSetPos, bool &ok) {
            QVERIFY(!ok); // preset false
            QCOMPARE(user, 7);
            user = 99;
            canSetPos = true;
            ok = true;
        };
        p.OnInputGetSize = [&](TElPlayer *, int user, int &size, bool &ok) {
            QCOMPARE(user, 99);
            size = 1234;
            ok = true;
        };
        // The seek event moves the position to 510 but refuses, so the stub gets 0 as the result
        // yet still sees the position.
        p.OnInputSeek = [&](TElPlayer *, int, int &pos, int mode, bool &ok) {
            QCOMPARE(pos, 10);
            QCOMPARE(mode, 1);
            pos = 510;
            ok = false; // refuses
        };
        p.OnInputRead = [&](TElPlayer *, int, void *buffer, int toRead, int &read, bool &ok) {
            QCOMPARE(toRead, 16);
            memset(buffer, 'x', 3);
            read = 3;
            ok = true;
        };
        p.OnInputClose = [&](TElPlayer *, int user, bool &ok) {
            QCOMPARE(user, 99);
            QVERIFY(ok); // preset true
            // The exception must not reach the module: the close callback reports failure, 0,
            // instead.
            throw std::runtime_error("an event that fails must not reach the module");
        };
        loadStub(p);
        m_state->callbacksOnPlay = 1;
        p.Play();
        QVERIFY(log().contains(QLatin1String("ESUseOutCB(1)")));
        // The stub's data call hands over a buffer starting with byte 1, 16 bits, 2 channels,
        // 44100 Hz and 8 bytes.
        QCOMPARE(calls,
                 (QStringList{QStringLiteral("init"), QStringLiteral("data 1 16 2 44100 8"), QStringLiteral("done")}));
        // 1 means the callback reported success, 0 failure.
        const int *r = m_state->callbackResults;
        QCOMPARE(r[TM_CB_OUT_INIT], 1);
        QCOMPARE(r[TM_CB_OUT_DATA], 1);
        QCOMPARE(r[TM_CB_OUT_DONE], 1);
        QCOMPARE(r[TM_CB_IN_OPEN], 1);
        QCOMPARE(m_state->inputData, 99);
        QCOMPARE(int(m_state->canSetPos), 1);
        QCOMPARE(r[TM_CB_IN_GETSIZE], 1);
        QCOMPARE(m_state->sizeReported, 1234);
        QCOMPARE(r[TM_CB_IN_SEEK], 0);
        QCOMPARE(m_state->seekReported, 510);
        QCOMPARE(r[TM_CB_IN_READ], 1);
        QCOMPARE(m_state->bytesRead, 3);
        QCOMPARE(r[TM_CB_IN_CLOSE], 0);
    }

    void outputCallbacksNeedAllThree()
    {
        TElPlayer p;
        // OnOutputDone is not set, so the output callbacks stay off even with two of the three
        // events present.
        p.OnOutput = [](TElPlayer *, void *, int, int, int, int, bool &) {};
        p.OnOutputInit = [](TElPlayer *, bool &) {};
        loadStub(p);
        p.Play();
        QVERIFY(log().contains(QLatin1String("ESUseOutCB(0)")));
    }

    void wndProc()
    {
        TElPlayer p;
        QCOMPARE(p.WndProc(0x0011, 0, 0), qintptr(1)); // may the session end? yes
        QCOMPARE(p.WndProc(0x0010, 0, 0), qintptr(0));
    }

    // --- the real module ---------------------------------------------------------------

    void realModuleDescribesItself()
    {
        MB_REQUIRE_PROGRAM_DIR();
        TElPlayer p;
        p.setPathToDLL(elampPath());
        p.InitModule();
        QCOMPARE(p.Initialized(), true);
        QCOMPARE(p.ModuleName(), QStringLiteral("elamp"));
        // The real module describes itself as built on mpg123 and lists mp3 among its extensions.
        QVERIFY(p.About().contains(QLatin1String("mpg123")));
        QVERIFY(p.Extensions().split(u';').contains(QStringLiteral("mp3")));
        QCOMPARE(p.Version(), 100);
        QCOMPARE(p.HasEQ(), true);
        p.setUseEqualizer(true);
        QCOMPARE(p.UseEqualizer(), true);
        // Mode 0 before anything has been opened.
        QCOMPARE(p.GetPlayerMode(), 0);
        bool canSet = true;
        // The query itself succeeds while reporting through its argument that the volume cannot be
        // set.
        QVERIFY(p.CanSetVolume(canSet));
        QCOMPARE(canSet, false);
    }

    void realModuleRules_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("code");
        // Expected codes from the table in exceptionMessages: 1 not implemented, 2 incorrect mode,
        // 5 input stream, 6 output device, 9 missing callback.
        QTest::newRow("sound device output") << 0 << 1;
        QTest::newRow("open without an input name") << 1 << 5;
        QTest::newRow("open a missing file") << 2 << 5;
        QTest::newRow("play before open") << 3 << 2;
        QTest::newRow("init stream before open") << 4 << 2;
        QTest::newRow("play without an output name") << 5 << 6;
        QTest::newRow("callback input without events") << 6 << 5;
        QTest::newRow("callback output without events") << 7 << 9;
        QTest::newRow("output folder missing") << 8 << 6;
    }
    void realModuleRules()
    {
        MB_REQUIRE_PROGRAM_DIR();
        QFETCH(int, step);
        QFETCH(int, code);
        QTemporaryDir tmp;
        const QString mp3 = tmp.filePath(QStringLiteral("a.mp3"));
        QString error;
        QVERIFY2(AudioFixtures::makeMp3(mp3, AudioFixtures::tone(22050, 1, 0.3, 440),
                                        {QStringLiteral("-b"), QStringLiteral("32")}, &error),
                 qPrintable(error));
        TElPlayer p;
        p.setPathToDLL(elampPath());
        // Set before InitModule, so the module starts on file output and only step 0 asks for the
        // sound device.
        p.setOutputMode(omFile);
        p.InitModule();
        const int raised = raisedCode([&] {
            switch (step) {
            case 0:
                p.setOutputMode(omMMSystem);
                break;
            case 1:
                p.Open();
                break;
            case 2:
                p.setInputName(tmp.filePath(QStringLiteral("missing.mp3")));
                p.Open();
                break;
            case 3:
                p.Play();
                break;
            case 4:
                p.InitStream();
                break;
            case 5:
                p.setInputName(mp3);
                p.Open();
                p.InitStream();
                p.Play();
                break;
            case 6:
                p.setInputMode(imCallback);
                p.Open();
                break;
            case 7:
                p.setOutputMode(omCallback);
                p.setInputName(mp3);
                p.Open();
                p.InitStream();
                p.Play();
                break;
            case 8:
                p.setInputName(mp3);
                p.Open();
                p.InitStream();
                p.setOutputName(tmp.filePath(QStringLiteral("no/such/folder/a.wav")));
                p.Play();
                break;
            }
        });
        QCOMPARE(raised, code);
        // A failed call leaves the module loaded.
        QCOMPARE(p.Initialized(), true);
    }

    // Input from memory through the input events, samples out through the output events.
    void realModuleThroughCallbacks()
    {
        MB_REQUIRE_PROGRAM_DIR();
        QTemporaryDir tmp;
        const QString mp3 = tmp.filePath(QStringLiteral("a.mp3"));
        const AudioFixtures::Pcm source = AudioFixtures::tone(44100, 2, 1.0, 500);
        QString error;
        QVERIFY2(AudioFixtures::makeMp3(mp3, source, {QStringLiteral("-b"), QStringLiteral("128")}, &error),
                 qPrintable(error));
        QFile f(mp3);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();

        TElPlayer p;
        qint64 pos = 0;
        bool opened = false, closed = false, initDone = false, doneDone = false;
        AudioFixtures::Pcm decoded;
        p.OnInputOpen = [&](TElPlayer *, int &user, bool &canSetPos, bool &ok) {
            // The user value 5 is handed back to the close event, which checks it.
            user = 5;
            canSetPos = true;
            opened = ok = true;
        };
        p.OnInputClose = [&](TElPlayer *, int user, bool &) { closed = user == 5; };
        p.OnInputGetSize = [&](TElPlayer *, int, int &size, bool &ok) {
            size = int(bytes.size());
            ok = true;
        };
        p.OnInputSeek = [&](TElPlayer *, int, int &newPos, int mode, bool &ok) {
            // Mode 0 seeks from the start, 1 from the current position and any other from the end;
            // the result is clamped to the data and reported back, e.g. mode 2 with 0 gives the
            // size.
            const qint64 base = mode == 0 ? 0 : mode == 1 ? pos : bytes.size();
            pos = std::clamp<qint64>(base + newPos, 0, bytes.size());
            newPos = int(pos);
            ok = true;
        };
        p.OnInputRead = [&](TElPlayer *, int, void *buffer, int toRead, int &read, bool &ok) {
            // Reads up to what remains, so a read at the end returns 0 bytes.
            read = int(std::min<qint64>(toRead, bytes.size() - pos));
            memcpy(buffer, bytes.constData() + pos, size_t(read));
            pos += read;
            ok = true;
        };
        p.OnOutputInit = [&](TElPlayer *, bool &) { initDone = true; };
        p.OnOutputDone = [&](TElPlayer *, bool &) { doneDone = true; };
        p.OnOutput = [&](TElPlayer *, void *data, int bits, int channels, int rate, int size, bool &ok) {
            // Accepts only 16-bit stereo at 44.1 kHz in whole frames of 4 bytes.
            ok = bits == 16 && channels == 2 && rate == 44100 && size % 4 == 0;
            const qint16 *s = static_cast<const qint16 *>(data);
            // size is in bytes, so size / 2 gives the number of 16-bit samples.
            decoded.samples.append(QVector<qint16>(s, s + size / 2));
        };
        decoded.rate = 44100;
        decoded.channels = 2;
        p.setPathToDLL(elampPath());
        p.setInputMode(imCallback);
        p.setOutputMode(omCallback);
        p.InitModule();
        p.Open();
        p.InitStream();
        p.Play();
        QElapsedTimer clock;
        clock.start();
        // Polls the low byte of the mode until it reads 3, the end, for at most 30 s.
        while ((p.GetPlayerMode() & 0xFF) != 3 && clock.elapsed() < 30000)
            QThread::msleep(2);
        QCOMPARE(p.GetPlayerMode(), 3);
        QCOMPARE(p.QueryLastError(), 0);
        p.DeInitModule();
        QVERIFY(opened && closed && initDone && doneDone);
        // The same length tolerance of one mp3 frame as in the conversion tests, and 30 dB at 128
        // kbit/s.
        QVERIFY(qAbs(decoded.frames() - source.frames()) <= 1152);
        QVERIFY(AudioFixtures::snrDb(source, decoded, 1200) > 30.0);
    }
};

QTEST_GUILESS_MAIN(TestAudioPlayer)
#include "test_audio_player.moc"
