/*
 * Writes each message box as text on a stream, records it, and answers questions from a preset
 * answer instead of waiting for input. A Yes/No question met before setQuestionAnswer gave an
 * answer throws before anything is written or recorded. The record that show appends to is what
 * errorTexts and texts read back, in the order shown.
 */
#include "cli/climessageservice.h"

#include "cli/terminalprogressview.h"
#include "core/languagetable.h"

CliMessageService::CliMessageService(std::FILE *stream, TerminalProgressView *progress)
    : m_stream(stream), m_progress(progress)
{}

void CliMessageService::setQuestionAnswer(std::optional<bool> yes, const QString &option)
{
    m_answer = yes;
    m_answerOption = option;
}

QString CliMessageService::format(MsgIcon icon, const QString &title, const QString &text)
{
    // With title "Backup" and text "Disk full" the message is "Backup: Disk full"; an empty title
    // leaves the text alone.
    const QString message = title.isEmpty() ? text : title + QStringLiteral(": ") + text;
    switch (icon) {
    case MsgIcon::Error:
        return Lang(Text::CliErrorMessage).arg(message);
    case MsgIcon::Warning:
        return Lang(Text::CliWarningMessage).arg(message);
    default:
        return message;
    }
}

MsgAnswer CliMessageService::show(MsgIcon icon, const QString &title, const QString &text, MsgButtons buttons)
{
    const bool question = buttons == MsgButtons::YesNo || buttons == MsgButtons::YesNoCancel;
    if (question && !m_answer) {
        // Nothing was asked yet: the command stops before the step the question guards.
        const QString how =
            m_answerOption.isEmpty() ? Lang(Text::CliCannotAnswer) : Lang(Text::CliAnswerWith).arg(m_answerOption);
        throw UnansweredQuestionError(Lang(Text::CliAsks).arg(text) + u'\n' + how);
    }
    // Only the text is kept, not the title, so errorTexts and texts return what show was given as
    // text.
    m_shown.append({icon, text});
    // The bar goes first so the message starts on a clean line; a later progress call draws it
    // again.
    if (m_progress)
        m_progress->clearLine();
    QString out = format(icon, title, text);
    if (question)
        out += u'\n' + Lang(*m_answer ? Text::CliAnsweredYes : Text::CliAnsweredNo).arg(m_answerOption);
    // One trailing newline, and the flush makes the line appear before any later progress output.
    const QByteArray bytes = out.toLocal8Bit() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), m_stream);
    std::fflush(m_stream);

    switch (buttons) {
    case MsgButtons::Ok:
        return MsgAnswer::Ok;
    case MsgButtons::OkCancel:
        // Nobody can confirm on a command line: the safe answer.
        return MsgAnswer::Cancel;
    case MsgButtons::YesNo:
    case MsgButtons::YesNoCancel:
        // m_answer is set here: a question without one threw above.
        return *m_answer ? MsgAnswer::Yes : MsgAnswer::No;
    }
    // Reached only for a buttons value none of the cases name.
    return MsgAnswer::Ok;
}

QStringList CliMessageService::errorTexts() const
{
    QStringList out;
    for (const Shown &s : m_shown)
        if (s.icon == MsgIcon::Error)
            out << s.text;
    return out;
}

QStringList CliMessageService::texts() const
{
    QStringList out;
    for (const Shown &s : m_shown)
        out << s.text;
    return out;
}
