#pragma once

#include <QString>
#include <QStringList>

class ProgressView;

// Converts each mp3 file of the list into a wav file of the same name beside it, through
// the decoder module "elamp.esp" of the program directory, and deletes each mp3 once its
// wav is written whole. Shows the status line per file and advances the progress
// position by each mp3's size. Raises the player's error (an MbError) on failure.
void ConvertMp3ToWav(const QStringList &mp3List, ProgressView &progress, const QString &programDir);
