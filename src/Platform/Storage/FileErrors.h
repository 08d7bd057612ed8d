#pragma once

// Why a file could not be read, written, made or moved, told to the user in Persian.

#include <QString>

namespace FileErrors {

// One sentence for the errno value `code` that says what went wrong and where: the folder is
// named (in the platform's form). A full or read-only
// disk, a refused permission, a disk that went away, a file too large for the disk, a name
// already taken and the other usual causes each have their own sentence; only an unforeseen
// value carries the system's own text, after a Persian one.
QString describe(int code, const QString &folder);

// Why the folder could not be made (FileSync::makeFolder's errno value): the folder is named, and
// the reason is told of the folder it was to be made in; ENOTDIR (a file in its place) says so.
QString folderNotMade(int code, const QString &folder);

// Why the symbolic link could not be made (symlink(2)'s errno value): the link is named, and the
// reason is told of the folder it was to be made in; EEXIST (a file in its place) says so.
QString linkNotMade(int code, const QString &link);

} // namespace FileErrors
