#include "harness/Program.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <cstdio>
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
