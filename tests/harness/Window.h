#pragma once
// The real main window in the test process, with the hooks a test gives (empty by default).
// The program's end would end the test process, so it aborts with a message instead.
#include <QImage>

#include "library/FensterGraf.h"

class WindowRun {
public:
    explicit WindowRun(Hook start = nullptr, Hook tick = nullptr);
    ~WindowRun();
    WindowRun(const WindowRun&) = delete;
    WindowRun& operator=(const WindowRun&) = delete;
};

// Lets pending events (paints, activation) through.
void Settle(int milliseconds = 20);

// What the main window shows on the screen now (not the drawing surface behind it), in the
// surface's pixel format.
QImage WindowShows();
