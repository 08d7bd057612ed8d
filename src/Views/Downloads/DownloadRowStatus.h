#pragma once

// What one row of the downloads page says and how it looks for its item: the status line and
// its tone, the dimming, the progress bar (fill, colour, or the sliding bar), the attempts
// text and the retry countdown.

#include "Services/Downloads/DownloadItem.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <QVariantMap>

struct DownloadRowStatus {
    enum class Tone { Muted, Warning };
    enum class Bar { None, Fill, Indeterminate };
    enum class BarColor { Primary, Warning, Paused };

    QString text; // the status line (empty while a countdown shows)
    Tone tone = Tone::Muted;
    bool countdown = false; // the line is the retry countdown of `retryCountdownText`
    bool dimmed = false;
    Bar bar = Bar::None;
    BarColor barColor = BarColor::Primary;
    double fill = 0; // progress clamped to 0..1

    // `queuePosition` is the row's place in its section, counted from 1. Times are shown in
    // `zone`.
    static DownloadRowStatus of(const DownloadItem &item, int queuePosition,
                                const QTimeZone &zone = QTimeZone::systemTimeZone());

    // A running download whose bytes wait until the download list can be saved.
    static QString waitingForListText();
    // A queued download's turn, "نوبت ۳".
    static QString turnText(int queuePosition);
    // Size, speed and remaining time of a running download, joined by the list separator.
    static QString liveStats(const DownloadItem &item);
    // Size and finishing time ("HH:mm") of a completed download; empty when neither is known.
    static QString completedMeta(const DownloadItem &item, const QTimeZone &zone);
    // "(۳ تلاش)" for more than one attempt, else empty.
    static QString attemptsText(int attempts);
    // The line of a download that waits for its automatic retry at `next`, at `now`.
    static QString retryCountdownText(const QDateTime &next, int attempt, const QDateTime &now);

    // The percent ("۴۲٪") and size ("۴۲ از ۱۰۰ مگابایت") of an item.
    static QString percentText(const DownloadItem &item);
    static QString sizeText(const DownloadItem &item);

    // What a screen reader says for the whole row: the name, the version, the state and, while
    // it runs or is paused, the percent ("Lumina Photo، نسخه‌ی ۳.۲.۱، در حال دانلود، ۳۹٪").
    static QString spokenName(const DownloadItem &item);

    QVariantMap toVariant() const;
};
