#include "cli/terminalprogressview.h"

#include <QCoreApplication>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace {

// A line redrawn more often than this only costs time; the eye cannot follow it.
constexpr int RedrawIntervalMs = 80;
constexpr int BarWidth = 24;

bool isTerminal(std::FILE *stream)
{
#ifdef Q_OS_UNIX
    return stream && ::isatty(::fileno(stream));
#else
    Q_UNUSED(stream);
    return false;
#endif
}

int terminalColumns(std::FILE *stream)
{
#ifdef Q_OS_UNIX
    winsize ws{};
    if (stream && ::ioctl(::fileno(stream), TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0)
        return ws.ws_col;
#else
    Q_UNUSED(stream);
#endif
    bool ok = false;
    const int env = qEnvironmentVariableIntValue("COLUMNS", &ok);
    return ok && env > 0 ? env : 80;
}

} // namespace

TerminalProgressView::TerminalProgressView(std::FILE *stream, int terminal)
    : m_stream(stream), m_terminal(terminal < 0 ? isTerminal(stream) : terminal != 0)
{
    if (m_terminal)
        m_columns = terminalColumns(stream);
}

TerminalProgressView::~TerminalProgressView()
{
    clearLine();
}

int TerminalProgressView::percent() const
{
    if (m_maximum <= 0)
        return 0;
    const qint64 pos = std::clamp<qint64>(m_position, 0, m_maximum);
    return int(pos * 100 / m_maximum);
}

QString TerminalProgressView::composeLine() const
{
    QString text;
    if (m_visible) {
        const int filled = m_maximum > 0 ? int(std::clamp<qint64>(m_position, 0, m_maximum) * BarWidth / m_maximum) : 0;
        text = u'[' + QString(filled, u'#') + QString(BarWidth - filled, u'.') + QStringLiteral("] ") +
               QStringLiteral("%1%").arg(percent(), 3);
        if (!m_status.isEmpty())
            text += u' ' + m_status;
    } else {
        text = m_status;
    }
    // One line only: a line break or tab in a member name must not break the redraw.
    for (QChar &c : text)
        if (c.unicode() < 0x20)
            c = u' ';
    // The last column stays free, or the terminal would wrap before the redraw.
    const int room = std::max(1, m_columns - 1);
    if (text.size() > room)
        text = text.left(room - 3) + QStringLiteral("...");
    return text;
}

void TerminalProgressView::redraw(bool force)
{
    if (!m_terminal)
        return;
    const QString next = composeLine();
    if (next == m_shown)
        return;
    if (!force && m_sinceDraw.isValid() && m_sinceDraw.elapsed() < RedrawIntervalMs)
        return;
    // Carriage return, the new text, and the rest of the old line erased.
    const QByteArray out = "\r" + next.toLocal8Bit() + "\x1b[K";
    std::fwrite(out.constData(), 1, size_t(out.size()), m_stream);
    std::fflush(m_stream);
    m_shown = next;
    m_sinceDraw.start();
}

void TerminalProgressView::clearLine()
{
    if (!m_terminal || m_shown.isEmpty())
        return;
    std::fputs("\r\x1b[K", m_stream);
    std::fflush(m_stream);
    m_shown.clear();
}

void TerminalProgressView::setStatusText(const QString &text)
{
    m_status = text;
    // An empty status ends a phase: gone at once.
    redraw(text.isEmpty());
}

void TerminalProgressView::setProgressVisible(bool visible)
{
    const bool changed = visible != m_visible;
    m_visible = visible;
    redraw(changed);
}

void TerminalProgressView::setProgressPosition(qint64 position)
{
    m_position = position;
    redraw(false);
}

void TerminalProgressView::setProgressMaximum(qint64 maximum)
{
    m_maximum = maximum;
    redraw(false);
}

void TerminalProgressView::processEvents()
{
    // Nothing to paint, but a timer or a signal handler may be waiting.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}
