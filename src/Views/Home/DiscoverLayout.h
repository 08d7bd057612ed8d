#pragma once

// The store front's arithmetic and texts for its views (the QML singleton DiscoverLayout):
// widths, grid fits, chart and poster columns, meta lines, labels, and the website pages of
// videos and readings. Everything here forwards to DiscoverGeometry and DiscoverFormat.

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class Workspace;

class DiscoverLayout : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit DiscoverLayout(QObject *parent = nullptr);

    // Where readings, videos and web banners open (tests put a recording desktop); none: the
    // desktop of the session.
    static void setWorkspace(Workspace *workspace);

    Q_INVOKABLE double contentWidth(double screenWidth) const;
    Q_INVOKABLE double gamesBandWidth(double contentWidth) const;
    Q_INVOKABLE int gridColumns(double width, double minItemWidth, double spacing, int available,
                                int maxRows) const;
    Q_INVOKABLE int gridCount(double width, double minItemWidth, double spacing, int available,
                              int maxRows) const;
    Q_INVOKABLE int chartColumns(double width, int items, int maxRows) const;
    Q_INVOKABLE int chartCount(double width, int items, int maxRows) const;
    Q_INVOKABLE int posterColumns(double width, int posters) const;
    Q_INVOKABLE bool appCollectionsFitOneRow(double contentWidth, int collections) const;

    // `item` is a catalogue record as the lists publish it.
    Q_INVOKABLE QString meta(const QVariantMap &item, const QString &fallback) const;
    // The meta line in two parts, for a line that may shorten its category but never its size:
    // the category with the separator when a size follows, and the size (empty without one).
    Q_INVOKABLE QString metaCategoryPart(const QVariantMap &item, const QString &fallback) const;
    Q_INVOKABLE QString metaSizePart(const QVariantMap &item) const;
    Q_INVOKABLE QString titleAndSize(const QVariantMap &item) const;
    Q_INVOKABLE QString rankedLabel(int rank, const QString &title, const QString &rest) const;
    Q_INVOKABLE QString viewsBadge(const QVariant &views) const;
    Q_INVOKABLE QString gameCount(qint64 count) const;
    Q_INVOKABLE QString bannerLabel(const QVariant &title, int position) const;
    Q_INVOKABLE QString slideLabel(int position) const;
    Q_INVOKABLE QString persianDigits(const QString &text) const;
    Q_INVOKABLE QString dayLine() const;
    // A reading's date: Persian calendar, "d MMMM yyyy"; empty when missing or unreadable.
    Q_INVOKABLE QString longDate(const QVariant &dateText) const;
    Q_INVOKABLE bool isNews(const QVariant &postType) const;

    // The website addresses; empty when they make no web address.
    Q_INVOKABLE QString videoAddress(const QString &slug) const;
    Q_INVOKABLE QString articleAddress(const QVariant &postType, const QString &slug) const;
    // Opens a reading's page in the browser; nothing when it makes no web address.
    Q_INVOKABLE void openArticle(const QVariant &postType, const QString &slug) const;
    // A banner's link and a video's page go through the link router: an item page of the website
    // opens inside the application, another http or https address in the browser, anything else
    // (no link, other schemes, no host) nowhere.
    Q_INVOKABLE void openBanner(const QVariant &link) const;
    Q_INVOKABLE void openVideo(const QString &slug) const;
};
