// Waits for what a test checks, not for a time: runs the event loop itself (not QTest's sleeping
// wait), so the program's short timers (acquisition, start-up) tick at their own pace, and polls
// `done` every pollMs until it holds or timeoutMs have passed. Returns whether it holds.
#pragma once

#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <functional>

inline bool waitUntil(const std::function<bool()> &done, int timeoutMs = 20000, int pollMs = 5)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done())
            loop.quit();
    });
    poll.start(pollMs);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}
