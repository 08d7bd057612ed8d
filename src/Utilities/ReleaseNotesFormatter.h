#pragma once

// Turns release notes (HTML or plain lines) into headings, bullets and
// paragraphs, one display row each.

#include <QList>
#include <QString>

namespace ReleaseNotesFormatter {

struct Item {
    enum class Kind { heading, bullet, paragraph };

    Kind kind = Kind::paragraph;
    QString text;

    static Item heading(const QString &text) { return {Kind::heading, text}; }
    static Item bullet(const QString &text) { return {Kind::bullet, text}; }
    static Item paragraph(const QString &text) { return {Kind::paragraph, text}; }

    // "h:", "b:" or "p:" followed by the text.
    QString id() const;
    friend bool operator==(const Item &, const Item &) = default;
};

// The display items of a release-notes text; empty when there is nothing.
QList<Item> items(const QString &notes);
// The items as lines: headings and paragraphs as they are, bullets after "• ".
QString plainText(const QString &notes);

} // namespace ReleaseNotesFormatter
