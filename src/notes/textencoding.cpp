#include "notes/textencoding.h"

#include "core/textcodec.h"

#include <QStringDecoder>

#include <uchardet.h>

#include <memory>
#include <type_traits>

namespace {

struct DetectorDelete
{
    void operator()(uchardet_t d) const { uchardet_delete(d); }
};

// The detector's names of the code pages missions are written in, and the names the
// decoder knows them by. Western code pages are not among them: the callers read those.
struct Known
{
    const char *detected;
    const char *decoder;
    bool multiByte;
};
constexpr Known KnownCodePages[] = {
    {"WINDOWS-1250", "windows-1250", false},
    {"ISO-8859-2", "ISO-8859-2", false},
    {"IBM852", "IBM852", false},
    {"WINDOWS-1251", "windows-1251", false},
    {"KOI8-R", "KOI8-R", false},
    {"IBM866", "IBM866", false},
    {"IBM855", "IBM855", false},
    {"ISO-8859-5", "ISO-8859-5", false},
    {"MAC-CYRILLIC", "x-mac-cyrillic", false},
    {"IBM437", "IBM437", false},
    {"IBM850", "IBM850", false},
    {"SHIFT_JIS", "Shift_JIS", true},
    {"EUC-JP", "EUC-JP", true},
    {"GB18030", "GB18030", true},
    {"BIG5", "Big5", true},
    {"EUC-TW", "EUC-TW", true},
    {"EUC-KR", "EUC-KR", true},
    {"UHC", "windows-949", true},
};

// Below this many bytes above ASCII no guess is safe: one accented letter of a French
// text reads as a Central European code page as well as a Western one.
constexpr int MinSingleByteEvidence = 2;
constexpr int MinMultiByteEvidence = 4;

} // namespace

QByteArray DetectedCodePage(QByteArrayView bytes)
{
    int high = 0;
    bool c1 = false;
    for (const char c : bytes) {
        const auto b = quint8(c);
        high += b >= 0x80 ? 1 : 0;
        c1 = c1 || (b >= 0x80 && b <= 0x9F);
    }
    if (high == 0)
        return QByteArray();
    const std::unique_ptr<std::remove_pointer_t<uchardet_t>, DetectorDelete> detector(uchardet_new());
    if (!detector)
        return QByteArray();
    if (uchardet_handle_data(detector.get(), bytes.data(), size_t(bytes.size())) != 0)
        return QByteArray();
    uchardet_data_end(detector.get());
    const QByteArray found = QByteArray(uchardet_get_charset(detector.get())).toUpper();
    for (const Known &k : KnownCodePages) {
        if (found != k.detected)
            continue;
        if (high < (k.multiByte ? MinMultiByteEvidence : MinSingleByteEvidence))
            return QByteArray();
        if (c1 && found.startsWith("ISO-8859"))
            return QByteArray();
        QByteArray name(k.decoder);
        if (!QStringDecoder(name.constData()).isValid())
            name = found == "UHC" ? QByteArray("EUC-KR") : QByteArray();
        return name;
    }
    return QByteArray();
}

QString DecodeDetectedText(const QByteArray &bytes, const std::function<QString(const QByteArray &)> &fallback)
{
    if (bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF") ||
        isValidUtf8(bytes))
        return decodeTextBytes(bytes);
    const QByteArray codePage = DetectedCodePage(bytes);
    if (!codePage.isEmpty()) {
        QStringDecoder decoder(codePage.constData());
        if (decoder.isValid())
            return decoder(bytes);
    }
    return fallback ? fallback(bytes) : decodeTextBytes(bytes);
}
