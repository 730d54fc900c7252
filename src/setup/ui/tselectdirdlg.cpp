/*
 * Implements the directory picker dialog: a drive combo box and a directory tree inside a framed
 * box, with OK and Cancel below. Every change of directory goes through openDirectory. It sets
 * m_current, remembers the directory for its drive in m_lastPerDrive, moves the combo box to that
 * drive and rebuilds the tree from DirectoryListing::Entries. Clicks, Enter, a choice of drive and
 * SetDirectory all lead there, and ResultDirectory turns m_current into the path handed back. The
 * combo box's item order is m_roots' order, which the drive handlers rely on.
 */
#include "setup/ui/tselectdirdlg.h"

#include "core/fileaccess.h"
#include "platform/guardedconnect.h"
#include "platform/ui/layoutnow.h"
#include "platform/ui/uifont.h"
#include "setup/directorylisting.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QTreeWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QHBoxLayout>
#include <QStyle>
#include <QVBoxLayout>

TSelectDirDlg::TSelectDirDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SelectDirDlg"));
    setWindowTitle(QStringLiteral("Select directory"));
    setFont(UiFont(12));

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    connectGuarded(OKBtn, &QPushButton::clicked, this, &QDialog::accept);

    CancelBtn = new QPushButton(QStringLiteral("Abbrechen"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    connectGuarded(CancelBtn, &QPushButton::clicked, this, &QDialog::reject); // Esc rejects as well

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);

    DirectoryListBox = new QTreeWidget(this);
    DirectoryListBox->setObjectName(QStringLiteral("DirectoryListBox"));
    DirectoryListBox->setMinimumSize(120, 80);
    DirectoryListBox->setHeaderHidden(true);
    // No expand marks and no expanding by the user: openDirectory expands the whole tree itself.
    DirectoryListBox->setRootIsDecorated(false);
    DirectoryListBox->setItemsExpandable(false);
    DirectoryListBox->setExpandsOnDoubleClick(false);
    DirectoryListBox->setIndentation(10);
    DirectoryListBox->setUniformRowHeights(true);
    DirectoryListBox->setIconSize(QSize(14, 14));
    // A single click opens the entry at once.
    connectGuarded(DirectoryListBox, &QTreeWidget::itemClicked, this,
                   [this](QTreeWidgetItem *item) { DirectoryListBoxClick(item); });
    // Enter on an entry opens it as a click does.
    connectGuarded(DirectoryListBox, &QTreeWidget::itemActivated, this,
                   [this](QTreeWidgetItem *item) { DirectoryListBoxClick(item); });

    DriveComboBox = new QComboBox(this);
    DriveComboBox->setObjectName(QStringLiteral("DriveComboBox"));
    // Read once; combo box index n is m_roots[n] for the dialog's whole life.
    m_roots = DirectoryListing::DriveRoots();
    const QIcon driveIcon = style()->standardIcon(QStyle::SP_DriveHDIcon);
    for (const QString &r : m_roots)
        DriveComboBox->addItem(driveIcon, r);
    // activated is sent only for a choice by the user, so openDirectory's own change of the index
    // does not call back here.
    connectGuarded(DriveComboBox, &QComboBox::activated, this, &TSelectDirDlg::DriveComboBoxChange);

    // The drive box over the folder list inside the bevel, OK and Cancel under it; the
    // player may make the window larger, and it grows with its captions.
    auto *inside = new QVBoxLayout(Bevel1);
    inside->setContentsMargins(6, 6, 6, 6);
    inside->setSpacing(5);
    inside->addWidget(DriveComboBox);
    inside->addWidget(DirectoryListBox, 1);
    auto *buttons = new QHBoxLayout;
    // The spare width is shared 23:21:23 around and between the two buttons.
    buttons->addStretch(23);
    buttons->addWidget(OKBtn);
    buttons->addStretch(21);
    buttons->addWidget(CancelBtn);
    buttons->addStretch(23);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 7);
    column->setSpacing(11);
    column->addWidget(Bevel1, 1);
    column->addLayout(buttons);
    // The window cannot be made smaller than the layout's minimum.
    column->setSizeConstraint(QLayout::SetMinimumSize);
    resize(233, 236);
    fitToTexts();

    // Opened without RequireDirectory, so a current directory that cannot be listed still opens.
    openDirectory(DirectoryListing::NormalizedDirectory(FileAccess::currentDir()));
}

void TSelectDirDlg::fitToTexts()
{
    // Placed again at once: a dialog not shown yet gets no resize event to do it.
    layout()->activate();
    // Only grows: a size the player made larger is kept.
    resize(size().expandedTo(minimumSizeHint()));
    ApplyLayoutsNow(this);
}

void TSelectDirDlg::SetDirectory(const QString &dir)
{
    // Returning before normalizing keeps an empty text from becoming the process's current
    // directory.
    if (dir.isEmpty())
        return;
    const QString d = DirectoryListing::NormalizedDirectory(dir);
    // Compared after normalizing, so other spellings of the shown directory also change nothing.
    if (d == m_current)
        return;
    // Throws before any state changes, so a failed call leaves the picker as it was.
    DirectoryListing::RequireDirectory(d);
    openDirectory(d);
}

QString TSelectDirDlg::ResultDirectory() const
{
    return DirectoryListing::ResultPath(m_current, m_roots);
}

void TSelectDirDlg::DirectoryListBoxClick(QTreeWidgetItem *item)
{
    if (!item)
        return;
    // The full path stored on the item by openDirectory.
    const QString path = item->data(0, Qt::UserRole).toString();
    if (path == m_current)
        return;
    // The entry may have gone since the list was made; then the list is refreshed.
    if (!FileAccess::dirExists(path)) {
        openDirectory(m_current);
        return;
    }
    openDirectory(path);
}

void TSelectDirDlg::DriveComboBoxChange(int index)
{
    // value gives an empty text for an index outside the list, such as -1.
    const QString root = m_roots.value(index);
    if (root.isEmpty())
        return;
    // The directory last shown on that drive, or the root when there is none or it has gone; when
    // the root is gone too, nothing changes.
    QString target = m_lastPerDrive.value(root, root);
    if (!FileAccess::dirExists(target))
        target = root;
    if (FileAccess::dirExists(target))
        openDirectory(target);
}

void TSelectDirDlg::openDirectory(const QString &dir)
{
    m_current = dir;
    // Empty when no root holds dir: nothing is remembered, and indexOf gives -1, which leaves the
    // combo box without a selection.
    const QString drive = DirectoryListing::DriveOf(dir, m_roots);
    if (!drive.isEmpty())
        m_lastPerDrive.insert(drive, dir);
    {
        const QSignalBlocker block(DriveComboBox);
        // Signals are blocked so that this change of the drive reports nothing.
        DriveComboBox->setCurrentIndex(int(m_roots.indexOf(drive)));
    }
    const QIcon openIcon = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closedIcon = style()->standardIcon(QStyle::SP_DirClosedIcon);
    DirectoryListBox->clear();
    QTreeWidgetItem *parent = nullptr;
    QTreeWidgetItem *currentItem = nullptr;
    // Each open entry becomes the parent of the next one, so the open path nests one level per
    // step and the subdirectories hang under the current directory, the last open entry.
    for (const DirListEntry &e : DirectoryListing::Entries(dir, drive)) {
        auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(DirectoryListBox);
        item->setText(0, e.label);
        item->setIcon(0, e.open ? openIcon : closedIcon);
        item->setData(0, Qt::UserRole, e.path);
        item->setToolTip(0, e.path);
        if (e.open)
            parent = item;
        if (e.path == dir)
            currentItem = item;
    }
    // Needed because the user cannot expand entries.
    DirectoryListBox->expandAll();
    if (currentItem) {
        // Selecting the current entry must not report a change of selection.
        const QSignalBlocker block(DirectoryListBox);
        DirectoryListBox->setCurrentItem(currentItem);
        DirectoryListBox->scrollToItem(currentItem, QAbstractItemView::PositionAtTop);
    }
}
