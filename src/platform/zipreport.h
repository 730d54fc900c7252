#pragma once

#include <QString>
#include <QtGlobal>

// What the parts of the archive component report to while an operation runs. The
// component itself answers: it names the archive the way its caller did, shows a failure
// through the message service (unless told not to) and keeps it as the last error, and
// passes progress on.
class ZipReport
{
public:
    virtual ~ZipReport() = default;
    // The archive's name as the caller set it: every message names it so.
    virtual QString archiveName() const = 0;
    // The failure that stops the operation.
    virtual void fail(const QString &text) = 0;
    // ZipComponent::ProgressKind, bytes, member name.
    virtual void progress(int kind, qint64 size, const QString &name) = 0;
};
