#pragma once

#include "core/progressview.h"

#include <QElapsedTimer>
#include <QString>
#include <cstdio>

// The progress display of long archive work on a terminal: one line on standard error
// that is redrawn in place, a bar with the percentage and the status text. When the
// stream is no terminal (a pipe, a file, a test) nothing is drawn at all; the values
// are kept all the same, as the window keeps them.
class TerminalProgressView : public ProgressView
{
public:
    // terminal: whether to draw; by default, whether the stream is a terminal.
    explicit TerminalProgressView(std::FILE *stream = stderr, int terminal = -1);
    ~TerminalProgressView() override;
    TerminalProgressView(const TerminalProgressView &) = delete;
    TerminalProgressView &operator=(const TerminalProgressView &) = delete;

    bool drawing() const { return m_terminal; }
    // Columns of the terminal (taken from the terminal, else $COLUMNS, else 80).
    void setColumns(int columns) { m_columns = columns; }
    int columns() const { return m_columns; }
    // Takes the progress line off the screen, so that a message can be written; the next
    // change draws it again.
    void clearLine();
    // The line as it is drawn now (empty: nothing shown).
    QString line() const { return m_shown; }
    // The line the values give, cut to the terminal's width.
    QString composeLine() const;

    void setStatusText(const QString &text) override;
    QString statusText() const override { return m_status; }
    void setProgressVisible(bool visible) override;
    bool progressVisible() const override { return m_visible; }
    void setProgressPosition(qint64 position) override;
    qint64 progressPosition() const override { return m_position; }
    void setProgressMaximum(qint64 maximum) override;
    qint64 progressMaximum() const override { return m_maximum; }
    void processEvents() override;

private:
    // Draws the line when it changed; force: also within the redraw interval.
    void redraw(bool force);
    int percent() const;

    std::FILE *m_stream;
    bool m_terminal;
    int m_columns = 80;
    QString m_status;
    bool m_visible = false;
    qint64 m_position = 0;
    qint64 m_maximum = 100;
    QString m_shown;
    QElapsedTimer m_sinceDraw;
};
