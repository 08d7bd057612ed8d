/*
 * Drives the pet's view of the platform by hand. Where a setter both stores and signals, it stores
 * first, so a slot that reads back through the getter sees the new value. The shell works the
 * other way round: it takes the panel's calls and keeps the last values with counts.
 * ManualPetTicker is not part of FakePetDesktop, so a test makes its own and calls advance(). The
 * desktops that desktop() returns share the fakes with the struct, so later changes reach them
 * too.
 */
#pragma once

// A desktop for pet tests: screens, windows, applications, idle time and session events set by
// hand, a shell that records what the panel asked for, and a ticker whose clock moves only when the
// test advances it (firing the calls that fall due, in time order).

#include "Platform/System/PetDesktop.h"
#include "Services/Pet/Stage/PetTicker.h"

#include <QHash>
#include <QRegion>
#include <QSet>
#include <QWindow>

#include <algorithm>
#include <map>
#include <memory>

class ManualPetTicker final : public PetTicker {
public:
    double mediaTime() const override { return m_now; }
    PetDate now() const override { return m_wallStart + m_now; }
    // Only stores the call: a delay of 0 or less still waits for the next advance(), though
    // advance(0) is enough to fire it. Ids start at 1. The tolerance is kept for toleranceOf() and
    // does not shift the firing time.
    quint64 after(double seconds, std::function<void()> fire, double tolerance = 0,
                  bool repeating = false) override {
        const quint64 id = ++m_next;
        m_calls[id] = Call{m_now + std::max(0.0, seconds), std::max(0.0, seconds), repeating, std::move(fire),
                           tolerance};
        return id;
    }
    // An unknown or already fired id erases nothing.
    void cancel(quint64 id) override { m_calls.erase(id); }

    // Moves the clock on, firing every call that falls due on the way.
    void advance(double seconds) {
        const double end = m_now + seconds;
        // Searches anew after each call, since a callback may add or cancel calls. With one call
        // repeating every 0.5, advance(1.2) from 0 fires at 0.5 and 1.0, then ends at 1.2 with the
        // next due at 1.5.
        for (;;) {
            auto due = m_calls.end();
            // The 1e-9 keeps rounding from holding back a call due right at the end. The strict
            // comparison gives ties to the lowest id, as the map is ordered by id.
            for (auto it = m_calls.begin(); it != m_calls.end(); ++it)
                if (it->second.due <= end + 1e-9 &&
                    (due == m_calls.end() || it->second.due < due->second.due))
                    due = it;
            if (due == m_calls.end())
                break;
            m_now = std::max(m_now, due->second.due);
            const quint64 id = due->first;
            // Copied, and the entry moved on or erased before the call runs, so a callback can
            // cancel its own id without destroying the function that is running.
            std::function<void()> fire = due->second.fire;
            // The 1e-3 minimum keeps a repeating call of interval 0 from staying due and looping
            // for ever.
            if (due->second.repeating)
                due->second.due = m_now + std::max(due->second.interval, 1e-3);
            else
                m_calls.erase(due);
            fire();
            (void)id;
        }
        m_now = end;
    }
    // The wall clock at media time 0.
    void setWallStart(PetDate start) { m_wallStart = start; }
    bool pending(quint64 id) const { return m_calls.count(id) > 0; }
    // The time until the call is due, or a negative number when it is not pending.
    double dueIn(quint64 id) const {
        auto it = m_calls.find(id);
        return it == m_calls.end() ? -1 : it->second.due - m_now;
    }
    double toleranceOf(quint64 id) const {
        auto it = m_calls.find(id);
        return it == m_calls.end() ? -1 : it->second.tolerance;
    }
    int pendingCount() const { return int(m_calls.size()); }

private:
    struct Call {
        double due = 0;
        double interval = 0;
        bool repeating = false;
        std::function<void()> fire;
        double tolerance = 0;
    };
    double m_now = 0;
    PetDate m_wallStart{PetDate::fromDateTime(QDateTime(QDate(2026, 3, 2), QTime(10, 5)))};
    quint64 m_next = 0;
    std::map<quint64, Call> m_calls;
};

class FakePetScreens final : public PetScreens {
public:
    QList<PetScreenInfo> list;
    QList<PetScreenInfo> screens() const override { return list; }
    void set(QList<PetScreenInfo> screens) {
        list = std::move(screens);
        emit changed();
    }
};

class FakePetWindows final : public PetWindows {
public:
    QList<PetWindow> list;
    QList<PetWindow> visible() const override { return list; }
    void set(QList<PetWindow> windows) {
        list = std::move(windows);
        emit changed();
    }
};

class FakePetApps final : public PetApps {
public:
    QSet<qint64> finished;
    bool hasFinishedLaunching(qint64 pid) const override { return finished.contains(pid); }
    void activate(const PetApp &app) { emit activated(app); }
    void launch(const PetApp &app) { emit launching(app); }
    void finish(qint64 pid) {
        finished.insert(pid);
        emit finishedLaunching(pid);
    }
    // Leaves `finished` as it is, so a pid that had finished launching still counts as such.
    void terminate(qint64 pid) { emit terminated(pid); }
};

class FakePetIdle final : public PetIdle {
public:
    double seconds = 0;
    double idleSeconds() const override { return seconds; }
};

class FakePetSession final : public PetSession {
public:
    // Setting `reduce` or `low` emits nothing; the new value is seen at the next read.
    bool reduce = false;
    bool low = false;
    bool reduceMotion() const override { return reduce; }
    bool lowPower() const override { return low; }
    void sleepDisplay(bool asleep) { emit displaySleepChanged(asleep); }
    void setActive(bool active) { emit sessionActiveChanged(active); }
    void lock(bool locked) { emit lockedChanged(locked); }
    std::optional<QRectF> cover;
    std::optional<QRectF> fullScreenWindow() const override { return cover; }
    // The signal carries no frame, so a listener has to ask fullScreenWindow() for it.
    void setCover(std::optional<QRectF> frame) {
        cover = frame;
        emit fullScreenChanged();
    }
};

class RecordingPanelShell final : public PetPanelShell {
public:
    int prepared = 0;
    // Which window a region was for is not kept: with several windows, the last call wins.
    QRegion input;
    int inputUpdates = 0;
    void prepare(QWindow *window) override {
        ++prepared;
        window->setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    }
    void setInputRegion(QWindow *, const QRegion &region) override {
        input = region;
        ++inputUpdates;
    }
    QRegion drawn;
    int drawnUpdates = 0;
    void setDrawnRegion(QWindow *, const QRegion &region) override {
        drawn = region;
        ++drawnUpdates;
    }
    bool compositing = true;
    bool composited(QWindow *) override { return compositing; }
};

// One of each fake, and the desktop that holds them. The default screen is 1440 × 900 with a 70-point
// bottom panel.
struct FakePetDesktop {
    std::shared_ptr<FakePetScreens> screens = std::make_shared<FakePetScreens>();
    std::shared_ptr<FakePetWindows> windows = std::make_shared<FakePetWindows>();
    std::shared_ptr<FakePetApps> apps = std::make_shared<FakePetApps>();
    std::shared_ptr<FakePetIdle> idle = std::make_shared<FakePetIdle>();
    std::shared_ptr<FakePetSession> session = std::make_shared<FakePetSession>();
    std::shared_ptr<RecordingPanelShell> shell = std::make_shared<RecordingPanelShell>();

    FakePetDesktop() {
        // The second rectangle runs from y 70 to 875 (70 + 805), which leaves 25 of the 900 at the
        // top; y counts up from the bottom edge. Set directly, so no changed() is emitted.
        screens->list = {PetScreenInfo{7, QRectF(0, 0, 1440, 900), QRectF(0, 70, 1440, 805)}};
    }

    PetDesktop desktop() const { return PetDesktop{screens, windows, apps, idle, session, shell}; }
};
