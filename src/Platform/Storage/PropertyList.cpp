/*
 * Turns the bytes of a property list into a tree of QVariants, all or nothing: a failure at any
 * depth is passed up as an absent value, so no partial tree gets out. parse() picks a reader by
 * the first bytes. XmlReader walks a token stream by recursive descent, where each value read
 * leaves the stream on its own end element. BinaryReader first checks the trailer and loads the
 * offset table, then resolves numbered objects recursively from the top one, sharing decoded
 * values, a cycle marker and a running size between those calls.
 */
#include "Platform/Storage/PropertyList.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>
#include <QXmlStreamReader>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Both readers recurse once per nesting level, so this bounds the call stack that hostile or
// broken input can use. The root is at depth 0 and a value at depth 257 is refused.
constexpr int maxDepth = 256;

// The most values a binary list may unfold into, counting a shared object at every place it
// is referenced. A real information file has a few hundred; a list that refers to one
// object again and again (each array holding the next twice) would unfold into billions.
constexpr quint64 maxUnfoldedValues = quint64(1) << 20;

// The widest date accepted, in seconds on either side of 1970 (about 270,000 years): beyond
// it a date cannot be held as milliseconds or shown.
constexpr double maxDateSeconds = 8.64e12;

// Seconds between 1 January 1970 and 1 January 2001, both UTC: the epoch of plist dates.
constexpr qint64 referenceDateOffset = 978307200;

// ---------------------------------------------------------------------------
// XML

class XmlReader {
public:
    explicit XmlReader(const QByteArray &data)
        : m_xml(data) {}

    // Returns from inside the loop at the first start element, so the loop itself only passes over
    // what comes before the root, such as the XML declaration, a DOCTYPE or comments.
    std::optional<QVariant> read() {
        // Find the root element: either <plist> holding one value, or a bare value.
        while (!m_xml.atEnd()) {
            const auto token = m_xml.readNext();
            if (token == QXmlStreamReader::StartElement) {
                if (m_xml.name() == u"plist") {
                    std::optional<QVariant> value;
                    while (!m_xml.atEnd()) {
                        const auto t = m_xml.readNext();
                        if (t == QXmlStreamReader::StartElement) {
                            if (value)
                                return std::nullopt; // more than one root value
                            // readValue() consumes the value's own end element, so the next end
                            // element this loop sees is the one that closes plist.
                            value = readValue(0);
                            if (!value)
                                return std::nullopt;
                        } else if (t == QXmlStreamReader::EndElement) {
                            break;
                        } else if (t == QXmlStreamReader::Characters && !m_xml.isWhitespace()) {
                            return std::nullopt;
                        }
                    }
                    // An empty plist element gets here without a value and is refused like a
                    // malformed one.
                    if (m_xml.hasError() || !value)
                        return std::nullopt;
                    return finish(value);
                }
                auto value = readValue(0);
                if (!value)
                    return std::nullopt;
                return finish(value);
            }
        }
        // Reached when the input ends or breaks before any element starts, as with empty data.
        return std::nullopt;
    }

private:
    std::optional<QVariant> finish(std::optional<QVariant> value) {
        // Nothing but white space, comments and processing instructions may follow.
        while (!m_xml.atEnd()) {
            const auto t = m_xml.readNext();
            if (t == QXmlStreamReader::StartElement)
                return std::nullopt;
            if (t == QXmlStreamReader::Characters && !m_xml.isWhitespace())
                return std::nullopt;
        }
        // The root element has been read to its end by now, so a document that merely ends early
        // is let through; any other error refuses the value already read.
        if (m_xml.hasError() && m_xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
            return std::nullopt;
        return value;
    }

    // Called with the reader on a start element; leaves it on the matching end element.
    std::optional<QVariant> readValue(int depth) {
        if (depth > maxDepth)
            return std::nullopt;
        const QString name = m_xml.name().toString();
        if (name == u"dict")
            return readDict(depth);
        if (name == u"array")
            return readArray(depth);
        // The element's name is the value here, so its content must be empty apart from white
        // space and comments.
        if (name == u"true" || name == u"false") {
            if (!skipEmpty())
                return std::nullopt;
            return QVariant(name == u"true");
        }
        auto text = elementText();
        if (!text)
            return std::nullopt;
        if (name == u"string")
            return QVariant(*text);
        // Hexadecimal needs its prefix cut off first: "0x1F" is parsed as "1F" in base 16 and
        // gives 31. Empty text, or a number outside the signed 64-bit range such as
        // 9223372036854775808, clears ok and refuses the list.
        if (name == u"integer") {
            bool ok = false;
            const QString t = text->trimmed();
            qint64 n = 0;
            if (t.startsWith(u"0x") || t.startsWith(u"0X"))
                n = t.mid(2).toLongLong(&ok, 16);
            else
                n = t.toLongLong(&ok, 10);
            if (!ok)
                return std::nullopt;
            return QVariant(n);
        }
        if (name == u"real") {
            bool ok = false;
            const double d = text->trimmed().toDouble(&ok);
            if (!ok)
                return std::nullopt;
            return QVariant(d);
        }
        // A time written with an offset is brought to UTC: 2024-01-01T02:00:00+02:00 becomes
        // midnight UTC of that day.
        if (name == u"date") {
            QDateTime date = QDateTime::fromString(text->trimmed(), Qt::ISODate);
            if (!date.isValid())
                return std::nullopt;
            return QVariant(date.toUTC());
        }
        // Base64 text is usually wrapped and indented, and the strict decoding below stops at any
        // character outside its alphabet, so white space has to go first. An empty element gives
        // an empty QByteArray, which differs from a failure.
        if (name == u"data") {
            QString compact = *text;
            compact.remove(QRegularExpression(QStringLiteral("\\s")));
            const auto decoded =
                QByteArray::fromBase64Encoding(compact.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded)
                return std::nullopt;
            return QVariant(*decoded);
        }
        // Any other name, a key outside a dictionary included, refuses the whole list instead of
        // being skipped.
        return std::nullopt;
    }

    // Alternates between two states: without a pending key the next element must be a key, with
    // one it is read as that key's value. The reader starts on the dictionary's start element and
    // ends on its end element.
    std::optional<QVariant> readDict(int depth) {
        QVariantMap map;
        std::optional<QString> pendingKey;
        while (!m_xml.atEnd()) {
            const auto t = m_xml.readNext();
            // Keys and nested values consume their own end elements, so this one closes the
            // dictionary itself.
            if (t == QXmlStreamReader::EndElement)
                break;
            if (t == QXmlStreamReader::Characters) {
                if (!m_xml.isWhitespace())
                    return std::nullopt;
                continue;
            }
            // Comments and processing instructions between entries are passed over.
            if (t != QXmlStreamReader::StartElement)
                continue;
            if (!pendingKey) {
                if (m_xml.name() != u"key")
                    return std::nullopt;
                auto key = elementText();
                if (!key)
                    return std::nullopt;
                pendingKey = *key;
            } else {
                auto value = readValue(depth + 1);
                if (!value)
                    return std::nullopt;
                // A repeated key replaces the earlier value, so the last one wins. QVariantMap
                // sorts by key; the order in the file is not kept.
                map.insert(*pendingKey, *value);
                pendingKey.reset();
            }
        }
        // A key left without a value is refused. The error check catches truncated input, which
        // leaves the loop through atEnd() and not through an end element.
        if (pendingKey || m_xml.hasError())
            return std::nullopt;
        return QVariant(map);
    }

    // Walks like readDict() but without keys: each child element is one entry, kept in file order,
    // and an element without children gives an empty list.
    std::optional<QVariant> readArray(int depth) {
        QVariantList list;
        while (!m_xml.atEnd()) {
            const auto t = m_xml.readNext();
            if (t == QXmlStreamReader::EndElement)
                break;
            if (t == QXmlStreamReader::Characters) {
                if (!m_xml.isWhitespace())
                    return std::nullopt;
                continue;
            }
            if (t != QXmlStreamReader::StartElement)
                continue;
            auto value = readValue(depth + 1);
            if (!value)
                return std::nullopt;
            list.append(*value);
        }
        if (m_xml.hasError())
            return std::nullopt;
        return QVariant(list);
    }

    // The text of a leaf element; absent when it holds child elements.
    std::optional<QString> elementText() {
        // The text may come in several tokens, for instance around a comment or a CDATA section,
        // so the pieces are joined: "a", a comment and "b" give "ab".
        QString text;
        while (!m_xml.atEnd()) {
            const auto t = m_xml.readNext();
            if (t == QXmlStreamReader::Characters || t == QXmlStreamReader::EntityReference)
                text += m_xml.text();
            else if (t == QXmlStreamReader::EndElement)
                return text;
            else if (t == QXmlStreamReader::StartElement)
                return std::nullopt;
        }
        return std::nullopt;
    }

    // Moves from a start element to its end element. The short form, such as <true/>, is also
    // reported as a start and an end, so both spellings pass.
    bool skipEmpty() {
        while (!m_xml.atEnd()) {
            const auto t = m_xml.readNext();
            if (t == QXmlStreamReader::EndElement)
                return true;
            if (t == QXmlStreamReader::StartElement)
                return false;
            if (t == QXmlStreamReader::Characters && !m_xml.isWhitespace())
                return false;
        }
        return false;
    }

    QXmlStreamReader m_xml;
};

// ---------------------------------------------------------------------------
// Binary

class BinaryReader {
public:
    explicit BinaryReader(const QByteArray &data)
        : m_data(data) {}

    // The last 32 bytes are the trailer: the width of a table offset at byte 6, the width of an
    // object reference at byte 7, then three 8-byte numbers, namely the object count, the index of
    // the top object and the position of the offset table. All of them are checked here, because
    // the later steps index by them.
    std::optional<QVariant> read() {
        const qint64 size = m_data.size();
        // 40 bytes are the 8-byte header plus the trailer. Seven header bytes are compared, which
        // leaves the last version digit open.
        if (size < 8 + 32 || std::memcmp(m_data.constData(), "bplist0", 7) != 0)
            return std::nullopt;
        const qint64 trailer = size - 32;
        m_offsetSize = byteAt(trailer + 6);
        m_refSize = byteAt(trailer + 7);
        const quint64 objectCount = readUInt(trailer + 8, 8);
        const quint64 top = readUInt(trailer + 16, 8);
        const quint64 tableOffset = readUInt(trailer + 24, 8);
        // A width of zero would divide by zero below, and more than 8 bytes would not fit the 64
        // bits readUInt() returns.
        if (m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8)
            return std::nullopt;
        if (objectCount == 0 || top >= objectCount || tableOffset < 8 || tableOffset >= quint64(trailer))
            return std::nullopt;
        // Dividing the room instead of multiplying the count keeps a huge count from wrapping
        // round. With the table at 60, the trailer at 68 and 1-byte offsets, up to 8 objects pass.
        // It also bounds the memory reserved next by the size of the data.
        if (objectCount > quint64(trailer - tableOffset) / m_offsetSize)
            return std::nullopt;
        m_offsets.reserve(objectCount);
        for (quint64 i = 0; i < objectCount; ++i) {
            const quint64 offset = readUInt(qint64(tableOffset + i * m_offsetSize), m_offsetSize);
            // Objects lie between the header and the table, so decode() can read the marker byte
            // at any stored offset without a further check.
            if (offset < 8 || offset >= tableOffset)
                return std::nullopt;
            m_offsets.push_back(offset);
        }
        m_visiting.assign(objectCount, false);
        m_decoded.resize(objectCount);
        return object(top, 0);
    }

private:
    quint8 byteAt(qint64 pos) const { return quint8(m_data.at(pos)); }

    // Big-endian: the bytes 01 02 give 258. Nothing is checked here, so callers must have
    // established that the range lies within the data.
    quint64 readUInt(qint64 pos, int width) const {
        quint64 v = 0;
        for (int i = 0; i < width; ++i)
            v = (v << 8) | byteAt(pos + i);
        return v;
    }

    // The trailer does not count as room for objects. Comparing with size - pos, and not adding
    // pos and length, avoids an overflow when a length read from the file is huge: in 100 bytes of
    // data, position 60 takes a length of 8 but not 9.
    bool inBounds(quint64 pos, quint64 length) const {
        const quint64 size = quint64(m_data.size()) - 32;
        return pos <= size && length <= size - pos;
    }

    // The length of a collection, string or data object: the low nibble, or an integer
    // object that follows the marker when the nibble is 0xF. Moves pos past it.
    std::optional<quint64> length(quint8 marker, quint64 &pos) const {
        const quint8 info = marker & 0x0F;
        if (info != 0x0F)
            return info;
        if (!inBounds(pos, 1))
            return std::nullopt;
        const quint8 intMarker = byteAt(qint64(pos));
        if ((intMarker & 0xF0) != 0x10)
            return std::nullopt;
        // The low nibble of the integer's marker is the power of two of its width. A string
        // starting 5F 10 14 has a 1-byte length of 20, and pos moves two bytes on, to the first
        // character.
        const int width = 1 << (intMarker & 0x0F);
        if (width > 8 || !inBounds(pos + 1, quint64(width)))
            return std::nullopt;
        const quint64 n = readUInt(qint64(pos + 1), width);
        pos += 1 + quint64(width);
        return n;
    }

    // Gives an index into m_offsets, not a byte position, and refuses one past the end of the
    // table.
    std::optional<quint64> ref(quint64 pos) const {
        if (!inBounds(pos, m_refSize))
            return std::nullopt;
        const quint64 r = readUInt(qint64(pos), m_refSize);
        if (r >= m_offsets.size())
            return std::nullopt;
        return r;
    }

    // Each object is decoded once, the first time it is referenced; later references reuse
    // the value (Qt's containers share it). What a value unfolds into is counted per object
    // as well, so a list whose references multiply is refused without being walked.
    std::optional<QVariant> object(quint64 index, int depth) {
        // An object met again while its own children are still being decoded contains itself;
        // without the m_visiting test such a list would recurse until the depth limit.
        if (depth > maxDepth || index >= m_offsets.size() || m_visiting[index])
            return std::nullopt;
        // The reference stays valid through the recursive decode() because m_decoded is not
        // resized after read() has set its length.
        Decoded &slot = m_decoded[index];
        if (!slot.value) {
            auto value = decode(index, depth, &slot.unfolded);
            if (!value)
                return std::nullopt;
            slot.value = std::move(*value);
        }
        // Set last, since decoding the children overwrote it. The caller has to add it with
        // count() before its next call of object().
        m_lastUnfolded = slot.unfolded;
        return slot.value;
    }

    // Adds a child's unfolded size to its parent's; false past the limit.
    bool count(quint64 *unfolded) {
        *unfolded += m_lastUnfolded;
        // Both terms are at most the limit before the addition, so the sum cannot wrap. With
        // arrays that each hold the next twice, the sizes run 1, 3, 7 and so on: the 20th gives
        // 1048575 and passes, the 21st is refused.
        return *unfolded <= maxUnfoldedValues;
    }

    // The marker byte holds the type in its high nibble and a width, length or subtype in its low
    // one. The unfolded size starts at 1 for the object itself; arrays and dictionaries add their
    // children to it.
    std::optional<QVariant> decode(quint64 index, int depth, quint64 *unfolded) {
        *unfolded = 1;
        quint64 pos = m_offsets[index];
        const quint8 marker = byteAt(qint64(pos));
        ++pos;
        const quint8 type = marker >> 4;
        const quint8 info = marker & 0x0F;
        switch (type) {
        case 0x0:
            if (info == 0x8)
                return QVariant(false);
            if (info == 0x9)
                return QVariant(true);
            return std::nullopt;
        case 0x1: {
            const int width = 1 << info;
            if (width > 16 || !inBounds(pos, quint64(width)))
                return std::nullopt;
            if (width == 16) {
                // 128-bit integers: accept only those that fit 64 bits.
                const quint64 high = readUInt(qint64(pos), 8);
                const quint64 low = readUInt(qint64(pos + 8), 8);
                // All ones above a low half with its top bit set is the sign extension of a
                // negative number: sixteen FF bytes give -1.
                if (high != 0 && !(high == ~quint64(0) && (low >> 63)))
                    return std::nullopt;
                return QVariant(qint64(low));
            }
            const quint64 v = readUInt(qint64(pos), width);
            // Widths below 8 are unsigned; 8 bytes are two's complement.
            return QVariant(qint64(v));
        }
        case 0x2: {
            const int width = 1 << info;
            if ((width != 4 && width != 8) || !inBounds(pos, quint64(width)))
                return std::nullopt;
            return QVariant(readReal(pos, width));
        }
        case 0x3: {
            if (info != 0x3 || !inBounds(pos, 8))
                return std::nullopt;
            // Plist dates count seconds from 2001, so 0.0 becomes 978307200 and shows as 1 January
            // 2001. The finite test is needed beside the range test because every comparison with
            // NaN is false.
            const double seconds = readReal(pos, 8) + double(referenceDateOffset);
            if (!std::isfinite(seconds) || std::fabs(seconds) > maxDateSeconds)
                return std::nullopt;
            const qint64 ms = qint64(std::llround(seconds * 1000.0));
            return QVariant(QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()));
        }
        case 0x4: {
            auto n = length(marker, pos);
            if (!n || !inBounds(pos, *n))
                return std::nullopt;
            return QVariant(m_data.mid(qint64(pos), qint64(*n)));
        }
        case 0x5: {
            auto n = length(marker, pos);
            if (!n || !inBounds(pos, *n))
                return std::nullopt;
            return QVariant(QString::fromLatin1(m_data.constData() + pos, qint64(*n)));
        }
        case 0x6: {
            auto n = length(marker, pos);
            // The length counts 2-byte units. Comparing it with the data size first keeps the
            // doubling from overflowing. Surrogate pairs are copied as their two units, which is
            // how QString holds them.
            if (!n || *n > quint64(m_data.size()) || !inBounds(pos, *n * 2))
                return std::nullopt;
            QString s;
            s.resize(qsizetype(*n));
            for (quint64 i = 0; i < *n; ++i)
                s[qsizetype(i)] = QChar(char16_t(readUInt(qint64(pos + i * 2), 2)));
            return QVariant(s);
        }
        case 0x8: {
            // Here the low nibble is the byte count less one, not a power of two: marker 81 has
            // two bytes. The result is a qint64, as for an integer object.
            const int width = info + 1;
            if (!inBounds(pos, quint64(width)))
                return std::nullopt;
            return QVariant(qint64(readUInt(qint64(pos), width)));
        }
        case 0xA: {
            auto n = length(marker, pos);
            // Limiting the entries to the number of objects keeps the product with the reference
            // width from overflowing.
            if (!n || *n > m_offsets.size() || !inBounds(pos, *n * m_refSize))
                return std::nullopt;
            // Must be set before the first child is resolved, or a cycle through this object would
            // go unseen. The early returns below leave it set, which does not matter as they end
            // the whole read.
            m_visiting[index] = true;
            QVariantList list;
            for (quint64 i = 0; i < *n; ++i) {
                auto r = ref(pos + i * m_refSize);
                if (!r)
                    return std::nullopt;
                auto value = object(*r, depth + 1);
                if (!value || !count(unfolded))
                    return std::nullopt;
                list.append(*value);
            }
            // Cleared so that a later reference finds the finished value; object() tests this mark
            // before it looks at the stored value and would take a shared array for a cycle.
            m_visiting[index] = false;
            return QVariant(list);
        }
        case 0xD: {
            auto n = length(marker, pos);
            // All key references come first, then all value references. With two entries and
            // 1-byte references the bytes are key 0, key 1, value 0, value 1, so the value of
            // entry 0 is at pos + 2.
            if (!n || *n > m_offsets.size() || !inBounds(pos, *n * 2 * m_refSize))
                return std::nullopt;
            m_visiting[index] = true;
            QVariantMap map;
            for (quint64 i = 0; i < *n; ++i) {
                auto keyRef = ref(pos + i * m_refSize);
                auto valueRef = ref(pos + (*n + i) * m_refSize);
                if (!keyRef || !valueRef)
                    return std::nullopt;
                auto key = object(*keyRef, depth + 1);
                // The key is counted before the value is resolved, because that call replaces
                // m_lastUnfolded.
                if (!key || key->userType() != QMetaType::QString || !count(unfolded))
                    return std::nullopt;
                auto value = object(*valueRef, depth + 1);
                if (!value || !count(unfolded))
                    return std::nullopt;
                map.insert(key->toString(), *value);
            }
            m_visiting[index] = false;
            return QVariant(map);
        }
        default:
            return std::nullopt;
        }
    }

    // readUInt() has already put the bytes in the order of a native integer, so copying the bits
    // gives the IEEE number on any host; memcpy avoids reading an integer through a pointer of
    // another type.
    double readReal(quint64 pos, int width) const {
        const quint64 bits = readUInt(qint64(pos), width);
        if (width == 4) {
            const quint32 b = quint32(bits);
            float f;
            std::memcpy(&f, &b, sizeof f);
            return double(f);
        }
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }

    // A reference, not a copy: the data must outlive the reader, as it does in parseBinary().
    const QByteArray &m_data;
    int m_offsetSize = 0;
    int m_refSize = 0;
    std::vector<quint64> m_offsets;
    // One flag per object, true while its children are being decoded.
    std::vector<bool> m_visiting;
    // The value is absent until the object has been decoded; its unfolded size is kept with it so
    // that each further reference is charged in full.
    struct Decoded {
        std::optional<QVariant> value;
        quint64 unfolded = 0;
    };
    std::vector<Decoded> m_decoded;
    // The unfolded size of the value object() returned last.
    quint64 m_lastUnfolded = 0;
};

} // namespace

namespace PropertyList {

std::optional<QVariant> parse(const QByteArray &data) {
    // Data with this prefix but an unknown version is refused by the binary reader and not tried
    // as XML.
    if (data.startsWith("bplist"))
        return parseBinary(data);
    return parseXml(data);
}

std::optional<QVariant> parseXml(const QByteArray &data) {
    XmlReader reader(data);
    return reader.read();
}

std::optional<QVariant> parseBinary(const QByteArray &data) {
    BinaryReader reader(data);
    return reader.read();
}

std::optional<QString> text(const QVariantMap &dictionary, const QString &key) {
    const auto it = dictionary.constFind(key);
    // The type is compared because QVariant would convert: an integer 5 would otherwise come back
    // as the text "5".
    if (it == dictionary.constEnd() || it->userType() != QMetaType::QString)
        return std::nullopt;
    return it->toString();
}

} // namespace PropertyList
