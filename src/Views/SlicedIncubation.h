#pragma once

// How the views' asynchronous loaders (the store front's sections) are made: in slices of about
// `sliceMs` of the main thread, with the event loop turning between them, so the window goes on
// drawing (the skeleton shimmers) while a large page is made. A slice ends only between two
// objects, and a list's rows are made together, so a slice overruns its time: short slices keep the
// frames that land between them close together, and the page takes no longer to make. Set on the
// engine before the main window loads; the window then keeps it instead of its own, whose slices of
// a third of a frame would make such a page take several times as long.

#include <QObject>
#include <QQmlIncubationController>
#include <QTimer>

class SlicedIncubation final : public QObject, public QQmlIncubationController {
    Q_OBJECT
public:
    static constexpr int sliceMs = 8;

    explicit SlicedIncubation(QObject *parent = nullptr);

protected:
    void incubatingObjectCountChanged(int count) override;

private:
    void slice();

    QTimer m_next;
};
