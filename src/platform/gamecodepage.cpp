/*
 * Finds the 8-bit ANSI code page the games read text in and converts through Qt's string
 * converters by that page's name. current asks Windows directly. Elsewhere, wineLocaleName picks
 * the locale and forLocale maps its language, country and modifier to a page number. encode and
 * decode fall back to Latin-1 when the converter does not know the name. unencodable round-trips
 * each distinct non-ASCII character through the page.
 */
#include "platform/gamecodepage.h"

#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>

#include <clocale>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

// Treats the empty name, "C", "POSIX" and names such as "C.UTF-8" as no real locale.
bool isPlainC(const QString &name)
{
    return name.isEmpty() || name == QLatin1String("C") || name == QLatin1String("POSIX") ||
           name.startsWith(QLatin1String("C."));
}

bool oneOf(const QString &language, std::initializer_list<const char *> names)
{
    for (const char *n : names)
        if (language == QLatin1String(n))
            return true;
    return false;
}

} // namespace

GameCodePage GameCodePage::current()
{
#ifdef Q_OS_WIN
    return GameCodePage(int(GetACP()));
#else
    return GameCodePage(forLocale(wineLocaleName()));
#endif
}

QString GameCodePage::wineLocaleName()
{
    // Passing nullptr only queries the locale. A program that never called setlocale is still in
    // "C" here, so LC_ALL is consulted next.
    const char *ctype = std::setlocale(LC_CTYPE, nullptr);
    const QString inForce = ctype ? QString::fromLatin1(ctype) : QString();
    if (!isPlainC(inForce))
        return inForce;
    const QString all = qEnvironmentVariable("LC_ALL");
    // Without LC_ALL the result is "C", which forLocale maps to 1252.
    return all.isEmpty() ? QStringLiteral("C") : all;
}

int GameCodePage::forLocale(const QString &localeName)
{
    // language[_COUNTRY][.codeset][@modifier]
    QString name = localeName.trimmed();
    // The parsing runs as in this example: "sr_RS.UTF-8@latin" gives the modifier "latin", then
    // the name "sr_RS", the language "sr" and the country "RS", which returns 1250.
    QString modifier;
    const qsizetype at = name.indexOf(u'@');
    if (at >= 0) {
        modifier = name.mid(at + 1).toLower();
        name.truncate(at);
    }
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    const QStringList parts = name.split(u'_');
    const QString language = parts.value(0).toLower();
    const QString country = parts.value(1).toUpper();
    // Tests the whole trimmed name, so "C.UTF-8" gives 1252. A name with no language part, such as
    // "_US", also gives 1252.
    if (isPlainC(localeName.trimmed()) || language.isEmpty())
        return 1252;

    const bool cyrillic = modifier == QLatin1String("cyrillic");
    const bool latin = modifier == QLatin1String("latin");
    if (language == QLatin1String("ja"))
        return 932;
    if (language == QLatin1String("ko"))
        return 949;
    if (language == QLatin1String("zh"))
        return oneOf(country, {"TW", "HK", "MO"}) ? 950 : 936;
    if (language == QLatin1String("th"))
        return 874;
    if (language == QLatin1String("vi"))
        return 1258;
    if (language == QLatin1String("el"))
        return 1253;
    if (oneOf(language, {"he", "iw", "yi"}))
        return 1255;
    if (oneOf(language, {"ar", "fa", "ur"}))
        return 1256;
    if (oneOf(language, {"et", "lv", "lt"}))
        return 1257;
    if (language == QLatin1String("sr"))
        return latin ? 1250 : 1251;
    if (oneOf(language, {"az", "uz"}))
        return cyrillic ? 1251 : 1254;
    if (language == QLatin1String("tr"))
        return 1254;
    if (language == QLatin1String("bs"))
        return cyrillic ? 1251 : 1250;
    if (oneOf(language, {"ru", "uk", "be", "bg", "mk", "kk", "ky", "tt", "ba", "mn", "tg", "sah", "cv", "os"}))
        return 1251;
    if (oneOf(language, {"cs", "hu", "pl", "ro", "hr", "sk", "sl", "sq", "hsb", "dsb", "tk"}))
        return 1250;
    // Languages Windows writes in Unicode only: Wine gives their programs UTF-8.
    if (oneOf(language, {"hi",  "bn",  "pa",  "gu", "or", "ta", "te",  "kn", "ml", "mr", "as",  "ne",
                         "si",  "km",  "lo",  "my", "am", "ka", "hy",  "bo", "dz", "sa", "kok", "mai",
                         "brx", "sat", "mni", "ti", "dv", "iu", "chr", "ps", "sd", "ks"}))
        return 65001;
    // Any language not listed falls back to 1252.
    return 1252;
}

QByteArray GameCodePage::name() const
{
    if (m_number == 65001)
        return QByteArrayLiteral("UTF-8");
    // For example, 1251 becomes "windows-1251".
    return QByteArrayLiteral("windows-") + QByteArray::number(m_number);
}

QString GameCodePage::unencodable(const QString &text) const
{
    QString out;
    QSet<char32_t> seen;
    for (const char32_t c : text.toUcs4()) {
        // Characters below 0x80 are never reported. The seen set lists each other character only
        // once.
        if (c < 0x80 || seen.contains(c))
            continue;
        seen.insert(c);
        const QString one = QString::fromUcs4(&c, 1);
        // A fresh converter per character keeps one character's error state from marking the next.
        // The round trip also catches a character silently replaced by a substitute.
        QStringEncoder encoder(name().constData());
        const QByteArray bytes = encoder.encode(one);
        QStringDecoder decoder(name().constData());
        const QString back = decoder.decode(bytes);
        // An unknown page name makes the encoder invalid, so every non-ASCII character is
        // reported.
        if (!encoder.isValid() || encoder.hasError() || decoder.hasError() || back != one)
            out += one;
    }
    return out;
}

QByteArray GameCodePage::encode(const QString &text) const
{
    QStringEncoder encoder(name().constData());
    // toLatin1 turns characters outside Latin-1 into '?'.
    if (!encoder.isValid())
        return text.toLatin1();
    return encoder.encode(text);
}

QString GameCodePage::decode(const QByteArray &bytes) const
{
    QStringDecoder decoder(name().constData());
    if (!decoder.isValid())
        return QString::fromLatin1(bytes);
    return decoder.decode(bytes);
}
