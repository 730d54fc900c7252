#pragma once

#include <QString>

namespace TestSupport {

// Counts how often the file-access layer reads one file whole (readFile) and writes it
// whole (writeFileAtomic), through the layer's fault hooks, which it takes for its
// lifetime and gives back empty: no fault is injected, and no other hook may be set at
// the same time. One counter at a time.
class FileAccessCounter
{
public:
    explicit FileAccessCounter(const QString &path);
    ~FileAccessCounter();
    FileAccessCounter(const FileAccessCounter &) = delete;
    FileAccessCounter &operator=(const FileAccessCounter &) = delete;

    int reads() const { return m_reads; }
    int writes() const { return m_writes; }

private:
    static bool onRead(const QString &nativePath);
    static bool onWrite(const QString &nativePath);

    QString m_nativePath;
    int m_reads = 0;
    int m_writes = 0;
};

} // namespace TestSupport
