#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>
#include <functional>

// One application object for the whole test program; never destroyed, so no
// test depends on the order of static destruction.
inline void EnsureQtApp() {
    if (QCoreApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "qb760_links_tests";
        static char* argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
    }
}

// Runs the event loop until `done` holds or the limit passes; the limit only
// keeps a broken test from hanging.
inline bool RunUntil(const std::function<bool()>& done, int limitMs = 5000) {
    QDeadlineTimer deadline(limitMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

// Lets the event loop run for a while, to see that nothing more happens.
inline void RunFor(int ms) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
}

// Runs `turns` turns of the event loop, each waiting until something is due,
// beside a heartbeat timer; returns how many of them the heartbeat ended. A
// loop with nothing else to do rests until the next beat, so nearly all of
// them; something that keeps waking it (a descriptor that reports an error
// again and again, a timer left running fast) leaves few.
inline int HeartbeatTurns(int turns) {
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    int beats = 0;
    QObject::connect(&heartbeat, &QTimer::timeout, [&beats] { ++beats; });
    heartbeat.start(2);
    for (int i = 0; i < turns; ++i)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return beats;
}
