#include "harness/Program.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <cmath>
#include <cstdlib>

#include "app/adjust.h"
#include "app/entry.h"
#include "app/startup.h"
#include "app/state.h"

ProgramRun::ProgramRun(char languageLetter, const QString& folder) : savedFolder_(QDir::currentPath())
{
    QDir::setCurrent(folder);
    ResetMeasurementState();
    SetBuildLanguageLetter(languageLetter);
    window_ = new WindowRun;
}

ProgramRun::~ProgramRun()
{
    delete window_;
    ResetMeasurementState();
    QDir::setCurrent(savedFolder_);
}

void ProgramRun::Run(User& user, int timeLimitMs)
{
    if (TickHook != HandleKeys) {
        StartHook = EnterData;
        TickHook = HandleKeys;
    }
    user.Run(timeLimitMs);
}

void BringCircleNear(double x, double y, int factor)
{
    SendKey(MainWindowHandle(), Qt::Key_Minus, Qt::NoModifier, "-");
    const int dx = int(std::lround((x - (factor - 1) / 2.0) / factor)) - State.CurrentCircle.X;
    const int dy = int(std::lround((y - (factor - 1) / 2.0) / factor)) - State.CurrentCircle.Y;
    for (int i = 0; i < std::abs(dx); ++i) SendKey(MainWindowHandle(), dx > 0 ? Qt::Key_Right : Qt::Key_Left, Qt::NoModifier);
    for (int i = 0; i < std::abs(dy); ++i) SendKey(MainWindowHandle(), dy > 0 ? Qt::Key_Down : Qt::Key_Up, Qt::NoModifier);
}

void WritePicture(const QString& path, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(20, 20, 30));
    QPainter painter(&image);
    painter.setBrush(QColor(240, 220, 160));
    painter.setPen(Qt::NoPen);
    const int r = std::min(width, height) / 3;
    painter.drawEllipse(QPoint(width / 2, height / 2), r, r);
    painter.end();
    if (!image.save(path, path.endsWith(".bmp", Qt::CaseInsensitive) ? "BMP" : "JPEG", 90)) {
        std::fprintf(stderr, "FAIL: cannot write the test picture %s\n", qPrintable(path));
        std::abort();
    }
}
