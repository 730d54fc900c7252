// A stand-in for thief.exe, thief2.exe and dromEd.exe in the demo sandbox. It shows which
// mission the game folder holds now, the way the real game would load it: the marker file
// Mossbarrow.Current, the mission flag file strings/missflag.str and the miss*.mis files.
//
//   thief.exe [--stdout] [--dir GAMEFOLDER]
//
// The game folder is the folder the program was started from (as named on the command
// line, links not resolved), else the working directory. With a display the report
// shows in a small window and the program ends when it is closed; with --stdout, under
// QT_QPA_PLATFORM=offscreen or without a display it goes to standard output only.
#include <QApplication>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStringList>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <map>
#include <memory>

namespace {

// The games are Windows programs: their folders are matched without regard to case.
QString findEntry(const QString &base, const QString &relative)
{
    QString path = base;
    // Both slash kinds split the path and empty pieces are dropped, so "strings\missflag.str",
    // "strings/missflag.str" and "/strings//missflag.str" all walk the same two segments.
    const QStringList parts = relative.split(QRegularExpression(QStringLiteral("[/\\\\]")), Qt::SkipEmptyParts);
    // Each segment is resolved against the real listing of the folder reached so far, so the
    // returned path carries the names as they are spelled on disk.
    for (const QString &part : parts) {
        const QDir dir(path);
        const QStringList names = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        QString found;
        // An exact-case name wins and ends the scan; otherwise the first case-insensitive match in
        // listing order is kept, so for part "STRINGS" with only "strings" on disk, "strings" is
        // used.
        for (const QString &name : names) {
            if (name == part) {
                found = name;
                break;
            }
            if (found.isEmpty() && name.compare(part, Qt::CaseInsensitive) == 0)
                found = name;
        }
        // One unmatched segment fails the whole lookup with an empty string, which readLines
        // treats like an unreadable file.
        if (found.isEmpty())
            return QString();
        path = dir.filePath(found);
    }
    return path;
}

QStringList readLines(const QString &path)
{
    QFile f(path);
    // An empty path or an unopenable file gives an empty list, so callers cannot tell a missing
    // file from an empty one.
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly))
        return {};
    // Latin-1 maps every byte to one character, so no input is rejected; CRLF is folded to LF
    // before splitting.
    QString text = QString::fromLatin1(f.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(u'\n');
    // Drops only the one empty piece a final newline leaves: "a\nb\n" gives two lines, while blank
    // lines in the middle stay.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool fileContains(const QString &path, const QByteArray &needle)
{
    QFile f(path);
    // Reads the whole file and searches raw bytes; a file that cannot be opened counts as not
    // containing the needle.
    return f.open(QIODevice::ReadOnly) && f.readAll().contains(needle);
}

struct Role
{
    QString title; // what the window calls itself
    int game = 0;  // 1 or 2 for the games, 0 for the editor
};

Role roleFor(const QString &programName)
{
    // Lowercasing lets THIEF.EXE match; any other name becomes the title as given with game 0, so
    // it is treated like the editor below.
    const QString n = programName.toLower();
    if (n == QLatin1String("thief.exe"))
        return {QStringLiteral("Thief"), 1};
    if (n == QLatin1String("thief2.exe"))
        return {QStringLiteral("Thief 2"), 2};
    if (n == QLatin1String("dromed.exe"))
        return {QStringLiteral("DromEd"), 0};
    return {programName, 0};
}

QString report(const QString &gameDir, const Role &role)
{
    QStringList out;
    out << QStringLiteral("%1 (demo stand-in, no real game)").arg(role.title);
    out << QStringLiteral("Game folder: %1").arg(QDir::toNativeSeparators(gameDir));
    out << QString();

    // Which archive Mossbarrow says it installed.
    const QStringList marker = readLines(findEntry(gameDir, QStringLiteral("Mossbarrow.Current")));
    // A missing marker or a first line of " Original", leading space included, both mean the
    // unmodified game.
    if (marker.isEmpty() || marker.first() == QLatin1String(" Original")) {
        out << QStringLiteral("Installed mission: none, the original game");
    } else {
        out << QStringLiteral("Installed mission: %1").arg(marker.first());
        // The second line is shown as the size and each later line counts as one file: lines "X",
        // "123", "a.mis" give size 123 and 1 file; qMax keeps a one-line marker from showing -1.
        out << QStringLiteral("  archive size %1, %2 file(s) installed")
                   .arg(marker.value(1), QString::number(qMax(0, int(marker.size()) - 2)));
    }

    // The mission the game starts with: the first one its flag file does not skip.
    const QString flagPath = findEntry(gameDir, QStringLiteral("strings/missflag.str"));
    // Takes the number and quoted flag text from lines like miss_3: "skip"; other lines are
    // ignored.
    const QRegularExpression flagLine(QStringLiteral("^\\s*miss_(\\d+)\\s*:\\s*\"([^\"]*)\""));
    int startMission = -1;
    QString startFlags;
    int skipped = 0;
    for (const QString &line : readLines(flagPath)) {
        const auto m = flagLine.match(line);
        if (!m.hasMatch())
            continue;
        // "skip" anywhere in the flag text skips the mission, even beside other flags.
        if (m.captured(2).contains(QLatin1String("skip"))) {
            ++skipped;
            continue;
        }
        // The first unskipped line in file order sets the start mission, not the lowest number.
        if (startMission < 0) {
            startMission = m.captured(1).toInt();
            startFlags = m.captured(2);
        }
    }
    // Only a failed lookup counts as missing; a file that exists but cannot be read reports no
    // mission to start.
    if (flagPath.isEmpty())
        out << QStringLiteral("Mission flags: strings/missflag.str is missing");
    else if (startMission < 0)
        out << QStringLiteral("Mission flags: no mission to start (%1 skipped)").arg(skipped);
    else
        out << QStringLiteral("Mission flags: starts with mission %1 (\"%2\"), %3 skipped")
                   .arg(startMission)
                   .arg(startFlags)
                   .arg(skipped);

    // The mission files in the folder, and which game each one was made for.
    QDir dir(gameDir);
    const QStringList missions = dir.entryList({QStringLiteral("miss*.mis")}, QDir::Files, QDir::Name);
    std::map<int, QString> byNumber;
    for (const QString &name : missions) {
        bool ok = false;
        // Strips the four-character prefix and the ".mis" suffix: "miss12.mis" gives 12; names
        // with non-digits there fail toInt and are left out, and "miss012.mis" and "miss12.mis"
        // share key 12, the later in name order winning.
        const int n = name.mid(4, name.size() - 8).toInt(&ok);
        if (ok)
            byNumber[n] = name;
    }
    QStringList listed;
    // The map yields ascending numbers, so files list as 1, 2, 10 rather than in name order.
    for (const auto &[n, name] : byNumber) {
        // A file holding the bytes SKYOBJVAR anywhere is labelled as the second game, any other as
        // the first.
        const bool thief2 = fileContains(dir.filePath(name), QByteArrayLiteral("SKYOBJVAR"));
        listed << QStringLiteral("%1 (Thief %2)").arg(name, thief2 ? QStringLiteral("2") : QStringLiteral("1"));
    }
    out << QStringLiteral("Mission files: %1")
               .arg(listed.isEmpty() ? QStringLiteral("none") : listed.join(QStringLiteral(", ")));

    if (startMission >= 0) {
        const auto it = byNumber.find(startMission);
        // The flag file can name a number that has no mission file.
        if (it == byNumber.end()) {
            out << QStringLiteral("Would load: miss%1.mis, which is MISSING").arg(startMission);
        } else {
            const bool thief2 = fileContains(dir.filePath(it->second), QByteArrayLiteral("SKYOBJVAR"));
            out << QStringLiteral("Would load: %1").arg(it->second);
            // Warns only when running as one of the games and the file's detected game differs;
            // game 0 accepts either.
            if (role.game != 0 && role.game != (thief2 ? 2 : 1))
                out << QStringLiteral("  WARNING: a Thief %1 mission in %2").arg(thief2 ? 2 : 1).arg(role.title);
        }
        // The capture runs from the opening quote to the end of the line, so quotes are kept;
        // every matching line adds a Title line.
        const QRegularExpression titleLine(QStringLiteral("title_%1:\\s*(\".*)").arg(startMission));
        for (const QString &line : readLines(findEntry(gameDir, QStringLiteral("strings/titles.str")))) {
            const auto m = titleLine.match(line);
            if (m.hasMatch())
                out << QStringLiteral("Title: %1").arg(m.captured(1).trimmed());
        }
    }

    // Unknown program names also have game 0 and so get this line.
    if (role.game == 0) {
        const QStringList script = readLines(findEntry(gameDir, QStringLiteral("mossbarrow.dromed")));
        out << QStringLiteral("Editor script: %1").arg(script.isEmpty() ? QStringLiteral("none") : script.first());
    }
    return out.join(u'\n') + u'\n';
}

bool haveDisplay()
{
    // These platform plugins cannot show a window, so only standard output is used.
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen" || qgetenv("QT_QPA_PLATFORM") == "minimal")
        return false;
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace

int main(int argc, char **argv)
{
    bool toStdout = false;
    QString gameDir;
    // Unknown arguments are ignored, as is a final --dir with no value; a later --dir replaces an
    // earlier one.
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "--stdout") {
            toStdout = true;
        } else if (a == "--dir" && i + 1 < argc) {
            gameDir = QString::fromLocal8Bit(argv[++i]);
        } else if (a == "--help" || a == "-h") {
            std::printf("usage: %s [--stdout] [--dir GAMEFOLDER]\n", argv[0]);
            return 0;
        }
    }
    const QString invokedAs = QString::fromLocal8Bit(argv[0]);
    if (gameDir.isEmpty())
        gameDir = invokedAs.contains(u'/') ? QFileInfo(invokedAs).absolutePath() : QDir::currentPath();
    gameDir = QDir(gameDir).absolutePath();
    if (!gameDir.endsWith(u'/'))
        gameDir += u'/';
    // The role comes from argv[0]'s file name only, so a copy or link named thief2.exe acts as the
    // second game.
    const Role role = roleFor(QFileInfo(invokedAs).fileName());

    const QString text = report(gameDir, role);
    // The report always reaches standard output first, even when a window follows.
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
    if (toStdout || !haveDisplay())
        return 0;

    // Created only after the report, so the stdout path never connects to a display.
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("%1 (stand-in)").arg(role.title));
    auto *layout = new QVBoxLayout(&window);
    auto *heading =
        new QLabel(QStringLiteral("<b>%1</b> would start now with this mission:").arg(role.title.toHtmlEscaped()));
    auto *body = new QPlainTextEdit(text);
    body->setReadOnly(true);
    body->setLineWrapMode(QPlainTextEdit::NoWrap);
    body->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    // Close emits rejected; closing the only window makes app.exec return.
    QObject::connect(buttons, &QDialogButtonBox::rejected, &window, &QWidget::close);
    layout->addWidget(heading);
    layout->addWidget(body);
    layout->addWidget(buttons);
    window.resize(640, 300);
    window.show();
    return app.exec();
}
