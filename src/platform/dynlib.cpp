/*
 * Loads one dynamic library at a time behind a single handle. load makes the path absolute,
 * releases any earlier library, and opens the file with LoadLibraryExW or dlopen. It keeps the
 * handle in m_handle, or on failure a translated reason in m_error. symbol looks names up in that
 * handle, and unload and the destructor release it. isResident only asks whether a file is already
 * mapped into the process and keeps no reference to it.
 */
#include "platform/dynlib.h"

#include "core/languagetable.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

// An empty path stays empty, and both load and isResident treat that as failure.
QString absoluteLibraryPath(const QString &path)
{
    return path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
}

} // namespace

DynLib::~DynLib()
{
    unload();
}

bool DynLib::load(const QString &path)
{
    unload();
    // Cleared first, so that a successful load leaves errorString() empty.
    m_error.clear();
    const QString file = absoluteLibraryPath(path);
    if (file.isEmpty()) {
        m_error = Lang(Text::LibraryUnnamed);
        return false;
    }
#ifdef Q_OS_WIN
    // No "cannot find DLL" dialog boxes: a missing dependency is a plain failure.
    const UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    // With an absolute path, LOAD_WITH_ALTERED_SEARCH_PATH makes Windows look for the library's
    // own dependencies in its folder first.
    HMODULE h = LoadLibraryExW(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(file).utf16()), nullptr,
                               LOAD_WITH_ALTERED_SEARCH_PATH);
    // The error mode is process-wide, so it is restored at once and only this call sees the
    // change.
    SetErrorMode(oldMode);
    if (!h) {
        m_error = Lang(Text::LibraryNotLoadedCode).arg(QDir::toNativeSeparators(file)).arg(GetLastError());
        return false;
    }
    m_handle = reinterpret_cast<void *>(h);
#else
    // Clears any pending message, so that the one read after a failed dlopen belongs to that
    // dlopen.
    dlerror();
    // RTLD_NOW resolves every symbol now, so a missing one fails the load rather than a later
    // call. RTLD_LOCAL keeps the library's symbols out of the lookup for libraries loaded later.
    void *h = dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        const char *why = dlerror();
        m_error = why ? Lang(Text::LibraryNotLoaded).arg(file, QString::fromLocal8Bit(why))
                      : Lang(Text::LibraryNotLoadedPlain).arg(file);
        return false;
    }
    m_handle = h;
#endif
    return true;
}

void DynLib::unload()
{
    if (!m_handle)
        return;
#ifdef Q_OS_WIN
    FreeLibrary(reinterpret_cast<HMODULE>(m_handle));
#else
    dlclose(m_handle);
#endif
    // Reset, so that a second unload or the destructor does nothing.
    m_handle = nullptr;
}

void *DynLib::symbol(const char *name) const
{
    if (!m_handle || !name)
        return nullptr;
#ifdef Q_OS_WIN
    return reinterpret_cast<void *>(GetProcAddress(reinterpret_cast<HMODULE>(m_handle), name));
#else
    return dlsym(m_handle, name);
#endif
}

bool DynLib::isResident(const QString &path)
{
    const QString file = absoluteLibraryPath(path);
    if (file.isEmpty())
        return false;
#ifdef Q_OS_WIN
    return GetModuleHandleW(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(file).utf16())) != nullptr;
#else
    // RTLD_NOLOAD returns a handle only when the library is already loaded, and never loads it.
    void *h = dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_NOLOAD);
    if (!h)
        return false;
    dlclose(h); // RTLD_NOLOAD still counts a reference
    return true;
#endif
}
