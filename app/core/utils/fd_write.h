#pragma once

#include <QByteArray>

#include <cerrno>
#include <unistd.h>

// Writes every byte to the descriptor, again after an interrupted or short
// write; false once the descriptor takes no more (errno tells why, EIO for
// a write of nothing).
inline bool writeFully(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

inline bool writeFully(int fd, const QByteArray &bytes)
{
    return writeFully(fd, bytes.constData(), bytes.size());
}
