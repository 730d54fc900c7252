#include "support/fileaccesscounter.h"

#include "core/fileaccess.h"

#include <cstdio>
#include <cstdlib>

namespace TestSupport {

namespace {
FileAccessCounter *g_counter = nullptr;
} // namespace

FileAccessCounter::FileAccessCounter(const QString &path) : m_nativePath(FileAccess::nativePath(path))
{
    if (g_counter) {
        std::fprintf(stderr, "FileAccessCounter: only one counter at a time\n");
        std::abort();
    }
    g_counter = this;
    FileAccess::setReadFaultInjector(&FileAccessCounter::onRead);
    FileAccess::setFaultInjector(&FileAccessCounter::onWrite);
}

FileAccessCounter::~FileAccessCounter()
{
    FileAccess::setReadFaultInjector(nullptr);
    FileAccess::setFaultInjector(nullptr);
    g_counter = nullptr;
}

bool FileAccessCounter::onRead(const QString &nativePath)
{
    if (g_counter && nativePath == g_counter->m_nativePath)
        ++g_counter->m_reads;
    return false;
}

bool FileAccessCounter::onWrite(const QString &nativePath)
{
    // Every whole-file write asks once for its target; so do removals, renames and
    // copies onto it, which the settings file never sees.
    if (g_counter && nativePath == g_counter->m_nativePath)
        ++g_counter->m_writes;
    return false;
}

} // namespace TestSupport
