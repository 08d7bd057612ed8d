// A lint over the view sources: every motion that shows a wait goes through one rule. No view
// draws a turning or sliding wait of its own (a platform busy indicator, an indeterminate progress
// bar, an animation repeated without end, an animated picture): each is a `Spinner`, a
// `DownloadRing` or a `WaitMotion`, which play a few seconds when they come on screen, then go on a
// step a second while the wait lasts, and stand still off screen, with reduced motion and with
// nobody at the screen. And every `WaitMotion` or `ShimmerMotion` (a loading skeleton's band, which
// goes on at the same slow steps) a view declares is bound to the reduced-motion setting and plays
// only while its item is on screen. A loading skeleton is a wait too: every view that lays one out
// says in words, after a few seconds, what it waits for (`SkeletonWaitWords`).

#include "QmlSource.h"
#include "TestSupport.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// The text of the block whose "{" is at `open`, up to its closing "}".
QString blockAt(const QString &s, qsizetype open) {
    int depth = 0;
    for (qsizetype i = open; i < s.size(); ++i) {
        if (s[i] == u'{')
            ++depth;
        else if (s[i] == u'}' && --depth == 0)
            return s.mid(open, i - open + 1);
    }
    return s.mid(open);
}

struct ViewSource {
    QString path;
    QString code;
};

QList<ViewSource> viewSources() {
    QList<ViewSource> out;
    QDirIterator it(QStringLiteral(REVEZIZ_SOURCE_DIR "/src/Views"), {QStringLiteral("*.qml")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            out.append({file.fileName(), QmlSource::withoutComments(QString::fromUtf8(file.readAll()))});
    }
    return out;
}

QString findings(const QStringList &list) {
    return list.join(u'\n');
}

} // namespace

TEST(QmlMotionLint, EveryWaitingMotionGoesThroughTheOneRule) {
    const QList<ViewSource> sources = viewSources();
    ASSERT_GT(sources.size(), 50);
    // What would turn, slide or play by itself outside the rule.
    static const QRegularExpression ownMotion(QStringLiteral(
        "\\b(BusyIndicator|ProgressBar|RotationAnimation|RotationAnimator|AnimatedImage|AnimatedSprite)\\b"
        "|Animation\\.Infinite|\\bindeterminate\\s*:"));
    static const QRegularExpression waitMotion(QStringLiteral("\\b(WaitMotion|ShimmerMotion)\\s*\\{"));
    QStringList found;
    int declared = 0;
    for (const ViewSource &source : sources) {
        for (auto m = ownMotion.globalMatch(source.code); m.hasNext();)
            found << source.path + QStringLiteral(": ") + m.next().captured();
        for (auto m = waitMotion.globalMatch(source.code); m.hasNext();) {
            const auto match = m.next();
            ++declared;
            const QString block = blockAt(source.code, match.capturedEnd() - 1);
            const QString kind = match.captured(1);
            if (!block.contains(QStringLiteral("reduceMotion: AppearanceManager.reduceMotion")))
                found << source.path + QStringLiteral(": a %1 that does not follow reduced motion").arg(kind);
            static const QRegularExpression seen(QStringLiteral("active:[^\\n]*[oO]nScreen"));
            if (!block.contains(seen))
                found << source.path +
                             QStringLiteral(": a %1 that plays whether or not it is on screen").arg(kind);
        }
    }
    EXPECT_EQ(findings(found), QString());
    // The spinner, the download ring, the row's bar, and the skeleton's band.
    EXPECT_GE(declared, 4);
}

TEST(QmlMotionLint, EveryLoadingSkeletonSaysWhatItAwaits) {
    // The pieces skeletons are built of, and the gallery that shows each piece alone.
    static const QStringList pieces = {QStringLiteral("SkeletonBlock.qml"),
                                       QStringLiteral("AppCardSkeleton.qml"),
                                       QStringLiteral("AppGridSkeleton.qml"), QStringLiteral("Gallery.qml")};
    static const QRegularExpression piece(
        QStringLiteral("\\b(SkeletonBlock|AppCardSkeleton|AppGridSkeleton)\\s*\\{"));
    static const QRegularExpression words(QStringLiteral("\\bSkeletonWaitWords\\s*\\{"));
    static const QRegularExpression said(QStringLiteral("\\btext:\\s*\"[^\"]+…\""));
    QStringList found;
    int skeletons = 0;
    for (const ViewSource &source : viewSources()) {
        if (pieces.contains(QFileInfo(source.path).fileName()) || !source.code.contains(piece))
            continue;
        ++skeletons;
        const auto match = words.match(source.code);
        if (!match.hasMatch())
            found << source.path + QStringLiteral(": a skeleton that never says what it waits for");
        else if (!blockAt(source.code, match.capturedEnd() - 1).contains(said))
            found << source.path + QStringLiteral(": a skeleton whose words are not a sentence of waiting");
    }
    EXPECT_EQ(findings(found), QString());
    // The store front, the apps list, a maker's and a collection's page, the categories and the
    // installed applications.
    EXPECT_GE(skeletons, 6);
}
