#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// A listening socket at a path that never accepts nor answers: what a stopped process leaves
// behind its one-instance lock. Removed with the object.
struct SilentSocket {
    explicit SilentSocket(const QString &path)
        : native(QFile::encodeName(path)) {
        fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
        bound =
            ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 && ::listen(fd, 4) == 0;
    }
    ~SilentSocket() {
        ::close(fd);
        if (bound)
            ::unlink(native.constData());
    }
    SilentSocket(const SilentSocket &) = delete;
    SilentSocket &operator=(const SilentSocket &) = delete;

    QByteArray native;
    int fd = -1;
    bool bound = false;
};
