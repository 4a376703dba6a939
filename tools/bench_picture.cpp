// Speed figures of the program, printed as one table at the end of one run:
//
//  1. Decoding: a generated 24-megapixel photograph of the Sun (6000 x 4000 JPEG) loaded and
//     drawn for the first time at each scale, against libjpeg-turbo's djpeg on the same file.
//  2. Key redraw: the measurement screen with that picture at scale 1 and 1/4; one HandleKeys
//     tick that takes an arrow key from the queue and redraws, against one plain copy of the
//     visible picture. The window's repaint of the changed region is shown beside it.
//  3. Idle: the processor time of the program waiting in the measurement state with its 1 ms
//     timer, against a bare Qt event loop with the same timer. Each runs in a child process
//     (this program started again with --idle-program or --idle-bare).
//
// Run on a 1920 x 1080 screen (./tessaro.sh bench does this):
//   QT_QPA_PLATFORM=offscreen:configfile=tools/screen-1920x1080.json bench_picture [--runs N]
//
// The machine may be busy with other work, so every time is the best of several runs. The exit
// code is 1 only when something is broken (a redraw decoded again, a key was not acted on, a
// child process failed); a figure above its goal is reported as "over", not as a failure.
#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <iostream>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include "app/adjust.h"
#include "app/picture.h"
#include "app/results.h"
#include "app/screen.h"
#include "app/startup.h"
#include "app/state.h"
#include "library/FensterGraf.h"
#include "library/commandline.h"
#include "library/bitmap.h"
#include "library/drawing.h"

extern char** environ;

namespace {

constexpr int PictureWidth = 6000;
constexpr int PictureHeight = 4000;
constexpr int Quality = 90;
constexpr int DefaultRuns = 7;
constexpr int KeyPresses = 200;          // per scale, right and left in turn
constexpr int CircleRadius = 400;
constexpr int IdleSeconds = 10;

constexpr double DecodeGoal = 1.15;      // x djpeg
constexpr double KeyGoal = 2.0;          // x one plain copy of the visible picture
constexpr double IdleGoal = 1.2;         // x the bare event loop

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double Best(const std::vector<double>& times)
{
    return *std::min_element(times.begin(), times.end());
}

double Median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void EmptyHook() {}

// Lets the event loop deliver what is pending (window exposure, first paints) for a while.
void SettleEvents(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// ---------------------------------------------------------------- the test picture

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

// ---------------------------------------------------------------- 1. decoding against djpeg

struct DecodeFigures {
    int denominator = 1;
    int width = 0;
    int height = 0;
    double first = 0;    // ms, into fresh pixel memory
    double best = 0;     // ms, into the pixel memory of the previous picture
    double djpeg = 0;    // ms, best run
};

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

// The first run of a scale decodes into fresh memory; later runs reuse the pixel memory of the
// previous picture, as a series of photographs of one size does. false when djpeg cannot run.
bool MeasureDecoding(const std::string& file, int denominator, int runs, DecodeFigures& figures)
{
    std::vector<double> ours;
    std::vector<double> theirs;
    for (int run = 0; run < runs; ++run) {
        ours.push_back(TimeLoadAndDraw(file, denominator));
        theirs.push_back(TimeDjpeg(file, denominator));
        if (theirs.back() < 0)
            return false;
    }
    const TBitmap& picture = State.JpegPicture->Picture();
    figures = {denominator, picture.Width(), picture.Height(), ours.front(), Best(ours), Best(theirs)};
    return true;
}

// ---------------------------------------------------------------- 2. the redraw after a key

struct KeyFigures {
    int denominator = 1;
    bool magnifier = false;   // the magnifier's four insets drawn with every key
    int visibleWidth = 0;     // of the picture on the surface
    int visibleHeight = 0;
    std::vector<double> key;       // ms of one HandleKeys tick with an arrow key waiting
    std::vector<double> copy;      // ms of one plain copy of the visible picture
    std::vector<double> repaint;   // ms of the window's repaint of the changed region
    QRect painted;                 // the region the last repaint painted
    bool keysActed = true;         // every key moved the circle as it should
    bool repainted = true;         // every repaint reached the window's paint event
    bool decodedAgain = false;
};

// Counts the main window's paint events and remembers the region of the last one.
class PaintWatcher : public QObject {
public:
    int paints = 0;
    QRect region;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            region = static_cast<QPaintEvent*>(event)->region().boundingRect();
        }
        return QObject::eventFilter(watched, event);
    }
};

// The picture at 1/denominator centred on the surface.
void CentrePicture(int denominator)
{
    const int width = (PictureWidth + denominator - 1) / denominator;
    const int height = (PictureHeight + denominator - 1) / denominator;
    State.PictureOffsetX = (MaxX() + 1 - width) / 2;
    State.PictureOffsetY = (MaxY() + 1 - height) / 2;
}

// The screen of a double exposure whose first Sun is being adjusted: the picture at
// 1/denominator, the circle of radius 400 on the middle of the screen, the status line. Drawn by
// the program's own start of a measurement, with its results files in folder.
void SetUpMeasurementScreen(const std::string& file, int denominator, const std::string& folder)
{
    InitColours();
    SetFillColor(255, ColBlack, ColBlack);
    SetTextBackground(ColBlack);
    FillTextTable();
    State.Language = 2;
    ProgramStarted = true;
    State.NewInputPending = false;
    State.Paused = false;

    State.PictureIsJpeg = true;
    State.PictureFileName = QFileInfo(QString::fromStdString(file)).fileName().toStdString();
    State.PictureFolder = folder + "/";
    LoadPicture(file, State.PictureWidth, State.PictureHeight);
    State.ReductionFactor = denominator;
    SetJpegScale(denominator);
    State.SunImageCount = 2;
    CentrePicture(denominator);
    State.MarkedCircle[1] = {(MaxX() + 1) / 2 - State.PictureOffsetX, (MaxY() + 1) / 2 - State.PictureOffsetY, 0};
    State.InitialRadius = CircleRadius;
    OpenResultFiles();   // draws the picture (decoding it), the circle and the status line
}

// Puts the key into the main window's key queue the way the platform does.
void PressKey(int qtKey)
{
    QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier);
    QCoreApplication::sendEvent(Grundfenster, &press);
}

// One tick of the program with a typed key waiting.
void HandleKeysWith(int qtKey, const char* text)
{
    QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier, QString::fromLatin1(text));
    QCoreApplication::sendEvent(Grundfenster, &press);
    HandleKeys();
}

// One tick of the program with the key waiting: takes the key and redraws. ms.
double TimeKey(int qtKey)
{
    PressKey(qtKey);
    const Clock::time_point start = Clock::now();
    HandleKeys();
    return MillisecondsSince(start);
}

// The window paints what the tick changed on the surface into its backing store. ms.
double TimeRepaint()
{
    const Clock::time_point start = Clock::now();
    QCoreApplication::sendPostedEvents(Grundfenster, QEvent::UpdateRequest);
    return MillisecondsSince(start);
}

// One plain copy of the visible part of the decoded picture onto the surface. ms.
double TimePlainCopy()
{
    const TBitmap& picture = State.JpegPicture->Picture();
    const Clock::time_point start = Clock::now();
    DrawBitmap(State.PictureOffsetX, State.PictureOffsetY, picture);
    return MillisecondsSince(start);
}

// The part of the decoded picture that lies on the surface.
QRect VisiblePicture()
{
    const TBitmap& picture = State.JpegPicture->Picture();
    const QRect placed(State.PictureOffsetX, State.PictureOffsetY, picture.Width(), picture.Height());
    return placed.intersected(QRect(0, 0, MaxX() + 1, MaxY() + 1));
}

// One arrow key, the window's repaint after it, and one plain copy of the visible picture,
// each timed; then the copy's repaint, untimed, so the next key starts from a clean window.
void MeasureOneKey(bool right, int startX, PaintWatcher& watcher, KeyFigures& figures)
{
    figures.key.push_back(TimeKey(right ? Qt::Key_Right : Qt::Key_Left));
    const int expectedX = right ? startX + State.StepWidth : startX;
    figures.keysActed &= State.LastKey == (right ? KeyRight : KeyLeft) && State.CurrentCircle.X == expectedX;

    const int paints = watcher.paints;
    figures.repaint.push_back(TimeRepaint());
    figures.repainted &= watcher.paints > paints;
    figures.painted = watcher.region;

    figures.copy.push_back(TimePlainCopy());
    QCoreApplication::sendPostedEvents(Grundfenster, QEvent::UpdateRequest);
}

// Right and left in turn, so the circle stays where it is.
KeyFigures MeasureKeys(const std::string& file, int denominator, const std::string& folder, bool magnifier)
{
    SetUpMeasurementScreen(file, denominator, folder);
    if (magnifier) {
        State.MagnifierOn = true;
        ShowMagnifier();   // decodes the full-size picture once
    }
    SettleEvents(200);
    PaintWatcher watcher;
    Grundfenster->installEventFilter(&watcher);

    KeyFigures figures;
    figures.denominator = denominator;
    figures.magnifier = magnifier;
    figures.visibleWidth = VisiblePicture().width();
    figures.visibleHeight = VisiblePicture().height();
    const int decodes = State.JpegPicture->DecodeCount();
    const int startX = State.CurrentCircle.X;
    for (int i = 0; i < KeyPresses; ++i)
        MeasureOneKey(i % 2 == 0, startX, watcher, figures);
    figures.decodedAgain = State.JpegPicture->DecodeCount() != decodes;
    Grundfenster->removeEventFilter(&watcher);
    return figures;
}

// ---------------------------------------------------------------- 3. idle processor time

struct IdleFigures {
    bool ok = false;
    double cpuSeconds = 0;   // user + system
    double wallSeconds = 0;
    long ticks = 0;
    double CorePercent() const { return 100 * cpuSeconds / wallSeconds; }
    double TicksPerSecond() const { return ticks / wallSeconds; }
};

long Ticks = 0;

void CountedHandleKeys()
{
    ++Ticks;
    HandleKeys();
}

double ProcessCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Runs the event loop for the given time after the start-up has settled and prints the
// processor time it took, for the parent process to read.
int MeasureEventLoop(QApplication& application, int seconds)
{
    SettleEvents(300);
    Ticks = 0;
    const double cpuBefore = ProcessCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    // exit, not quit: quit would close the main window, and that ends the program.
    QTimer::singleShot(seconds * 1000, &application, [] { QCoreApplication::exit(0); });
    application.exec();
    const double cpu = ProcessCpuSeconds() - cpuBefore;
    std::printf("idle %.6f %.6f %ld\n", cpu, wall.nsecsElapsed() / 1e9, Ticks);
    return 0;
}

// Child: the program in the measurement state, its timer calling HandleKeys, no key pressed.
int IdleProgram(QApplication& application, const std::string& file, int seconds)
{
    QTemporaryDir folder;
    StartProgram(EmptyHook, CountedHandleKeys);
    SetUpMeasurementScreen(file, 4, folder.path().toStdString());
    const int result = MeasureEventLoop(application, seconds);
    ResetMeasurementState();
    StopProgram();
    return result;
}

// Child: a bare event loop with a precise 1 ms timer and an empty slot.
int IdleBare(QApplication& application, int seconds)
{
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, [] { ++Ticks; });
    timer.start();
    return MeasureEventLoop(application, seconds);
}

// Starts this program again with the arguments and reads the figures it prints.
IdleFigures RunIdleChild(const QStringList& arguments)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    IdleFigures figures;
    if (!child.waitForFinished((IdleSeconds + 60) * 1000) || child.exitStatus() != QProcess::NormalExit
        || child.exitCode() != 0)
        return figures;
    const QStringList words = QString::fromLocal8Bit(child.readAllStandardOutput()).split(' ', Qt::SkipEmptyParts);
    if (words.size() != 4 || words[0] != "idle")
        return figures;
    figures.cpuSeconds = words[1].toDouble();
    figures.wallSeconds = words[2].toDouble();
    figures.ticks = words[3].toLong();
    figures.ok = figures.wallSeconds > 0 && figures.ticks > 0;
    return figures;
}

// ---------------------------------------------------------------- the table

using Row = std::array<std::string, 6>;   // figure, Tessaro, reference, ratio, goal, result

std::string Format(const char* format, double a, double b = 0)
{
    char text[128];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

std::string ScaleText(int denominator)
{
    return denominator == 1 ? "1" : "1/" + std::to_string(denominator);
}

std::string SizeText(int width, int height)
{
    return std::to_string(width) + " x " + std::to_string(height);
}

Row GoalRow(const std::string& figure, const std::string& ours, const std::string& reference, double ratio,
            double goal)
{
    return {figure, ours, reference, Format("%.2f", ratio), Format("<= %g", goal), ratio <= goal ? "PASS" : "over"};
}

Row DecodeRow(const DecodeFigures& f)
{
    return GoalRow("Decode at " + ScaleText(f.denominator) + " to " + SizeText(f.width, f.height),
                   Format("%.1f ms (first %.1f ms)", f.best, f.first), Format("djpeg %.1f ms", f.djpeg),
                   f.best / f.djpeg, DecodeGoal);
}

Row KeyRow(const KeyFigures& f)
{
    return GoalRow("Arrow key redraw at " + ScaleText(f.denominator) + ", " + SizeText(f.visibleWidth, f.visibleHeight)
                       + " visible" + (f.magnifier ? ", magnifier on" : ""),
                   Format("%.2f ms (median %.2f)", Best(f.key), Median(f.key)),
                   Format("plain copy %.2f ms (median %.2f)", Best(f.copy), Median(f.copy)),
                   Best(f.key) / Best(f.copy), KeyGoal);
}

Row RepaintRow(const KeyFigures& f)
{
    return {"  then window repaint, " + SizeText(f.painted.width(), f.painted.height()),
            Format("%.2f ms (median %.2f)", Best(f.repaint), Median(f.repaint)), "", "", "", "(no goal)"};
}

Row IdleRow(const IdleFigures& program, const IdleFigures& bare)
{
    return GoalRow("Idle CPU over " + std::to_string(IdleSeconds) + " s, 1 ms timer",
                   Format("%.2f %% of a core, %.0f ticks/s", program.CorePercent(), program.TicksPerSecond()),
                   Format("bare loop %.2f %%, %.0f ticks/s", bare.CorePercent(), bare.TicksPerSecond()),
                   program.cpuSeconds / bare.cpuSeconds, IdleGoal);
}

void PrintRow(const Row& row, const std::array<size_t, 6>& widths, char fill = ' ')
{
    std::string line = "|";
    for (size_t i = 0; i < row.size(); ++i)
        line += fill + row[i] + std::string(widths[i] - row[i].size() + 1, fill) + "|";
    std::printf("%s\n", line.c_str());
}

// A Markdown table, aligned for the terminal as well.
void PrintTable(const std::vector<Row>& rows)
{
    const Row header = {"Figure", "Tessaro", "Reference", "Ratio", "Goal", "Result"};
    std::array<size_t, 6> widths{};
    for (const Row& row : rows)
        for (size_t i = 0; i < row.size(); ++i)
            widths[i] = std::max({widths[i], row[i].size(), header[i].size()});
    PrintRow(header, widths);
    PrintRow(Row{}, widths, '-');
    for (const Row& row : rows)
        PrintRow(row, widths);
}

// ---------------------------------------------------------------- the whole run

// Says what went wrong in the key measurement at one scale; true when anything did.
bool ReportBrokenKeys(const KeyFigures& f)
{
    const std::string scale = "scale " + ScaleText(f.denominator);
    if (f.decodedAgain)
        std::printf("BROKEN: a key redraw at %s decoded the picture again\n", scale.c_str());
    if (!f.keysActed)
        std::printf("BROKEN: an arrow key at %s did not move the circle as it should\n", scale.c_str());
    if (!f.repainted)
        std::printf("BROKEN: a redraw at %s did not reach the window's paint event\n", scale.c_str());
    return f.decodedAgain || !f.keysActed || !f.repainted;
}

// Without a runtime folder Qt complains on every start; a private one keeps the output clean.
void ProvideRuntimeFolder(QTemporaryDir& folder)
{
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && folder.isValid())
        qputenv("XDG_RUNTIME_DIR", folder.path().toLocal8Bit());
}

bool WriteTestPicture(const std::string& file)
{
    return SunPicture().save(QString::fromStdString(file), "JPG", Quality);
}

// ---------------------------------------------------------------- 4. the first fit of a picture

struct FitFigures {
    std::vector<double> decode;   // ms: the full-size decode that the first fit of a picture needs
    std::vector<double> rest;     // ms: the fit and the redraw after it
    bool fitted = true;           // every fit found the Sun within a pixel
};

constexpr double FitGoalMs = 50;  // after the full-size decode

// Key f on the Sun circle of a picture shown at 1/4, started 10 displayed pixels and 5 % off:
// the full-size decode it needs first, then the fit and the redraw, each timed.
FitFigures MeasureFirstFits(const std::string& file, const std::string& folder, int runs)
{
    FitFigures figures;
    const double cx = PictureWidth * 0.48, cy = PictureHeight * 0.52, radius = PictureHeight * 0.45;
    for (int run = 0; run < runs; ++run) {
        SetUpMeasurementScreen(file, 4, folder);   // a fresh picture each time, as along a series
        State.CurrentCircle = {int(cx / 4) + 10, int(cy / 4) - 10, int(radius / 4 * 1.05)};
        const Clock::time_point start = Clock::now();
        FullSizePicture();
        figures.decode.push_back(MillisecondsSince(start));
        const Clock::time_point fit = Clock::now();
        HandleKeysWith(Qt::Key_F, "f");
        figures.rest.push_back(MillisecondsSince(fit));
        const bool found = State.CurrentFit && std::abs(double(State.CurrentFit->X) - cx) < 1 &&
                           std::abs(double(State.CurrentFit->Y) - cy) < 1 &&
                           std::abs(double(State.CurrentFit->Radius) - radius) < 1;
        figures.fitted &= found;
    }
    return figures;
}

struct AllFigures {
    std::vector<DecodeFigures> decoding;
    std::vector<KeyFigures> keys;
    FitFigures fits;
    IdleFigures bare;
    IdleFigures program;
};

// Decoding and key figures, measured in this process. false when djpeg cannot be run.
bool MeasureInProcess(const std::string& file, const std::string& folder, int runs, AllFigures& all)
{
    for (int denominator : {1, 2, 4, 8}) {
        DecodeFigures figures;
        if (!MeasureDecoding(file, denominator, runs, figures))
            return false;
        all.decoding.push_back(figures);
    }
    for (int denominator : {1, 4})
        all.keys.push_back(MeasureKeys(file, denominator, folder, false));
    for (int denominator : {1, 4})
        all.keys.push_back(MeasureKeys(file, denominator, folder, true));
    all.fits = MeasureFirstFits(file, folder, runs);
    return true;
}

void PrintFigures(const AllFigures& all)
{
    std::vector<Row> rows;
    for (const DecodeFigures& figures : all.decoding)
        rows.push_back(DecodeRow(figures));
    for (const KeyFigures& figures : all.keys) {
        rows.push_back(KeyRow(figures));
        rows.push_back(RepaintRow(figures));
    }
    const FitFigures& fits = all.fits;
    rows.push_back({"First fit (key f) of a picture shown at 1/4, Sun radius 1800",
                    Format("decode %.1f ms + fit %.1f ms", Median(fits.decode), Median(fits.rest)),
                    Format("decode %.1f ms + 50 ms", Median(fits.decode)), "",
                    Format("fit <= %g ms", FitGoalMs), Median(fits.rest) <= FitGoalMs ? "PASS" : "over"});
    if (all.bare.ok && all.program.ok)
        rows.push_back(IdleRow(all.program, all.bare));
    std::printf("\n");
    PrintTable(rows);
    std::printf("\nTimes are the best of the runs, medians in brackets; \"first\" decodes into fresh pixel memory,\n"
                "the others reuse the previous picture's. Ratios compare the best times.\n");
}

// True when a measurement shows that something does not work (not merely slower than its goal).
bool ReportBroken(const AllFigures& all)
{
    bool broken = false;
    for (const KeyFigures& figures : all.keys)
        broken |= ReportBrokenKeys(figures);
    if (!all.fits.fitted) {
        std::printf("BROKEN: key f did not fit the Sun within a pixel\n");
        broken = true;
    }
    if (!all.bare.ok || !all.program.ok) {
        std::printf("BROKEN: an idle measurement did not run\n");
        broken = true;
    }
    return broken;
}

int RunBenchmark(int runs)
{
    QTemporaryDir folder;
    const std::string file = folder.filePath("sun.jpg").toStdString();
    if (!folder.isValid() || !WriteTestPicture(file)) {
        std::fprintf(stderr, "cannot write the test picture\n");
        return 1;
    }
    StartProgram(EmptyHook, EmptyHook);
    std::printf("Surface %d x %d; picture %d x %d, JPEG quality %d, %.1f MB; decoding best of %d runs,"
                " keys best of %d\n",
                MaxX() + 1, MaxY() + 1, PictureWidth, PictureHeight, Quality,
                double(QFileInfo(QString::fromStdString(file)).size()) / 1e6, runs, KeyPresses);
    std::fflush(stdout);

    AllFigures all;
    const bool djpegRan = MeasureInProcess(file, folder.path().toStdString(), runs, all);
    ResetMeasurementState();   // closes the results files while the folder still exists
    StopProgram();
    if (!djpegRan) {
        std::fprintf(stderr, "djpeg could not be run (Debian package libjpeg-turbo-progs)\n");
        return 1;
    }

    std::printf("Idle: %d s of a bare event loop, then %d s of the program ...\n", IdleSeconds, IdleSeconds);
    std::fflush(stdout);
    all.bare = RunIdleChild({"--idle-bare", "--idle-seconds", QString::number(IdleSeconds)});
    all.program = RunIdleChild({"--idle-program", QString::fromStdString(file), "--idle-seconds", QString::number(IdleSeconds)});

    PrintFigures(all);
    return ReportBroken(all) ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir runtimeFolder;
    ProvideRuntimeFolder(runtimeFolder);
    QApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("Speed figures of the program: decoding, key redraw, magnifier, first fit, idle.");
    const QCommandLineOption runsOption("runs", "Runs of each timing; the best counts (default 7).", "N");
    // The idle measurements run in child processes of this program.
    const QCommandLineOption bareOption("idle-bare", "Child: a bare event loop with a 1 ms timer.");
    const QCommandLineOption programOption("idle-program", "Child: the program idle on the picture.", "FILE");
    const QCommandLineOption secondsOption("idle-seconds", "Child: how long to idle.", "SECONDS");
    for (const QCommandLineOption* child : {&bareOption, &programOption, &secondsOption})
        const_cast<QCommandLineOption*>(child)->setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOptions({runsOption, bareOption, programOption, secondsOption});
    if (const std::optional<int> done = ParseCommandLine(parser, QCoreApplication::arguments(), {"bench_picture", "1.0", "Usage: bench_picture [--runs N]"}, std::cout, std::cerr))
        return *done;
    try {
        const int seconds = parser.isSet(secondsOption) ? IntegerArgument(parser.value(secondsOption), "--idle-seconds") : 0;
        if (parser.isSet(bareOption)) return IdleBare(application, seconds);
        if (parser.isSet(programOption)) return IdleProgram(application, parser.value(programOption).toStdString(), seconds);
        const int runs = parser.isSet(runsOption) ? std::max(1, IntegerArgument(parser.value(runsOption), "--runs")) : DefaultRuns;
        return RunBenchmark(runs);
    } catch (const CommandLineError& error) {
        std::cerr << "bench_picture: " << error.message << "\n";
        return 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "BROKEN: %s\n", error.what());
        return 1;
    }
}
