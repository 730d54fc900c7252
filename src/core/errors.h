#pragma once

#include <QString>
#include <QByteArray>
#include <exception>

// Every error the program raises carries the text shown to the player.
// One catch point at the event boundary puts that text in a message box.
class MbError : public std::exception
{
public:
    explicit MbError(QString text) : m_text(std::move(text)), m_utf8(m_text.toUtf8()) {}
    const QString &text() const noexcept { return m_text; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_text;
    QByteArray m_utf8;
};

// A text file or a file operation that must not fail did fail.
class IoError : public MbError
{
public:
    using MbError::MbError;
};

// The settings file could not be written: "Unable to write to <path>".
class SettingsWriteError : public MbError
{
public:
    using MbError::MbError;
};

// A name or value cannot be stored in the settings file without changing its layout
// (a line break, a "[" or "=" where it would start a new line, section or key).
class SettingsValueError : public MbError
{
public:
    using MbError::MbError;
};

// An archive member path that would land outside its target directory, or that holds
// characters that cannot safely reach a file name or a script.
class UnsafePathError : public MbError
{
public:
    using MbError::MbError;
};

// Another run of the program (the window, mossbarrow-cli) is changing the game folder
// and did not let go of it in time; nothing was changed.
class GameFolderBusyError : public MbError
{
public:
    using MbError::MbError;
};

// A text that must go into a file the game or the editor reads (a path in install.cfg,
// the editor script) holds characters the game's code page cannot hold; nothing was
// changed.
class UnencodableTextError : public MbError
{
public:
    using MbError::MbError;
};
