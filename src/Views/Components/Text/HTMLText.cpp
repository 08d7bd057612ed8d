/*
 * Turns an HTML snippet into a right-to-left document in one font and colour, and paints it. Once
 * QML has completed the view, a change of text or style runs rebuild, which takes its own copy
 * from the shared cache (converting on a miss), then relayout, which wraps that copy, reports the
 * implicit size and measures the links. A width change runs relayout alone. Line spacing and
 * margin are set on the copy, so cached documents stay as convert left them.
 */
#include "Views/Components/Text/HTMLText.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextLayout>

#include <cmath>

QVariant SealedTextDocument::loadResource(int, const QUrl &) {
    ++refused;
    return {};
}

QString HTMLConversion::wrap(const QString &html) {
    return QStringLiteral(
               "<div dir=\"rtl\" style=\"text-align: right; font-family: -apple-system, system-ui;\">") +
           html + QStringLiteral("</div>");
}

std::unique_ptr<SealedTextDocument> HTMLConversion::convert(const QString &html, double pixelSize,
                                                            const QColor &color, const QString &family) {
    auto document = std::make_unique<SealedTextDocument>();
    document->setUndoRedoEnabled(false);
    document->setHtml(wrap(html));

    QFont font = family.isEmpty() ? document->defaultFont() : QFont(family);
    // Kept at 1 or more, since Qt takes no pixel size of 0 or less: 13.5 becomes 14, 0.3 becomes
    // 1.
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    document->setDefaultFont(font);

    QTextCursor all(document.get());
    all.select(QTextCursor::Document);
    // One font and colour over everything the snippet carried; links keep their target.
    QTextCharFormat characters;
    characters.setFont(font, QTextCharFormat::FontPropertiesAll);
    // Headings carry a size step that scales the font again when it is resolved; level 0 keeps it.
    characters.setProperty(QTextFormat::FontSizeAdjustment, 0);
    characters.setForeground(color);
    // Merging overwrites only the properties set above; replacing the formats would wipe the link
    // targets that findLinks and linkAt read.
    all.mergeCharFormat(characters);

    // Images are dropped: nothing is fetched, and no empty box is left.
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        QList<std::pair<int, int>> images;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid() && fragment.charFormat().isImageFormat())
                images.append({fragment.position(), fragment.length()});
        }
        // Last to first, so a removal does not shift those still to come: with images at 5 and 9,
        // taking out 9 leaves 5 where it was.
        for (auto image = images.crbegin(); image != images.crend(); ++image) {
            QTextCursor cursor(document.get());
            cursor.setPosition(image->first);
            cursor.setPosition(image->first + image->second, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        }
    }

    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        QTextCursor cursor(block);
        QTextBlockFormat format = block.blockFormat();
        // AlignRight alone is mirrored to the left edge in a right-to-left paragraph;
        // AlignAbsolute pins it to the right.
        format.setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
        format.setLayoutDirection(Qt::RightToLeft);
        cursor.setBlockFormat(format);
    }
    return document;
}

HTMLAttributedCache &HTMLAttributedCache::shared() {
    static HTMLAttributedCache cache;
    return cache;
}

// Line spacing is left out because rebuild applies it to the copy. For opaque black at size 14
// with no family, the part after the hash is `|14.0|#ff000000|`.
QString HTMLAttributedCache::key(const QString &html, double size, const QColor &color,
                                 const QString &family) {
    return QString::number(qHash(html)) + QLatin1Char('|') + QString::number(size, 'f', 1) +
           QLatin1Char('|') + color.name(QColor::HexArgb) + QLatin1Char('|') + family;
}

std::unique_ptr<QTextDocument> HTMLAttributedCache::document(const QString &html, double size,
                                                             const QColor &color, const QString &family) {
    const QString k = key(html, size, color, family);
    auto found = m_cache.constFind(k);
    if (found == m_cache.constEnd()) {
        std::shared_ptr<QTextDocument> converted = HTMLConversion::convert(html, size, color, family);
        found = m_cache.insert(k, converted);
        // Cloned before trimming, and returned without using `found` again: evictIfNeeded may drop
        // this new entry, and removing keys invalidates the iterator.
        std::unique_ptr<QTextDocument> copy(converted->clone());
        evictIfNeeded();
        return copy;
    }
    return std::unique_ptr<QTextDocument>((*found)->clone());
}

void HTMLAttributedCache::evictIfNeeded() {
    if (m_cache.size() <= maxEntries)
        return;
    // In the table's own order, down to 60 entries.
    QStringList drop;
    // Keys are gathered first because removing them here would upset the iteration. The 81st entry
    // sets it off: 81 - 60 = 21 keys go, in hash order and not by age, so the newest may be among
    // them.
    for (auto it = m_cache.constBegin();
         it != m_cache.constEnd() && drop.size() < m_cache.size() - keepEntries; ++it)
        drop.append(it.key());
    for (const QString &k : drop)
        m_cache.remove(k);
}

HTMLTextView::HTMLTextView(QQuickItem *parent)
    : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setAcceptedMouseButtons(Qt::NoButton);
}

// Like the other setters, it signals and then rebuilds. Before the component is complete rebuild
// returns at once, so the initial property values together cost one conversion, made in
// componentComplete.
void HTMLTextView::setHtml(const QString &html) {
    if (m_html == html)
        return;
    m_html = html;
    emit htmlChanged();
    rebuild();
}

void HTMLTextView::setFontSize(double size) {
    if (m_fontSize == size)
        return;
    m_fontSize = size;
    emit fontSizeChanged();
    rebuild();
}

void HTMLTextView::setColor(const QColor &color) {
    if (m_color == color)
        return;
    m_color = color;
    emit colorChanged();
    rebuild();
}

void HTMLTextView::setFontFamily(const QString &family) {
    if (m_family == family)
        return;
    m_family = family;
    emit fontFamilyChanged();
    rebuild();
}

void HTMLTextView::setLineSpacing(double spacing) {
    if (m_lineSpacing == spacing)
        return;
    m_lineSpacing = spacing;
    emit lineSpacingChanged();
    rebuild();
}

void HTMLTextView::componentComplete() {
    QQuickPaintedItem::componentComplete();
    rebuild();
}

void HTMLTextView::rebuild() {
    if (!isComponentComplete())
        return;
    m_document = HTMLAttributedCache::shared().document(m_html, m_fontSize, m_color, m_family);
    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next()) {
        QTextCursor cursor(block);
        QTextBlockFormat format = block.blockFormat();
        format.setLineHeight(m_lineSpacing, QTextBlockFormat::LineDistanceHeight);
        cursor.setBlockFormat(format);
    }
    // Qt's default margin would shift the text away from the view's origin, while paint, linkAt
    // and the link boxes use view coordinates as document coordinates.
    m_document->setDocumentMargin(0);
    emit documentChanged();
    relayout();
}

void HTMLTextView::relayout() {
    if (!m_document)
        return;
    // With no width yet, -1 leaves the lines unwrapped. The width has to be set before size() is
    // read, since the height depends on the wrapping.
    m_document->setTextWidth(width() > 0 ? width() : -1);
    setImplicitHeight(std::ceil(m_document->size().height()));
    // If the item has no explicit width, this also changes its actual width, so geometryChange can
    // call relayout again from inside this call.
    if (width() <= 0)
        setImplicitWidth(std::ceil(m_document->idealWidth()));
    findLinks();
    update();
}

void HTMLTextView::findLinks() {
    QVariantList links;
    QString href;
    QString text;
    QRectF box;
    // Records the link gathered so far, if there is one with a non-empty box, and clears the state
    // for the next.
    const auto close = [&] {
        if (!href.isEmpty() && box.isValid())
            links.append(QVariantMap{{QStringLiteral("href"), href},
                                     {QStringLiteral("text"), text.simplified()},
                                     {QStringLiteral("x"), box.x()},
                                     {QStringLiteral("y"), box.y()},
                                     {QStringLiteral("width"), box.width()},
                                     {QStringLiteral("height"), box.height()}});
        href.clear();
        text.clear();
        box = QRectF();
    };
    QAbstractTextDocumentLayout *layout = m_document ? m_document->documentLayout() : nullptr;
    for (QTextBlock block = m_document ? m_document->begin() : QTextBlock(); block.isValid();
         block = block.next()) {
        const QTextLayout *lines = block.layout();
        const QPointF origin = layout->blockBoundingRect(block).topLeft();
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            const QString target = format.anchorHref();
            // Fragments of one link split by a format change share the href and go on growing the
            // same box; another target, or none, closes it.
            if (target != href)
                close();
            if (target.isEmpty())
                continue;
            href = target;
            text += fragment.text();
            // The fragment's piece on each line it takes.
            const int from = fragment.position() - block.position();
            // Counted from the block's start, as QTextLine counts. A fragment at 14, 6 long, in a
            // block at 10 spans 4 to 10; if the first line ends at 7, the pieces are 4 to 7 and 7
            // to 10.
            const int to = from + fragment.length();
            for (int i = 0; i < lines->lineCount(); ++i) {
                const QTextLine line = lines->lineAt(i);
                const int start = std::max(from, line.textStart());
                const int end = std::min(to, line.textStart() + line.textLength());
                if (start >= end)
                    continue;
                // In right-to-left text x falls as the position grows, so the start can lie to the
                // right of the end; hence the min and abs below.
                const qreal a = line.cursorToX(start);
                const qreal b = line.cursorToX(end);
                box |= QRectF(origin.x() + std::min(a, b), origin.y() + line.y(), std::abs(b - a),
                              line.height());
            }
        }
        // Closing at the block's end makes a link that runs on into the next paragraph a second
        // entry.
        close();
    }
    if (links != m_links) {
        m_links = links;
        emit linksChanged();
    }
}

void HTMLTextView::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // Height changes are passed over: relayout sets the implicit height itself, and the wrapping
    // depends on the width alone.
    if (newGeometry.width() != oldGeometry.width())
        relayout();
}

QString HTMLTextView::linkAt(double x, double y) const {
    if (!m_document)
        return {};
    return m_document->documentLayout()->anchorAt(QPointF(x, y));
}

void HTMLTextView::paint(QPainter *painter) {
    if (!m_document)
        return;
    // The text's own colour is in its formats; the palette's is what the layout draws a list's
    // bullets and numbers in.
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, m_color);
    context.clip = QRectF(0, 0, width(), height());
    painter->save();
    painter->setClipRect(context.clip);
    m_document->documentLayout()->draw(painter, context);
    painter->restore();
}
