#include "tools/seriessamples.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>
#include <stdexcept>

namespace {

constexpr double RadiansPerDegree = std::numbers::pi / 180;

std::string TwoDigits(int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

// rho' and theta' (degrees) of a position.
std::array<double, 2> Polar(const std::array<double, 2>& position)
{
    return {std::hypot(position[0], position[1]), std::atan2(position[1], position[0]) / RadiansPerDegree};
}

SeriesTruth PathTruth(const SeriesSampleSettings& settings, const SampleTruth& anyPhotograph)
{
    const PredictedPath& path = settings.path;
    SeriesTruth truth;
    truth.semidiameterArcsec = path.semidiameterArcsec;
    truth.radiusRatio = anyPhotograph.mercuryRadius / anyPhotograph.sunRadius;
    // The closest point is where the path's direction is at right angles to the position.
    const double alongAtGreatest = path.closest.dot(path.direction);
    const Eigen::Vector2d least = path.closest - alongAtGreatest * path.direction;
    truth.timeOfMinimum = path.greatestTransit - alongAtGreatest / path.speed;
    truth.minSeparationArcsec = least.norm();
    truth.minSeparationRadii = least.norm() / path.semidiameterArcsec;
    truth.pathPositionAngleDegrees = PositionAngleDegrees(path.direction.x(), path.direction.y());
    for (int c = 0; c < 4; ++c) {
        const double radius = (c == 0 || c == 3 ? 1 + truth.radiusRatio : 1 - truth.radiusRatio) * path.semidiameterArcsec;
        if (radius <= truth.minSeparationArcsec)
            continue;
        const double half = std::sqrt(radius * radius - truth.minSeparationArcsec * truth.minSeparationArcsec) / path.speed;
        truth.contacts[c] = truth.timeOfMinimum + (c < 2 ? -half : half);
    }
    return truth;
}

std::vector<double> PhotographTimes(const SeriesSampleSettings& settings)
{
    std::vector<double> times;
    if (settings.count > 0) {
        // Whole seconds, as exposure times are written.
        for (int i = 0; i < settings.count; ++i)
            times.push_back(std::round(settings.count == 1 ? settings.firstTime
                                                       : settings.firstTime + (settings.lastTime - settings.firstTime) * i / (settings.count - 1)));
    } else if (settings.intervalSeconds > 0) {
        for (double t = settings.firstTime; t <= settings.lastTime + 1e-9; t += settings.intervalSeconds)
            times.push_back(std::round(t));
    }
    return times;
}

void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    if (!file)
        throw std::runtime_error("cannot write " + path);
}

} // namespace

SeriesSampleSettings DefaultSeriesSettings()
{
    SeriesSampleSettings settings;
    const TransitPrediction& p = *FindPrediction(2016);
    settings.firstTime = p.contacts[1];
    settings.lastTime = p.contacts[2];
    settings.picture.sunAngularRadiusArcmin = settings.path.semidiameterArcsec / 60;
    return settings;
}

std::array<double, 2> SeriesPositionAt(const SeriesSampleSettings& settings, double time)
{
    const Eigen::Vector2d sky = settings.path.At(time) / settings.path.semidiameterArcsec;   // west, north
    return {sky.x(), settings.mirrored ? -sky.y() : sky.y()};
}

SeriesSample MakeSeriesSample(const SeriesSampleSettings& settings)
{
    SeriesSample sample;
    sample.settings = settings;
    std::mt19937_64 random(settings.seed);
    std::uniform_real_distribution<double> jitter(-settings.pointingJitterPixels, settings.pointingJitterPixels);
    const std::vector<double> times = PhotographTimes(settings);
    if (times.empty())
        throw std::invalid_argument("the series has no photograph");
    for (size_t i = 0; i < times.size(); ++i) {
        SeriesPhotograph photograph;
        photograph.time = times[i];
        SampleSpec s = settings.picture;
        s.sunAngularRadiusArcmin = settings.path.semidiameterArcsec / 60;
        s.time = ClockText(times[i]);
        s.seed = settings.picture.seed + i;
        const auto [rho, theta] = Polar(SeriesPositionAt(settings, times[i]));
        s.rho = rho;
        s.thetaDegrees = theta;
        if (s.exposure == SampleExposure::Double) {
            const auto [rho2, theta2] = Polar(SeriesPositionAt(settings, times[i] + s.timeDifferenceSeconds));
            s.rho2 = rho2;
            s.theta2Degrees = theta2;
        }
        // Where the Suns stand centred, then moved by this photograph's pointing.
        s.sunX.reset();
        s.sunY.reset();
        const SampleTruth centred = SampleGeometry(s);
        s.sunX = centred.sunCentres[0].x + jitter(random);
        s.sunY = centred.sunCentres[0].y + jitter(random);
        photograph.sample = s;
        photograph.truth = SampleGeometry(s);
        sample.photographs.push_back(photograph);
    }
    sample.truth = PathTruth(settings, sample.photographs.front().truth);
    return sample;
}

std::vector<std::string> WriteSeriesSample(const SeriesSample& sample, const std::string& folder)
{
    std::filesystem::create_directories(folder);
    std::vector<std::string> paths;
    for (size_t i = 0; i < sample.photographs.size(); ++i) {
        const std::string path = (std::filesystem::path(folder) / ("series" + TwoDigits(int(i + 1)) + ".jpg")).string();
        WriteSample(sample.photographs[i].sample, path);
        paths.push_back(path);
    }
    WriteText((std::filesystem::path(folder) / "series.truth.txt").string(), SeriesTruthText(sample.truth));
    return paths;
}

std::string SeriesTruthText(const SeriesTruth& truth)
{
    const auto number = [](const char* key, double value, int decimals) {
        char text[128];
        std::snprintf(text, sizeof text, "%s = %.*f\n", key, decimals, value);
        return std::string(text);
    };
    std::string text;
    text += number("semidiameter_arcsec", truth.semidiameterArcsec, 3);
    text += number("k", truth.radiusRatio, 6);
    text += number("min_separation_arcsec", truth.minSeparationArcsec, 3);
    text += number("min_separation_radii", truth.minSeparationRadii, 6);
    text += "time_of_minimum = " + ClockText(truth.timeOfMinimum) + "\n";
    text += number("time_of_minimum_s", truth.timeOfMinimum, 1);
    text += number("path_position_angle", truth.pathPositionAngleDegrees, 4);
    const char* const names[4] = {"I", "II", "III", "IV"};
    for (int c = 0; c < 4; ++c) {
        text += std::string("contact_") + names[c] + " = " + (truth.contacts[c] ? ClockText(*truth.contacts[c]) : "none") + "\n";
        if (truth.contacts[c])
            text += number((std::string("contact_") + names[c] + "_s").c_str(), *truth.contacts[c], 1);
    }
    return text;
}
