#include "Views/SlicedIncubation.h"

SlicedIncubation::SlicedIncubation(QObject *parent)
    : QObject(parent) {
    m_next.setObjectName(QStringLiteral("incubation"));
    m_next.setSingleShot(true);
    // The next slice once the event loop has turned: what is due meanwhile (a frame, input) runs
    // between two slices.
    m_next.setInterval(0);
    connect(&m_next, &QTimer::timeout, this, &SlicedIncubation::slice);
}

void SlicedIncubation::incubatingObjectCountChanged(int count) {
    if (count > 0 && !m_next.isActive())
        m_next.start();
}

void SlicedIncubation::slice() {
    incubateFor(sliceMs);
    if (incubatingObjectCount() > 0)
        m_next.start();
}
