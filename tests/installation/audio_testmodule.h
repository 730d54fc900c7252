#pragma once

// A scriptable decoder module for the player's tests. The test loads the module itself
// too (so the library, and this state, stay put while the player loads and unloads it)
// and reaches the state through the exported TMGetState.

#include <stdint.h>

enum { TM_LOG_SIZE = 16384, TM_NAMES_SIZE = 512 };

// Results the callbacks returned to the module, in the order the module calls them on Play.
enum TMCallback {
    TM_CB_OUT_INIT,
    TM_CB_OUT_DATA,
    TM_CB_OUT_DONE,
    TM_CB_IN_OPEN,
    TM_CB_IN_GETSIZE,
    TM_CB_IN_SEEK,
    TM_CB_IN_READ,
    TM_CB_IN_CLOSE,
    TM_CB_COUNT
};

struct TMState
{
    int initCalls;
    int deinitCalls;
    int liveInstances;
    int initFails;              // ESInitModule answers 0
    char refuse[TM_NAMES_SIZE]; // ";ESSetInputName;ESOpen;": these entry points fail
    int refuseCode;             // what ESLastError answers after a refusal
    int lastError;
    int modeAfterPlay;  // what ESGetPlayerMode answers once ESPlay succeeded
    int canSetVolume;   // the flag ESCanSetVolume fills
    uint32_t volume;    // what ESGetVolume reports
    uint32_t volumeSet; // the last value ESSetVolume got
    int volumeSetCalls;
    int hasEQ;           // the flag ESHasEQ fills
    int textFails;       // the text entry points fail when given a buffer
    int textLengthLies;  // they report a length far beyond what they copy
    int callbacksOnPlay; // ESPlay calls every callback once
    int writeWav;        // ESPlay writes a tiny whole wav file under the output name
    int callbackResults[TM_CB_COUNT];
    int32_t inputData; // the input integer the open callback filled
    uint8_t canSetPos; // the can-set-position flag the open callback filled
    int32_t sizeReported, seekReported, bytesRead;
    void *window;          // what ESSetWindow got
    char log[TM_LOG_SIZE]; // "ESOpen;ESSetLimits(0,0);..."
};

typedef TMState *(*TMGetStateProc)(void);
