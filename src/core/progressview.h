#pragma once

#include <QString>

// Where long operations show their progress: the main window's status bar and progress
// bar, a terminal, or nothing (tests). Long archive work calls processEvents() so the
// window keeps painting while it runs on the one user-interface thread.
class ProgressView
{
public:
    virtual ~ProgressView() = default;
    virtual void setStatusText(const QString &text) = 0;
    virtual QString statusText() const = 0;
    virtual void setProgressVisible(bool visible) = 0;
    virtual bool progressVisible() const = 0;
    virtual void setProgressPosition(qint64 position) = 0;
    virtual qint64 progressPosition() const = 0;
    virtual void setProgressMaximum(qint64 maximum) = 0;
    virtual qint64 progressMaximum() const = 0;
    virtual void processEvents() = 0;
};
