// Every window and dialog in each of the shipped languages: no control narrower or lower
// than its text, no visible control over another, and no text left in English where the
// language has its own. The controls are found by walking each window's widget tree, so
// a control added later is checked without a word here.
//
// ctest runs this twice, at scale 1 and with QT_SCALE_FACTOR=2. One case repeats the
// finished box and the language box under Xvfb with openbox, clicked with xdotool (skipped
// with a message where those are missing).

#include "core/ui_fixture.h"
#include "app/mainform_controls.h"

#include "app/mainformlayout.h"
#include "app/tmainform.h"
#include "catalogue/missioncolumns.h"
#include "catalogue/ui/tstringgridex.h"
#include "core/inifile.h"
#include "core/languagetable.h"
#include "platform/messageservice.h"
#include "setup/ui/tselectdirdlg.h"
#include "setup/ui/tsetupdlg.h"
#include "support/recordingmessageservice.h"
#include "widgets/ui/taboutform.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest>

namespace {

const char *UnderXvfb = "MB_UNDER_XVFB";

// A widget a player reads or clicks.
bool isControl(const QWidget *w)
{
    return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QLabel *>(w) ||
           qobject_cast<const QComboBox *>(w) || qobject_cast<const QLineEdit *>(w) ||
           qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QAbstractItemView *>(w) ||
           qobject_cast<const QTextEdit *>(w) || qobject_cast<const QGroupBox *>(w) ||
           qobject_cast<const QProgressBar *>(w);
}

// The visible controls of a window, the parts of a control (a combo box's field, a
// list's scroll bars) left out; a group box and what it holds are both in.
void collectControls(QWidget *parent, QList<QWidget *> &out)
{
    for (QObject *o : parent->children()) {
        auto *w = qobject_cast<QWidget *>(o);
        if (!w || w->isWindow() || !w->isVisible())
            continue;
        if (isControl(w))
            out << w;
        if (!isControl(w) || qobject_cast<QGroupBox *>(w))
            collectControls(w, out);
    }
}

QString plain(QString text)
{
    // The mnemonic marker takes no room.
    return text.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(u'&').replace(u'\x01', u'&');
}

QString textOf(const QWidget *w)
{
    if (auto *b = qobject_cast<const QAbstractButton *>(w))
        return plain(b->text());
    if (auto *l = qobject_cast<const QLabel *>(w))
        return l->text();
    if (auto *g = qobject_cast<const QGroupBox *>(w))
        return g->title();
    if (auto *c = qobject_cast<const QComboBox *>(w))
        return c->currentText();
    return QString();
}

QString name(const QWidget *w)
{
    return (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName()) +
           QStringLiteral(" \"") + textOf(w) + u'"';
}

QRect wholeInWindow(const QWidget *w)
{
    return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size());
}

// Whether a widget lies in a scroll area, which shows its part of it at a time.
bool inScrollArea(const QWidget *w)
{
    for (const QWidget *p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
        if (qobject_cast<const QAbstractScrollArea *>(p))
            return true;
    return false;
}

// The part of a control its parents show.
QRect inWindow(const QWidget *w)
{
    QRect r = wholeInWindow(w);
    for (const QWidget *p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
        r &= wholeInWindow(p);
    return r;
}

// Why a control is too small for its text; empty when it is not.
QString fitProblem(const QWidget *w)
{
    const QString text = textOf(w);
    const QFontMetrics fm = w->fontMetrics();
    const auto tooSmall = [&](int needW, int needH) -> QString {
        if (w->width() >= needW && w->height() >= needH)
            return QString();
        return QStringLiteral("%1 is %2x%3, its text needs %4x%5")
            .arg(name(w))
            .arg(w->width())
            .arg(w->height())
            .arg(needW)
            .arg(needH);
    };
    if (text.isEmpty())
        return QString();
    if (qobject_cast<const QCheckBox *>(w) || qobject_cast<const QRadioButton *>(w))
        return tooSmall(w->sizeHint().width(), fm.height());
    if (auto *b = qobject_cast<const QAbstractButton *>(w)) {
        int need = fm.horizontalAdvance(text) + 6;
        const auto *tool = qobject_cast<const QToolButton *>(w);
        if (!b->icon().isNull() && (!tool || tool->toolButtonStyle() != Qt::ToolButtonTextOnly))
            need += b->iconSize().width() + 4;
        return tooSmall(need, fm.height());
    }
    if (auto *l = qobject_cast<const QLabel *>(w)) {
        // A word-wrapped text (the remarks) as high as all its lines; in a scroll area
        // they are all there to scroll to.
        if (l->wordWrap())
            return tooSmall(0, l->heightForWidth(l->width()));
        return tooSmall(l->sizeHint().width(), fm.height());
    }
    if (qobject_cast<const QGroupBox *>(w))
        return tooSmall(fm.horizontalAdvance(text) + 12, fm.height());
    if (qobject_cast<const QComboBox *>(w))
        return tooSmall(w->sizeHint().width(), fm.height());
    return QString();
}

// The problems of one window: controls too small for their texts, controls over each
// other, and texts in English that the language has in its own words.
QStringList windowProblems(QWidget *window, const QSet<QString> &englishOnly)
{
    QStringList problems;
    QList<QWidget *> controls;
    collectControls(window, controls);
    if (controls.isEmpty())
        problems << QStringLiteral("%1 shows no controls").arg(window->objectName());
    for (QWidget *w : controls) {
        const QString fit = fitProblem(w);
        if (!fit.isEmpty())
            problems << fit;
        if (englishOnly.contains(textOf(w).trimmed()))
            problems << QStringLiteral("%1 is English").arg(name(w));
        // A control its parent cuts off shows only part of its text, unless it can be
        // scrolled into view.
        if (inWindow(w) != wholeInWindow(w) && !inScrollArea(w))
            problems << QStringLiteral("%1 is cut off by its parent").arg(name(w));
    }
    if (englishOnly.contains(window->windowTitle()))
        problems << QStringLiteral("the title of %1 is English").arg(window->objectName());
    for (qsizetype i = 0; i < controls.size(); ++i)
        for (qsizetype j = i + 1; j < controls.size(); ++j) {
            QWidget *a = controls[i], *b = controls[j];
            if (a->isAncestorOf(b) || b->isAncestorOf(a))
                continue;
            if (inWindow(a).intersects(inWindow(b)))
                problems << QStringLiteral("%1 and %2 overlap").arg(name(a), name(b));
        }
    return problems;
}

struct Sizes
{
    QSize minimum;
    QSize large;
};

const QStringList kLanguages = {"English", "Deutsch", "Français", "Español", "日本語"};

// A program folder with the shipped language file, both games and a Thief 1 mission
// that offers two languages other than the game's own, so that the info panel shows the
// language box.
struct Library
{
    UiFixture::ProgramFolder program{TestSupport::readFile(TestSupport::programDir() + "/Mslanguage.dat")};
    RecordingMessageService messages;
    ScopedMessageService scopedMessages{&messages};
    QString t1 = program.file(QStringLiteral("thief1")) + u'/';
    QString t2 = program.file(QStringLiteral("thief2")) + u'/';
    QString missions = program.file(QStringLiteral("fms")) + u'/';

    explicit Library(int language)
    {
        TestSupport::writeFile(t1 + "thief.exe", "MZ");
        TestSupport::writeFile(t1 + "dromed.exe", "MZ");
        TestSupport::writeFile(t1 + "install.cfg", "language german\r\n");
        TestSupport::writeFile(t2 + "thief2.exe", "MZ");
        TestSupport::writeFile(t2 + "install.cfg", "language english\r\n");
        QDir().mkpath(missions);
        TestSupport::makeZip(
            missions + "lang.zip",
            {{"miss20.mis", "m"}, {"intrface\\english\\goals.str", "e"}, {"intrface\\french\\goals.str", "f"}});
        IniFile &s = program.settings();
        s.WriteString("options", "thief1dir", t1);
        s.WriteString("options", "thief2dir", t2);
        s.WriteInteger("options", "compression level", 5);
        s.WriteString("mission directories", missions, "1");
        s.WriteInteger("options", "language", language);
        program.loadLanguage();
    }

    // The English texts of the table that this language says otherwise.
    QSet<QString> englishOnly()
    {
        QSet<QString> out;
        IniFile &file = program.files().language();
        const QString section = SelectedLanguageName(file, program.typedSettings());
        if (section == QLatin1String("English"))
            return out;
        for (int n = 1; n <= LanguageSlotCount; ++n) {
            const QString english = file.ReadString("English", QString::number(n), QString()).trimmed();
            if (!english.isEmpty() && english != file.ReadString(section, QString::number(n), english).trimmed())
                out.insert(english);
        }
        // Qt's own buttons ("No" is Spanish as well).
        for (const char *qt : {"Cancel", "Yes"})
            out.insert(QLatin1String(qt));
        return out;
    }
};

// Opens the main window with the mission selected and its language box showing.
std::unique_ptr<Tmainform> openMainWindow(Library &lib)
{
    auto f = std::make_unique<Tmainform>(lib.program.context);
    f->LoadLanguageTable();
    f->resize(900, 640);
    f->show();
    if (!QTest::qWaitForWindowExposed(f.get()))
        qWarning("window not exposed");
    f->RebuildMissionList(false);
    const UiFixture::MainControls c(*f);
    for (int r = 1; r < c.QuestGrid->RowCount(); ++r)
        if (c.QuestGrid->Cells(MissionColumn::Name, r) == QLatin1String("lang")) {
            const QModelIndex at = c.QuestGrid->model()->index(r - 1, MissionColumn::Name);
            c.QuestGrid->scrollTo(at);
            QTest::mouseClick(c.QuestGrid->viewport(), Qt::LeftButton, {}, c.QuestGrid->visualRect(at).center());
        }
    return f;
}

// The problems of a window, and where each of its controls lies, to find the cause.
QString report(const QString &where, const QStringList &problems, QWidget *window)
{
    QString out = where + QStringLiteral(":\n  ") + problems.join(QStringLiteral("\n  "));
    QList<QWidget *> controls;
    collectControls(window, controls);
    out += QStringLiteral("\n  controls:");
    for (QWidget *w : controls) {
        const QRect r = inWindow(w);
        out +=
            QStringLiteral("\n    %1 at %2,%3 %4x%5").arg(name(w)).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }
    return out;
}

} // namespace

class TestTextFit : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void everyWindowFits_data();
    void everyWindowFits();
    void finishedBoxAndLanguageBoxWithARealPointer();

private:
    void underXvfb();
};

void TestTextFit::initTestCase()
{
    MB_REQUIRE_PROGRAM_DIR();
    if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR")) {
        QWidget probe;
        probe.show();
        QVERIFY(QTest::qWaitForWindowExposed(&probe));
        QCOMPARE(probe.devicePixelRatioF(), qEnvironmentVariable("QT_SCALE_FACTOR").toDouble());
    }
}

void TestTextFit::everyWindowFits_data()
{
    QTest::addColumn<int>("language");
    for (int i = 0; i < kLanguages.size(); ++i)
        QTest::newRow(qPrintable(kLanguages[i])) << i + 1;
}

void TestTextFit::everyWindowFits()
{
    QFETCH(int, language);
    Library lib(language);
    QCOMPARE(SelectedLanguageName(lib.program.files().language(), lib.program.typedSettings()),
             kLanguages[language - 1]);
    const QSet<QString> english = lib.englishOnly();
    QStringList problems;

    // The main window with the mission selected, at its minimum size and a large one.
    auto f = openMainWindow(lib);
    const UiFixture::MainControls c(*f);
    QVERIFY(c.LanguageCombo->isVisible());
    QVERIFY(!c.noteslabel->text().isEmpty());
    const auto *remarksArea = f->findChild<QScrollArea *>(QStringLiteral("NotesScroll"));
    QVERIFY(remarksArea);
    for (const QSize size : {QSize(MainFormLayout::MinimumWidth, MainFormLayout::MinimumHeight), QSize(1400, 1000)}) {
        f->resize(size);
        QCoreApplication::processEvents();
        // The remarks are whole: what the panel has no room for scrolls into view.
        QVERIFY(remarksArea->isVisible());
        QVERIFY(remarksArea->viewport()->height() >= c.noteslabel->fontMetrics().lineSpacing());
        QVERIFY(c.noteslabel->height() >= c.noteslabel->heightForWidth(c.noteslabel->width()));
        QVERIFY(remarksArea->verticalScrollBar()->maximum() + remarksArea->viewport()->height() >=
                c.noteslabel->height());
        const QStringList p = windowProblems(f.get(), english);
        if (!p.isEmpty())
            problems << report(QStringLiteral("main window %1x%2").arg(f->width()).arg(f->height()), p, f.get());
    }

    // The setup dialog and its folder picker, as they open and made larger.
    {
        TSelectDirDlg picker;
        TSetupDlg dialog(lib.program.files(), lib.program.typedSettings(), &picker, SetupCallbacks{});
        dialog.FillFromSettings();
        for (QDialog *d : std::initializer_list<QDialog *>{&dialog, &picker}) {
            d->show();
            QVERIFY(QTest::qWaitForWindowExposed(d));
            for (const QSize grow : {QSize(0, 0), QSize(300, 200)}) {
                d->resize(d->minimumSize() + grow);
                QCoreApplication::processEvents();
                const QStringList p = windowProblems(d, english);
                if (!p.isEmpty())
                    problems << report(QStringLiteral("%1 %2x%3").arg(d->objectName()).arg(d->width()).arg(d->height()),
                                       p, d);
            }
            d->hide();
        }
    }

    // The About box as the window opens it.
    {
        TAboutForm box(nullptr, f.get());
        box.showSettingsLocation(lib.program.settings().path());
        box.OKBtn->setText(Lang(Text::OkCaption));
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        const QStringList p = windowProblems(&box, english);
        if (!p.isEmpty())
            problems << report(QStringLiteral("About"), p, &box);
    }

    // A message box with a question of the table and Qt's own buttons.
    {
        QMessageBox box(QMessageBox::Warning, QString(),
                        Lang(Text::CrfsFolderMissing) + u'\n' + Lang(Text::CrfsMoveQuestion),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, f.get());
        box.setObjectName(QStringLiteral("MessageBox"));
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QStringList p = windowProblems(&box, english);
        if (language != 1)
            for (QAbstractButton *b : box.buttons())
                if (english.contains(plain(b->text())))
                    p << QStringLiteral("Qt's button %1 is English").arg(b->text());
        if (!p.isEmpty())
            problems << report(QStringLiteral("message box"), p, &box);
    }
    for (const QString &problem : problems)
        qWarning().noquote() << problem;
    QVERIFY2(problems.isEmpty(),
             qPrintable(QStringLiteral("%1 windows with problems, see above").arg(problems.size())));
}

// Offscreen fonts could be kinder than a desktop's, and only a real pointer shows which
// control a click reaches: the language box's arrow, at the window's minimum size, opens
// the language list and leaves the finished box as it was.
void TestTextFit::finishedBoxAndLanguageBoxWithARealPointer()
{
    if (qEnvironmentVariableIsSet(UnderXvfb)) {
        underXvfb();
        return;
    }
    if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR"))
        QSKIP("the real pointer is tried once, at scale 1");
    for (const char *tool : {"xvfb-run", "openbox", "xdotool"})
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed: the language box is not clicked under a real X "
                                            "server (apt-get install xvfb openbox xdotool).")
                                 .arg(QLatin1String(tool))));
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(UnderXvfb), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    const QString script =
        QStringLiteral("openbox >/dev/null 2>&1 & wm=$!; sleep 1; \"$1\" "
                       "finishedBoxAndLanguageBoxWithARealPointer everyWindowFits; rc=$?; kill $wm; exit $rc");
    run.start(QStringLiteral("xvfb-run"), {"-a", "-s", "-screen 0 1280x1024x24", "sh", "-c", script, "sh",
                                           QCoreApplication::applicationFilePath()});
    QVERIFY(run.waitForStarted());
    QVERIFY2(run.waitForFinished(240000), "xvfb-run did not finish");
    const QString output = QString::fromLocal8Bit(run.readAll());
    QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0, qPrintable(output));
    QVERIFY2(output.contains("PASS   : TestTextFit::finishedBoxAndLanguageBoxWithARealPointer()"), qPrintable(output));
    QVERIFY2(output.contains("PASS   : TestTextFit::everyWindowFits(日本語)"), qPrintable(output));
}

void TestTextFit::underXvfb()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    for (int language : {2, 5}) {
        Library lib(language);
        auto f = openMainWindow(lib);
        const UiFixture::MainControls c(*f);
        f->activateWindow();
        QTest::qWait(300); // the window manager places the window
        f->resize(MainFormLayout::MinimumWidth, MainFormLayout::MinimumHeight);
        QTest::qWait(300);
        QTRY_VERIFY(c.LanguageCombo->isVisible());
        QVERIFY(!c.finished->isChecked());
        const QByteArray settingsBefore = TestSupport::readFile(lib.program.settings().path());
        // The arrow: the right end of the box, where the finished box used to lie.
        const QPoint arrow =
            c.LanguageCombo->mapToGlobal(QPoint(c.LanguageCombo->width() - 6, c.LanguageCombo->height() / 2));
        const QString x = QString::number(arrow.x()), y = QString::number(arrow.y());
        QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), {"mousemove", "--sync", x, y}), 0);
        QTest::qWait(150);
        QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), {"click", "1"}), 0);
        QTRY_VERIFY(c.LanguageCombo->view()->isVisible());
        QVERIFY(!c.finished->isChecked());
        QCOMPARE(TestSupport::readFile(lib.program.settings().path()), settingsBefore);
        QTest::keyClick(c.LanguageCombo->view(), Qt::Key_Escape);
    }
}

QTEST_MAIN(TestTextFit)
#include "test_ui_textfit.moc"
