/*
 * Plays a scene one step at a time: each step returns its wait in seconds, and the timer then
 * triggers the next. Every start and end changes the generation, so callbacks and steps from an
 * older scene can't advance the current one.
 */
#include "Services/Pet/Species/SceneRunner.h"

#include <algorithm>
#include <cmath>

SceneRunner::SceneRunner(PetControl &control, PetTimer &timer)
    : control_(control)
    , timer_(timer) {}

void SceneRunner::run(Scene scene, AnnouncementRef announcement) {
    end();
    control_.prepareForScene();
    scene_ = std::move(scene);
    index_ = 0;
    active_ = true;
    announcement_ = std::move(announcement);
    ++generation_;
    runNext();
}

void SceneRunner::runNext() {
    if (!active_) {
        return;
    }
    if (index_ >= scene_.size()) {
        end();
        control_.sceneFinished();
        return;
    }
    // Copied because a step that ends the scene clears `scene_` while still running.
    const PetStep step = scene_.at(index_++);
    const quint64 generation = generation_;
    const double wait = step ? step(control_) : 0.0;
    // A step may have ended the scene or started another one.
    if (!active_ || generation != generation_) {
        return;
    }
    // NaN and infinity fall back to the minimum wait.
    const double seconds = std::isfinite(wait) ? std::max(minimumWait, wait) : minimumWait;
    timer_.start(seconds, [this, generation] {
        if (generation == generation_) {
            runNext();
        }
    });
}

void SceneRunner::end() {
    if (!active_) {
        return;
    }
    // Cleared before `onIgnore` runs, so a nested end() returns at once and the announcement is
    // resolved only once.
    active_ = false;
    ++generation_;
    timer_.stop();
    if (const AnnouncementRef announcement = std::exchange(announcement_, nullptr)) {
        if (!announcement->resolved) {
            announcement->resolved = true;
            if (announcement->onIgnore) {
                announcement->onIgnore();
            }
        }
    }
    scene_.clear();
    index_ = 0;
    control_.clearSceneLeftovers();
}

QtPetTimer::QtPetTimer() {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::CoarseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        // Emptied before the call, because the callback may start the timer again and store its
        // successor.
        if (const auto fire = std::exchange(fire_, nullptr)) {
            fire();
        }
    });
}

void QtPetTimer::start(double seconds, std::function<void()> fire) {
    fire_ = std::move(fire);
    timer_.start(std::max(0, int(std::lround(seconds * 1000))));
}

void QtPetTimer::stop() {
    timer_.stop();
    fire_ = nullptr;
}
