#include "installation/mp3convert.h"

#include "core/errors.h"
#include "core/fileaccess.h"
#include "core/helpers.h"
#include "core/languagetable.h"
#include "core/progressview.h"
#include "installation/elsounds.h"
#include "installation/wavinfo.h"

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>

namespace {

constexpr int kModeDone = 3;

// Polls the player until the module reports the end of decoding, keeping the window
// alive meanwhile. A module that never gets there ends the conversion with an error
// instead of hanging the program.
void waitForDecoder(TElPlayer &player, ProgressView &progress, const QString &mp3, qint64 timeoutMs, int pollMs)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        progress.processEvents();
        if ((player.GetPlayerMode() & 0xFF) == kModeDone)
            return;
        if (clock.elapsed() > timeoutMs)
            throw MbError(Lang(Text::DecoderTimeout).arg(mp3).arg(QString::number(double(timeoutMs) / 1000.0, 'g', 4)));
        if (pollMs > 0)
            QThread::msleep(pollMs);
    }
}

} // namespace

QString WavNameFor(const QString &mp3Path)
{
    const QString ext = ExtractFileExt(mp3Path);
    return mp3Path.left(mp3Path.size() - ext.size()) + QStringLiteral(".wav");
}

void ConvertMp3ToWav(const QStringList &mp3List, ProgressView &progress, const QString &programDir)
{
    ConvertMp3ToWav(mp3List, progress, programDir, Mp3ConversionLimits());
}

void ConvertMp3ToWav(const QStringList &mp3List, ProgressView &progress, const QString &programDir,
                     const Mp3ConversionLimits &limits)
{
    // Only remembered here: the module is loaded per file, and the player sends these
    // when it opens the input and prepares the output.
    TElPlayer player;
    player.setPathToDLL(WithTrailingBackslash(programDir) + QStringLiteral("elamp.esp"));
    player.setInputMode(imFile);
    player.setOutputMode(omFile);
    player.setOutputDevNum(-1);
    player.setBuffersCount(8);
    player.setBufferSize(8196);
    player.setPriority(1);

    for (const QString &mp3 : mp3List) {
        progress.setStatusText(Lang(Text::InstallingMission) + u' ' + Lang(Text::Converting) + u' ' + mp3 +
                               QStringLiteral("..."));
        const qint64 mp3Size = std::max<qint64>(0, FileSizeOf(mp3));
        const QString wav = WavNameFor(mp3);
        if (wav.compare(mp3, Qt::CaseInsensitive) == 0) {
            // Already a wav by its name: converting would overwrite it and then delete it.
            progress.setProgressPosition(progress.progressPosition() + mp3Size);
            continue;
        }

        player.InitModule();
        player.setInputName(FileAccess::nativePath(mp3));
        player.Open();
        player.InitStream();
        // A wav of that name from before must not pass for the new one.
        const FileAccess::FileStamp before = FileAccess::fileStamp(wav);
        player.setOutputName(FileAccess::nativePath(wav));
        player.Play();
        const qint64 timeoutMs = limits.baseMs + limits.perMegabyteMs * mp3Size / (1024 * 1024);
        waitForDecoder(player, progress, mp3, timeoutMs, limits.pollMs);
        const int moduleError = player.QueryLastError();
        player.DeInitModule();

        // The mp3 goes only once its wav is there, new and in full.
        const bool written = !before.exists || FileAccess::fileStamp(wav) != before;
        if (!written || !ReadWavInfo(wav).whole) {
            if (moduleError > 0)
                throw TElSException(moduleError);
            throw MbError(Lang(Text::DecoderIncomplete).arg(wav));
        }
        progress.setProgressPosition(progress.progressPosition() + std::max<qint64>(0, FileSizeOf(mp3)));
        FileAccess::removeFile(mp3);
    }
}
