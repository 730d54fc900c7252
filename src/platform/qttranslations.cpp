/*
 * Maps a language section name to a Qt translation code and installs Qt's own translation for it,
 * with at most one installed at a time. Apply always removes the translator installed before, so a
 * failed switch, or a switch to English, leaves none installed.
 */
#include "platform/qttranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>
#include <utility>

namespace QtTranslations {

namespace {
std::unique_ptr<QTranslator> g_installed;
}

QString QtLanguageCode(const QString &languageSection)
{
    // The language file names its languages in their own words; Qt's files go by code.
    static const std::pair<QStringView, const char *> known[] = {
        {u"Deutsch", "de"}, {u"Français", "fr"}, {u"Español", "es"}, {u"日本語", "ja"}};
    // The name is trimmed and compared without regard to case, so " deutsch " also gives "de".
    for (const auto &[name, code] : known)
        if (languageSection.trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(code);
    return QString();
}

bool Apply(const QString &languageSection)
{
    if (g_installed) {
        QCoreApplication::removeTranslator(g_installed.get());
        g_installed.reset();
    }
    const QString code = QtLanguageCode(languageSection);
    // Without an application object there is nothing to install a translator into.
    if (code.isEmpty() || !QCoreApplication::instance())
        return false;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral("qtbase_") + code, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    QCoreApplication::installTranslator(translator.get());
    g_installed = std::move(translator);
    return true;
}

} // namespace QtTranslations
