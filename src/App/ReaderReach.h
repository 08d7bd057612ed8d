#pragma once

// What the application's items report to a screen reader. Qt Quick reports an item shown or
// enabled again as it is taken out of its parent, and every item is taken out of its parent as it
// is destroyed (an item without a parent counts as shown and enabled): with a reader registered
// for events, Qt's bridge then describes the item there and then, asking for its role and state
// while the parts that answer them (a control's, a QML type's) are already destroyed, and the
// process crashed. An item out of every window is out of every reader's reach, and one being
// destroyed is always out of its window by then: its reports go nowhere.

#include <QAccessible>
#include <QObject>

namespace ReaderReach {

// From now on, for the rest of the process, reports of an item that is in no window are dropped;
// every other report reaches the reader as before. Once is enough; later calls do nothing.
void keepToItemsInAWindow();

// While it exists, nothing reaches a reader: made as the application object goes, as a child of
// it, it goes after every member (the QML engine last among them), and gives the reports back to
// what received them before.
class QuietWhileEnding : public QObject {
public:
    explicit QuietWhileEnding(QObject *owner);
    ~QuietWhileEnding() override;

private:
    QAccessible::UpdateHandler m_before;
};

} // namespace ReaderReach
