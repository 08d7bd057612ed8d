#pragma once

// What the application's items report to a screen reader passes through a chain of update
// handlers (`QAccessible::installUpdateHandler`): a handler that takes the reports for a while
// passes on what it keeps to the one that was in place before it, or, where there was none, on Qt's
// own path to the platform's bridge.

#include <QAccessible>

namespace ReaderReports {

// Passes `event` on to `before`, or, where it is none, on Qt's own path, with no handler in place
// while the report is made again. (A table's model change would be applied to its node a second
// time; only Qt's widget item views report one, and the application shows none.) Whatever handler
// was in place is put back: one installed later that passes the reports on stays.
void passOn(QAccessibleEvent *event, QAccessible::UpdateHandler before);

// Puts `before` back in the place of `mine`, unless another handler took the reports meanwhile
// (that one passes them on to `mine`, and stays).
void giveBack(QAccessible::UpdateHandler mine, QAccessible::UpdateHandler before);

} // namespace ReaderReports
