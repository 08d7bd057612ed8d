#include "Views/Components/ScreenReader.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>

namespace {

QSet<const QObject *> &hiddenItems() {
    static QSet<const QObject *> items;
    return items;
}

// A hidden item as the accessible tree shows it: in its place, invisible, with no children.
class HiddenNode : public QAccessibleObject {
public:
    explicit HiddenNode(QQuickItem *item)
        : QAccessibleObject(item) {}

    QQuickItem *item() const { return static_cast<QQuickItem *>(object()); }

    QWindow *window() const override { return item()->window(); }
    QAccessibleInterface *parent() const override {
        QQuickWindow *window = item()->window();
        for (QQuickItem *p = item()->parentItem(); p; p = p->parentItem()) {
            if (window && p == window->contentItem())
                return QAccessible::queryAccessibleInterface(window);
            if (QAccessibleInterface *node = QAccessible::queryAccessibleInterface(p))
                return node;
        }
        return nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text) const override { return {}; }
    QRect rect() const override { return {}; }
    QAccessible::Role role() const override { return QAccessible::Pane; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.invisible = true;
        return state;
    }
};

// Asked before Qt Quick's own (installed later): answers only for the items hidden now.
QAccessibleInterface *hiddenNodeFactory(const QString &, QObject *object) {
    if (!hiddenItems().contains(object))
        return nullptr;
    auto *item = qobject_cast<QQuickItem *>(object);
    return item ? new HiddenNode(item) : nullptr;
}

} // namespace

ScreenReader::ScreenReader(QObject *owner)
    : QObject(owner)
    , m_item(qobject_cast<QQuickItem *>(owner)) {
    static const bool installed = [] {
        QAccessible::installFactory(&hiddenNodeFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

ScreenReader::~ScreenReader() {
    hiddenItems().remove(m_item.data());
}

ScreenReader *ScreenReader::qmlAttachedProperties(QObject *object) {
    return new ScreenReader(object);
}

void ScreenReader::setHidden(bool hidden) {
    if (hidden == m_hidden)
        return;
    m_hidden = hidden;
    if (m_item) {
        if (hidden)
            hiddenItems().insert(m_item.data());
        else
            hiddenItems().remove(m_item.data());
        renew();
    }
    emit hiddenChanged();
}

void ScreenReader::renew() {
    // Hidden, the item is a node of the tree of its own, standing in its children's place; shown,
    // it is one only if it has a role of its own, and otherwise its children are listed in its
    // place as before (its own opacity, a fade's, then hides nothing).
    QQmlContext *context = qmlContext(m_item);
    QQmlProperty role(m_item, QStringLiteral("Accessible.role"), context);
    QQmlProperty ignored(m_item, QStringLiteral("Accessible.ignored"), context);
    if (role.isValid() && ignored.isValid())
        ignored.write(!m_hidden && role.read().toInt() == QAccessible::NoRole);
    // The interface made for the item's former state goes; the next one asked for is made anew.
    if (QAccessibleInterface *node = QAccessible::queryAccessibleInterface(m_item)) {
        if ((dynamic_cast<HiddenNode *>(node) != nullptr) != m_hidden)
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(node));
    }
    if (!QAccessible::isActive() || !m_item->window())
        return;
    if (m_hidden) {
        QAccessibleEvent event(m_item.data(), QAccessible::ObjectHide);
        QAccessible::updateAccessibility(&event);
    } else {
        QAccessibleEvent event(m_item->window(), QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&event);
    }
}
