#include "App/ReaderReach.h"

#include <QAccessible>
#include <QQuickItem>

namespace ReaderReach {

namespace {

// What received the reports before: none is Qt's own path to the platform's bridge.
QAccessible::UpdateHandler reportsBefore = nullptr;

void passItemsInAWindow(QAccessibleEvent *event);

void passOn(QAccessibleEvent *event) {
    if (reportsBefore) {
        reportsBefore(event);
        return;
    }
    // Qt's own path, with no handler in place while the report is made again. (A table's model
    // change would be applied to its node a second time; only Qt's widget item views report one,
    // and the application shows none.) Whatever handler was in place is put back: one installed
    // later that passes the reports on to this one (a test's recorder) stays.
    const QAccessible::UpdateHandler current = QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(current);
}

void passItemsInAWindow(QAccessibleEvent *event) {
    // Asked without a virtual call: the object may be half destroyed.
    const QObject *object = event->object();
    if (object && object->isQuickItemType() && !static_cast<const QQuickItem *>(object)->window())
        return;
    passOn(event);
}

// What the application's items report while the application object goes: nothing.
void dropWhileEnding(QAccessibleEvent *) {}

} // namespace

void keepToItemsInAWindow() {
    static const bool installed = [] {
        reportsBefore = QAccessible::installUpdateHandler(&passItemsInAWindow);
        return true;
    }();
    Q_UNUSED(installed);
}

QuietWhileEnding::QuietWhileEnding(QObject *owner)
    : QObject(owner)
    , m_before(QAccessible::installUpdateHandler(&dropWhileEnding)) {}

QuietWhileEnding::~QuietWhileEnding() {
    // Given back only where nothing else took the reports meanwhile.
    const QAccessible::UpdateHandler current = QAccessible::installUpdateHandler(m_before);
    if (current != &dropWhileEnding)
        QAccessible::installUpdateHandler(current);
}

} // namespace ReaderReach
