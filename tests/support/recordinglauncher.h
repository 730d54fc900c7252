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
        QString launchWith;
    };
    bool startDetached(const QString &program, const QStringList &arguments, const QString &workingDir,
                       const QString &launchWith) override
    {
        starts.append({program, arguments, workingDir, launchWith});
        return result;
    }
    QString failureText() const override { return result ? QString() : failure; }
    QList<Start> starts;
    bool result = true;
    QString failure; // what a failed start says beyond the failure
};
