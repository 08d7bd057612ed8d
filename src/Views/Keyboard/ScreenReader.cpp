#include "Views/Keyboard/ScreenReader.h"

#include "Views/Keyboard/KeyboardFocus.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <utility>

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
    , m_item(qobject_cast<QQuickItem *>(owner))
    , m_owner(owner) {
    static const bool installed = [] {
        QAccessible::installFactory(&hiddenNodeFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

namespace {

bool isControlRole(int role) {
    switch (QAccessible::Role(role)) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::PageTab:
    case QAccessible::Link:
    case QAccessible::ListItem:
    case QAccessible::MenuItem:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::ComboBox:
        return true;
    default:
        return false;
    }
}

// How far above a text its control may stand (a label sits a few layouts deep at most).
constexpr int controlReach = 10;

} // namespace

QString ScreenReader::spokenWords(const QString &text) {
    QString out = text;
    for (QChar &c : out)
        if (!c.isLetterOrNumber())
            c = u' ';
    return out.simplified();
}

bool ScreenReader::says(const QString &name, const QString &text) {
    const QString words = spokenWords(text);
    if (words.isEmpty())
        return false;
    return (u' ' + spokenWords(name) + u' ').contains(u' ' + words + u' ');
}

QObject *ScreenReader::accessibleOf(const QObject *object) {
    for (QObject *child : object->children())
        if (child->inherits("QQuickAccessibleAttached"))
            return child;
    return nullptr;
}

QQuickItem *ScreenReader::controlAround(QQuickItem *item) {
    QQuickItem *up = item ? item->parentItem() : nullptr;
    for (int depth = 0; up && depth < controlReach; ++depth, up = up->parentItem()) {
        if (up->window() && up == up->window()->contentItem())
            return nullptr;
        const QObject *accessible = accessibleOf(up);
        const int role = accessible ? accessible->property("role").toInt() : int(QAccessible::NoRole);
        if (isControlRole(role) || (role == QAccessible::NoRole && up->inherits("QQuickAbstractButton")))
            return up;
        // A text of its own that is read by its name (a sheet's message the keyboard can stop on):
        // the texts drawn inside it are read in that name.
        if ((role == QAccessible::StaticText || role == QAccessible::Paragraph) &&
            !accessible->property("name").toString().isEmpty())
            return up;
        // A node of another kind (a dialog, a list, a group) reads what is inside it.
        if (role != QAccessible::NoRole && !(accessible && accessible->property("ignored").toBool()))
            return nullptr;
    }
    return nullptr;
}

QString ScreenReader::nameOf(QQuickItem *control) {
    if (!control)
        return {};
    if (const QObject *accessible = accessibleOf(control))
        if (const QString name = accessible->property("name").toString(); !name.isEmpty())
            return name;
    return control->property("text").toString();
}

bool ScreenReader::saidAround() const {
    if (!m_watching && m_item) {
        auto *self = const_cast<ScreenReader *>(this);
        self->m_watching = true;
        if (m_item->metaObject()->indexOfSignal("textChanged(QString)") >= 0)
            connect(m_item, SIGNAL(textChanged(QString)), self, SLOT(reconsider()));
        connect(m_item, &QQuickItem::parentChanged, self, &ScreenReader::reconsider);
        // Asked inside the text's own binding: the answer changes later, never while it is read.
        // Once the item and those around it are made, it is looked at again.
        QTimer::singleShot(0, self, &ScreenReader::reconsider);
    }
    return m_saidAround;
}

void ScreenReader::reconsider() {
    if (!m_item)
        return;
    QQuickItem *control = controlAround(m_item);
    QObject *accessible = control ? accessibleOf(control) : nullptr;
    if (accessible != m_watchedName) {
        if (m_watchedName)
            disconnect(m_watchedName, nullptr, this, nullptr);
        m_watchedName = accessible;
        if (accessible)
            connect(accessible, SIGNAL(nameChanged()), this, SLOT(reconsider()));
    }
    const bool said = control && says(nameOf(control), m_item->property("text").toString());
    if (said == m_saidAround)
        return;
    m_saidAround = said;
    emit saidAroundChanged();
}

void ScreenReader::pointAt(QQuickItem *item) {
    if (!item || !QAccessible::isActive())
        return;
    QAccessibleEvent event(item, QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}

namespace {

// Where the tellings of a window stand: an item of the window's own, above everything drawn, that
// no page, overlay or sheet holds, so that a telling outlives the page that said it. It draws
// nothing and takes no input; it is not a node itself (it has no role), its tellings are listed in
// its place.
QQuickItem *tellingsOf(QQuickWindow *window) {
    QQuickItem *root = window->contentItem();
    if (!root)
        return nullptr;
    static const QString name = QStringLiteral("readerTellings");
    if (auto *found = root->findChild<QQuickItem *>(name, Qt::FindDirectChildrenOnly))
        return found;
    auto *holder = new QQuickItem(root);
    holder->setObjectName(name);
    holder->setSize({1, 1});
    holder->setZ(1e9);
    return holder;
}

} // namespace

Announcer::Announcer(QQuickItem *parent)
    : QQuickItem(parent)
    , m_settles(new QTimer(this)) {
    setSize({1, 1});
    m_settles->setSingleShot(true);
    m_settles->setInterval(afterFocusMs);
    connect(m_settles, &QTimer::timeout, this, &Announcer::tellNow);
}

QQuickItem *Announcer::node() const {
    return m_node && m_node->parentItem() ? m_node.data() : nullptr;
}

void Announcer::followFocus() {
    disconnect(m_focusLink);
    if (QQuickWindow *w = window())
        m_focusLink = connect(w, &QQuickWindow::activeFocusItemChanged, this, [this] {
            if (m_settles->isActive())
                m_settles->start();
        });
}

void Announcer::componentComplete() {
    QQuickItem::componentComplete();
    // Not a node itself: it draws nothing, and its tellings stand in the window.
    QQmlProperty(this, QStringLiteral("Accessible.ignored"), qmlContext(this)).write(true);
    // Hidden from readers (under a cover) and shown again: words kept meanwhile are told.
    if (auto *reader = qobject_cast<ScreenReader *>(qmlAttachedPropertiesObject<ScreenReader>(this, false)))
        connect(reader, &ScreenReader::hiddenChanged, this, &Announcer::tell);
}

void Announcer::setPending(const QStringList &pending) {
    const bool was = !m_pending.isEmpty();
    m_pending = pending;
    if (was != !m_pending.isEmpty())
        emit pendingChanged();
}

void Announcer::say(const QString &text) {
    if (text != m_text) {
        m_text = text;
        emit textChanged();
    }
    emit said(text);
    if (!m_tellsEach)
        setPending(text.isEmpty() ? QStringList() : QStringList{text});
    else if (!text.isEmpty())
        setPending(m_pending + QStringList{text});
    tell();
}

void Announcer::withdraw(const QString &text) {
    QStringList pending = m_pending;
    if (pending.removeAll(text) > 0)
        setPending(pending);
}

void Announcer::itemChange(ItemChange change, const ItemChangeData &value) {
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange) {
        followFocus();
        if (value.window)
            tell();
    }
}

void Announcer::leave(QQuickItem *node) {
    // Out of the tree, not emptied and not gone: a reader that reads the telling late, as it
    // comes to the event, still reads its words. The node goes a while later.
    if (!node || !node->parentItem())
        return;
    node->setParentItem(nullptr);
    QTimer::singleShot(keptMs, node, &QObject::deleteLater);
}

void Announcer::tell() {
    if (pending() && window())
        m_settles->start();
}

void Announcer::tellNow() {
    if (!pending() || !window())
        return;
    auto *reader = qobject_cast<ScreenReader *>(qmlAttachedPropertiesObject<ScreenReader>(this, false));
    if (reader && reader->hidden())
        return;
    QQuickItem *holder = tellingsOf(window());
    if (!holder)
        return;
    const QStringList words = m_pending;
    setPending({});
    for (const QString &each : words)
        show(holder, each);
}

namespace {

// What a telling's node says, and which announcer told it.
const char *const wordsKey = "tellingWords";
const char *const tellerKey = "toldBy";

} // namespace

void Announcer::show(QQuickItem *holder, const QString &words) {
    // The same words standing told by another announcer (two sections that wait for one answer):
    // a listener hears them once.
    const QList<QQuickItem *> standing = holder->childItems();
    if (std::any_of(standing.cbegin(), standing.cend(), [&](const QQuickItem *node) {
            return node->property(wordsKey).toString() == words &&
                   node->property(tellerKey).value<QObject *>() != this;
        }))
        return;
    // The former telling leaves the tree, its words kept; one that tells each lets it stand.
    if (!m_tellsEach)
        leave(m_node);
    // A node a reader has not met: its role and name are read afresh as it shows. Its words stay
    // its name for as long as it lives.
    auto *node = new QQuickItem(holder);
    node->setSize({1, 1});
    node->setProperty(wordsKey, words);
    node->setProperty(tellerKey, QVariant::fromValue(static_cast<QObject *>(this)));
    QQmlContext *context = qmlContext(this);
    QQmlProperty(node, QStringLiteral("Accessible.role"), context).write(int(QAccessible::Notification));
    QQmlProperty(node, QStringLiteral("Accessible.name"), context).write(words);
    m_node = node;
    QTimer::singleShot(standsMs, node, [node] { leave(node); });
    emit told(words);
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent shown(node, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

ScreenReader::~ScreenReader() {
    // Deleted with its item, whose guarded pointer reads null by now: the item's address is taken
    // out of the hidden ones by what it was, else an item made later at that address would be
    // hidden from readers from the start.
    hiddenItems().remove(m_owner);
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
        watchFocus();
    }
    emit hiddenChanged();
}

void ScreenReader::watchFocus() {
    QQuickWindow *window = m_item->window();
    const auto focusInside = [this, window] {
        QQuickItem *focused = window ? window->activeFocusItem() : nullptr;
        return focused && (focused == m_item || m_item->isAncestorOf(focused));
    };
    if (m_hidden) {
        m_focusCameHidden = false;
        disconnect(m_focusWatch);
        // Noted a turn later: the focus that comes with the item itself (a card shown takes it as
        // it is read again) is told as it comes.
        if (window)
            m_focusWatch = connect(window, &QQuickWindow::activeFocusItemChanged, this, [this, focusInside] {
                if (m_item && focusInside())
                    QTimer::singleShot(0, this, [this] { m_focusCameHidden = m_hidden; });
            });
        return;
    }
    disconnect(m_focusWatch);
    const bool came = std::exchange(m_focusCameHidden, false);
    if (!came || !focusInside())
        return;
    // Told once, by the outermost item shown again (a hidden one around it keeps it out of reach).
    for (QQuickItem *p = m_item->parentItem(); p; p = p->parentItem())
        if (hiddenItems().contains(p))
            return;
    KeyboardFocus::tellFocusUncovered(window);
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
        // A reader keeps the parent it met each node with: the nodes inside, met while the item
        // was hidden or before, keep the item's former node, gone now, and a control focused in
        // them later would be said without the dialog or page around it. They are made anew, to
        // be met anew; not the focused control and the nodes around it, where a reader already is.
        QQuickWindow *window = m_item->window();
        forgetNodesInside(m_item, window ? window->activeFocusItem() : nullptr);
        QAccessibleEvent event(m_item->window(), QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&event);
    }
}

void ScreenReader::forgetNodesInside(QQuickItem *item, const QQuickItem *keep) {
    for (QQuickItem *child : item->childItems()) {
        const bool holdsKept = keep && (child == keep || child->isAncestorOf(keep));
        if (!holdsKept)
            if (QAccessibleInterface *node = QAccessible::queryAccessibleInterface(child))
                QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(node));
        forgetNodesInside(child, keep);
    }
}
