/*
 * Builds and checks sound fixtures: tone synthesizes interleaved 16-bit PCM, wavBytes and writeWav
 * wrap it in a 44-byte wav header, and makeMp3 writes that wav beside the target and hands it to
 * the external lame program through encodeMp3. readWav walks a file's RIFF chunks to recover PCM.
 * snrDb scores decoded samples against their source after finding the best time shift and level.
 * The functions share no state; each takes or returns a Pcm value.
 */
#include "audio_fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <limits>

namespace AudioFixtures {

Pcm tone(int rate, int channels, double seconds, double frequency, double amplitude)
{
    Pcm pcm;
    pcm.rate = rate;
    pcm.channels = channels;
    // Truncates toward zero, so a fractional last frame is dropped: 0.5 s at 44100 gives 22050
    // frames.
    const qint64 frames = qint64(seconds * rate);
    pcm.samples.resize(frames * channels);
    // The pitch rises by half over the whole length, so that there is exactly one way
    // to line a decoded copy up with it.
    const double length = std::max(seconds, 1e-3);
    for (qint64 i = 0; i < frames; ++i) {
        const double t = double(i) / rate;
        for (int c = 0; c < channels; ++c) {
            // Channel 0 starts at frequency, channel 1 at 1.5 times it, channel 2 at twice it.
            const double f = frequency * (1.0 + c / 2.0);
            // The phase's time derivative is 1 + 0.5 t / length, so the instantaneous frequency
            // climbs from f at t = 0 to 1.5 f at t = length.
            const double phase = 2.0 * M_PI * f * (t + 0.25 * t * t / length);
            pcm.samples[i * channels + c] = qint16(std::lround(amplitude * std::sin(phase)));
        }
    }
    return pcm;
}

QByteArray wavBytes(const Pcm &pcm)
{
    // Two bytes per sample: 1000 stereo frames give 2000 samples and 4000 bytes.
    const quint32 dataBytes = quint32(pcm.samples.size() * 2);
    QByteArray out(44, '\0');
    char *h = out.data();
    memcpy(h, "RIFF", 4);
    // The RIFF size counts everything after its own 8 bytes: the remaining 36 header bytes plus
    // the data.
    qToLittleEndian<quint32>(36 + dataBytes, h + 4);
    memcpy(h + 8, "WAVEfmt ", 8);
    // A 16-byte fmt chunk with format tag 1, plain PCM in the WAV format.
    qToLittleEndian<quint32>(16, h + 16);
    qToLittleEndian<quint16>(1, h + 20);
    qToLittleEndian<quint16>(quint16(pcm.channels), h + 22);
    qToLittleEndian<quint32>(quint32(pcm.rate), h + 24);
    // Byte rate and block alignment follow from 2 bytes per sample: 44100 Hz stereo gives 176400
    // and 4.
    qToLittleEndian<quint32>(quint32(pcm.rate * pcm.channels * 2), h + 28);
    qToLittleEndian<quint16>(quint16(pcm.channels * 2), h + 32);
    qToLittleEndian<quint16>(16, h + 34);
    memcpy(h + 36, "data", 4);
    qToLittleEndian<quint32>(dataBytes, h + 40);
    QByteArray data(reinterpret_cast<const char *>(pcm.samples.constData()), qsizetype(dataBytes));
    // Samples sit in host order but WAV is little-endian, so each sample's two bytes are swapped
    // on big-endian hosts.
    if (QSysInfo::ByteOrder == QSysInfo::BigEndian)
        for (qsizetype i = 0; i + 1 < data.size(); i += 2)
            std::swap(data[i], data[i + 1]);
    return out + data;
}

bool writeWav(const QString &path, const Pcm &pcm)
{
    QFile f(path);
    const QByteArray bytes = wavBytes(pcm);
    // Writing is attempted only if the open succeeded, and success needs every byte written.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

bool readWav(const QString &path, Pcm &pcm)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray all = f.readAll();
    // Only the 12-byte RIFF/WAVE preamble is checked; the RIFF size field is not read.
    if (all.size() < 12 || !all.startsWith("RIFF") || all.mid(8, 4) != "WAVE")
        return false;
    qsizetype pos = 12;
    bool haveFormat = false;
    // Each chunk starts with an 8-byte header of a four-letter id and a little-endian size.
    while (pos + 8 <= all.size()) {
        const char *c = all.constData() + pos;
        const quint32 size = qFromLittleEndian<quint32>(c + 4);
        if (memcmp(c, "fmt ", 4) == 0) {
            // Accepts only format tag 1 with 16 bits per sample, read 22 bytes into the chunk
            // (8-byte header plus the field's offset 14).
            if (qFromLittleEndian<quint16>(c + 8) != 1 || qFromLittleEndian<quint16>(c + 22) != 16)
                return false;
            pcm.channels = qFromLittleEndian<quint16>(c + 10);
            pcm.rate = int(qFromLittleEndian<quint32>(c + 12));
            haveFormat = true;
        } else if (memcmp(c, "data", 4) == 0) {
            // A data chunk before any fmt chunk, or one claiming more bytes than the file holds,
            // makes the file unreadable.
            if (!haveFormat || pos + 8 + qsizetype(size) > all.size())
                return false;
            // An odd trailing byte is dropped by the halving.
            pcm.samples.resize(size / 2);
            for (quint32 i = 0; i < size / 2; ++i)
                pcm.samples[i] = qFromLittleEndian<qint16>(c + 8 + 2 * i);
            return true;
        }
        // Chunks are padded to even length, so an odd size skips one extra byte: size 3 advances
        // pos by 12.
        pos += 8 + size + (size & 1);
    }
    // Reaching the end without a data chunk fails.
    return false;
}

bool encodeMp3(const QString &wavPath, const QString &mp3Path, const QStringList &lameOptions, QString *error)
{
    QProcess lame;
    // Merging stderr into stdout lets readAll below capture lame's complaints for the error text.
    lame.setProcessChannelMode(QProcess::MergedChannels);
    lame.start(QStringLiteral("lame"),
               QStringList{QStringLiteral("--quiet")} + lameOptions + QStringList{wavPath, mp3Path});
    // Waits up to 10 s for the start; failing here usually means the program could not be found.
    if (!lame.waitForStarted(10000)) {
        if (error)
            *error = QStringLiteral("lame could not be started (is it installed?)");
        return false;
    }
    // A 60 s timeout, a crash or a nonzero exit code all count as failure.
    if (!lame.waitForFinished(60000) || lame.exitStatus() != QProcess::NormalExit || lame.exitCode() != 0) {
        if (error)
            *error = QStringLiteral("lame failed: ") + QString::fromLocal8Bit(lame.readAll());
        return false;
    }
    // Even a clean exit fails if the mp3 is missing or empty.
    return QFileInfo(mp3Path).size() > 0;
}

bool makeMp3(const QString &mp3Path, const Pcm &pcm, const QStringList &lameOptions, QString *error)
{
    // The temporary wav is named after the mp3: "x.mp3" uses "x.mp3.source.wav".
    const QString wav = mp3Path + QStringLiteral(".source.wav");
    if (!writeWav(wav, pcm)) {
        if (error)
            *error = QStringLiteral("cannot write ") + wav;
        return false;
    }
    const bool ok = encodeMp3(wav, mp3Path, lameOptions, error);
    // The wav is removed whether or not encoding succeeded; encodeMp3's error text stays in error.
    QFile::remove(wav);
    return ok;
}

double snrDb(const Pcm &source, const Pcm &decoded, int maxLag, int *bestLag, double *gain)
{
    // Differing or zero channel counts give minus infinity.
    if (source.channels != decoded.channels || source.channels == 0)
        return -std::numeric_limits<double>::infinity();
    const int ch = source.channels;
    const qint64 n = std::min(source.frames(), decoded.frames());
    // The lag that best lines up the two (largest correlation), on the first channel.
    const qint64 window = std::min<qint64>(n - 2 * maxLag, 8192);
    if (window <= 0)
        return -std::numeric_limits<double>::infinity();
    const qint64 from = maxLag;
    int lag = 0;
    double best = -std::numeric_limits<double>::infinity();
    // Tries all 2 * maxLag + 1 shifts, correlating the first channel only (index i * ch).
    for (int l = -maxLag; l <= maxLag; ++l) {
        double sum = 0;
        for (qint64 i = from; i < from + window; ++i)
            sum += double(source.samples[i * ch]) * double(decoded.samples[(i + l) * ch]);
        // The strict comparison keeps the most negative lag on ties.
        if (sum > best) {
            best = sum;
            lag = l;
        }
    }
    if (bestLag)
        *bestLag = lag;
    // Over the overlap, leaving out the edges where encoders fade in and out: the level
    // that best matches the decoded samples to the source (encoders scale a little to
    // stay clear of clipping), then signal and error energy.
    double cross = 0, decodedEnergy = 0, signal = 0;
    // Running i from maxLag to n - maxLag keeps i + lag in range for any lag found above.
    for (qint64 i = from; i < n - maxLag; ++i)
        for (int c = 0; c < ch; ++c) {
            const double s = source.samples[i * ch + c];
            const double d = decoded.samples[(i + lag) * ch + c];
            cross += s * d;
            decodedEnergy += d * d;
            signal += s * s;
        }
    // The least-squares level minimizing the sum of (s - g d) squared is cross / decodedEnergy;
    // silent decoded samples give g = 0, so noise equals signal and the result is 0 dB.
    const double g = decodedEnergy > 0 ? cross / decodedEnergy : 0.0;
    if (gain)
        *gain = g;
    double noise = 0;
    for (qint64 i = from; i < n - maxLag; ++i)
        for (int c = 0; c < ch; ++c) {
            const double e = source.samples[i * ch + c] - g * decoded.samples[(i + lag) * ch + c];
            noise += e * e;
        }
    // An exact match, or silence on both sides, gives plus infinity.
    if (noise == 0)
        return std::numeric_limits<double>::infinity();
    // A signal-to-noise energy ratio of 1000 gives 30 dB.
    return 10.0 * std::log10(signal / noise);
}

} // namespace AudioFixtures
