#pragma once

#include <QString>

// A dynamic library loaded at run time (a decoder plug-in module): dlopen/dlsym on
// Linux, LoadLibrary/GetProcAddress on Windows. Unloaded when destroyed.
class DynLib
{
public:
    DynLib() = default;
    ~DynLib();
    DynLib(const DynLib &) = delete;
    DynLib &operator=(const DynLib &) = delete;

    // Loads the library file at path (made absolute first, so that no search path is
    // ever consulted). Any library loaded before is released. False on failure, with
    // the reason in errorString().
    bool load(const QString &path);
    void unload();
    bool isLoaded() const { return m_handle != nullptr; }

    // The address of an exported name, nullptr when the library lacks it.
    void *symbol(const char *name) const;

    QString errorString() const { return m_error; }

    // Is the library file at path loaded in this process (by anyone)?
    static bool isResident(const QString &path);

private:
    void *m_handle = nullptr;
    QString m_error;
};
