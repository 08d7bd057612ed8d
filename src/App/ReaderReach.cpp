#include "App/ReaderReach.h"

#include "Views/Keyboard/ReaderReports.h"

#include <QAccessible>
#include <QQuickItem>

namespace ReaderReach {

namespace {

// What received the reports before: none is Qt's own path to the platform's bridge.
QAccessible::UpdateHandler reportsBefore = nullptr;

void passItemsInAWindow(QAccessibleEvent *event) {
    // Asked without a virtual call: the object may be half destroyed.
    const QObject *object = event->object();
    if (object && object->isQuickItemType() && !static_cast<const QQuickItem *>(object)->window())
        return;
    ReaderReports::passOn(event, reportsBefore);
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
    ReaderReports::giveBack(&dropWhileEnding, m_before);
}

} // namespace ReaderReach
