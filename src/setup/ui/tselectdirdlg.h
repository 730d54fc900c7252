#pragma once

#include <QDialog>
#include <QHash>
#include <QString>
#include <QStringList>

class QComboBox;
class QFrame;
class QTreeWidget;
class QTreeWidgetItem;
class QPushButton;

// The directory picker: a drive list above the directory tree of the chosen drive (the
// open path down to the current directory, then its subdirectories). A single click
// on an entry opens it. The picker remembers the directory it shows for
// as long as it lives (one showing of the setup dialog); it starts at the process's
// current directory.
class TSelectDirDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TSelectDirDlg(QWidget *parent = nullptr);

    // The directory shown as open: full path, no trailing separator except at a root.
    QString Directory() const { return m_current; }
    // Opens a directory. An empty text, or the directory already shown, changes
    // nothing; a directory that does not exist raises IoError with the system's text.
    void SetDirectory(const QString &dir);
    // What the caller takes after OK: a drive root with its trailing separator, any
    // other directory without one.
    QString ResultDirectory() const;

    // The drive list's roots (in DriveComboBox order).
    QStringList driveRoots() const { return m_roots; }

    QPushButton *OKBtn;
    QPushButton *CancelBtn;
    QFrame *Bevel1;
    QTreeWidget *DirectoryListBox;
    QComboBox *DriveComboBox;

    // At least as large as its texts need, after a change of captions.
    void fitToTexts();

    void DirectoryListBoxClick(QTreeWidgetItem *item);
    void DriveComboBoxChange(int index);

private:
    void openDirectory(const QString &dir);
    QStringList m_roots;
    QString m_current;
    QHash<QString, QString> m_lastPerDrive; // drive root -> directory last shown on it
};
