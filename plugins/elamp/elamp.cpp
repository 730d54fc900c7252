// elamp.esp: the mp3 decoder plug-in module, on libmpg123.
//
// Decodes MPEG audio layers 1 to 3 from a file (or from the player's input callbacks)
// into a 16-bit PCM wav file with the source's rate and channels (or into the player's
// output callbacks). Decoding runs on a thread of its own once ESPlay returns; the
// caller polls ESGetPlayerMode until it reports ES_MODE_STOPPED and then asks
// ESLastError whether it ended well.
//
// A wav file is written under a temporary name beside its target and renamed to the
// target only once it is complete and flushed to disk, so the target name never holds
// half a file. Sound devices are not supported (output modes 0 and 2): code 1.

#include "installation/elsmodule.h"

#include <mpg123.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

extern "C" {
ES_ENTRY_POINTS(ES_DECLARE_ENTRY)
}

namespace {

// Returned unchanged by ESGetVersion.
constexpr ESInt kVersion = 100; // 1.00
const char kName[] = "elamp";
const char kAbout[] = "elamp - MPEG audio layer 1/2/3 decoder (libmpg123), writes 16-bit PCM wav files";
// Semicolon-separated list, handed to the player through ESGetExts and copyText.
const char kExtensions[] = "mp3;mp2;mp1;mpa";

// Decode buffer size used until ESSetBuffers sets another; ESSetBuffers clamps its product into
// the range of the next two constants.
constexpr size_t kDefaultBufferBytes = 256 * 1024;
constexpr size_t kMinBufferBytes = 16 * 1024;
constexpr size_t kMaxBufferBytes = 16 * 1024 * 1024;
// One gain factor per band, indices 0..31 as mpg123_eq takes them; eq[] holds one factor for each.
constexpr int kEqBands = 32;
// A 12-byte RIFF header, a 24-byte fmt chunk and an 8-byte data chunk header, exactly as wavHeader
// writes them.
constexpr size_t kWavHeaderBytes = 44;
// The RIFF size field stores 36 + data bytes, so data may grow to 0xFFFFFFFF - 36 before that sum
// overflows 32 bits; decodeLoop fails with ES_ERR_OUTPUT rather than pass it.
constexpr uint64_t kMaxWavData = 0xFFFFFFFFull - 36; // what the RIFF size fields can hold

// One per ESInitModule handle. It holds the settings the setter entry points write, the open
// decoder, and the state shared between the caller's thread and the decoding thread. That shared
// state is either atomic or guarded by decoderLock or pauseLock.
struct Instance
{
    // Settings, as the player sends them.
    ESInt inputMode = ES_INPUT_FILE;
    ESInt outputMode = ES_OUTPUT_FILE;
    std::string inputName;
    std::string outputName;
    ESInt device = -1;
    ESInt priority = 0;
    // Milliseconds; ESPlay converts both positions to samples at the stream's rate.
    ESInt startPos = 0;
    // 0 means to the end; otherwise ESSetLimits requires it to be above startPos.
    ESInt endPos = 0;
    size_t bufferBytes = kDefaultBufferBytes;
    // ESPlay refuses callback output unless ESUseOutCB has set this.
    bool useOutputCallbacks = false;
    void *window = nullptr;
    ESOutDataProc outData = nullptr;
    ESOutActionProc outAction = nullptr;
    void *outUser = nullptr;
    ESInOpenProc inOpen = nullptr;
    ESInCloseProc inClose = nullptr;
    ESInGetSizeProc inGetSize = nullptr;
    ESInSeekProc inSeek = nullptr;
    ESInReadProc inRead = nullptr;
    void *inUser = nullptr;
    bool eqOn = false;
    // Gain factors, 1.0 for unchanged; ESEQ stores percent / 100.
    double eq[kEqBands];

    // The open input.
    std::mutex decoderLock; // libmpg123 handles are not shared between threads unguarded
    // Replaced by newDecoder on every ESOpen and deleted only in ESDeInitModule.
    mpg123_handle *mh = nullptr;
    // True from a successful ESOpen until closeInput; the position, size and info entry points
    // check it before touching mh.
    bool inputOpen = false;
    // Tells closeInput whether the player's close callback must be called.
    bool callbackInput = false;
    // Set by inOpen and passed back to every input callback.
    ESInt inputHandle = 0;
    // File input always counts as seekable, and callback input as inOpen reports;
    // seekThroughCallback and ESSetPos refuse to seek otherwise.
    bool inputSeekable = false;
    // Format of the first frame, found by ESOpen; it fixes the wav header and the limits for the
    // whole stream.
    long rate = 0;
    int channels = 0;

    // Decoding.
    std::thread worker;
    // Set by stopWorker and checked by decodeLoop on every pass; an aborted file output is
    // discarded instead of finished.
    std::atomic<bool> abort{false};
    // Changed only under pauseLock, so the worker's wait predicate cannot miss a change between
    // its check and its sleep.
    std::atomic<bool> paused{false};
    std::mutex pauseLock;
    std::condition_variable pauseWake;
    // CLOSED, then OPENED (ESOpen), PLAYING (ESPlay), with PAUSED in between, then STOPPED (worker
    // end or ESStop), then CLOSED again (closeInput). ESPlay needs OPENED, so a stopped stream
    // must be opened again before it plays again.
    std::atomic<int> mode{ES_MODE_CLOSED};
    // Written by fail and by the worker; no entry point resets it, so it holds the most recent
    // failure rather than the last call's result.
    std::atomic<int> lastError{ES_ERR_NONE};
    // Start offset in samples per channel, computed from startPos.
    uint64_t firstSample = 0;
    uint64_t sampleLimit = 0; // 0: to the end
    // The temporary wav while playing to a file; null otherwise.
    FILE *out = nullptr;
    std::string tempName;

    // Unity gain on every band, so turning the equalizer on before any ESEQ call changes nothing.
    Instance() { std::fill(std::begin(eq), std::end(eq), 1.0); }
};

std::mutex g_registryLock;
// Every live handle. lookup rejects anything not in this set, so an unknown pointer makes an entry
// point fail instead of being dereferenced.
std::set<Instance *> g_instances;

// The handle is only compared against the registry, never read, until it is found there.
Instance *lookup(ESHandle h)
{
    std::lock_guard<std::mutex> lock(g_registryLock);
    auto it = g_instances.find(static_cast<Instance *>(h));
    return it == g_instances.end() ? nullptr : *it;
}

// Records the code as the last error and returns 0, the failure value of the ESBool entry points.
ESBool fail(Instance *in, int code)
{
    in->lastError = code;
    return 0;
}

// True while a worker may be decoding; setters refuse to change what the worker reads during that
// time.
bool busy(const Instance *in)
{
    const int m = in->mode;
    return m == ES_MODE_PLAYING || m == ES_MODE_PAUSED;
}

// With no buffer, reports the length without the terminator and succeeds. With a buffer that is
// too small, reports the length and fails. Otherwise copies the text with its terminator and
// leaves *size as it was. Example: "elamp" needs *size of at least 6; with 5, it fails and sets
// *size to 5.
ESBool copyText(const char *text, char *buffer, ESInt *size)
{
    if (!size)
        return 0;
    const ESInt length = ESInt(std::strlen(text));
    if (!buffer) {
        *size = length;
        return 1;
    }
    if (*size < length + 1) {
        *size = length;
        return 0;
    }
    std::memcpy(buffer, text, size_t(length) + 1);
    return 1;
}

// --- wav files -----------------------------------------------------------------------------

void putLe32(unsigned char *p, uint32_t v)
{
    // Least significant byte first, as RIFF fields are stored.
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

void putLe16(unsigned char *p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// A 44-byte PCM header for 16-bit samples. Example: 44100 Hz stereo gives a block align of 4 and a
// byte rate of 176400; the RIFF size is 36 + dataBytes, which counts everything after its own 8
// bytes.
void wavHeader(unsigned char *h, long rate, int channels, uint32_t dataBytes)
{
    const uint16_t blockAlign = uint16_t(channels * 2);
    std::memcpy(h, "RIFF", 4);
    putLe32(h + 4, 36 + dataBytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    // Size of the fmt chunk body for plain PCM.
    putLe32(h + 16, 16);
    putLe16(h + 20, 1); // PCM
    putLe16(h + 22, uint16_t(channels));
    putLe32(h + 24, uint32_t(rate));
    putLe32(h + 28, uint32_t(rate) * blockAlign);
    putLe16(h + 32, blockAlign);
    putLe16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    putLe32(h + 40, dataBytes);
}

// The C11 "x" mode makes fopen fail if the file already exists, so an existing file is never
// overwritten; beginWav reads errno EEXIST from that failure.
FILE *createExclusive(const std::string &name)
{
    return std::fopen(name.c_str(), "wbx");
}

// fflush only hands the data to the system; fdatasync or _commit then waits until it reaches the
// disk, so the rename in finishWav never exposes a file whose contents are still only cached.
bool flushToDisk(FILE *f)
{
    if (std::fflush(f) != 0)
        return false;
#ifdef _WIN32
    return _commit(_fileno(f)) == 0;
#else
    return ::fdatasync(fileno(f)) == 0;
#endif
}

// rename replaces an existing target on POSIX. On Windows, MoveFileEx needs REPLACE_EXISTING for
// that, and WRITE_THROUGH makes it return only once the move is on disk.
bool replaceFile(const std::string &from, const std::string &to)
{
#ifdef _WIN32
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
    return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

// Each step checks its own state first, so a second call does nothing.
void discardTemp(Instance *in)
{
    if (in->out) {
        std::fclose(in->out);
        in->out = nullptr;
    }
    if (!in->tempName.empty()) {
        std::remove(in->tempName.c_str());
        in->tempName.clear();
    }
}

// Opens a fresh temporary file beside the target and reserves the header.
bool beginWav(Instance *in)
{
    // Tries target.elamp0.tmp, target.elamp1.tmp and so on, up to 1000 names, moving on only when
    // a name is taken; any other error ends the search. Example: with out.wav.elamp0.tmp left
    // over, the file becomes out.wav.elamp1.tmp.
    for (int attempt = 0; attempt < 1000 && !in->out; ++attempt) {
        in->tempName = in->outputName + ".elamp" + std::to_string(attempt) + ".tmp";
        in->out = createExclusive(in->tempName);
        if (!in->out && errno != EEXIST)
            break;
    }
    if (!in->out) {
        in->tempName.clear();
        return false;
    }
    unsigned char header[kWavHeaderBytes];
    // The data size 0 is a placeholder; finishWav rewrites the header once the size is known.
    wavHeader(header, in->rate, in->channels, 0);
    if (std::fwrite(header, 1, sizeof header, in->out) != sizeof header) {
        discardTemp(in);
        return false;
    }
    return true;
}

// Writes the final sizes, flushes the file to disk and renames it to the target.
bool finishWav(Instance *in, uint64_t dataBytes)
{
    unsigned char header[kWavHeaderBytes];
    // The cast keeps every value, because decodeLoop never lets dataBytes pass kMaxWavData.
    wavHeader(header, in->rate, in->channels, uint32_t(dataBytes));
    bool ok = std::fseek(in->out, 0, SEEK_SET) == 0 && std::fwrite(header, 1, sizeof header, in->out) == sizeof header;
    ok = ok && flushToDisk(in->out);
    // fclose runs even when an earlier step failed, and its own failure counts too, since it may
    // still write buffered data.
    ok = std::fclose(in->out) == 0 && ok;
    in->out = nullptr;
    // The rename happens only after every earlier step succeeded, so a failure leaves the target
    // untouched and discardTemp deletes the temporary file.
    ok = ok && replaceFile(in->tempName, in->outputName);
    if (!ok) {
        discardTemp(in);
        return false;
    }
    // Cleared so that a later discardTemp has nothing to remove.
    in->tempName.clear();
    return true;
}

// --- the decoder ---------------------------------------------------------------------------

mpg123_ssize_t readThroughCallback(void *handle, void *buffer, size_t count)
{
    // libmpg123 read hook for callback input; the handle is the Instance that ESOpen passed to
    // mpg123_open_handle.
    auto *in = static_cast<Instance *>(handle);
    // Caps one request at 2^30 bytes so that the count fits ESInt.
    const ESInt want = ESInt(std::min<size_t>(count, 1 << 30));
    ESInt got = 0;
    // A failing callback, a negative count or more bytes than asked for all become a read error
    // (-1); a count of 0 reaches libmpg123 as the end of input.
    if (!in->inRead || !in->inRead(in->inUser, in->inputHandle, buffer, want, &got) || got < 0 || got > want)
        return -1;
    return got;
}

off_t seekThroughCallback(void *handle, off_t offset, int whence)
{
    auto *in = static_cast<Instance *>(handle);
    // Offsets beyond ±0x7FFFFFFF fail before the callback sees them.
    if (!in->inputSeekable || !in->inSeek || offset > 0x7FFFFFFF || offset < -0x7FFFFFFF)
        return -1;
    ESInt pos = ESInt(offset);
    // pos goes in as the offset, and the callback writes back the new absolute position, which is
    // then returned.
    if (!in->inSeek(in->inUser, in->inputHandle, &pos, whence))
        return -1;
    return pos;
}

// Callers hold decoderLock. Turning the equalizer off resets every band to unity; turning it on
// pushes every stored factor, so values set while no decoder existed take effect at the next
// ESPlay or ESUseEQ.
void applyEqualizer(Instance *in)
{
    if (!in->mh)
        return;
    if (!in->eqOn) {
        mpg123_reset_eq(in->mh);
        return;
    }
    for (int band = 0; band < kEqBands; ++band)
        mpg123_eq(in->mh, MPG123_LR, band, in->eq[band]);
}

// A fresh decoder for every input, so nothing of the previous one (its reader, its
// format restrictions) carries over.
bool newDecoder(Instance *in)
{
    // Any decoder left from an earlier ESOpen is deleted here.
    if (in->mh) {
        mpg123_delete(in->mh);
        in->mh = nullptr;
    }
    int err = MPG123_OK;
    in->mh = mpg123_new(nullptr, &err);
    if (!in->mh)
        return false;
    // QUIET keeps libmpg123 from printing; GAPLESS trims encoder delay and padding where the
    // stream describes them.
    mpg123_param(in->mh, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0.0);
    return true;
}

// Every rate libmpg123 decodes, mono or stereo, always as signed 16-bit samples.
void allowAllFormats(mpg123_handle *mh)
{
    const long *rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    // The default formats are cleared first, so only signed 16-bit output stays allowed.
    mpg123_format_none(mh);
    for (size_t i = 0; i < count; ++i)
        mpg123_format(mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
}

// Callers stop the worker first. This closes the decoder under decoderLock, then calls the
// player's close callback for callback input, then sets the mode to CLOSED.
void closeInput(Instance *in)
{
    if (!in->inputOpen)
        return;
    {
        std::lock_guard<std::mutex> lock(in->decoderLock);
        mpg123_close(in->mh);
    }
    if (in->callbackInput && in->inClose)
        in->inClose(in->inUser, in->inputHandle);
    in->inputOpen = false;
    in->callbackInput = false;
    in->mode = ES_MODE_CLOSED;
}

// abort is set before paused is cleared, so a worker woken from its pause wait sees abort and
// leaves. Clearing paused under pauseLock keeps the wakeup from being lost. The mode stays as the
// worker left it, STOPPED.
void stopWorker(Instance *in)
{
    if (!in->worker.joinable())
        return;
    in->abort = true;
    {
        std::lock_guard<std::mutex> lock(in->pauseLock);
        in->paused = false;
    }
    in->pauseWake.notify_all();
    in->worker.join();
}

void decodeLoop(Instance *in)
{
    // Read once; the setters refuse changes while busy, so the value cannot change during the
    // loop.
    const bool toFile = in->outputMode == ES_OUTPUT_FILE;
    // Two bytes per channel, e.g. 4 for stereo.
    const uint64_t frameBytes = uint64_t(in->channels) * 2;
    // Example: a limit of 44100 samples in stereo is 176400 bytes; without a limit, the byte count
    // is unbounded.
    const uint64_t limitBytes = in->sampleLimit ? in->sampleLimit * frameBytes : UINT64_MAX;
    std::vector<unsigned char> buffer;
    int error = ES_ERR_NONE;
    uint64_t written = 0;
    try {
        // An allocation failure ends the run before decoding, as ES_ERR_MEMORY.
        buffer.resize(in->bufferBytes);
    } catch (const std::bad_alloc &) {
        error = ES_ERR_MEMORY;
    }

    while (!error && !in->abort) {
        // Sleeps until resumed or aborted; continue then re-checks abort before reading.
        if (in->paused) {
            std::unique_lock<std::mutex> lock(in->pauseLock);
            in->pauseWake.wait(lock, [in] { return !in->paused || in->abort; });
            continue;
        }
        size_t done = 0;
        int r;
        {
            std::lock_guard<std::mutex> lock(in->decoderLock);
            // The lock is held only for one read, so ESGetPos, ESSetPos and the equalizer calls
            // get their turn between reads.
            r = mpg123_read(in->mh, buffer.data(), buffer.size(), &done);
            if (r == MPG123_NEW_FORMAT) {
                // One wav holds one format: a stream that changes it cannot be written.
                long rate = 0;
                int channels = 0, encoding = 0;
                mpg123_getformat(in->mh, &rate, &channels, &encoding);
                if (rate != in->rate || channels != in->channels || encoding != MPG123_ENC_SIGNED_16)
                    error = ES_ERR_INPUT;
            }
        }
        if (error)
            break;
        // Bytes can come with DONE or with an error code, so they are written out before r is
        // examined.
        if (done > 0) {
            // written never exceeds limitBytes, so the subtraction cannot wrap. Example: with 1000
            // bytes left and 4096 decoded, only 1000 go out and the loop ends.
            if (uint64_t(done) > limitBytes - written)
                done = size_t(limitBytes - written);
            if (toFile) {
                // The size is checked before writing, so the data never passes what the header's
                // 32-bit sizes can count.
                if (written + done > kMaxWavData || std::fwrite(buffer.data(), 1, done, in->out) != done) {
                    error = ES_ERR_OUTPUT;
                    break;
                }
            } else if (!in->outData(buffer.data(), 16, in->channels, ESInt(in->rate), ESInt(done), in->outUser)) {
                error = ES_ERR_OUTPUT;
                break;
            }
            written += done;
            if (written >= limitBytes)
                break;
        }
        if (r == MPG123_DONE)
            break;
        if (r != MPG123_OK && r != MPG123_NEW_FORMAT) {
            error = ES_ERR_INPUT;
            break;
        }
    }

    // A clean end commits the wav; an error or an abort deletes the temporary file, so the target
    // keeps its previous contents.
    if (toFile) {
        if (!error && !in->abort) {
            if (!finishWav(in, written))
                error = ES_ERR_OUTPUT;
        } else {
            discardTemp(in);
        }
    } else if (in->outAction && !in->outAction(0, in->outUser) && !error && !in->abort) {
        error = ES_ERR_OUTPUT;
    }
    if (error)
        in->lastError = error;
    in->mode = ES_MODE_STOPPED; // after the error code, so whoever sees the end sees both
}

} // namespace

// --- entry points --------------------------------------------------------------------------

extern "C" {

ESHandle ES_CALL ESInitModule(void)
{
    // mpg123_init runs once per process, however many instances are created.
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
    // nothrow turns an allocation failure into a null handle instead of an exception crossing the
    // C boundary.
    Instance *in = new (std::nothrow) Instance;
    if (!in)
        return nullptr;
    std::lock_guard<std::mutex> lock(g_registryLock);
    g_instances.insert(in);
    return in;
}

// The worker is joined before the input is closed and the decoder deleted, since it reads through
// mh.
void ES_CALL ESDeInitModule(ESHandle h)
{
    Instance *in = lookup(h);
    if (!in)
        return;
    stopWorker(in);
    closeInput(in);
    if (in->mh)
        mpg123_delete(in->mh);
    {
        std::lock_guard<std::mutex> lock(g_registryLock);
        // Removed before the delete, so lookup stops returning the instance before its memory is
        // freed.
        g_instances.erase(in);
    }
    delete in;
}

ESInt ES_CALL ESLastError(ESHandle h)
{
    Instance *in = lookup(h);
    // An unknown handle reports ES_ERR_HANDLE, since it has no instance to store an error in.
    return in ? in->lastError.load() : ES_ERR_HANDLE;
}

ESInt ES_CALL ESGetPlayerMode(ESHandle h)
{
    Instance *in = lookup(h);
    return in ? in->mode.load() : -1;
}

ESInt ES_CALL ESGetVersion(void)
{
    return kVersion;
}
ESBool ES_CALL ESGetAbout(char *buffer, ESInt *size)
{
    return copyText(kAbout, buffer, size);
}
ESBool ES_CALL ESGetName(char *buffer, ESInt *size)
{
    return copyText(kName, buffer, size);
}
ESBool ES_CALL ESGetExts(char *buffer, ESInt *size)
{
    return copyText(kExtensions, buffer, size);
}

// Defines `in` for the rest of the body; an unknown handle returns 0 without recording an error,
// as there is nowhere to keep one.
#define INSTANCE_OR_FAIL                                                                                               \
    Instance *in = lookup(h);                                                                                          \
    if (!in)                                                                                                           \
        return 0;

ESBool ES_CALL ESSetInputMode(ESHandle h, ESInt mode)
{
    INSTANCE_OR_FAIL
    if (busy(in))
        return fail(in, ES_ERR_MODE);
    if (mode != ES_INPUT_FILE && mode != ES_INPUT_CALLBACK)
        return fail(in, ES_ERR_NOT_IMPLEMENTED);
    in->inputMode = mode;
    return 1;
}

ESBool ES_CALL ESSetOutputMode(ESHandle h, ESInt mode)
{
    INSTANCE_OR_FAIL
    if (busy(in))
        return fail(in, ES_ERR_MODE);
    if (mode != ES_OUTPUT_FILE && mode != ES_OUTPUT_CALLBACK)
        return fail(in, ES_ERR_NOT_IMPLEMENTED); // no sound devices
    in->outputMode = mode;
    return 1;
}

ESBool ES_CALL ESSetInputName(ESHandle h, const char *name)
{
    INSTANCE_OR_FAIL
    if (busy(in))
        return fail(in, ES_ERR_MODE);
    // A null name is stored as empty, and ESOpen then fails with ES_ERR_INPUT.
    in->inputName = name ? name : "";
    return 1;
}

ESBool ES_CALL ESSetOutputName(ESHandle h, const char *name)
{
    INSTANCE_OR_FAIL
    if (busy(in))
        return fail(in, ES_ERR_MODE);
    // An empty name is fine until ESPlay needs one.
    in->outputName = name ? name : "";
    return 1;
}

// Allowed even while busy, since the value is only stored.
ESBool ES_CALL ESSetDevNum(ESHandle h, ESInt device)
{
    INSTANCE_OR_FAIL
    in->device = device; // no devices: any number is as good as another
    return 1;
}

ESBool ES_CALL ESSetOutputDev(ESHandle h, ESInt device)
{
    return ESSetDevNum(h, device);
}

ESBool ES_CALL ESSetBuffers(ESHandle h, ESInt count, ESInt size)
{
    INSTANCE_OR_FAIL
    if (busy(in))
        return fail(in, ES_ERR_MODE);
    // A count or size below 1 is refused rather than clamped.
    if (count < 1 || size < 1)
        return fail(in, ES_ERR_RESOURCES);
    // The 64-bit product cannot overflow. Example: 4 × 8000 = 32000 stays as it is; 2 × 4000 =
    // 8000 is raised to 16384; 7 × 4099 = 28693 is rounded down to 28692, a multiple of 4 that
    // holds whole stereo 16-bit frames.
    const uint64_t bytes = uint64_t(count) * uint64_t(size);
    in->bufferBytes = size_t(std::clamp<uint64_t>(bytes, kMinBufferBytes, kMaxBufferBytes)) & ~size_t(3);
    return 1;
}

ESBool ES_CALL ESSetPriority(ESHandle h, ESInt priority)
{
    INSTANCE_OR_FAIL
    in->priority = priority; // the decoding thread runs at the normal priority whatever it says
    return 1;
}

ESBool ES_CALL ESSetLimits(ESHandle h, ESInt startPos, ESInt endPos)
{
    INSTANCE_OR_FAIL
    if (busy(in))
        return fail(in, ES_ERR_MODE);
    // Example: (1000, 1000) fails; (1000, 0) plays from one second to the end.
    if (startPos < 0 || endPos < 0 || (endPos > 0 && endPos <= startPos))
        return fail(in, ES_ERR_INTERNAL);
    in->startPos = startPos;
    in->endPos = endPos;
    return 1;
}

ESBool ES_CALL ESSetOutCB(ESHandle h, ESOutDataProc data, ESOutActionProc action, void *user)
{
    INSTANCE_OR_FAIL
    if (busy(in))
        return fail(in, ES_ERR_MODE);
    // Null callbacks are accepted here; ESInitStream and ESPlay check them before they are used.
    in->outData = data;
    in->outAction = action;
    in->outUser = user;
    return 1;
}

ESBool ES_CALL ESSetInCB(ESHandle h, ESInOpenProc open, ESInCloseProc close, ESInGetSizeProc getSize, ESInSeekProc seek,
                         ESInReadProc read, void *user)
{
    INSTANCE_OR_FAIL
    if (busy(in) || in->inputOpen)
        return fail(in, ES_ERR_MODE);
    in->inOpen = open;
    in->inClose = close;
    in->inGetSize = getSize;
    in->inSeek = seek;
    in->inRead = read;
    in->inUser = user;
    return 1;
}

ESBool ES_CALL ESSetWindow(ESHandle h, void *window)
{
    INSTANCE_OR_FAIL
    in->window = window; // nothing is posted to it
    return 1;
}

ESBool ES_CALL ESUseOutCB(ESHandle h, ESBool use)
{
    INSTANCE_OR_FAIL
    if (busy(in))
        return fail(in, ES_ERR_MODE);
    in->useOutputCallbacks = use != 0;
    return 1;
}

ESBool ES_CALL ESOpen(ESHandle h)
{
    INSTANCE_OR_FAIL
    if (busy(in))
        return fail(in, ES_ERR_MODE);
    // Joins any worker that has finished, and closes the previous input before newDecoder replaces
    // mh.
    stopWorker(in);
    closeInput(in);
    if (!newDecoder(in))
        return fail(in, ES_ERR_RESOURCES);

    // Held until return, so no other entry point sees mh half opened.
    std::lock_guard<std::mutex> lock(in->decoderLock);
    allowAllFormats(in->mh);
    if (in->inputMode == ES_INPUT_FILE) {
        if (in->inputName.empty())
            return fail(in, ES_ERR_INPUT);
        if (mpg123_open(in->mh, in->inputName.c_str()) != MPG123_OK)
            return fail(in, ES_ERR_INPUT);
        in->inputSeekable = true;
    } else {
        if (!in->inOpen || !in->inRead || !in->inClose || !in->inSeek || !in->inGetSize)
            return fail(in, ES_ERR_CALLBACK);
        in->inputHandle = 0;
        ESBool seekable = 0;
        if (!in->inOpen(in->inUser, &in->inputHandle, &seekable))
            return fail(in, ES_ERR_INPUT);
        in->inputSeekable = seekable != 0;
        in->callbackInput = true;
        ESInt size = 0;
        // The Instance is the handle libmpg123 passes back to both hooks; no cleanup hook is
        // given, because closeInput calls inClose itself.
        if (mpg123_replace_reader_handle(in->mh, &readThroughCallback, &seekThroughCallback, nullptr) != MPG123_OK ||
            mpg123_open_handle(in->mh, in) != MPG123_OK) {
            in->inClose(in->inUser, in->inputHandle);
            in->callbackInput = false;
            return fail(in, ES_ERR_INPUT);
        }
        // A known size helps libmpg123 estimate the length for ESGetSize; a size of 0 or a failed
        // query is left unset.
        if (in->inGetSize(in->inUser, in->inputHandle, &size) && size > 0)
            mpg123_set_filesize(in->mh, size);
    }
    in->inputOpen = true;

    // The first frame tells the format; nothing decodable means a broken input.
    long rate = 0;
    int channels = 0, encoding = 0;
    // getformat decodes up to the first frame to learn the format; with allowAllFormats, only
    // 16-bit mono or stereo can succeed.
    if (mpg123_getformat(in->mh, &rate, &channels, &encoding) != MPG123_OK || rate <= 0 || channels < 1 ||
        channels > 2 || encoding != MPG123_ENC_SIGNED_16) {
        mpg123_close(in->mh);
        if (in->callbackInput)
            in->inClose(in->inUser, in->inputHandle);
        in->inputOpen = false;
        in->callbackInput = false;
        return fail(in, ES_ERR_INPUT);
    }
    in->rate = rate;
    in->channels = channels;
    // Hold the whole stream to this one format.
    mpg123_format_none(in->mh);
    mpg123_format(in->mh, rate, channels == 1 ? MPG123_MONO : MPG123_STEREO, MPG123_ENC_SIGNED_16);
    in->mode = ES_MODE_OPENED;
    return 1;
}

// Only validates. ESPlay repeats both checks and adds the useOutputCallbacks one, so skipping this
// call changes only how early the error shows.
ESBool ES_CALL ESInitStream(ESHandle h)
{
    INSTANCE_OR_FAIL
    if (in->mode != ES_MODE_OPENED)
        return fail(in, ES_ERR_MODE);
    if (in->outputMode == ES_OUTPUT_CALLBACK && (!in->outData || !in->outAction))
        return fail(in, ES_ERR_CALLBACK);
    return 1;
}

ESBool ES_CALL ESPlay(ESHandle h)
{
    INSTANCE_OR_FAIL
    if (in->mode != ES_MODE_OPENED)
        return fail(in, ES_ERR_MODE);
    // Joins any finished worker before a new one is assigned to the same std::thread.
    stopWorker(in);

    {
        std::lock_guard<std::mutex> lock(in->decoderLock);
        applyEqualizer(in);
        // Example: startPos 1500 ms at 44100 Hz gives sample 66150; with endPos 2500, the limit is
        // 44100 samples.
        in->firstSample = uint64_t(in->startPos) * uint64_t(in->rate) / 1000;
        in->sampleLimit = in->endPos > 0 ? uint64_t(in->endPos - in->startPos) * uint64_t(in->rate) / 1000 : 0;
        // Keeps a set end from becoming 0, which would mean to the end.
        if (in->endPos > 0 && in->sampleLimit == 0)
            in->sampleLimit = 1;
        if (in->firstSample > 0 && mpg123_seek(in->mh, off_t(in->firstSample), SEEK_SET) < 0)
            return fail(in, ES_ERR_INPUT);
    }

    if (in->outputMode == ES_OUTPUT_FILE) {
        if (in->outputName.empty() || !beginWav(in))
            return fail(in, ES_ERR_OUTPUT);
    } else {
        if (!in->useOutputCallbacks || !in->outData || !in->outAction)
            return fail(in, ES_ERR_CALLBACK);
        // outAction(1) announces the start; decodeLoop sends 0 at the end.
        if (!in->outAction(1, in->outUser))
            return fail(in, ES_ERR_OUTPUT);
    }

    // Reset before the thread starts, so it does not see the abort left by an earlier stopWorker.
    in->abort = false;
    in->paused = false;
    // Set before the thread starts, since the worker may finish at once and store STOPPED, which
    // this must not overwrite.
    in->mode = ES_MODE_PLAYING;
    try {
        in->worker = std::thread(decodeLoop, in);
    } catch (const std::system_error &) {
        // Thread creation failed: back to OPENED, and any temporary wav is deleted.
        in->mode = ES_MODE_OPENED;
        if (in->outputMode == ES_OUTPUT_FILE)
            discardTemp(in);
        return fail(in, ES_ERR_RESOURCES);
    }
    return 1;
}

ESBool ES_CALL ESStop(ESHandle h)
{
    INSTANCE_OR_FAIL
    stopWorker(in);
    if (in->inputOpen)
        in->mode = ES_MODE_STOPPED;
    return 1;
}

ESBool ES_CALL ESClose(ESHandle h)
{
    INSTANCE_OR_FAIL
    stopWorker(in);
    closeInput(in);
    return 1;
}

ESBool ES_CALL ESCanPause(ESHandle h)
{
    INSTANCE_OR_FAIL
    return 1;
}

ESBool ES_CALL ESPause(ESHandle h)
{
    INSTANCE_OR_FAIL
    std::lock_guard<std::mutex> lock(in->pauseLock);
    int expected = ES_MODE_PLAYING;
    // Only a playing stream pauses; one that has already stopped stays stopped and the call fails.
    if (!in->mode.compare_exchange_strong(expected, ES_MODE_PAUSED))
        return fail(in, ES_ERR_MODE);
    in->paused = true;
    return 1;
}

ESBool ES_CALL ESResume(ESHandle h)
{
    INSTANCE_OR_FAIL
    {
        std::lock_guard<std::mutex> lock(in->pauseLock);
        int expected = ES_MODE_PAUSED;
        if (!in->mode.compare_exchange_strong(expected, ES_MODE_PLAYING))
            return fail(in, ES_ERR_MODE);
        in->paused = false;
    }
    // Notified after the lock is released; the worker's predicate then finds paused false.
    in->pauseWake.notify_all();
    return 1;
}

ESBool ES_CALL ESCanSetPos(ESHandle h)
{
    INSTANCE_OR_FAIL
    return in->inputOpen && in->inputSeekable;
}

ESInt ES_CALL ESGetPos(ESHandle h)
{
    INSTANCE_OR_FAIL
    if (!in->inputOpen || in->rate <= 0)
        return 0;
    std::lock_guard<std::mutex> lock(in->decoderLock);
    const off_t sample = mpg123_tell(in->mh);
    // mpg123_tell counts samples per channel. Example: 88200 at 44100 Hz is 2000 ms.
    return sample < 0 ? 0 : ESInt(int64_t(sample) * 1000 / in->rate);
}

ESBool ES_CALL ESSetPos(ESHandle h, ESInt position)
{
    INSTANCE_OR_FAIL
    if (!in->inputOpen)
        return fail(in, ES_ERR_MODE);
    if (!in->inputSeekable)
        return fail(in, ES_ERR_NOT_IMPLEMENTED);
    if (position < 0)
        return fail(in, ES_ERR_INTERNAL);
    std::lock_guard<std::mutex> lock(in->decoderLock);
    // Example: 2500 ms at 44100 Hz seeks to sample 110250. During playback, this happens between
    // the worker's reads, since both take decoderLock.
    if (mpg123_seek(in->mh, off_t(int64_t(position) * in->rate / 1000), SEEK_SET) < 0)
        return fail(in, ES_ERR_INPUT);
    return 1;
}

ESInt ES_CALL ESGetSize(ESHandle h)
{
    INSTANCE_OR_FAIL
    if (!in->inputOpen || in->rate <= 0)
        return 0;
    std::lock_guard<std::mutex> lock(in->decoderLock);
    const off_t samples = mpg123_length(in->mh);
    // Same conversion as ESGetPos; a negative result, an unknown length, reports 0.
    return samples < 0 ? 0 : ESInt(int64_t(samples) * 1000 / in->rate);
}

ESBool ES_CALL ESCanSetVolume(ESHandle h, ESBool *canSet)
{
    INSTANCE_OR_FAIL
    if (canSet)
        *canSet = 0; // files and callbacks have no volume of their own
    return 1;
}

ESBool ES_CALL ESGetVolume(ESHandle h, uint32_t *)
{
    INSTANCE_OR_FAIL
    return fail(in, ES_ERR_NOT_IMPLEMENTED);
}

ESBool ES_CALL ESSetVolume(ESHandle h, uint32_t)
{
    INSTANCE_OR_FAIL
    return fail(in, ES_ERR_NOT_IMPLEMENTED);
}

ESBool ES_CALL ESHasEQ(ESHandle h, ESBool *hasEQ)
{
    INSTANCE_OR_FAIL
    if (hasEQ)
        *hasEQ = 1;
    return 1;
}

ESBool ES_CALL ESUseEQ(ESHandle h, ESBool use)
{
    INSTANCE_OR_FAIL
    std::lock_guard<std::mutex> lock(in->decoderLock);
    // Under decoderLock, because the worker's mpg123_read runs under the same lock.
    in->eqOn = use != 0;
    applyEqualizer(in);
    return 1;
}

// Band 0..31 (low to high), value in percent of unity gain (100: unchanged), 0..1000.
ESBool ES_CALL ESEQ(ESHandle h, ESInt band, ESInt value)
{
    INSTANCE_OR_FAIL
    if (band < 0 || band >= kEqBands || value < 0 || value > 1000)
        return fail(in, ES_ERR_INTERNAL);
    std::lock_guard<std::mutex> lock(in->decoderLock);
    // Example: 150 gives a factor of 1.5. The factor is sent at once only when the equalizer is on
    // and a decoder exists; otherwise it waits for the next ESUseEQ or ESPlay.
    in->eq[band] = value / 100.0;
    if (in->eqOn && in->mh)
        mpg123_eq(in->mh, MPG123_LR, band, in->eq[band]);
    return 1;
}

// The stream's format, e.g. "MPEG 1 layer 3, 128 kbit/s, 44100 Hz, stereo".
ESBool ES_CALL ESGetInfo1(ESHandle h, char *buffer, ESInt *size)
{
    INSTANCE_OR_FAIL
    if (!in->inputOpen)
        return fail(in, ES_ERR_MODE);
    mpg123_frameinfo2 info{};
    {
        std::lock_guard<std::mutex> lock(in->decoderLock);
        if (mpg123_info2(in->mh, &info) != MPG123_OK)
            return fail(in, ES_ERR_INPUT);
    }
    // info.version 0, 1 or 2 selects a name, and the clamp keeps any other value inside the table.
    static const char *const versions[] = {"1", "2", "2.5"};
    char text[128];
    // Text longer than the 128-byte buffer is cut off by snprintf.
    std::snprintf(text, sizeof text, "MPEG %s layer %d, %d kbit/s%s, %ld Hz, %s",
                  versions[std::clamp(int(info.version), 0, 2)], info.layer, info.bitrate,
                  info.vbr == MPG123_CBR ? "" : " (variable)", info.rate, in->channels == 1 ? "mono" : "stereo");
    return copyText(text, buffer, size);
}

// "artist - title" from the stream's ID3 tag, empty without one.
ESBool ES_CALL ESGetInfo2(ESHandle h, char *buffer, ESInt *size)
{
    INSTANCE_OR_FAIL
    if (!in->inputOpen)
        return fail(in, ES_ERR_MODE);
    std::string text;
    {
        std::lock_guard<std::mutex> lock(in->decoderLock);
        mpg123_id3v1 *v1 = nullptr;
        mpg123_id3v2 *v2 = nullptr;
        // Reads through the stream first, so that tags anywhere in it are known to mpg123_id3.
        mpg123_scan(in->mh);
        if (mpg123_id3(in->mh, &v1, &v2) == MPG123_OK) {
            // The ID3v2 artist and title are used as far as present; ID3v1 is used only when v2
            // gave nothing.
            if (v2 && v2->artist && v2->artist->fill)
                text = v2->artist->p;
            if (v2 && v2->title && v2->title->fill)
                text += (text.empty() ? "" : " - ") + std::string(v2->title->p);
            if (text.empty() && v1)
                text = std::string(v1->artist, strnlen(v1->artist, 30)) + " - " +
                       std::string(v1->title, strnlen(v1->title, 30));
        }
    }
    return copyText(text.c_str(), buffer, size);
}

#undef INSTANCE_OR_FAIL

} // extern "C"
