#pragma once

// A screen reader that reads late. It meets every notification the window shows (an item of the
// notification role that stands shown in the window, looked for each time it is asked) and reads
// each one's words only when asked, as a reader reads a node's name when it comes to the event,
// seconds later on a loaded machine: a node whose words went, or that is gone, is read empty then.
// (Offscreen, Qt sends no accessibility events, so the reader looks at the window itself.)

#include <QAccessible>
#include <QList>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>

#include <algorithm>
#include <string>

class LateReader {
public:
    explicit LateReader(QQuickWindow *window)
        : m_window(window) {}
    LateReader(const LateReader &) = delete;
    LateReader &operator=(const LateReader &) = delete;

    // The words of every notification met so far, in the order met, read now: an empty entry for
    // one read empty.
    QStringList readNow() {
        look();
        QStringList out;
        for (const Met &met : std::as_const(m_met)) {
            QAccessibleInterface *node = QAccessible::accessibleInterface(met.id);
            out.append(node && node->isValid() ? node->text(QAccessible::Name) : QString());
        }
        return out;
    }
    // Whether words that start with `start` were met, read now.
    bool heard(const QString &start) {
        const QStringList words = readNow();
        return std::any_of(words.cbegin(), words.cend(),
                           [&](const QString &w) { return w.startsWith(start); });
    }
    // Whether every notification met has left the window's tree (or is gone): a reader that comes
    // to them now comes late.
    bool allLeft() {
        look();
        return std::all_of(m_met.cbegin(), m_met.cend(), [this](const Met &met) {
            return !met.item || !met.item->parentItem() || met.item->window() != m_window;
        });
    }
    // How many times a notification met was hidden and shown again: a reader speaks it again.
    int shownAgain() const { return m_again; }
    // For a failure's message.
    std::string said() { return readNow().join(QStringLiteral(" | ")).toStdString(); }

private:
    struct Met {
        QAccessible::Id id;
        QPointer<QQuickItem> item;
    };

    // What the item's accessible properties say, without making an interface for every item.
    static bool isNotification(const QQuickItem *item) {
        for (const QObject *child : item->children())
            if (child->inherits("QQuickAccessibleAttached"))
                return child->property("role").toInt() == QAccessible::Notification;
        return false;
    }
    void look() {
        if (m_window)
            look(m_window->contentItem());
    }
    void look(QQuickItem *at) {
        if (!at || !at->isVisible())
            return;
        const bool known =
            std::any_of(m_met.cbegin(), m_met.cend(), [at](const Met &met) { return met.item == at; });
        if (!known && isNotification(at)) {
            if (QAccessibleInterface *node = QAccessible::queryAccessibleInterface(at)) {
                m_met.append({QAccessible::uniqueId(node), at});
                QObject::connect(at, &QQuickItem::visibleChanged, &m_context, [this, item = QPointer(at)] {
                    if (item && item->isVisible())
                        ++m_again;
                });
            }
        }
        for (QQuickItem *child : at->childItems())
            look(child);
    }

    QPointer<QQuickWindow> m_window;
    QObject m_context;
    QList<Met> m_met;
    int m_again = 0;
};
