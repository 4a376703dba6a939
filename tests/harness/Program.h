#pragma once
// The whole program in the test process: the real main window with the application's start
// and tick routines, a fresh measurement state, in the build language given, started in a
// folder of the test's. The process's current folder is restored afterwards.
#include <QString>

#include "harness/User.h"
#include "harness/Window.h"

class ProgramRun {
public:
    ProgramRun(char languageLetter, const QString& folder);
    ~ProgramRun();

    // Installs the application's routines (on the first call) and carries out the user's steps.
    void Run(User& user, int timeLimitMs = 30000);

private:
    QString savedFolder_;
    WindowRun* window_ = nullptr;
};

// Arrow keys (and "-" first, for single steps) that bring the circle being adjusted within a
// pixel of a full-size point on a picture shown at the factor, sent as a user would press them.
void BringCircleNear(double x, double y, int factor);

// A picture file of the given size for tests: a dark sky with a bright disc (BMP or JPEG by the
// name's extension).
void WritePicture(const QString& path, int width, int height);
