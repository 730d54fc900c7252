#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// Sound fixtures for the decoder tests: generated PCM, mp3 files made from it by the
// `lame` encoder, and the comparison of decoded samples with their source.
namespace AudioFixtures {

// Interleaved 16-bit samples.
struct Pcm
{
    int rate = 0;
    int channels = 0;
    QVector<qint16> samples;
    qint64 frames() const { return channels ? samples.size() / channels : 0; }
};

// A tone per channel (channel c starting at frequency * (1 + c/2), so the channels
// differ) whose pitch rises by half over its length, at about -6 dBFS; amplitude 0
// gives silence.
Pcm tone(int rate, int channels, double seconds, double frequency, double amplitude = 16000.0);

QByteArray wavBytes(const Pcm &pcm);
bool writeWav(const QString &path, const Pcm &pcm);
// A 16-bit PCM wav file; false when the file is not one.
bool readWav(const QString &path, Pcm &pcm);

// Encodes a wav file with lame and the given options (e.g. {"-b", "128"}). On failure
// the reason goes into error.
bool encodeMp3(const QString &wavPath, const QString &mp3Path, const QStringList &lameOptions, QString *error);
// Generates the PCM, writes it as a wav beside the mp3 and encodes it.
bool makeMp3(const QString &mp3Path, const Pcm &pcm, const QStringList &lameOptions, QString *error);

// Signal-to-noise ratio in dB of the decoded samples against the source, after the best
// alignment in time found within maxLag frames either way (encoders and decoders may
// shift the signal by their delay) and in level (encoders may scale it a little).
// bestLag and gain receive that alignment (gain: what the decoded samples were scaled by
// to match the source).
double snrDb(const Pcm &source, const Pcm &decoded, int maxLag, int *bestLag = nullptr, double *gain = nullptr);

} // namespace AudioFixtures
