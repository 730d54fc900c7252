/*
 * Drives an audio decoder plug-in loaded as a dynamic library. InitModule loads the library, binds
 * its entry points into Module and creates one decoder instance. It then registers the static
 * TElPlayerCallbacks functions, passing the player itself as the opaque user pointer. The module
 * calls those functions to read input and to deliver decoded samples, and each one forwards to a
 * virtual Do* method that runs the assigned event. Settings live in members and are also sent to
 * the module while an instance exists; Open, InitStream and Play resend the ones they need before
 * acting. Every module failure comes back as a TElSException carrying the module's last error
 * code.
 */
#include "installation/elsounds.h"

#include "core/fileaccess.h"
#include "core/languagetable.h"
#include "installation/elsmodule.h"
#include "platform/dynlib.h"

#include <QFile>

#include <cstring>
#include <vector>

// ---------------------------------------------------------------------------------------
// TElSException

namespace {

// The decoder module's error codes 0 to 11, each with its text in the language table.
constexpr int kMessageCount = Text::DecoderNotInitialized - Text::DecoderNoError + 1;

// Texts longer than this from a module are taken as a broken answer.
constexpr ESInt kMaxModuleText = 64 * 1024;

constexpr quint32 kQueryEndSession = 0x0011; // WM_QUERYENDSESSION

} // namespace

// The message is built from the raw int before m_code is set, so codes outside 0..255 still get
// their own text, while ErrorCode later keeps only the low 8 bits.
TElSException::TElSException(int code) : MbError(messageFor(code)), m_code(code) {}

// Codes inside the table map to consecutive text ids counted from DecoderNoError, so code 3 reads
// Text::DecoderNoError + 3. A negative code, or one of kMessageCount or above such as -1 or 12,
// gets the unknown-error text with the number filled in.
QString TElSException::messageFor(int code)
{
    if (code >= 0 && code < kMessageCount)
        return Lang(Text::DecoderNoError + code);
    return Lang(Text::DecoderUnknownError).arg(code);
}

// ---------------------------------------------------------------------------------------
// The loaded module

struct TElPlayer::Module
{
// Expands ES_ENTRY_POINTS into one function-pointer member per entry point, each named like its
// exported symbol and null until bind fills it.
#define ES_POINTER(result, name, params) result(ES_CALL *name) params = nullptr;
    ES_ENTRY_POINTS(ES_POINTER)
#undef ES_POINTER

    DynLib library;
    // Stays null until ESInitModule returns a handle. needInstance and the setters treat null as
    // having no instance, even when the library is loaded.
    ESHandle instance = nullptr;

    // Binds every entry point; false when one is missing.
    bool bind()
    {
// Looks up each symbol by the entry point's own name turned into a string. The first missing one
// stops binding and leaves the later pointers null.
#define ES_BIND(result, name, params)                                                                                  \
    name = reinterpret_cast<decltype(name)>(library.symbol(#name));                                                    \
    if (!name)                                                                                                         \
        return false;
        ES_ENTRY_POINTS(ES_BIND)
#undef ES_BIND
        return true;
    }
};

// ---------------------------------------------------------------------------------------
// Callbacks handed to the module. Each presets its success flag, lets the player's
// virtual operation run, and answers the flag. Nothing may be thrown back into the
// module, which may even be calling from a thread of its own: an exception from an
// event counts as failure.

struct TElPlayerCallbacks
{
    // The user pointer is the player that InitModule passed to ESSetOutCB and ESSetInCB, so it is
    // cast straight back.
    static TElPlayer *player(void *user) { return static_cast<TElPlayer *>(user); }

    static ESBool ES_CALL outputData(void *data, ESInt bits, ESInt channels, ESInt rate, ESInt size, void *user)
    {
        // Output callbacks preset success to true, so an assigned event that never touches the
        // flag reports success; without an event, DoOutput sets it false.
        bool success = true;
        try {
            player(user)->DoOutput(data, bits, channels, rate, size, success);
        } catch (...) {
            success = false;
        }
        return success;
    }

    static ESBool ES_CALL outputAction(ESBool init, void *user)
    {
        bool success = true;
        try {
            if (init)
                player(user)->DoOutputInit(success);
            else
                player(user)->DoOutputDone(success);
        } catch (...) {
            success = false;
        }
        return success;
    }

    static ESBool ES_CALL inputOpen(void *user, ESInt *input, ESBool *canSetPos)
    {
        // Input callbacks preset success to false instead, so an assigned event must set the flag
        // itself for the module to see success.
        bool success = false;
        try {
            // A null out-pointer is read as 0 or false, and the result is written back only where
            // the module gave a pointer. The same copy-in, copy-out pattern repeats below for
            // size, position and bytes read.
            int userData = input ? *input : 0;
            bool seekable = canSetPos ? *canSetPos != 0 : false;
            player(user)->DoInputOpen(userData, seekable, success);
            if (input)
                *input = userData;
            if (canSetPos)
                *canSetPos = seekable;
        } catch (...) {
            success = false;
        }
        return success;
    }

    static ESBool ES_CALL inputClose(void *user, ESInt input)
    {
        bool success = true;
        try {
            player(user)->DoInputClose(input, success);
        } catch (...) {
            success = false;
        }
        return success;
    }

    static ESBool ES_CALL inputGetSize(void *user, ESInt input, ESInt *size)
    {
        bool success = false;
        try {
            int value = size ? *size : 0;
            player(user)->DoInputGetSize(input, value, success);
            if (size)
                *size = value;
        } catch (...) {
            success = false;
        }
        return success;
    }

    static ESBool ES_CALL inputSeek(void *user, ESInt input, ESInt *newPos, ESInt seekMode)
    {
        bool success = false;
        try {
            int value = newPos ? *newPos : 0;
            player(user)->DoInputSeek(input, value, seekMode, success);
            if (newPos)
                *newPos = value;
        } catch (...) {
            success = false;
        }
        return success;
    }

    static ESBool ES_CALL inputRead(void *user, ESInt input, void *buffer, ESInt bytesToRead, ESInt *bytesRead)
    {
        bool success = false;
        try {
            int value = bytesRead ? *bytesRead : 0;
            player(user)->DoInputRead(input, buffer, bytesToRead, value, success);
            if (bytesRead)
                *bytesRead = value;
        } catch (...) {
            success = false;
        }
        return success;
    }
};

// ---------------------------------------------------------------------------------------
// TElPlayer

TElPlayer::TElPlayer(QObject *owner) : QObject(owner)
{
    // The hidden message target of the original platform needs no window here: the
    // module gets the player itself as an opaque handle, and WndProc stays the one
    // place where such messages would be answered.
    m_buffersCount = 8;
    m_bufferSize = 16384;
}

TElPlayer::~TElPlayer()
{
    // Also releases a library whose instance never came to be.
    DeInitModule();
}

qintptr TElPlayer::WndProc(quint32 message, quintptr, qintptr)
{
    if (message == kQueryEndSession)
        return 1;
    return 0;
}

// Raises ES_ERR_NOT_INITIALIZED both when no library is loaded and when a library is loaded
// without an instance.
void TElPlayer::needInstance() const
{
    if (!m_module || !m_module->instance)
        throw TElSException(ES_ERR_NOT_INITIALIZED);
}

// Needs a loaded module with an instance because it asks ESLastError; callers reach it only after
// needInstance or an instance check.
void TElPlayer::raiseLastError()
{
    m_lastError = m_module->ESLastError(m_module->instance);
    throw TElSException(m_lastError);
}

// Unlike raiseLastError, this returns quietly when the module reports 0 or a negative code, so a
// call that failed without setting an error is treated as done.
void TElPlayer::handleFailure()
{
    m_lastError = m_module->ESLastError(m_module->instance);
    if (m_lastError > 0)
        throw TElSException(m_lastError);
}

int TElPlayer::QueryLastError()
{
    needInstance();
    m_lastError = m_module->ESLastError(m_module->instance);
    return m_lastError;
}

void TElPlayer::InitModule()
{
    // A repeated call first ends the old instance and library, so a failure below leaves the
    // player with nothing loaded rather than with the old module.
    if (m_module)
        DeInitModule();

    // The module lives in a local owner until every step has succeeded. A throw destroys it and
    // leaves m_module empty.
    auto module = std::make_unique<Module>();
    // A failed load, a missing entry point or a refused instance leave nothing loaded.
    if (!module->library.load(FileAccess::nativePath(m_pathToDll)))
        throw TElSException(ES_ERR_LOAD);
    if (!module->bind())
        throw TElSException(ES_ERR_LOAD);
    module->instance = module->ESInitModule();
    if (!module->instance)
        throw TElSException(ES_ERR_NOT_INITIALIZED);

    // The module is moved in before the callbacks are registered, so they are set on the instance
    // the player now owns. The player pointer given as user data is what TElPlayerCallbacks casts
    // back.
    m_module = std::move(module);
    m_module->ESSetOutCB(m_module->instance, &TElPlayerCallbacks::outputData, &TElPlayerCallbacks::outputAction, this);
    m_module->ESSetInCB(m_module->instance, &TElPlayerCallbacks::inputOpen, &TElPlayerCallbacks::inputClose,
                        &TElPlayerCallbacks::inputGetSize, &TElPlayerCallbacks::inputSeek,
                        &TElPlayerCallbacks::inputRead, this);
    m_initialized = true;
}

// Can be called repeatedly, because each step checks what exists. m_initialized is cleared even
// when nothing was loaded.
void TElPlayer::DeInitModule()
{
    if (m_module) {
        if (m_module->instance) {
            // The instance is ended before the library is released, because the function that ends
            // it lives in that library.
            m_module->ESDeInitModule(m_module->instance);
            m_module->instance = nullptr;
        }
        m_module.reset(); // releases the library
    }
    m_initialized = false;
}

// Equal values do nothing, so setting true on a loaded player does not reload it. A failing
// InitModule throws and leaves m_initialized false.
void TElPlayer::setInitialized(bool initialized)
{
    if (initialized == m_initialized)
        return;
    if (initialized)
        InitModule();
    else
        DeInitModule();
}

void TElPlayer::Open()
{
    // While an instance exists, each setter below sends its stored value again and raises on
    // refusal. For example, a module that rejects the input name stops Open before ESOpen runs.
    needInstance();
    setInputMode(m_inputMode);
    setInputName(m_inputName);
    setOutputMode(m_outputMode);
    setOutputName(m_outputName);
    try {
        setPriority(m_priority);
    } catch (const TElSException &) {
        // A module that has no use for a priority must still be able to open.
    }
    if (!m_module->ESOpen(m_module->instance))
        handleFailure();
}

void TElPlayer::InitStream()
{
    needInstance();
    setOutputDevNum(m_outputDevNum);
    if (!m_module->ESInitStream(m_module->instance))
        handleFailure();
}

void TElPlayer::Play()
{
    needInstance();
    setStartPos(m_startPos);
    setEndPos(m_endPos);
    // The player pointer itself is the handle given to the module here.
    m_module->ESSetWindow(m_module->instance, this);
    // Output goes through the callbacks only when all three output events are assigned; if any is
    // missing, the module is told not to use them.
    m_module->ESUseOutCB(m_module->instance, OnOutput && OnOutputInit && OnOutputDone);
    if (!m_module->ESPlay(m_module->instance)) {
        handleFailure();
        return;
    }
    // A failed query ends Play quietly when the module's error is 0, leaving the volume untouched.
    bool canSet = false;
    if (!CanSetVolume(canSet)) {
        handleFailure();
        return;
    }
    if (canSet) {
        // Re-apply the volume the module reports to the stream just started. The halves
        // go back where they came from: exchanging them would swap the left and right
        // volume on every start.
        GetVolume();
        // For example, halves 0x1234 and 0x5678 pack back to 0x56781234. If GetVolume failed
        // outside omMMSystem, it returned 0 and the halves from the last successful read are sent.
        const quint32 volume = quint32(m_volume[0]) | (quint32(m_volume[1]) << 16);
        m_module->ESSetVolume(m_module->instance, volume);
    }
}

int TElPlayer::GetPlayerMode()
{
    needInstance();
    return m_module->ESGetPlayerMode(m_module->instance);
}

int TElPlayer::GetVolume()
{
    needInstance();
    quint32 v = 0;
    // The low 16 bits go to the first half and the high 16 bits to the second. For example,
    // 0x00400080 gives 128 and 64, and 128 is returned.
    if (m_module->ESGetVolume(m_module->instance, &v)) {
        m_volume[0] = quint16(v & 0xFFFF);
        m_volume[1] = quint16(v >> 16);
        return m_volume[0];
    }
    // Only the omMMSystem output mode turns a failed read into an exception. Other modes answer 0
    // and keep the previous halves.
    if (m_outputMode == omMMSystem)
        raiseLastError();
    return 0;
}

bool TElPlayer::CanSetVolume(bool &canSet)
{
    needInstance();
    ESBool flag = 0;
    const bool ok = m_module->ESCanSetVolume(m_module->instance, &flag) != 0;
    // canSet mirrors the flag even when the call fails, and because the flag starts at 0 a failure
    // gives false. The return value reports whether the call itself succeeded.
    canSet = flag != 0;
    return ok;
}

bool TElPlayer::HasEQ()
{
    needInstance();
    ESBool flag = 0;
    // The call's own result is not checked, and the flag preset to 0 makes any failure read as
    // having no equaliser.
    m_module->ESHasEQ(m_module->instance, &flag);
    return flag != 0;
}

// --- stored properties ------------------------------------------------------------------

#define STORED_SETTER(member, value, call)                                                                             \
    do {                                                                                                               \
        if (m_module && m_module->instance) {                                                                          \
            if (!(call))                                                                                               \
                raiseLastError();                                                                                      \
        }                                                                                                              \
        member = value;                                                                                                \
    } while (0)

namespace {

QByteArray moduleFileName(const QString &name)
{
    // The module opens the file itself: it gets the name the file system expects.
    return QFile::encodeName(name);
}

} // namespace

// This pattern holds for every stored setter below. With an instance, the module call runs first
// and raiseLastError throws on refusal, so the member keeps its old value; without one, only the
// member changes.
void TElPlayer::setInputMode(TElSInputMode mode)
{
    STORED_SETTER(m_inputMode, mode, m_module->ESSetInputMode(m_module->instance, ESInt(mode)));
}

void TElPlayer::setInputName(const QString &name)
{
    STORED_SETTER(m_inputName, name, m_module->ESSetInputName(m_module->instance, moduleFileName(name).constData()));
}

void TElPlayer::setOutputMode(TElSOutputMode mode)
{
    STORED_SETTER(m_outputMode, mode, m_module->ESSetOutputMode(m_module->instance, ESInt(mode)));
}

void TElPlayer::setOutputName(const QString &name)
{
    STORED_SETTER(m_outputName, name, m_module->ESSetOutputName(m_module->instance, moduleFileName(name).constData()));
}

void TElPlayer::setStartPos(int pos)
{
    // The limits travel as a pair, so the new start is sent with the stored end, and setEndPos
    // sends the stored start with the new end.
    STORED_SETTER(m_startPos, pos, m_module->ESSetLimits(m_module->instance, pos, m_endPos));
}

void TElPlayer::setEndPos(int pos)
{
    STORED_SETTER(m_endPos, pos, m_module->ESSetLimits(m_module->instance, m_startPos, pos));
}

void TElPlayer::setPriority(int priority)
{
    STORED_SETTER(m_priority, priority, m_module->ESSetPriority(m_module->instance, priority));
}

void TElPlayer::setBuffersCount(int count)
{
    // Count and size also go as a pair, with the stored value filling the other half.
    STORED_SETTER(m_buffersCount, count, m_module->ESSetBuffers(m_module->instance, count, m_bufferSize));
}

void TElPlayer::setBufferSize(int size)
{
    STORED_SETTER(m_bufferSize, size, m_module->ESSetBuffers(m_module->instance, m_buffersCount, size));
}

void TElPlayer::setOutputDevNum(int device)
{
    STORED_SETTER(m_outputDevNum, device, m_module->ESSetDevNum(m_module->instance, device));
}

#undef STORED_SETTER

void TElPlayer::setUseEqualizer(bool use)
{
    // Without an instance the choice is only stored.
    if (!m_module || !m_module->instance) {
        m_useEqualizer = use;
        return;
    }
    // The value is remembered once the module has taken it, so that reading the
    // property tells what is in effect. A module without an equaliser leaves it as it was.
    if (HasEQ()) {
        if (!m_module->ESUseEQ(m_module->instance, use))
            raiseLastError();
        m_useEqualizer = use;
    }
}

// --- text properties ----------------------------------------------------------------------

namespace {
enum ModuleTextKind { TextAbout, TextName, TextExts };
}

// Queries the module twice: first with a null buffer to get the length, then with a buffer to
// fill. Without an instance it returns the none text; a length outside 0..kMaxModuleText, or a
// failing second call, gives the failed text.
QString TElPlayer::moduleText(int which, const QString &none, const QString &failed) const
{
    if (!m_module || !m_module->instance)
        return none;
    // Any value other than TextAbout or TextName selects the extensions entry point.
    auto call = which == TextAbout  ? m_module->ESGetAbout
                : which == TextName ? m_module->ESGetName
                                    : m_module->ESGetExts;
    ESInt size = 0;
    call(nullptr, &size);
    if (size < 0 || size > kMaxModuleText)
        return failed;
    // For example, a reported length of 10 becomes 11, which is the size the module is told, and
    // the zeroed buffer holds 12 bytes.
    size += 1;
    // One byte more than the module is told of, so the text always ends.
    std::vector<char> buffer(size_t(size) + 1, '\0');
    if (!call(buffer.data(), &size))
        return failed;
    // strlen stops at the first zero byte, so anything after it is dropped. The bytes are decoded
    // in the local 8-bit encoding.
    return QString::fromLocal8Bit(buffer.data(), qsizetype(std::strlen(buffer.data())));
}

QString TElPlayer::About() const
{
    return moduleText(TextAbout, QStringLiteral("(Module not initialized)"), QStringLiteral("Unknown module ... "));
}

QString TElPlayer::ModuleName() const
{
    return moduleText(TextName, QStringLiteral("(Module not initialized)"), QStringLiteral("Unknown module"));
}

QString TElPlayer::Extensions() const
{
    return moduleText(TextExts, QString(), QString());
}

int TElPlayer::Version() const
{
    if (!m_module || !m_module->instance)
        return -1;
    // -1 marks that there is no instance; ESGetVersion itself takes no instance handle.
    return m_module->ESGetVersion();
}

// --- virtual operations behind the callbacks ---------------------------------------------

void TElPlayer::DoOutputInit(bool &Success)
{
    // These methods only forward, and being virtual, a subclass can override them to answer the
    // module without assigning events.
    if (OnOutputInit)
        OnOutputInit(this, Success);
    else
        Success = false;
}

void TElPlayer::DoOutputDone(bool &Success)
{
    if (OnOutputDone)
        OnOutputDone(this, Success);
    else
        Success = false;
}

void TElPlayer::DoOutput(void *SampleData, int SBits, int Channels, int SampleRate, int Size, bool &Success)
{
    if (OnOutput)
        OnOutput(this, SampleData, SBits, Channels, SampleRate, Size, Success);
    else
        Success = false;
}

// UserData and CanSetPos arrive holding the values the module passed in, and whatever the event
// leaves in them goes back to the module.
void TElPlayer::DoInputOpen(int &UserData, bool &CanSetPos, bool &Success)
{
    if (OnInputOpen)
        OnInputOpen(this, UserData, CanSetPos, Success);
    else
        Success = false;
}

void TElPlayer::DoInputClose(int UserData, bool &Success)
{
    if (OnInputClose)
        OnInputClose(this, UserData, Success);
    else
        Success = false;
}

void TElPlayer::DoInputGetSize(int UserData, int &Size, bool &Success)
{
    if (OnInputGetSize)
        OnInputGetSize(this, UserData, Size, Success);
    else
        Success = false;
}

void TElPlayer::DoInputSeek(int UserData, int &NewPos, int SeekMode, bool &Success)
{
    if (OnInputSeek)
        OnInputSeek(this, UserData, NewPos, SeekMode, Success);
    else
        Success = false;
}

void TElPlayer::DoInputRead(int UserData, void *Buffer, int BytesToRead, int &BytesRead, bool &Success)
{
    // BytesRead starts as the module's own value rather than 0, so an event that does not set it
    // returns that value unchanged.
    if (OnInputRead)
        OnInputRead(this, UserData, Buffer, BytesToRead, BytesRead, Success);
    else
        Success = false;
}
