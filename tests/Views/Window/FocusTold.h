#pragma once

// What a screen reader is sent as the keyboard's focus moves: each item the focus comes into,
// with its node's name and role as they were then. With a reader on, Qt tells a reader of an item
// as the item's focus-in event is delivered; offscreen no bridge is on and Qt sends no
// accessibility event, so what is recorded is that delivery (a filter on the application), which
// is what a reader's focus event follows from. An item that keeps the focus sends none: a focus
// that never left is told nothing.

#include <QAccessible>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>

#include <string>

class FocusTold {
public:
    struct Told {
        QPointer<QObject> object;
        QString name;
        QAccessible::Role role = QAccessible::NoRole;
    };

    FocusTold() { QCoreApplication::instance()->installEventFilter(&m_filter); }
    ~FocusTold() { QCoreApplication::instance()->removeEventFilter(&m_filter); }
    FocusTold(const FocusTold &) = delete;
    FocusTold &operator=(const FocusTold &) = delete;

    const QList<Told> &told() const { return m_told; }
    void clear() { m_told.clear(); }
    // Whether a focus event named `item` or an item inside `scope` (with `scope` null: `item`
    // alone).
    bool toldOf(const QQuickItem *item, const QQuickItem *scope = nullptr) const {
        for (const Told &t : m_told) {
            const auto *at = qobject_cast<const QQuickItem *>(t.object.data());
            if (at && (at == item || (scope && scope->isAncestorOf(at))))
                return true;
        }
        return false;
    }
    // For a failure's message.
    std::string list() const {
        QStringList out;
        for (const Told &t : m_told)
            out << QStringLiteral("%1 «%2» (role %3)")
                       .arg(t.object ? t.object->objectName() + u'/' +
                                           QString::fromLatin1(t.object->metaObject()->className())
                                     : QStringLiteral("gone"))
                       .arg(t.name)
                       .arg(int(t.role));
        return out.isEmpty() ? std::string("no focus event") : out.join(QStringLiteral("; ")).toStdString();
    }

private:
    class Filter : public QObject {
    public:
        explicit Filter(FocusTold *owner)
            : m_owner(owner) {}
        bool eventFilter(QObject *watched, QEvent *event) override {
            if (event->type() == QEvent::FocusIn)
                if (auto *item = qobject_cast<QQuickItem *>(watched)) {
                    Told t;
                    t.object = item;
                    if (QAccessibleInterface *node = QAccessible::queryAccessibleInterface(item);
                        node && node->isValid()) {
                        t.name = node->text(QAccessible::Name);
                        t.role = node->role();
                    }
                    m_owner->m_told.append(t);
                }
            return false;
        }

    private:
        FocusTold *m_owner;
    };

    QList<Told> m_told;
    Filter m_filter{this};
};
