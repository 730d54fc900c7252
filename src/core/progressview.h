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

// Keeps the values and shows nothing: for tests and headless runs.
class NullProgressView : public ProgressView
{
public:
    void setStatusText(const QString &text) override { m_status = text; }
    QString statusText() const override { return m_status; }
    void setProgressVisible(bool visible) override { m_visible = visible; }
    bool progressVisible() const override { return m_visible; }
    void setProgressPosition(qint64 position) override { m_position = position; }
    qint64 progressPosition() const override { return m_position; }
    void setProgressMaximum(qint64 maximum) override { m_maximum = maximum; }
    qint64 progressMaximum() const override { return m_maximum; }
    void processEvents() override { ++m_eventRuns; }
    int eventRuns() const { return m_eventRuns; }

private:
    QString m_status;
    bool m_visible = false;
    qint64 m_position = 0;
    qint64 m_maximum = 100;
    int m_eventRuns = 0;
};
