#include "platform/zipnamedecoder.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <algorithm>
#include <cstring>

void ZipNameDecoder::decode(QString &out, zip_t *z, zip_uint64_t index, const char *raw)
{
    if (!raw) {
        out.clear();
        return;
    }
    // Most names are plain ASCII: copied straight, with the separator turned.
    const qsizetype length = qsizetype(std::strlen(raw));
    out.resize(length);
    char16_t *to = reinterpret_cast<char16_t *>(out.data());
    qsizetype i = 0;
#ifdef __SSE2__
    // Sixteen bytes at a time: reading the member lists of a whole mission folder
    // passes through here for every member of every archive.
    const __m128i slash = _mm_set1_epi16('/');
    const __m128i backslash = _mm_set1_epi16('\\');
    for (; i < length && length >= 16; i += 16) {
        // The last block ends at the name's end and overlaps the one before it.
        i = std::min(i, length - 16);
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(raw + i));
        if (_mm_movemask_epi8(bytes) != 0)
            break; // not ASCII: decoded below
        const __m128i halves[2] = {_mm_unpacklo_epi8(bytes, _mm_setzero_si128()),
                                   _mm_unpackhi_epi8(bytes, _mm_setzero_si128())};
        for (int h = 0; h < 2; ++h) {
            const __m128i isSlash = _mm_cmpeq_epi16(halves[h], slash);
            const __m128i turned =
                _mm_or_si128(_mm_and_si128(isSlash, backslash), _mm_andnot_si128(isSlash, halves[h]));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(to + i + 8 * h), turned);
        }
    }
#endif
    for (; i < length; ++i) {
        const uchar c = uchar(raw[i]);
        if (c >= 0x80) {
            out = decodeEncoded(z, index, raw);
            return;
        }
        to[i] = c == '/' ? u'\\' : char16_t(c);
    }
}

QString ZipNameDecoder::decodeEncoded(zip_t *z, zip_uint64_t index, const char *raw)
{
    const char *guessed = zip_get_name(z, index, ZIP_FL_ENC_GUESS);
    QString out;
    // libzip hands back the raw bytes unless it took them for CP437 and converted them.
    if (!guessed || guessed == raw || std::strcmp(raw, guessed) == 0) {
        out = QString::fromUtf8(raw);
    } else {
        if (!m_cp437Tried) {
            m_cp437Tried = true;
            m_cp437 = QStringDecoder("IBM437", QStringDecoder::Flag::Stateless);
        }
        out = m_cp437.isValid() ? QString(m_cp437.decode(QByteArrayView(raw)))
                                : QString::fromUtf8(guessed); // libzip's own CP437 conversion
    }
    out.replace(u'/', u'\\');
    return out;
}
