#pragma once

#include "platform/launcher.h"

#include <QList>
#include <QString>
#include <QStringList>

// Records every start and answers with a preset result.
class RecordingLauncher : public ProcessLauncher
{
public:
    struct Start
    {
        QString program;
        QStringList arguments;
        QString workingDir;
    };
    bool startDetached(const QString &program, const QStringList &arguments, const QString &workingDir) override
    {
        starts.append({program, arguments, workingDir});
        return result;
    }
    QList<Start> starts;
    bool result = true;
};
