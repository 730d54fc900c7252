#pragma once

#include <QString>

// What the header of a RIFF/WAVE file says, and whether the file is as long as the
// header says: a wav whose writer stopped half-way (a full disk, a crash) is not whole.
struct WavInfo
{
    bool valid = false; // RIFF/WAVE with a "fmt " chunk and a "data" chunk
    bool whole = false; // valid, and the RIFF size and the data chunk fit the file size
    int formatTag = 0;  // 1: PCM
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    int blockAlign = 0;
    qint64 dataOffset = 0; // where the samples start
    qint64 dataBytes = 0;  // the data chunk's size as the header states it
    qint64 fileSize = -1;

    qint64 frames() const { return blockAlign > 0 ? dataBytes / blockAlign : 0; }
};

// Reads only the chunk headers, never the samples.
WavInfo ReadWavInfo(const QString &path);
