/*
 * Formats digits, sizes and dates for a Persian interface. Date texts go through localDate, which
 * tries the ISO form, then the plain one, and moves the instant into the local time zone; the two
 * date functions differ only in how they print that day. Sizes arrive as a count, which is scaled
 * here, or as a text, whose number is kept while its unit is translated. Both size paths share one
 * table of unit words and the same decimal mark.
 */
#include "Utilities/PersianFormatter.h"

#include <QCalendar>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <QTimeZone>
#include <algorithm>

#include <array>

namespace PersianFormatter {

namespace {

constexpr char16_t kPersianZero = u'\u06F0';

// Replaces single-character digits of one table by the other, walking
// user-perceived characters so that a digit carrying a combining mark or
// forming a keycap is left alone.
QString convertDigits(const QString &text, char16_t fromZero, char16_t toZero) {
    if (text.isEmpty())
        return text;
    QString out;
    out.reserve(text.size());
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (true) {
        // The finder starts at 0, so the first call gives the end of the first character; -1 means
        // the text is used up.
        const qsizetype end = finder.toNextBoundary();
        if (end < 0)
            break;
        const QStringView piece = QStringView(text).mid(start, end - start);
        // The ten digits of a table have consecutive codes, so the distance from zero carries
        // over: '7' is 7 past '0' and becomes U+06F7. A piece longer than one code unit is copied
        // whole.
        if (piece.size() == 1 && piece[0].unicode() >= fromZero && piece[0].unicode() <= fromZero + 9)
            out.append(QChar(char16_t(toZero + (piece[0].unicode() - fromZero))));
        else
            out.append(piece);
        start = end;
    }
    return out;
}

// The order is a contract: bytes indexes this table by its number of divisions by 1000, and
// latinSize returns a position in the same order.
const std::array<QString, 5> &unitWords() {
    static const std::array<QString, 5> words = {
        QStringLiteral("بایت"),     QStringLiteral("کیلوبایت"), QStringLiteral("مگابایت"),
        QStringLiteral("گیگابایت"), QStringLiteral("ترابایت"),
    };
    return words;
}

// ISO 8601 internet date-time with fractional seconds, zone "Z" or "+hh:mm".
std::optional<QDateTime> parseIso(const QString &text) {
    // The fraction is required: "2024-05-01T10:00:00Z" fits neither this pattern nor the plain one
    // and gives no date.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})\.(\d+)(Z|([+-])(\d{2}):(\d{2}))$)"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // Only milliseconds are kept: a fraction of "5" is padded to 500, and "123456" is cut to 123.
    const int millis = m.captured(7).left(3).leftJustified(3, u'0').toInt();
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), millis);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    int offsetSeconds = 0;
    if (m.captured(8) != u"Z") {
        const int hours = m.captured(10).toInt();
        const int minutes = m.captured(11).toInt();
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        // "+03:30" gives 3 * 3600 + 30 * 60 = 12600 seconds; a minus sign negates the whole sum,
        // minutes included.
        offsetSeconds = (hours * 3600 + minutes * 60) * (m.captured(9) == u"-" ? -1 : 1);
    }
    const QDateTime result(date, time, Qt::OffsetFromUTC, offsetSeconds);
    if (!result.isValid())
        return std::nullopt;
    return result;
}

// "yyyy-MM-dd HH:mm:ss", taken as UTC.
std::optional<QDateTime> parsePlain(const QString &text) {
    static const QRegularExpression pattern(
        QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2}) (\d{2}):(\d{2}):(\d{2})$)"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}

// The date of a service date text in the user's time zone.
std::optional<QDate> localDate(const std::optional<QString> &dateText) {
    if (!dateText)
        return std::nullopt;
    std::optional<QDateTime> parsed = parseIso(*dateText);
    if (!parsed)
        parsed = parsePlain(*dateText);
    if (!parsed)
        return std::nullopt;
    // The day is taken after the conversion because it can differ from the written one: 22:00 UTC
    // is 01:30 of the next day at +03:30.
    return parsed->toLocalTime().date();
}

const QCalendar &jalali() {
    static const QCalendar calendar(QCalendar::System::Jalali);
    return calendar;
}

} // namespace

QString toPersian(const QString &text) {
    return convertDigits(text, u'0', kPersianZero);
}

QString toEnglish(const QString &text) {
    return convertDigits(text, kPersianZero, u'0');
}

QString bytes(qint64 count) {
    double value = count < 0 ? 0.0 : double(count);
    int unit = 0;
    // Stops after four divisions, at the last unit word, so larger counts stay in that unit with a
    // bigger number. 1500 becomes 1.5 with unit 1.
    while (value >= 1000.0 && unit < 4) {
        value /= 1000.0;
        ++unit;
    }
    // Keeps about three significant digits: 1.53 gets two decimals, 15.3 one and 153 none. Plain
    // bytes are whole numbers.
    const int decimals = (unit == 0 || value >= 100.0) ? 0 : (value >= 10.0 ? 1 : 2);
    QString number = QString::asprintf("%.*f", decimals, value);
    // Zeros are cut only behind a decimal point: "1.50" becomes "1.5" and "2.00" becomes "2",
    // while "100" must keep its zeros.
    if (number.contains(u'.')) {
        while (number.endsWith(u'0'))
            number.chop(1);
        if (number.endsWith(u'.'))
            number.chop(1);
    }
    number.replace(u'.', u'\u066B');
    return toPersian(number) + u' ' + unitWords()[size_t(unit)];
}

QString relativeJalali(const std::optional<QString> &dateText) {
    const std::optional<QDate> date = localDate(dateText);
    if (!date)
        return QString();
    static const QLocale persian(QLocale::Persian, QLocale::Iran);
    // Persian digits pass through toPersian unchanged, so the result is the same whether the
    // locale writes ASCII or Persian ones.
    return toPersian(persian.toString(*date, u"d MMMM yyyy", jalali()));
}

QString numericJalali(const std::optional<QString> &dateText) {
    const std::optional<QDate> date = localDate(dateText);
    if (!date)
        return QString();
    const QCalendar::YearMonthDay parts = jalali().partsFromDate(*date);
    if (!parts.isValid())
        return QString();
    // Year 1403, month 2, day 5 gives "1403-02-05" before its digits are converted.
    return toPersian(QString::asprintf("%04d-%02d-%02d", parts.year, parts.month, parts.day));
}

QString fileSize(const std::optional<QString> &text) {
    if (!text || text->isEmpty())
        return QStringLiteral("—");
    return serviceSize(*text);
}

namespace {

// A size of the form "<number> <unit>" with a unit in Latin letters ("245.3 MB", "1.5GB",
// "900 bytes"): the number and the index of its Persian unit word; none for any other text.
std::optional<std::pair<QString, size_t>> latinSize(const QString &text) {
    // Digits of both tables and either decimal mark are accepted, but no grouping: "1,024 KB" does
    // not match and is left to the general path of serviceSize.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*([0-9\x{06F0}-\x{06F9}]+(?:[.\x{066B}][0-9\x{06F0}-\x{06F9}]+)?)\s*)"
                       R"((bytes?|b|kb|mb|gb|tb)\s*$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    static const QStringList units{QStringLiteral("b"), QStringLiteral("kb"), QStringLiteral("mb"),
                                   QStringLiteral("gb"), QStringLiteral("tb")};
    const QString unit = m.captured(2).toLower();
    // The pattern lets through no unit outside the list except "byte" and "bytes", which share
    // index 0 with "b", so indexOf finds its entry and the cast to size_t never sees -1.
    const qsizetype index = unit.startsWith(u"byte") ? 0 : units.indexOf(unit);
    return std::pair{m.captured(1), size_t(index)};
}

} // namespace

QString serviceSize(const QString &text) {
    if (const auto size = latinSize(text)) {
        QString number = size->first;
        number.replace(u'.', u'\u066B');
        return toPersian(number) + u' ' + unitWords()[size->second];
    }
    const QString persian = toPersian(text);
    const bool latin = std::any_of(persian.begin(), persian.end(),
                                   [](QChar c) { return c.script() == QChar::Script_Latin && c.isLetter(); });
    if (!latin)
        return persian;
    // Left-to-right isolate ... pop directional isolate.
    return QChar(0x2066) + persian + QChar(0x2069);
}

QString listSeparator() {
    return QStringLiteral("، ");
}

} // namespace PersianFormatter
