/*
 * Forwards reports and restores handlers by swapping the one global update handler, whose
 * installer returns the handler it replaces.
 */
#include "Views/Keyboard/ReaderReports.h"

namespace ReaderReports {

void passOn(QAccessibleEvent *event, QAccessible::UpdateHandler before) {
    if (before) {
        before(event);
        return;
    }
    // With a handler still installed, updateAccessibility would hand the event to it instead of
    // the platform.
    const QAccessible::UpdateHandler current = QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(current);
}

void giveBack(QAccessible::UpdateHandler mine, QAccessible::UpdateHandler before) {
    const QAccessible::UpdateHandler current = QAccessible::installUpdateHandler(before);
    if (current != mine)
        QAccessible::installUpdateHandler(current);
}

} // namespace ReaderReports
