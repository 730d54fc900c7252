#pragma once

/* The binary interface between the audio player (TElPlayer) and a decoder plug-in
 * module: a shared library, usually named *.esp, exporting the 41 entry points below
 * under their plain names.
 *
 * Plain C so that a module can be built without anything else of this program.
 *
 * - Calling convention: the one of the platform's system libraries (__stdcall on
 *   32-bit Windows, the C one elsewhere).
 * - Booleans are one byte; any non-zero value means true.
 * - Texts are zero-terminated byte strings. File names are in the encoding the file
 *   system expects from narrow strings (UTF-8 on Linux).
 * - The instance is the opaque handle ESInitModule returned (0: failure).
 * - ESGetAbout, ESGetName, ESGetExts, ESGetInfo1 and ESGetInfo2 follow one protocol:
 *   called without a buffer they store the text's length (without the terminator) in
 *   *size and succeed; called with a buffer of *size bytes they copy the text with its
 *   terminator and succeed, or fail when it does not fit.
 * - Positions (ESSetLimits, ESGetPos, ESSetPos, ESGetSize) are in milliseconds; an end
 *   limit of 0 means "to the end of the stream".
 * - Player modes: see ES_MODE_*; a module may add modes of its own above them.
 * - Volume: two 16-bit halves in one 32-bit value, the first (left) in the low bits.
 */

#include <stdint.h>

#if defined(_WIN32)
#define ES_CALL __stdcall
#define ES_EXPORT __declspec(dllexport)
#else
#define ES_CALL
#define ES_EXPORT __attribute__((visibility("default")))
#endif

typedef uint8_t ESBool;
typedef int32_t ESInt;
typedef void *ESHandle;

/* Error codes ESLastError answers. */
enum {
    ES_ERR_NONE = 0,
    ES_ERR_NOT_IMPLEMENTED = 1,
    ES_ERR_MODE = 2,
    ES_ERR_INTERNAL = 3,
    ES_ERR_HANDLE = 4,
    ES_ERR_INPUT = 5,
    ES_ERR_OUTPUT = 6,
    ES_ERR_MEMORY = 7,
    ES_ERR_RESOURCES = 8,
    ES_ERR_CALLBACK = 9,
    ES_ERR_LOAD = 10,
    ES_ERR_NOT_INITIALIZED = 11
};

/* Input and output modes (ESSetInputMode, ESSetOutputMode). */
enum { ES_INPUT_FILE = 0, ES_INPUT_CALLBACK = 1 };
enum { ES_OUTPUT_MMSYSTEM = 0, ES_OUTPUT_FILE = 1, ES_OUTPUT_DIRECTSOUND = 2, ES_OUTPUT_CALLBACK = 3 };

/* Player modes (low 8 bits of ESGetPlayerMode). ES_MODE_STOPPED is also reported when
 * decoding ended on an error; ESLastError then tells which. */
enum { ES_MODE_CLOSED = 0, ES_MODE_OPENED = 1, ES_MODE_PLAYING = 2, ES_MODE_STOPPED = 3, ES_MODE_PAUSED = 4 };

/* Callbacks the player hands to the module. The user value is the one given with
 * ESSetOutCB / ESSetInCB: last for the output callbacks, first for the input ones. */
typedef ESBool(ES_CALL *ESOutDataProc)(void *sampleData, ESInt bitsPerSample, ESInt channels, ESInt sampleRate,
                                       ESInt sizeInBytes, void *user);
typedef ESBool(ES_CALL *ESOutActionProc)(ESBool init, void *user);
typedef ESBool(ES_CALL *ESInOpenProc)(void *user, ESInt *input, ESBool *canSetPos);
typedef ESBool(ES_CALL *ESInCloseProc)(void *user, ESInt input);
typedef ESBool(ES_CALL *ESInGetSizeProc)(void *user, ESInt input, ESInt *size);
typedef ESBool(ES_CALL *ESInSeekProc)(void *user, ESInt input, ESInt *newPos, ESInt seekMode);
typedef ESBool(ES_CALL *ESInReadProc)(void *user, ESInt input, void *buffer, ESInt bytesToRead, ESInt *bytesRead);

/* The entry points, in the order the player binds them: X(result, name, parameters). */
#define ES_ENTRY_POINTS(X)                                                                                             \
    X(ESHandle, ESInitModule, (void))                                                                                  \
    X(void, ESDeInitModule, (ESHandle instance))                                                                       \
    X(ESBool, ESOpen, (ESHandle instance))                                                                             \
    X(ESBool, ESClose, (ESHandle instance))                                                                            \
    X(ESBool, ESPlay, (ESHandle instance))                                                                             \
    X(ESBool, ESCanPause, (ESHandle instance))                                                                         \
    X(ESBool, ESPause, (ESHandle instance))                                                                            \
    X(ESBool, ESResume, (ESHandle instance))                                                                           \
    X(ESBool, ESStop, (ESHandle instance))                                                                             \
    X(ESBool, ESCanSetPos, (ESHandle instance))                                                                        \
    X(ESInt, ESGetPos, (ESHandle instance))                                                                            \
    X(ESBool, ESSetPos, (ESHandle instance, ESInt position))                                                           \
    X(ESBool, ESGetAbout, (char *buffer, ESInt *size))                                                                 \
    X(ESBool, ESGetName, (char *buffer, ESInt *size))                                                                  \
    X(ESInt, ESGetSize, (ESHandle instance))                                                                           \
    X(ESBool, ESSetInputMode, (ESHandle instance, ESInt mode))                                                         \
    X(ESBool, ESSetOutputMode, (ESHandle instance, ESInt mode))                                                        \
    X(ESBool, ESSetInputName, (ESHandle instance, const char *name))                                                   \
    X(ESBool, ESSetOutputName, (ESHandle instance, const char *name))                                                  \
    X(ESBool, ESSetOutputDev, (ESHandle instance, ESInt device))                                                       \
    X(ESInt, ESGetPlayerMode, (ESHandle instance))                                                                     \
    X(ESInt, ESLastError, (ESHandle instance))                                                                         \
    X(ESInt, ESGetVersion, (void))                                                                                     \
    X(ESBool, ESSetBuffers, (ESHandle instance, ESInt count, ESInt size))                                              \
    X(ESBool, ESSetPriority, (ESHandle instance, ESInt priority))                                                      \
    X(ESBool, ESSetLimits, (ESHandle instance, ESInt startPos, ESInt endPos))                                          \
    X(ESBool, ESSetOutCB, (ESHandle instance, ESOutDataProc data, ESOutActionProc action, void *user))                 \
    X(ESBool, ESGetVolume, (ESHandle instance, uint32_t * volume))                                                     \
    X(ESBool, ESSetVolume, (ESHandle instance, uint32_t volume))                                                       \
    X(ESBool, ESCanSetVolume, (ESHandle instance, ESBool * canSet))                                                    \
    X(ESBool, ESGetExts, (char *buffer, ESInt *size))                                                                  \
    X(ESBool, ESGetInfo1, (ESHandle instance, char *buffer, ESInt *size))                                              \
    X(ESBool, ESGetInfo2, (ESHandle instance, char *buffer, ESInt *size))                                              \
    X(ESBool, ESInitStream, (ESHandle instance))                                                                       \
    X(ESBool, ESSetDevNum, (ESHandle instance, ESInt device))                                                          \
    X(ESBool, ESSetInCB,                                                                                               \
      (ESHandle instance, ESInOpenProc open, ESInCloseProc close, ESInGetSizeProc getSize, ESInSeekProc seek,          \
       ESInReadProc read, void *user))                                                                                 \
    X(ESBool, ESSetWindow, (ESHandle instance, void *window))                                                          \
    X(ESBool, ESUseOutCB, (ESHandle instance, ESBool use))                                                             \
    X(ESBool, ESUseEQ, (ESHandle instance, ESBool use))                                                                \
    X(ESBool, ESHasEQ, (ESHandle instance, ESBool * hasEQ))                                                            \
    X(ESBool, ESEQ, (ESHandle instance, ESInt band, ESInt value))

/* For modules: declares every entry point as exported, so that the compiler checks
 * each definition against it. Use at file scope inside extern "C" in C++. */
#define ES_DECLARE_ENTRY(result, name, params) ES_EXPORT result ES_CALL name params;
