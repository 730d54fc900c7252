#pragma once

// Unit ElSounds: the audio plug-in player TElPlayer and its error TElSException.

#include "core/errors.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class TElPlayer;

// A player error: an 8-bit code and the fixed message of that code.
class TElSException : public MbError
{
public:
    explicit TElSException(int code);
    quint8 ErrorCode() const noexcept { return quint8(m_code); }
    // The code as the module reported it (outside 0..255 when the module sent such a value).
    int rawCode() const noexcept { return m_code; }

    // "No error" ... "Module not initialized" for 0..11; a generic text naming the code
    // for every other value.
    static QString messageFor(int code);

private:
    int m_code;
};

enum TElSInputMode { imFile, imCallback };
enum TElSOutputMode { omMMSystem, omFile, omDirectSound, omCallback };

using TElSOutputActionEvent = std::function<void(TElPlayer *Sender, bool &Success)>;
using TElSOutputEvent = std::function<void(TElPlayer *Sender, void *SampleData, int SBits, int Channels, int SampleRate,
                                           int Size, bool &success)>;
using TInputOpenEvent = std::function<void(TElPlayer *Sender, int &UserData, bool &CanSetPos, bool &Success)>;
using TInputCloseEvent = std::function<void(TElPlayer *Sender, int UserData, bool &Success)>;
using TInputGetSizeEvent = std::function<void(TElPlayer *Sender, int UserData, int &Size, bool &Success)>;
using TInputSeekEvent = std::function<void(TElPlayer *Sender, int UserData, int &NewPos, int SeekMode, bool &Success)>;
using TInputReadEvent =
    std::function<void(TElPlayer *Sender, int UserData, void *Buffer, int BytesToRead, int &BytesRead, bool &Success)>;

// Decodes audio through a decoder plug-in module (a dynamic library, usually *.esp)
// that exports the entry points of installation/elsmodule.h.
//
// The module named by PathToDLL is loaded by InitModule, which also creates one decoder
// instance. Properties marked "stored" only remember their value while there is no
// instance; with one, the setter sends the value to the module first and remembers it
// only when the module accepts it (a refusal raises the module's last error).
//
// Errors are TElSException. Every operation that needs a decoder instance raises code 11
// without one. The player is owned by its QObject parent, if it has one.
class TElPlayer : public QObject
{
    Q_OBJECT

public:
    explicit TElPlayer(QObject *owner = nullptr);
    ~TElPlayer() override;

    // Loads the module named by PathToDLL, binds its 41 entry points and creates the
    // decoder instance. Code 10 when the library cannot be loaded or lacks an entry
    // point, code 11 when the module refuses to create an instance; either way the
    // library is released again. A player already loaded is unloaded first.
    void InitModule();
    // Ends the decoder instance and releases the library. Never raises.
    void DeInitModule();

    void Open();       // sends the input and output settings again, then opens the input
    void InitStream(); // sends OutputDevNum, then prepares the output
    void Play();       // sends the limits, then starts decoding
    int GetPlayerMode();
    int GetVolume();
    bool CanSetVolume(bool &canSet);
    bool HasEQ();

    // The module's current error code (ESLastError), also kept as the last error code.
    int QueryLastError();
    int lastErrorCode() const { return m_lastError; }
    // The two 16-bit volume halves the last successful GetVolume read.
    quint16 volumeFirstHalf() const { return m_volume[0]; }
    quint16 volumeSecondHalf() const { return m_volume[1]; }

    // Published properties.
    TElSInputMode InputMode() const { return m_inputMode; }
    void setInputMode(TElSInputMode mode);
    QString InputName() const { return m_inputName; }
    void setInputName(const QString &name);
    TElSOutputMode OutputMode() const { return m_outputMode; }
    void setOutputMode(TElSOutputMode mode);
    QString OutputName() const { return m_outputName; }
    void setOutputName(const QString &name);
    QString PathToDLL() const { return m_pathToDll; }
    void setPathToDLL(const QString &path) { m_pathToDll = path; }
    QString ModuleName() const;
    void setModuleName(const QString &name) { m_moduleName = name; }
    QString About() const;
    void setAbout(const QString &) {}
    int Version() const;
    void setVersion(int) {}
    int StartPos() const { return m_startPos; }
    void setStartPos(int pos);
    int EndPos() const { return m_endPos; }
    void setEndPos(int pos);
    int Priority() const { return m_priority; }
    void setPriority(int priority);
    int BuffersCount() const { return m_buffersCount; }
    void setBuffersCount(int count);
    int BufferSize() const { return m_bufferSize; }
    void setBufferSize(int size);
    QString Extensions() const;
    void setExtensions(const QString &) {}
    int OutputDevNum() const { return m_outputDevNum; }
    void setOutputDevNum(int device);
    bool Initialized() const { return m_initialized; }
    void setInitialized(bool initialized);
    bool UseEqualizer() const { return m_useEqualizer; }
    void setUseEqualizer(bool use);

    TElSOutputActionEvent OnOutputInit;
    TElSOutputActionEvent OnOutputDone;
    TElSOutputEvent OnOutput;
    TInputOpenEvent OnInputOpen;
    TInputCloseEvent OnInputClose;
    TInputGetSizeEvent OnInputGetSize;
    TInputSeekEvent OnInputSeek;
    TInputReadEvent OnInputRead;

    // The window-message handler of the player's hidden message target (the handle the
    // module gets with ESSetWindow): answers the query whether the session may end with
    // 1, and 0 to everything else.
    virtual qintptr WndProc(quint32 message, quintptr wParam, qintptr lParam);

protected:
    // Each calls its event when one is assigned; otherwise it sets the success flag to
    // false. The module may call them on a thread of its own.
    virtual void DoOutputInit(bool &Success);
    virtual void DoOutputDone(bool &Success);
    virtual void DoOutput(void *SampleData, int SBits, int Channels, int SampleRate, int Size, bool &Success);
    virtual void DoInputOpen(int &UserData, bool &CanSetPos, bool &Success);
    virtual void DoInputClose(int UserData, bool &Success);
    virtual void DoInputGetSize(int UserData, int &Size, bool &Success);
    virtual void DoInputSeek(int UserData, int &NewPos, int SeekMode, bool &Success);
    virtual void DoInputRead(int UserData, void *Buffer, int BytesToRead, int &BytesRead, bool &Success);

private:
    friend struct TElPlayerCallbacks;
    struct Module;

    void needInstance() const;
    [[noreturn]] void raiseLastError();
    void handleFailure(); // raises the last error only when it is above 0
    QString moduleText(int which, const QString &none, const QString &failed) const;

    std::unique_ptr<Module> m_module;
    bool m_initialized = false;
    int m_lastError = 0;
    quint16 m_volume[2] = {0, 0};

    TElSInputMode m_inputMode = imFile;
    QString m_inputName;
    TElSOutputMode m_outputMode = omMMSystem;
    QString m_outputName;
    QString m_pathToDll;
    QString m_moduleName;
    int m_startPos = 0;
    int m_endPos = 0;
    int m_priority = 0;
    int m_buffersCount = 8;
    int m_bufferSize = 16384;
    int m_outputDevNum = 0;
    bool m_useEqualizer = false;
};
