/*
 * Keeps repeating Qt timers in a map from the numbers given to callers, each timer being a child
 * of the application object.
 */
#include "toolkit/timer.h"

#include <QCoreApplication>
#include <QTimer>
#include <map>

#include "toolkit/internal.h"

namespace quillon::tk {

namespace {

std::map<TimerId, QTimer*>& timers() {
    static std::map<TimerId, QTimer*> t;
    return t;
}

// Starts at 1, because 0 reports failure.
TimerId gNextId = 1;

}  // namespace

TimerId start_timer(int intervalMs, std::function<void()> tick) {
    if (QCoreApplication::instance() == nullptr) {
        return 0;
    }
    TimerId id = gNextId++;
    auto* t = new QTimer(QCoreApplication::instance());
    t->setInterval(intervalMs);
    QObject::connect(t, &QTimer::timeout, t, [tick = std::move(tick)] {
        if (!state().polling) {
            tick();
        }
    });
    timers()[id] = t;
    t->start();
    return id;
}

void stop_timer(TimerId id) {
    auto it = timers().find(id);
    if (it == timers().end()) {
        return;
    }
    it->second->stop();
    // A tick may stop its own timer, so the timer must survive until its handler has returned.
    it->second->deleteLater();
    timers().erase(it);
}

}  // namespace quillon::tk
