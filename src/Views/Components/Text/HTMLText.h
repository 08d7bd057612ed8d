#pragma once

// An HTML snippet of the service (an item's description, requirements, change log) shown as
// right-to-left text in one font and colour. The conversion goes through QTextDocument with
// every resource refused (no image, style sheet or file is fetched, remote or local); results are
// kept in a small cache shared by all views (80 entries, trimmed to 60).

#include <QColor>
#include <QFont>
#include <QHash>
#include <QQuickPaintedItem>
#include <QTextDocument>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>

// A document that loads nothing from outside.
class SealedTextDocument : public QTextDocument {
    Q_OBJECT
public:
    using QTextDocument::QTextDocument;
    // How many resources were asked for and refused (tests).
    int refused = 0;

protected:
    QVariant loadResource(int type, const QUrl &name) override;
};

namespace HTMLConversion {
// The snippet wrapped in one right-to-left, right-aligned div.
QString wrap(const QString &html);
// The converted document: the snippet's text and structure, every character in `font` (at
// `pixelSize`) and `color`, links kept, every paragraph right-aligned and right to left, and no
// image or other resource.
std::unique_ptr<SealedTextDocument> convert(const QString &html, double pixelSize, const QColor &color,
                                            const QString &family = QString());
} // namespace HTMLConversion

class HTMLAttributedCache {
public:
    static HTMLAttributedCache &shared();
    static constexpr int maxEntries = 80;
    static constexpr int keepEntries = 60;

    static QString key(const QString &html, double size, const QColor &color, const QString &family);
    // The converted document for the snippet (a copy the caller owns).
    std::unique_ptr<QTextDocument> document(const QString &html, double size, const QColor &color,
                                            const QString &family = QString());
    int count() const { return int(m_cache.size()); }
    bool contains(const QString &key) const { return m_cache.contains(key); }
    void clear() { m_cache.clear(); }

private:
    void evictIfNeeded();
    QHash<QString, std::shared_ptr<QTextDocument>> m_cache;
};

// The view: paints the converted snippet at its width; its implicit height follows the text.
class HTMLTextView : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString html READ html WRITE setHtml NOTIFY htmlChanged)
    Q_PROPERTY(double fontSize READ fontSize WRITE setFontSize NOTIFY fontSizeChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(QString fontFamily READ fontFamily WRITE setFontFamily NOTIFY fontFamilyChanged)
    Q_PROPERTY(double lineSpacing READ lineSpacing WRITE setLineSpacing NOTIFY lineSpacingChanged)
    Q_PROPERTY(QString plainText READ plainText NOTIFY documentChanged)
    // The links as laid out, in reading order: [{href, text, x, y, width, height}], each box the
    // union of the link's pieces on every line it takes.
    Q_PROPERTY(QVariantList links READ links NOTIFY linksChanged)

public:
    explicit HTMLTextView(QQuickItem *parent = nullptr);

    QString html() const { return m_html; }
    void setHtml(const QString &html);
    double fontSize() const { return m_fontSize; }
    void setFontSize(double size);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    QString fontFamily() const { return m_family; }
    void setFontFamily(const QString &family);
    double lineSpacing() const { return m_lineSpacing; }
    void setLineSpacing(double spacing);
    QString plainText() const { return m_document ? m_document->toPlainText() : QString(); }
    QTextDocument *document() const { return m_document.get(); }
    // The link under a point of the view, or an empty text.
    Q_INVOKABLE QString linkAt(double x, double y) const;
    QVariantList links() const { return m_links; }

    void paint(QPainter *painter) override;

signals:
    void htmlChanged();
    void fontSizeChanged();
    void colorChanged();
    void fontFamilyChanged();
    void lineSpacingChanged();
    void documentChanged();
    void linksChanged();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void componentComplete() override;

private:
    void rebuild();
    void relayout();
    void findLinks();

    QString m_html;
    double m_fontSize = 14;
    QColor m_color = Qt::black;
    QString m_family;
    double m_lineSpacing = 6;
    std::unique_ptr<QTextDocument> m_document;
    QVariantList m_links;
};
