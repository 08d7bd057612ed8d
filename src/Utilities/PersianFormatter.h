#pragma once

// Persian digits, byte sizes and Persian-calendar dates for display, and the
// way back from Persian to ASCII digits for input.

#include <QString>

#include <optional>

namespace PersianFormatter {

// Every ASCII digit becomes the Persian digit of the same value
// (U+06F0..U+06F9); all other characters stay.
QString toPersian(const QString &text);
// Every Persian digit becomes its ASCII digit; Arabic-Indic digits stay.
QString toEnglish(const QString &text);
// A byte count in decimal steps with a Persian unit word, e.g.
// "۱٫۵ کیلوبایت". Negative counts are taken as 0.
QString bytes(qint64 count);
// A service date text as "d MMMM yyyy" in the Persian calendar, Persian
// digits; the empty text when missing or not a date.
QString relativeJalali(const std::optional<QString> &dateText);
// The same date as "yyyy-MM-dd" in the Persian calendar, Persian digits.
QString numericJalali(const std::optional<QString> &dateText);
// "—" for a missing or empty text, else `serviceSize` of it.
QString fileSize(const std::optional<QString> &text);
// A size as the service writes it, in the one form the interface shows sizes in: "245.3 MB"
// reads "۲۴۵٫۳ مگابایت", as `bytes` writes. Any other text gets Persian digits; one that still
// holds Latin letters is isolated left to right, so the right-to-left line cannot reverse it.
QString serviceSize(const QString &text);
// What stands between the parts of a line of facts ("ابزار، ۴۱٫۲ مگابایت"): a mark no reader
// can take for a Persian digit, as a middle dot beside one reads as a zero.
QString listSeparator();

} // namespace PersianFormatter
