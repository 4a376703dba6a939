// Speed of picture loading and display.
//
// Writes a 24-megapixel photograph of the Sun as JPEG into a temporary folder, then for each
// decoding scale times LoadPicture plus the first DrawPicture (which decodes) against libjpeg's
// own djpeg on the same file, and finally times redrawing an already decoded picture.
//
// Run on a 1920 x 1080 screen:
//   QT_QPA_PLATFORM=offscreen:configfile=tools/screen-1920x1080.json bench_picture [runs]
#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

#include "app/picture.h"
#include "app/state.h"
#include "library/FensterGraf.h"
#include "library/bitmap.h"
#include "library/drawing.h"

extern char** environ;

namespace {

constexpr int PictureWidth = 6000;
constexpr int PictureHeight = 4000;
constexpr int Quality = 90;

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A solar disc with limb darkening, a few spots and Mercury, on a dark sky, with sensor noise.
QImage SunPicture()
{
    QImage image(PictureWidth, PictureHeight, QImage::Format_RGB32);
    QRandomGenerator random(2016);
    const double cx = PictureWidth * 0.48;
    const double cy = PictureHeight * 0.52;
    const double radius = PictureHeight * 0.45;
    struct Spot { double x, y, r, depth; };
    const Spot spots[] = {
        {cx + radius * 0.30, cy - radius * 0.20, 40, 0.55},   // sunspots
        {cx - radius * 0.50, cy + radius * 0.10, 25, 0.60},
        {cx - radius * 0.10, cy + radius * 0.62, 60, 0.50},
        {cx + radius * 0.55, cy + radius * 0.35, 22, 0.03},   // Mercury, nearly black
    };
    for (int y = 0; y < PictureHeight; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < PictureWidth; ++x) {
            const double dx = x - cx;
            const double dy = y - cy;
            const double r2 = (dx * dx + dy * dy) / (radius * radius);
            double level = 0.04;
            if (r2 < 1.0) {
                const double mu = std::sqrt(1.0 - r2);
                level = 0.3 + 0.7 * (1.0 - 0.6 * (1.0 - mu));
                for (const Spot& spot : spots) {
                    const double sx = x - spot.x;
                    const double sy = y - spot.y;
                    if (sx * sx + sy * sy < spot.r * spot.r)
                        level *= spot.depth;
                }
            }
            const int noise = int(random.bounded(13)) - 6;
            auto channel = [&](double weight) {
                return std::clamp(int(255 * level * weight) + noise, 0, 255);
            };
            row[x] = qRgb(channel(1.0), channel(0.78), channel(0.45));
        }
    }
    return image;
}

// Runs djpeg on the file at 1/denominator with its output thrown away; its time in ms, or
// a negative value when it could not be run.
double TimeDjpeg(const std::string& file, int denominator)
{
    std::string scale = "1/" + std::to_string(denominator);
    std::vector<std::string> args = {"djpeg", "-scale", scale, "-outfile", "/dev/null", file};
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, "djpeg", nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return MillisecondsSince(start);
}

// LoadPicture and the first DrawPicture at 1/denominator, in ms.
double TimeLoadAndDraw(const std::string& file, int denominator)
{
    State.PictureIsJpeg = true;
    const Clock::time_point start = Clock::now();
    LoadPicture(file, State.PictureWidth, State.PictureHeight);
    SetJpegScale(denominator);
    DrawPicture();
    return MillisecondsSince(start);
}

void EmptyHook() {}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    StartProgram(EmptyHook, EmptyHook);
    std::printf("Surface %d x %d\n", MaxX() + 1, MaxY() + 1);

    QTemporaryDir folder;
    const std::string file = folder.filePath("sun.jpg").toStdString();
    if (!folder.isValid() || !SunPicture().save(QString::fromStdString(file), "JPG", Quality)) {
        std::fprintf(stderr, "cannot write the test picture\n");
        return 1;
    }
    std::printf("Picture %d x %d, quality %d, %.1f MB; best of %d runs\n\n", PictureWidth, PictureHeight,
                Quality, double(QFileInfo(QString::fromStdString(file)).size()) / 1e6, runs);

    // The first run of a scale decodes into fresh memory; later runs reuse the pixel memory of
    // the previous picture, as a series of photographs of one size does.
    std::printf("scale  decoded size   LoadPicture+DrawPicture (first run)   djpeg      ratio\n");
    bool failed = false;
    for (int denominator : {1, 2, 4, 8}) {
        double ours = 1e300;
        double theirs = 1e300;
        double first = 0;
        for (int run = 0; run < runs; ++run) {
            const double time = TimeLoadAndDraw(file, denominator);
            if (run == 0)
                first = time;
            ours = std::min(ours, time);
            const double djpeg = TimeDjpeg(file, denominator);
            if (djpeg < 0) {
                std::fprintf(stderr, "djpeg could not be run\n");
                return 1;
            }
            theirs = std::min(theirs, djpeg);
        }
        const TBitmap& picture = State.JpegPicture->Picture();
        std::printf("1/%d    %5d x %-5d   %10.1f ms   (%7.1f ms)          %7.1f ms  %5.2f\n", denominator,
                    picture.Width(), picture.Height(), ours, first, theirs, ours / theirs);
        failed |= ours > 1.15 * theirs;
    }

    // Panning: the same decoded picture drawn again and again at changing offsets.
    const int redraws = 200;
    TimeLoadAndDraw(file, 1);
    const int decodes = State.JpegPicture->DecodeCount();
    double best = 1e300;
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < redraws; ++i) {
        State.PictureOffsetX = -(i * 17) % 4000;
        State.PictureOffsetY = -(i * 11) % 2900;
        const Clock::time_point one = Clock::now();
        DrawPicture();
        best = std::min(best, MillisecondsSince(one));
    }
    const double average = MillisecondsSince(start) / redraws;
    const bool decodedAgain = State.JpegPicture->DecodeCount() != decodes;
    std::printf("\nRedraw of the decoded full-size picture on %d x %d: %.2f ms on average, best %.2f ms"
                " (%d draws); decoded again: %s\n",
                MaxX() + 1, MaxY() + 1, average, best, redraws, decodedAgain ? "YES" : "no");
    failed |= decodedAgain;

    State.JpegPicture.reset();
    StopProgram();
    if (failed)
        std::printf("\nFAILED: slower than 1.15 x djpeg, or a redraw decoded again\n");
    return failed ? 1 : 0;
}
