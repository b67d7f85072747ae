#pragma once

#include <QString>
#include <functional>

// Makes every write past maxBytes fail with EFBIG, as a full disk fails them, until destroyed.
// SIGXFSZ is ignored meanwhile, so the process sees the error instead of being killed.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(long long maxBytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    long long m_oldSoft = 0;
    void (*m_oldHandler)(int) = nullptr;
};

// Runs check in a child process that, when started as root, first becomes the user "nobody",
// so file modes hold for it. Returns what check returned ("" for success) or why it did not run.
QString runWithoutPrivileges(const std::function<QString()>& check);
// The user and group ids runWithoutPrivileges runs as.
unsigned unprivilegedUserId();
unsigned unprivilegedGroupId();
