#pragma once

// A program folder, two game folders and a mission folder in a temporary directory, and
// the real mossbarrow-cli run as a process on them.
#include "support/testsupport.h"

#include <QDir>
#include <QFile>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

struct CliRun
{
    int code = -1;
    QByteArray out;
    QByteArray err;
    QJsonObject json; // stdout parsed, when it is a JSON object
    bool jsonValid = false;
    QString errText() const { return QString::fromLocal8Bit(err); }
    QString outText() const { return QString::fromLocal8Bit(out); }
};

class CliSandbox
{
public:
    CliSandbox()
    {
        program = path(QStringLiteral("program/"));
        t1 = path(QStringLiteral("thief1/"));
        t2 = path(QStringLiteral("thief2/"));
        missions = path(QStringLiteral("missions/"));
        config = path(QStringLiteral("config"));
        runtime = path(QStringLiteral("run"));
        for (const QString &d : {program, t1, t2, missions, config, runtime})
            QDir().mkpath(d);
        QFile::copy(TestSupport::programDir() + QStringLiteral("/Mslanguage.dat"), program + "Mslanguage.dat");
        QFile::setPermissions(program + "Mslanguage.dat", QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    // A path in the sandbox; folders are named with their trailing "/".
    QString path(const QString &relative) const { return root.path() + u'/' + relative; }

    // A Thief 1 folder as the setup checks want it (with its crfs folder unless told).
    void makeThief1(bool withCrfs = true, const QByteArray &installCfg = "language english\r\n")
    {
        TestSupport::writeFile(t1 + "thief.exe", "stand-in");
        TestSupport::writeFile(t1 + "install.cfg", installCfg);
        TestSupport::writeFile(t1 + "convict.osm", "osm");
        TestSupport::writeFile(t1 + "strings/dummy.str", "x");
        if (withCrfs)
            QDir().mkpath(t1 + "crfs");
    }
    void makeThief2()
    {
        TestSupport::writeFile(t2 + "thief2.exe", "stand-in");
        TestSupport::writeFile(t2 + "install.cfg", "language english\r\n");
        TestSupport::writeFile(t2 + "strings/dummy.str", "x");
        QDir().mkpath(t2 + "SAVES");
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", runtime);
        env.insert("XDG_CONFIG_HOME", config);
        env.remove("QT_QPA_PLATFORM"); // the command line needs no window system at all
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        // Games outside a prefix go to the one the environment names: none that exists,
        // so the tests never depend on the home folder's ~/.wine.
        env.insert("WINEPREFIX", path(QStringLiteral("no-wine-prefix")));
        env.insert("LC_ALL", "C");
        if (adjustEnvironment)
            adjustEnvironment(env);
        return env;
    }

    static QString executable() { return TestSupport::programDir() + QStringLiteral("/mossbarrow-cli"); }

    // Runs the program with --program-dir on this sandbox (unless noProgramDir).
    CliRun run(const QStringList &arguments, bool withProgramDir = true) const
    {
        QProcess p;
        p.setProcessEnvironment(environment());
        p.setWorkingDirectory(root.path());
        QStringList args;
        if (withProgramDir)
            args << "--program-dir" << program;
        args << arguments;
        p.start(executable(), args);
        CliRun r;
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            return r;
        }
        r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
        r.out = p.readAllStandardOutput();
        r.err = p.readAllStandardError();
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(r.out, &error);
        r.jsonValid = error.error == QJsonParseError::NoError && doc.isObject();
        r.json = doc.object();
        return r;
    }

    // The usual setup: both games and the mission folder.
    CliRun setupBoth(const QStringList &extra = {}) const
    {
        return run(QStringList{"setup", "--thief1", t1, "--thief2", t2, "--missions", missions, "--json"} + extra);
    }

    QTemporaryDir root;
    QString program, t1, t2, missions, config, runtime;
    // Changes to the environment of the next runs.
    std::function<void(QProcessEnvironment &)> adjustEnvironment;
};
