#pragma once

#include <QString>
#include <QStringList>

class ProgressView;

// How long the conversion waits for the decoder module to finish one file before it
// gives up on it: base + perMegabyte for every MiB of the mp3 (the wait is generous:
// decoding takes a fraction of a second per MiB). pollMs: pause between two looks.
struct Mp3ConversionLimits
{
    qint64 baseMs = 60 * 1000;
    qint64 perMegabyteMs = 20 * 1000;
    int pollMs = 2;
};

// Converts each mp3 file of the list into a wav file of the same name beside it, through
// the decoder module "elamp.esp" of the program directory, and deletes each mp3 once its
// wav is written whole. Shows the status line per file and advances the progress
// position by each mp3's size. Raises the player's error (an MbError) on failure.
void ConvertMp3ToWav(const QStringList &mp3List, ProgressView &progress, const QString &programDir);
void ConvertMp3ToWav(const QStringList &mp3List, ProgressView &progress, const QString &programDir,
                     const Mp3ConversionLimits &limits);

// The wav that an mp3 becomes: the same path with its extension replaced by ".wav".
QString WavNameFor(const QString &mp3Path);
