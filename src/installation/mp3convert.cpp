#include "installation/mp3convert.h"

#include "core/errors.h"

// Stand-in until the decoder player lands: refuses clearly instead of pretending.
void ConvertMp3ToWav(const QStringList &mp3List, ProgressView &, const QString &)
{
    if (!mp3List.isEmpty())
        throw MbError(QStringLiteral("Failed to load or initialize decoder module"));
}
