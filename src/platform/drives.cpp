/*
 * Lists the places to browse from. On Windows these are the drive roots. Elsewhere they are "/",
 * the home folder, and each mounted volume's root that is not already listed and is not a pseudo
 * or system file system.
 */
#include "platform/drives.h"

#include <QDir>
#include <QSet>
#include <QStorageInfo>

namespace Drives {

#ifdef Q_OS_WIN

QStringList Roots()
{
    QStringList roots;
    for (const QFileInfo &d : QDir::drives())
        roots << QDir::toNativeSeparators(d.absoluteFilePath());
    return roots;
}

#else

namespace {

QString withoutTrailingSlash(QString p)
{
    // Leaves a lone "/" as it is.
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    return p;
}

bool isSystemVolume(const QByteArray &type, const QString &root)
{
    static const QSet<QByteArray> pseudo = {"proc",       "sysfs",    "devtmpfs",    "devpts",     "tmpfs",
                                            "cgroup",     "cgroup2",  "mqueue",      "debugfs",    "tracefs",
                                            "securityfs", "pstore",   "bpf",         "hugetlbfs",  "configfs",
                                            "fusectl",    "autofs",   "binfmt_misc", "squashfs",   "overlay",
                                            "nsfs",       "efivarfs", "ramfs",       "rpc_pipefs", "selinuxfs"};
    if (pseudo.contains(type))
        return true;
    // Tested before the "/run" prefix below, which would otherwise hide media mounted here.
    if (root.startsWith(QLatin1String("/run/media/")))
        return false; // removable media the desktop mounted
    for (const char *sys : {"/proc", "/sys", "/dev", "/run", "/snap", "/boot", "/var/lib", "/etc"})
        if (root == QLatin1String(sys) || root.startsWith(QLatin1String(sys) + u'/'))
            return true;
    return false;
}

} // namespace

QStringList Roots()
{
    QStringList roots{QStringLiteral("/")};
    const QString home = withoutTrailingSlash(QDir::homePath());
    if (!home.isEmpty() && home != QLatin1String("/"))
        roots << home;
    for (const QStorageInfo &v : QStorageInfo::mountedVolumes()) {
        if (!v.isValid())
            continue;
        const QString root = withoutTrailingSlash(v.rootPath());
        // Skips a root already listed, such as a home folder that is its own volume.
        if (root.isEmpty() || roots.contains(root) || isSystemVolume(v.fileSystemType(), root))
            continue;
        roots << root;
    }
    return roots;
}

#endif

} // namespace Drives
