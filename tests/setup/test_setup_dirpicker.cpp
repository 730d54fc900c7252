/*
 * Checks the directory dialog TSelectDirDlg and the DirectoryListing helpers against a temporary
 * folder tree. The tree is built once in initTestCase, which QtTest runs before every other slot.
 * Each test makes its own dialog, so the only state the tests share is the tree and m_root, its
 * canonical path, from which every expected path is built. The slots cover the dialog's controls,
 * its starting folder, click navigation, the listing's order and indentation, how typed paths are
 * normalized, errors, the drive list with its remembered folders, and the OK and Cancel results.
 */
#include "core/errors.h"
#include "setup/directorylisting.h"
#include "setup/ui/tselectdirdlg.h"
#include "support/testsupport.h"

#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

namespace {

// Searches every level of the tree for an item whose first-column text equals label exactly;
// value(0) turns no match into nullptr, so callers can QVERIFY the result.
QTreeWidgetItem *findEntry(QTreeWidget *tree, const QString &label)
{
    const QList<QTreeWidgetItem *> found = tree->findItems(label, Qt::MatchExactly | Qt::MatchRecursive);
    return found.value(0);
}

} // namespace

class TestDirPicker : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void controls();
    void startsAtCurrentDirectory();
    void singleClickOpens();
    void listsOpenPathThenSubdirectories();
    void rootComesBackWithSeparator();
    void typedNamesAreNormalized_data();
    void typedNamesAreNormalized();
    void emptyOrSameDirectoryChangesNothing();
    void missingDirectoryRaises();
    void driveList();
    void choosingADriveShowsItsLastDirectory();
    void okAndCancel();

private:
    // Owns the temporary folder for the whole run; it is deleted together with the test object.
    QTemporaryDir m_tmp;
    QString m_root;
};

void TestDirPicker::initTestCase()
{
    // The canonical form resolves symbolic links in the temporary path, so it can be compared with
    // the folders the dialog reports.
    m_root = QDir(m_tmp.path()).canonicalPath();
    // Mixed letter case and the dot folder test the case-blind sort and that hidden folders are
    // listed; file.txt tests that files are neither listed nor accepted as a directory.
    for (const char *d : {"Alpha/inner", "beta", "Gamma", ".hidden"})
        QVERIFY(QDir().mkpath(m_root + '/' + d));
    QVERIFY(TestSupport::writeFile(m_root + "/file.txt", "x"));
}

void TestDirPicker::controls()
{
    TSelectDirDlg d;
    QCOMPARE(d.objectName(), QStringLiteral("SelectDirDlg"));
    QCOMPARE(d.size(), QSize(233, 236));
    QCOMPARE(d.windowTitle(), QStringLiteral("Select directory"));
    QCOMPARE(d.OKBtn->text(), QStringLiteral("OK"));
    QCOMPARE(d.CancelBtn->text(), QStringLiteral("Abbrechen"));
    QVERIFY(d.OKBtn->isDefault());
    for (const char *name : {"OKBtn", "CancelBtn", "Bevel1", "DirectoryListBox", "DriveComboBox"})
        QVERIFY2(d.findChild<QWidget *>(QLatin1String(name)), name);
    // The drive box lies in the bevel's layout now; its place in the window is the same.
    QCOMPARE(d.DriveComboBox->mapTo(&d, QPoint(0, 0)).y(), 16);
    QVERIFY(d.DirectoryListBox->geometry().top() > d.DriveComboBox->geometry().bottom());
}

void TestDirPicker::startsAtCurrentDirectory()
{
    const QString before = QDir::currentPath();
    // The dialog takes its start folder from the process's current directory while it is being
    // built, so the old directory is restored right after the constructor, before a failing
    // comparison could end the test.
    QDir::setCurrent(m_root + "/beta");
    TSelectDirDlg d;
    QDir::setCurrent(before);
    QCOMPARE(d.Directory(), m_root + "/beta");
}

void TestDirPicker::singleClickOpens()
{
    TSelectDirDlg d;
    d.SetDirectory(m_root);
    d.show();
    QTreeWidgetItem *alpha = findEntry(d.DirectoryListBox, "Alpha");
    QVERIFY(alpha);
    const QRect r = d.DirectoryListBox->visualItemRect(alpha);
    // A single click, not a double click, has to open the folder.
    QTest::mouseClick(d.DirectoryListBox->viewport(), Qt::LeftButton, {}, r.center());
    QCOMPARE(d.Directory(), m_root + "/Alpha");
    QVERIFY(findEntry(d.DirectoryListBox, "inner"));
    // Only the open path and the open folder's children are listed, so the sibling beta disappears
    // once Alpha is open.
    QVERIFY(!findEntry(d.DirectoryListBox, "beta"));
    // Clicking a parent on the open path goes back up.
    QTreeWidgetItem *up = nullptr;
    // Entries on the open path are found by the full path stored under Qt::UserRole rather than by
    // their label.
    for (QTreeWidgetItemIterator it(d.DirectoryListBox); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toString() == m_root)
            up = *it;
    QVERIFY(up);
    QTest::mouseClick(d.DirectoryListBox->viewport(), Qt::LeftButton, {},
                      d.DirectoryListBox->visualItemRect(up).center());
    QCOMPARE(d.Directory(), m_root);
    // The process's own current directory stays where it was.
    QVERIFY(QDir::currentPath() != m_root);
}

void TestDirPicker::listsOpenPathThenSubdirectories()
{
    // The second argument is the drive root the open path starts from; for m_root/Alpha the
    // entries run from / down through m_root to Alpha, all open, and end with Alpha's one
    // subfolder inner.
    const QList<DirListEntry> entries = DirectoryListing::Entries(m_root + "/Alpha", "/");
    QVERIFY(entries.size() >= 3);
    QCOMPARE(entries.first().path, QStringLiteral("/"));
    QVERIFY(entries.first().open);
    QCOMPARE(entries.last().label, QStringLiteral("inner"));
    QVERIFY(!entries.last().open);
    QCOMPARE(entries.last().path, m_root + "/Alpha/inner");
    // The indentation loop below can require a step of one between every pair only because Alpha
    // has a single subfolder; sibling subfolders would share one indent.
    QCOMPARE(entries[entries.size() - 2].path, m_root + "/Alpha");
    QVERIFY(entries[entries.size() - 2].open);
    // Indentation grows by one per level.
    for (int i = 1; i < entries.size(); ++i)
        QCOMPARE(entries[i].indent, entries[i - 1].indent + 1);
    // Subdirectories only (no files), sorted without regard to case.
    QStringList subs;
    for (const DirListEntry &e : DirectoryListing::Entries(m_root, "/"))
        if (!e.open)
            subs << e.label;
    // The sort ignores case, so beta falls between Alpha and Gamma, and .hidden comes first
    // because a dot sorts before letters.
    QCOMPARE(subs, QStringList({".hidden", "Alpha", "beta", "Gamma"}));
}

void TestDirPicker::rootComesBackWithSeparator()
{
    TSelectDirDlg d;
    d.SetDirectory("/");
    // The file-system root keeps its separator in both Directory and ResultDirectory, while an
    // ordinary folder given with a trailing separator comes back without it.
    QCOMPARE(d.Directory(), QStringLiteral("/"));
    QCOMPARE(d.ResultDirectory(), QStringLiteral("/"));
    d.SetDirectory(m_root + "/beta/");
    QCOMPARE(d.ResultDirectory(), m_root + "/beta");
    // Every root of the drive list counts as a drive root.
    const QStringList roots = d.driveRoots();
    QVERIFY(roots.contains(QDir::homePath()));
    d.SetDirectory(QDir::homePath());
    // A drive root other than / gains a trailing separator in ResultDirectory only; a home of
    // /home/u, for example, comes back as /home/u/.
    QCOMPARE(d.ResultDirectory(), QDir::homePath() + '/');
}

void TestDirPicker::typedNamesAreNormalized_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    // Each expected path is relative to m_root: the typed form is resolved against the folders
    // that exist, so letter case follows the folder on disk, dot segments collapse and backslashes
    // count as separators.
    QTest::newRow("trailing separator") << "/Alpha/"
                                        << "/Alpha";
    QTest::newRow("other letter case") << "/ALPHA/Inner"
                                       << "/Alpha/inner";
    QTest::newRow("dots") << "/Alpha/../beta/."
                          << "/beta";
    QTest::newRow("Windows separators") << "\\Gamma\\"
                                        << "/Gamma";
}

void TestDirPicker::typedNamesAreNormalized()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    TSelectDirDlg d;
    d.SetDirectory(m_root + typed);
    QCOMPARE(d.Directory(), m_root + shown);
}

void TestDirPicker::emptyOrSameDirectoryChangesNothing()
{
    TSelectDirDlg d;
    d.SetDirectory(m_root + "/beta");
    // An empty path is ignored, and the dialog stays where it was.
    d.SetDirectory(QString());
    QCOMPARE(d.Directory(), m_root + "/beta");
    // This names the same folder, so Directory still reports it without the separator.
    d.SetDirectory(m_root + "/beta/");
    QCOMPARE(d.Directory(), m_root + "/beta");
}

void TestDirPicker::missingDirectoryRaises()
{
    TSelectDirDlg d;
    d.SetDirectory(m_root);
    // Both a missing path and a path that names a file throw IoError, and neither one moves the
    // dialog away from m_root.
    QVERIFY_THROWS_EXCEPTION(IoError, d.SetDirectory(m_root + "/missing"));
    QVERIFY_THROWS_EXCEPTION(IoError, d.SetDirectory(m_root + "/file.txt"));
    QCOMPARE(d.Directory(), m_root);
}

void TestDirPicker::driveList()
{
    TSelectDirDlg d;
    const QStringList roots = d.driveRoots();
    // The root / comes first, the home folder is listed too, and no root lies under /proc, /sys or
    // /dev; the combo box holds one entry per root.
    QCOMPARE(roots.value(0), QStringLiteral("/"));
    QVERIFY(roots.contains(QDir::homePath()));
    for (const QString &r : roots)
        QVERIFY2(!r.startsWith("/proc") && !r.startsWith("/sys") && !r.startsWith("/dev"), qPrintable(r));
    QCOMPARE(d.DriveComboBox->count(), roots.size());
    // DriveOf prefers the deeper root a path lies under: m_root/Alpha maps to m_root rather than
    // to /, while m_root followed by x only shares a text prefix with m_root and so maps to /.
    QCOMPARE(DirectoryListing::DriveOf(m_root + "/Alpha", {"/", m_root}), m_root);
    QCOMPARE(DirectoryListing::DriveOf(m_root + "x", {"/", m_root}), QStringLiteral("/"));
}

void TestDirPicker::choosingADriveShowsItsLastDirectory()
{
    // A home folder of the test's own: the real one may hold the folder the picker
    // starts in (the build's), and so count as visited.
    const QByteArray realHome = qgetenv("HOME");
    // The guard restores HOME on every exit, including a failed QVERIFY that returns early.
    const auto restoreHome = qScopeGuard([&] { qputenv("HOME", realHome); });
    QVERIFY(QDir().mkpath(m_root + "/home"));
    qputenv("HOME", QFile::encodeName(m_root + "/home"));
    // QDir::homePath follows HOME here, so the fake home folder becomes one of the drive roots.
    QCOMPARE(QDir::homePath(), m_root + "/home");
    QVERIFY(!QDir::currentPath().startsWith(QDir::homePath()));
    TSelectDirDlg d;
    d.SetDirectory(m_root + "/beta");
    const int rootIndex = int(d.driveRoots().indexOf("/"));
    const int homeIndex = int(d.driveRoots().indexOf(QDir::homePath()));
    QVERIFY(rootIndex >= 0 && homeIndex >= 0);
    // The combo box selects the drive that holds the folder the dialog is in.
    const QString drive = DirectoryListing::DriveOf(m_root, d.driveRoots());
    QCOMPARE(d.DriveComboBox->currentIndex(), int(d.driveRoots().indexOf(drive)));
    // Home: never visited, so its root. Back to the first drive: where it was left.
    d.DriveComboBoxChange(homeIndex);
    QCOMPARE(d.Directory(), QDir::homePath());
    QCOMPARE(d.DriveComboBox->currentIndex(), homeIndex);
    d.DriveComboBoxChange(int(d.driveRoots().indexOf(drive)));
    QCOMPARE(d.Directory(), m_root + "/beta");
}

void TestDirPicker::okAndCancel()
{
    TSelectDirDlg d;
    d.SetDirectory(m_root);
    // The zero timer fires once exec has started its event loop, so Escape reaches the shown
    // dialog and rejects it; the later timer's OK click accepts it.
    QTimer::singleShot(0, [&] { QTest::keyClick(&d, Qt::Key_Escape); });
    QCOMPARE(d.exec(), int(QDialog::Rejected));
    QTimer::singleShot(0, [&] { d.OKBtn->click(); });
    QCOMPARE(d.exec(), int(QDialog::Accepted));
    // The result is expected without a trailing separator, because m_root is not a drive root.
    QCOMPARE(d.ResultDirectory(), m_root);
}

// QTEST_MAIN supplies main with an application object for the widgets, and the moc include is
// needed because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestDirPicker)
#include "test_setup_dirpicker.moc"
