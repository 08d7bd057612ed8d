// Release notes of 1 MB (or the size given) through ReleaseNotesFormatter::items, in the
// shapes that cost most: closed headings, headings that are never closed, list items and
// paragraphs that are never closed, and stray angle brackets.
//
//   reveziz_bench_release_notes [--size-kib N] [--rounds R]
//
// Prints, per shape, the best wall time of the rounds and the number of items produced.

#include "Utilities/ReleaseNotesFormatter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <algorithm>
#include <cstdio>

namespace {

// The piece repeated until the text is `bytes` long in UTF-8, as it arrives in a feed.
QString repeatedTo(const QString &piece, qsizetype bytes) {
    const qsizetype pieceBytes = piece.toUtf8().size();
    QString out;
    for (qsizetype size = 0; size < bytes; size += pieceBytes)
        out += piece;
    return out;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    qsizetype kib = 1024;
    int rounds = 3;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--size-kib"))
            kib = args[i + 1].toLongLong();
        else if (args[i] == QLatin1String("--rounds"))
            rounds = args[i + 1].toInt();
    }
    const qsizetype bytes = kib * 1024;

    const struct {
        const char *name;
        QString piece;
    } shapes[] = {
        {"closed headings", QStringLiteral("<h2>تازه‌های نسخه</h2>\n")},
        {"unclosed headings", QStringLiteral("<h1>تازه‌ها ")},
        {"unclosed list items and paragraphs", QStringLiteral("<li>بهبود <p>رفع ")},
        {"headings closed at another level", QStringLiteral("<h3>عنوان</h4>")},
        {"stray brackets", QStringLiteral("a < b <")},
    };
    std::printf("release notes of %lld KiB (UTF-8), best of %d rounds\n", static_cast<long long>(kib),
                rounds);
    for (const auto &shape : shapes) {
        const QString notes = repeatedTo(shape.piece, bytes);
        qint64 best = -1;
        qsizetype count = 0;
        for (int r = 0; r < rounds; ++r) {
            QElapsedTimer timer;
            timer.start();
            count = ReleaseNotesFormatter::items(notes).size();
            const qint64 ms = timer.elapsed();
            best = best < 0 ? ms : std::min(best, ms);
        }
        std::printf("%-38s %8lld ms  %8lld items\n", shape.name, static_cast<long long>(best),
                    static_cast<long long>(count));
    }
    return 0;
}
