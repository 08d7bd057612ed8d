#pragma once

// The texts and addresses of the store front's cards: meta lines, view counts, ranks and
// accessibility labels in Persian digits, the day line under the page title, and the website
// pages of videos and readings.

#include <QDate>
#include <QString>
#include <QUrl>

#include <optional>

namespace DiscoverFormat {

// The category's name (or `fallback` without a category) and the size, joined by the list separator.
QString meta(const std::optional<QString> &categoryName, const std::optional<QString> &sizeLabel,
             const QString &fallback);

// The views badge of a video: "۱٫۵ هزار بازدید", "۹۹۹ بازدید"; empty without a count.
QString viewsBadge(const std::optional<qint64> &views);

// "title، size" (the size left out, the separator kept, without one).
QString titleAndSize(const QString &title, const std::optional<QString> &sizeLabel);
// "۳. title، rest": a ranked row or poster.
QString rankedLabel(int rank, const QString &title, const QString &rest);
// "۱۲ بازی": the count pill of a game collection.
QString gameCount(qint64 count);
// A banner's label: its title, or "بنر " and its position from 1.
QString bannerLabel(const std::optional<QString> &title, int position);
// "اسلاید " and the position from 1.
QString slideLabel(int position);

// The page title's day line: weekday, day and month of the Persian calendar ("شنبه ۲۱ آذر").
QString dayLine(const QDate &date);

// News only for the exact kind "news".
bool isNews(const std::optional<QString> &postType);

// The website page of a video: the website root, "videos/", the slug unchanged. Invalid when
// that makes no http(s) address.
QUrl videoAddress(const QUrl &websiteRoot, const QString &slug);
// The website page of a reading: the root, the kind (or "articles"), "/", the slug.
QUrl articleAddress(const QUrl &websiteRoot, const std::optional<QString> &postType, const QString &slug);

} // namespace DiscoverFormat
