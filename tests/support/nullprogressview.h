/*
 * A ProgressView with no display, for tests: each getter returns exactly what its setter last
 * stored, starting hidden at position 0 of 100, and processEvents does nothing but count, so a
 * test can check how often a long task yielded.
 */
#pragma once

#include "core/progressview.h"

#include <QString>

// Keeps the values and shows nothing, and counts the event runs.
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
