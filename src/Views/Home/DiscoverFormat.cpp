/*
 * Builds the short Persian texts of the store front's cards and the website addresses behind them
 * from plain values, keeping nothing between calls but the day line's locale and calendar. Counts,
 * ranks and positions are written in Latin digits first and then passed through PersianFormatter,
 * while titles, names and sizes go in as they came. Addresses are joined as text and then checked
 * by webAddress, so a caller gets either an http(s) URL with a host or an empty, invalid one.
 */
#include "Views/Home/DiscoverFormat.h"

#include "Utilities/PersianFormatter.h"

#include <QCalendar>
#include <QLocale>

namespace DiscoverFormat {

namespace {

// The root's text, ending in "/".
QString rootText(const QUrl &websiteRoot) {
    QString text = websiteRoot.toString();
    if (!text.endsWith(QLatin1Char('/')))
        text += QLatin1Char('/');
    return text;
}

QUrl webAddress(const QString &text) {
    const QUrl url(text, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    // Validity alone is not enough: a relative text such as "videos/a" is a valid QUrl, so the
    // host and scheme are checked too.
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return QUrl();
    return url;
}

} // namespace

QString meta(const std::optional<QString> &categoryName, const std::optional<QString> &sizeLabel,
             const QString &fallback) {
    QString text = categoryName.value_or(fallback);
    if (sizeLabel)
        text += PersianFormatter::listSeparator() + *sizeLabel;
    return text;
}

QString viewsBadge(const std::optional<qint64> &views) {
    if (!views)
        return QString();
    const qint64 n = *views;
    QString number;
    if (n >= 1000) {
        number = QString::asprintf("%.1f", double(n) / 1000.0);
        // 1500 gives "1.5", and 2000 gives "2.0" and then "2". The ".0" must go before the point
        // is replaced, or it would no longer be found.
        number.remove(QStringLiteral(".0"));
        number.replace(QLatin1Char('.'), QChar(0x066B));
        number += QStringLiteral(" هزار");
    } else {
        number = QString::number(n);
    }
    return PersianFormatter::toPersian(number) + QStringLiteral(" بازدید");
}

QString titleAndSize(const QString &title, const std::optional<QString> &sizeLabel) {
    return title + QStringLiteral("، ") + sizeLabel.value_or(QString());
}

QString rankedLabel(int rank, const QString &title, const QString &rest) {
    return PersianFormatter::toPersian(QString::number(rank)) + QStringLiteral(". ") + title +
           QStringLiteral("، ") + rest;
}

QString gameCount(qint64 count) {
    return PersianFormatter::toPersian(QString::number(count)) + QStringLiteral(" بازی");
}

QString bannerLabel(const std::optional<QString> &title, int position) {
    if (title)
        return *title;
    // Positions count from 0, so the first banner without a title is number 1.
    return QStringLiteral("بنر ") + PersianFormatter::toPersian(QString::number(position + 1));
}

QString slideLabel(int position) {
    return QStringLiteral("اسلاید ") + PersianFormatter::toPersian(QString::number(position + 1));
}

QString dayLine(const QDate &date) {
    static const QLocale persian(QLocale::Persian, QLocale::Iran);
    static const QCalendar jalali(QCalendar::System::Jalali);
    return PersianFormatter::toPersian(persian.toString(date, u"dddd d MMMM", jalali));
}

bool isNews(const std::optional<QString> &postType) {
    return postType && *postType == QLatin1String("news");
}

QUrl videoAddress(const QUrl &websiteRoot, const QString &slug) {
    return webAddress(rootText(websiteRoot) + QStringLiteral("videos/") + slug);
}

QUrl articleAddress(const QUrl &websiteRoot, const std::optional<QString> &postType, const QString &slug) {
    // The kind is used as the folder: "news" with slug "a" ends in "news/a", no kind in
    // "articles/a".
    return webAddress(rootText(websiteRoot) + postType.value_or(QStringLiteral("articles")) +
                      QLatin1Char('/') + slug);
}

} // namespace DiscoverFormat
