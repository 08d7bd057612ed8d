#pragma once

// Runs the pet's scenes: each step at once, the next one after the wait it returned (never less than
// 0.05 s), on the controller's one timer. A scene ends after its last step or when something cuts it
// short; either way its ending runs exactly once.

#include "Services/Pet/PetControl.h"

#include <QTimer>

class SceneRunner {
public:
    SceneRunner(PetControl &control, PetTimer &timer);

    // Ends the running scene, prepares the pet and runs the first step at once. The announcement,
    // when given, is the line the scene presents: it is reported as ignored if the scene ends before
    // it was tapped.
    void run(Scene scene, AnnouncementRef announcement = {});
    // Cuts the running scene short (a drag, a nap, a pause, new screens): the remaining steps never
    // run. Does nothing when no scene runs.
    void end();

    bool running() const { return active_; }
    AnnouncementRef announcement() const { return announcement_; }

    // The shortest wait between two steps.
    static constexpr double minimumWait = 0.05;

private:
    void runNext();

    PetControl &control_;
    PetTimer &timer_;
    Scene scene_;
    qsizetype index_ = 0;
    bool active_ = false;
    quint64 generation_ = 0;
    AnnouncementRef announcement_;
};

// The decision timer over a single-shot QTimer (it may fire up to a quarter of its interval late).
class QtPetTimer : public PetTimer {
public:
    QtPetTimer();
    void start(double seconds, std::function<void()> fire) override;
    void stop() override;

private:
    QTimer timer_;
    std::function<void()> fire_;
};
