// Built several times with different defaults:
//   TM_LACKS_ENTRY   - exports every entry point but ESEQ
//   TM_INIT_FAILS    - ESInitModule answers 0
//   TM_REFUSES       - refuses ESSetInputName with code 5
// and without any of them as the scriptable stub.

#include "installation/elsmodule.h"
#include "audio_testmodule.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

extern "C" {
ES_ENTRY_POINTS(ES_DECLARE_ENTRY)
ES_EXPORT TMState *TMGetState(void);
}

namespace {

// Zero-fills the whole struct, so the log and refuse strings start empty and terminated and every
// counter and flag starts at 0, then applies the build's defaults.
TMState makeState()
{
    TMState s;
    std::memset(&s, 0, sizeof s);
    s.modeAfterPlay = ES_MODE_STOPPED;
#ifdef TM_INIT_FAILS
    s.initFails = 1;
#endif
#ifdef TM_REFUSES
    // Names are wrapped in semicolons so refused() matches whole names only: ";ESSetInput;" is not
    // found in ";ESSetInputName;".
    std::strcpy(s.refuse, ";ESSetInputName;");
    s.refuseCode = ES_ERR_INPUT;
#endif
    return s;
}

// Initialized once when the library loads and kept while it stays loaded, so counters and the log
// accumulate across every init and deinit.
TMState g_state = makeState();
// Only the address of this variable is used, as the one handle ESInitModule hands out.
int g_instanceTag;
// Reset by ESInitModule and changed by ESOpen and ESPlay, for every handle alike.
int g_mode = ES_MODE_CLOSED;
// The callbacks are stored by ESSetOutCB and ESSetInCB and called unchecked by ESPlay, so a test
// setting callbacksOnPlay must register both sets first.
ESOutDataProc g_outData;
ESOutActionProc g_outAction;
void *g_outUser;
ESInOpenProc g_inOpen;
ESInCloseProc g_inClose;
ESInGetSizeProc g_inGetSize;
ESInSeekProc g_inSeek;
ESInReadProc g_inRead;
void *g_inUser;
// Set only by an accepted ESSetOutputName; ESPlay writes the tiny wav under this name.
std::string g_outputName;

// Writes the fixed 48-byte table as a whole file; a failed open leaves nothing written and reports
// nothing.
void writeTinyWav(const std::string &name)
{
    static const unsigned char wav[48] = {
        'R',  'I',  'F', 'F', 40,   0,    0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0,
        0x44, 0xAC, 0,   0,   0x88, 0x58, 1, 0, 2,   0,   16,  0,   'd', 'a', 't', 'a', 4,  0, 0, 0, 1, 0, 2, 0};
    if (FILE *f = std::fopen(name.c_str(), "wb")) {
        std::fwrite(wav, 1, sizeof wav, f);
        std::fclose(f);
    }
}

void logCall(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Formats into 256 bytes, truncating longer entries, then appends the entry and a ';' to the log;
// once the log is full later entries are cut off rather than overflowing it.
void logCall(const char *format, ...)
{
    char entry[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(entry, sizeof entry, format, args);
    va_end(args);
    const size_t used = std::strlen(g_state.log);
    std::snprintf(g_state.log + used, sizeof g_state.log - used, "%s;", entry);
}

// A refusal also sets lastError to refuseCode; nothing else changes lastError, so it keeps the
// last refusal's code.
bool refused(const char *name)
{
    char key[96];
    std::snprintf(key, sizeof key, ";%s;", name);
    if (std::strstr(g_state.refuse, key)) {
        g_state.lastError = g_state.refuseCode;
        return true;
    }
    return false;
}

// Only the address ESInitModule returned counts; any other pointer, including null, is invalid.
bool valid(ESHandle h)
{
    return h == &g_instanceTag;
}

ESBool answer(const char *name)
{
    return refused(name) ? 0 : 1;
}

// Two-call protocol: a null buffer asks for the length without terminator, then a buffer of *size
// bytes receives the text. For "testmodule" (10), size 10 fails and 11 succeeds. textFails affects
// only the second call; textLengthLies reports 1010 and copies the 10 bytes with no terminator.
ESBool text(const char *value, char *buffer, ESInt *size)
{
    const ESInt length = ESInt(std::strlen(value));
    if (!buffer) {
        *size = g_state.textLengthLies ? length + 1000 : length;
        return 1;
    }
    if (g_state.textFails)
        return 0;
    if (g_state.textLengthLies) {
        std::memcpy(buffer, value, size_t(length)); // and no terminator
        return 1;
    }
    if (*size < length + 1)
        return 0;
    std::memcpy(buffer, value, size_t(length) + 1);
    return 1;
}

} // namespace

extern "C" {

// Hands out the state's address, so the test reads results and scripts behaviour by writing to it
// directly.
ES_EXPORT TMState *TMGetState(void)
{
    return &g_state;
}

// Every call is counted and logged, even a failing one; liveInstances rises only on success, and
// every success returns the same handle.
ESHandle ES_CALL ESInitModule(void)
{
    ++g_state.initCalls;
    logCall("ESInitModule");
    if (g_state.initFails)
        return nullptr;
    ++g_state.liveInstances;
    g_mode = ES_MODE_CLOSED;
    return &g_instanceTag;
}

// A handle that is not the module's is ignored and not counted.
void ES_CALL ESDeInitModule(ESHandle h)
{
    if (!valid(h))
        return;
    ++g_state.deinitCalls;
    --g_state.liveInstances;
    logCall("ESDeInitModule");
}

// An invalid handle answers ES_ERR_HANDLE instead of the stored error.
ESInt ES_CALL ESLastError(ESHandle h)
{
    return valid(h) ? g_state.lastError : ES_ERR_HANDLE;
}
// The mode is global, so the handle is not looked at.
ESInt ES_CALL ESGetPlayerMode(ESHandle)
{
    return g_mode;
}
ESInt ES_CALL ESGetVersion(void)
{
    return 42;
}
ESBool ES_CALL ESGetAbout(char *b, ESInt *s)
{
    return text("Test module for the player", b, s);
}
ESBool ES_CALL ESGetName(char *b, ESInt *s)
{
    return text("testmodule", b, s);
}
ESBool ES_CALL ESGetExts(char *b, ESInt *s)
{
    return text("tst;tmp", b, s);
}

// Generates setters that log "Name(value)" and succeed unless the name is listed in refuse; the
// value is otherwise ignored.
#define LOGGED_INT(name)                                                                                               \
    ESBool ES_CALL name(ESHandle, ESInt v)                                                                             \
    {                                                                                                                  \
        logCall(#name "(%d)", v);                                                                                      \
        return answer(#name);                                                                                          \
    }
LOGGED_INT(ESSetInputMode)
LOGGED_INT(ESSetOutputMode)
LOGGED_INT(ESSetDevNum)
LOGGED_INT(ESSetOutputDev)
LOGGED_INT(ESSetPriority)
LOGGED_INT(ESSetPos)
#undef LOGGED_INT

#define LOGGED_NAME(name)                                                                                              \
    ESBool ES_CALL name(ESHandle, const char *v)                                                                       \
    {                                                                                                                  \
        logCall(#name "(%s)", v ? v : "<null>");                                                                       \
        return answer(#name);                                                                                          \
    }
LOGGED_NAME(ESSetInputName)
#undef LOGGED_NAME

ESBool ES_CALL ESSetOutputName(ESHandle, const char *v)
{
    // Logged before the refusal check, so refused calls appear in the log too; a null name is
    // stored as empty.
    logCall("ESSetOutputName(%s)", v ? v : "<null>");
    if (refused("ESSetOutputName"))
        return 0;
    g_outputName = v ? v : "";
    return 1;
}

#define LOGGED_PLAIN(name)                                                                                             \
    ESBool ES_CALL name(ESHandle)                                                                                      \
    {                                                                                                                  \
        logCall(#name);                                                                                                \
        return answer(#name);                                                                                          \
    }
// Entry points without arguments: logged, then refusable like the rest.
LOGGED_PLAIN(ESClose)
LOGGED_PLAIN(ESCanPause)
LOGGED_PLAIN(ESPause)
LOGGED_PLAIN(ESResume)
LOGGED_PLAIN(ESStop)
LOGGED_PLAIN(ESCanSetPos)
LOGGED_PLAIN(ESInitStream)
#undef LOGGED_PLAIN

ESBool ES_CALL ESOpen(ESHandle)
{
    logCall("ESOpen");
    if (refused("ESOpen"))
        return 0;
    // The mode turns opened only when the call is not refused.
    g_mode = ES_MODE_OPENED;
    return 1;
}

ESBool ES_CALL ESPlay(ESHandle)
{
    logCall("ESPlay");
    if (refused("ESPlay"))
        return 0;
    // The mode after play is scripted through modeAfterPlay, stopped by default.
    g_mode = g_state.modeAfterPlay;
    if (g_state.writeWav)
        writeTinyWav(g_outputName);
    // Calls each callback once in TMCallback order and stores each result at that index, so the
    // test can check what the player answered.
    if (g_state.callbacksOnPlay) {
        int *r = g_state.callbackResults;
        unsigned char samples[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        r[TM_CB_OUT_INIT] = g_outAction(1, g_outUser);
        // The data callback gets an 8-byte buffer with the remaining arguments fixed as written;
        // only its result is kept.
        r[TM_CB_OUT_DATA] = g_outData(samples, 16, 2, 44100, sizeof samples, g_outUser);
        r[TM_CB_OUT_DONE] = g_outAction(0, g_outUser);
        // Preset values (7, not seekable, size -1, read count -1) show afterwards whether the
        // callbacks overwrote them; pos goes in as 10 and is read back.
        ESInt input = 7;
        ESBool seekable = 0;
        r[TM_CB_IN_OPEN] = g_inOpen(g_inUser, &input, &seekable);
        g_state.inputData = input;
        g_state.canSetPos = seekable;
        ESInt size = -1;
        r[TM_CB_IN_GETSIZE] = g_inGetSize(g_inUser, input, &size);
        g_state.sizeReported = size;
        ESInt pos = 10;
        r[TM_CB_IN_SEEK] = g_inSeek(g_inUser, input, &pos, 1);
        g_state.seekReported = pos;
        char buffer[16] = {};
        ESInt got = -1;
        // The bytes read are discarded; only the reported count is kept.
        r[TM_CB_IN_READ] = g_inRead(g_inUser, input, buffer, sizeof buffer, &got);
        g_state.bytesRead = got;
        r[TM_CB_IN_CLOSE] = g_inClose(g_inUser, input);
    }
    return 1;
}

// Position and size always answer 0.
ESInt ES_CALL ESGetPos(ESHandle)
{
    return 0;
}
ESInt ES_CALL ESGetSize(ESHandle)
{
    return 0;
}

ESBool ES_CALL ESSetBuffers(ESHandle, ESInt count, ESInt size)
{
    logCall("ESSetBuffers(%d,%d)", count, size);
    return answer("ESSetBuffers");
}

ESBool ES_CALL ESSetLimits(ESHandle, ESInt start, ESInt end)
{
    logCall("ESSetLimits(%d,%d)", start, end);
    return answer("ESSetLimits");
}

// Never refusable; the stored callbacks replace any earlier set.
ESBool ES_CALL ESSetOutCB(ESHandle, ESOutDataProc data, ESOutActionProc action, void *user)
{
    g_outData = data;
    g_outAction = action;
    g_outUser = user;
    logCall("ESSetOutCB");
    return 1;
}

ESBool ES_CALL ESSetInCB(ESHandle, ESInOpenProc open, ESInCloseProc close, ESInGetSizeProc getSize, ESInSeekProc seek,
                         ESInReadProc read, void *user)
{
    g_inOpen = open;
    g_inClose = close;
    g_inGetSize = getSize;
    g_inSeek = seek;
    g_inRead = read;
    g_inUser = user;
    logCall("ESSetInCB");
    return 1;
}

// Refusable; the volume is written only on success.
ESBool ES_CALL ESGetVolume(ESHandle, uint32_t *volume)
{
    logCall("ESGetVolume");
    if (refused("ESGetVolume"))
        return 0;
    *volume = g_state.volume;
    return 1;
}

// Never refusable; records the last value and counts the calls.
ESBool ES_CALL ESSetVolume(ESHandle, uint32_t volume)
{
    logCall("ESSetVolume(%08x)", volume);
    g_state.volumeSet = volume;
    ++g_state.volumeSetCalls;
    return 1;
}

// The flag is filled before the refusal check, so a refused call still sets it.
ESBool ES_CALL ESCanSetVolume(ESHandle, ESBool *canSet)
{
    logCall("ESCanSetVolume");
    *canSet = ESBool(g_state.canSetVolume);
    return answer("ESCanSetVolume");
}

// Both info entry points always fail and leave the buffer untouched.
ESBool ES_CALL ESGetInfo1(ESHandle, char *, ESInt *)
{
    return 0;
}
ESBool ES_CALL ESGetInfo2(ESHandle, char *, ESInt *)
{
    return 0;
}

// Stores the window pointer for the test to compare with what the player passed.
ESBool ES_CALL ESSetWindow(ESHandle, void *window)
{
    g_state.window = window;
    logCall("ESSetWindow");
    return 1;
}

// Always succeeds and does not gate the callbacks; ESPlay calls them only when callbacksOnPlay is
// set.
ESBool ES_CALL ESUseOutCB(ESHandle, ESBool use)
{
    logCall("ESUseOutCB(%d)", use);
    return 1;
}

ESBool ES_CALL ESUseEQ(ESHandle, ESBool use)
{
    logCall("ESUseEQ(%d)", use);
    return answer("ESUseEQ");
}

// Always succeeds, filling the flag from hasEQ.
ESBool ES_CALL ESHasEQ(ESHandle, ESBool *has)
{
    logCall("ESHasEQ");
    *has = ESBool(g_state.hasEQ);
    return 1;
}

#ifndef TM_LACKS_ENTRY
// Left out of the TM_LACKS_ENTRY build, so that module lacks this one export.
ESBool ES_CALL ESEQ(ESHandle, ESInt band, ESInt value)
{
    logCall("ESEQ(%d,%d)", band, value);
    return 1;
}
#endif

} // extern "C"
