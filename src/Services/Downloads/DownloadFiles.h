#pragma once

// File names of the download manager: partial files and the names finished files are filed under.

#include <QString>
#include <QUuid>

namespace DownloadFiles {

// "<IDENTIFIER>.partial", the identifier in upper-case 8-4-4-4-12 form.
QString partialFileName(const QUuid &id);

// The name a finished file may take in its folder, from a name the server suggested: its last
// path component, without control or format characters (the joiners ZWNJ and ZWJ kept), without
// leading dots or surrounding blanks, at most 200 bytes of UTF-8 (the extension kept). A name with nothing
// left is "reveziz-download".
QString safeFileName(const QString &wanted);

// Where a finished file is copied before it takes its target's name, when its target is on another
// file system than its partial file: a hidden name of the item's own in the target's folder.
QString copyingPath(const QString &target, const QUuid &id);

// Why bytes could not be written into a file in `folder`, for the user: a Persian sentence for
// the errno value `code` that names the folder (FileErrors::describe).
QString writeFailure(const QString &folder, int code);

// The name used when nothing better is known.
inline QString fallbackFileName() {
    return QStringLiteral("reveziz-download");
}

} // namespace DownloadFiles
