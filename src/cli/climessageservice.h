#pragma once

#include "core/errors.h"
#include "platform/messageservice.h"

#include <QString>
#include <QStringList>
#include <cstdio>
#include <optional>

class TerminalProgressView;

// A question the command line was asked and has no answer for.
class UnansweredQuestionError : public MbError
{
public:
    using MbError::MbError;
};

// The message boxes of the command line: every text goes to standard error, after the
// progress line is taken off the screen. A question (Yes/No) is answered from the
// option the command was given; without one the command fails with the question and
// the option that answers it, before anything is changed.
class CliMessageService : public MessageService
{
public:
    explicit CliMessageService(std::FILE *stream = stderr, TerminalProgressView *progress = nullptr);

    MsgAnswer show(MsgIcon icon, const QString &title, const QString &text, MsgButtons buttons) override;

    // The answer to the questions of the running command (nullopt: none given), and the
    // option that gives it ("--relocate-crfs"), named when a question finds no answer.
    void setQuestionAnswer(std::optional<bool> yes, const QString &option);

    struct Shown
    {
        MsgIcon icon;
        QString text;
    };
    const QList<Shown> &shown() const { return m_shown; }
    // The texts shown with the error icon.
    QStringList errorTexts() const;
    QStringList texts() const;

    // How a message appears on standard error.
    static QString format(MsgIcon icon, const QString &title, const QString &text);

private:
    std::FILE *m_stream;
    TerminalProgressView *m_progress;
    std::optional<bool> m_answer;
    QString m_answerOption;
    QList<Shown> m_shown;
};
