/*
 * Makes series of synthetic photographs of one Mercury transit, with the truth a perfect
 * evaluation of them would give. TransitSky turns the ephemeris into Mercury's place in solar
 * radii at a given second, and SkyOf shares one such sky per date and place among all callers.
 * SeriesSettingsFor picks the time span, MakeSeriesSample turns times into sample specs and truths
 * without rendering, and WriteSeriesSample renders them to files with two text files beside them.
 * Times are seconds from midnight of the transit's date, and positions are (west, north) in radii
 * of the Sun at that instant.
 */
#include "tools/seriessamples.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <numbers>
#include <random>
#include <stdexcept>
#include <tuple>

#include "core/resultlines.h"
#include "library/ansi.h"
#include "predict/rootfinding.h"

namespace {

constexpr double RadiansPerDegree = std::numbers::pi / 180;

// Pads to at least two digits and never cuts: 7 gives "07", 123 gives "123".
std::string TwoDigits(int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

// rho' and theta' (degrees) of a position.
std::array<double, 2> Polar(const std::array<double, 2>& position)
{
    // atan2 gives theta' between -180 and 180 degrees; a position exactly at the Sun's centre
    // gives rho' 0 and theta' 0 rather than an error.
    return {std::hypot(position[0], position[1]), std::atan2(position[1], position[0]) / RadiansPerDegree};
}

// ---------------------------------------------------------------- the transit on the sky

// A transit seen from the Earth's centre or a place: the ephemeris' prediction and Mercury's
// offset from the Sun at any second of the transit's date, each instant computed once.
class TransitSky {
public:
    TransitSky(const predict::CalendarDate& date, const std::optional<predict::Site>& site)
        : midnight_(predict::JulianDateAtMidnight(date))
    {
        settings_.site = site;
        const predict::TransitSearch search = predict::FindTransitOnDate(date, settings_);
        if (!search.transit || !search.transit->contacts[predict::ContactI])
            throw std::invalid_argument("no transit of Mercury seen on " + predict::DateText(date) +
                                        (site ? " from that place" : ""));
        transit_ = *search.transit;
    }

    const predict::TransitPrediction& Transit() const { return transit_; }
    // Seconds may fall below 0 or pass 86400 when a time lies outside the transit's date; half a
    // day after midnight is 43200. JdOf is the exact reverse.
    double SecondsOf(double jdUt) const { return (jdUt - midnight_) * predict::SecondsPerDay; }
    double JdOf(double seconds) const { return midnight_ + seconds / predict::SecondsPerDay; }

    const predict::MercuryOffset& At(double seconds) const
    {
        // The key is the exact double, so only an identical time is found again. A std::map never
        // moves its entries, so the returned reference stays valid while later calls add more
        // instants.
        auto found = offsets_.find(seconds);
        if (found == offsets_.end())
            found = offsets_.emplace(seconds, predict::MercuryOffsetFromSun(JdOf(seconds), settings_)).first;
        return found->second;
    }

    // Mercury's place in the Sun's radius of the instant: (west, north).
    Eigen::Vector2d RadiiAt(double seconds) const
    {
        const predict::MercuryOffset& o = At(seconds);
        return Eigen::Vector2d(o.westArcsec, o.northArcsec) / o.sunSemidiameterArcsec;
    }

    // The path's truth for Mercury drawn k times the Sun's radius: least distance and contacts
    // solved on the ephemeris itself.
    SeriesTruth TruthFor(double k) const
    {
        const auto found = truths_.find(k);
        if (found != truths_.end())
            return found->second;
        SeriesTruth truth;
        truth.radiusRatio = k;
        const double greatest = SecondsOf(transit_.greatestJdUt);
        const auto distance = [this](double t) { return RadiiAt(t).norm(); };
        constexpr double ToleranceSeconds = 1e-3;
        // Searches half an hour to either side of the predicted greatest transit. The minimum is
        // sought in solar radii of the instant, the unit the contact radii below are compared in.
        const predict::Minimum least = predict::FindMinimum(distance, greatest - 1800, greatest + 1800, ToleranceSeconds);
        truth.timeOfMinimum = least.x;
        truth.minSeparationRadii = least.value;
        truth.semidiameterArcsec = At(least.x).sunSemidiameterArcsec;
        truth.minSeparationArcsec = least.value * truth.semidiameterArcsec;
        // A central difference over two seconds around the minimum. Only its direction is used, so
        // it is not divided by the time step.
        const Eigen::Vector2d motion = RadiiAt(least.x + 1) - RadiiAt(least.x - 1);
        truth.pathPositionAngleDegrees = PositionAngleDegrees(motion.x(), motion.y());
        constexpr double HalfDay = predict::SecondsPerDay / 2;
        for (int c = 0; c < 4; ++c) {
            const double radius = c == 0 || c == 3 ? 1 + k : 1 - k;
            if (least.value >= radius)
                continue;
            const auto beyond = [&](double t) { return distance(t) - radius; };
            truth.contacts[c] = c < 2 ? predict::FindRoot(beyond, least.x - HalfDay, least.x, ToleranceSeconds)
                                      : predict::FindRoot(beyond, least.x, least.x + HalfDay, ToleranceSeconds);
        }
        truths_.emplace(k, truth);
        return truth;
    }

private:
    double midnight_;
    predict::PredictionSettings settings_;
    predict::TransitPrediction transit_;
    // Both caches are filled from const methods, hence mutable; they change the cost of a call,
    // not its result.
    mutable std::map<double, predict::MercuryOffset> offsets_;
    mutable std::map<double, SeriesTruth> truths_;
};

// One sky per transit and place, kept for the whole run: benchmarks make hundreds of series of
// the same transit.
const TransitSky& SkyOf(const SeriesSampleSettings& settings)
{
    using Key = std::tuple<int, int, int, bool, double, double, double>;
    // The skies sit behind unique_ptr and are never erased, so references handed out hold until
    // the program ends. A constructor that throws adds no entry, and the next call tries again.
    static std::map<Key, std::unique_ptr<TransitSky>> skies;
    const predict::CalendarDate& d = settings.transit;
    const predict::Site site = settings.site.value_or(predict::Site{});
    // The key holds just what a TransitSky is built from. The has_value flag keeps the Earth's
    // centre apart from a real place whose coordinates equal those of a default Site.
    const Key key{d.year, d.month, d.day, settings.site.has_value(), site.latitudeDegrees, site.longitudeDegrees,
                  site.heightMeters};
    auto found = skies.find(key);
    if (found == skies.end())
        found = skies.emplace(key, std::make_unique<TransitSky>(d, settings.site)).first;
    return *found->second;
}

// A positive count takes precedence over the interval. Both ends are included: 4 photographs from
// 100 to 200 fall at 100, 133, 167 and 200. A single photograph is taken at firstTime, which also
// avoids dividing by count - 1 = 0. With neither count nor interval positive the list is empty,
// which MakeSeriesSample rejects.
std::vector<double> PhotographTimes(const SeriesSampleSettings& settings)
{
    std::vector<double> times;
    if (settings.count > 0) {
        // Whole seconds, as exposure times are written.
        for (int i = 0; i < settings.count; ++i)
            times.push_back(std::round(settings.count == 1 ? settings.firstTime
                                                       : settings.firstTime + (settings.lastTime - settings.firstTime) * i / (settings.count - 1)));
    } else if (settings.intervalSeconds > 0) {
        // The unrounded t is carried on, so rounding does not add up: steps of 90.4 from 0 give
        // 90, 181, 271. The small slack keeps a photograph due exactly at lastTime when summing
        // has pushed t a hair beyond it.
        for (double t = settings.firstTime; t <= settings.lastTime + 1e-9; t += settings.intervalSeconds)
            times.push_back(std::round(t));
    }
    return times;
}

void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    // Closing before the test flushes the buffer, so a write that fails only then, as on a full
    // disk, is still reported.
    file.close();
    if (!file)
        throw std::runtime_error("cannot write " + path);
}

} // namespace

SeriesSampleSettings SeriesSettingsFor(const predict::CalendarDate& transit, const std::optional<predict::Site>& site)
{
    SeriesSampleSettings settings;
    settings.transit = transit;
    settings.site = site;
    const TransitSky& sky = SkyOf(settings);
    const auto& contacts = sky.Transit().contacts;
    const bool inner = contacts[predict::ContactII] && contacts[predict::ContactIII];
    settings.firstTime = sky.SecondsOf((inner ? contacts[predict::ContactII] : contacts[predict::ContactI])->jdUt);
    settings.lastTime = sky.SecondsOf((inner ? contacts[predict::ContactIII] : contacts[predict::ContactIV])->jdUt);
    settings.picture.sunAngularRadiusArcmin = sky.Transit().sunSemidiameterArcsec / 60;
    return settings;
}

SeriesSampleSettings DefaultSeriesSettings()
{
    return SeriesSettingsFor({2016, 5, 9});
}

std::array<double, 2> SeriesPositionAt(const SeriesSampleSettings& settings, double time)
{
    const Eigen::Vector2d sky = SkyOf(settings).RadiiAt(time);   // west, north
    // A mirrored picture reverses north only, so rho' stays and theta' changes sign: (-0.8, 0.3)
    // at 159.4° becomes (-0.8, -0.3) at -159.4°.
    return {sky.x(), settings.mirrored ? -sky.y() : sky.y()};
}

SeriesSample MakeSeriesSample(const SeriesSampleSettings& settings)
{
    SeriesSample sample;
    sample.settings = settings;
    const TransitSky& sky = SkyOf(settings);
    std::mt19937_64 random(settings.seed);
    // The jitter must not be negative, as the distribution needs its lower bound not above its
    // upper one.
    std::uniform_real_distribution<double> jitter(-settings.pointingJitterPixels, settings.pointingJitterPixels);
    const std::vector<double> times = PhotographTimes(settings);
    if (times.empty())
        throw std::invalid_argument("the series has no photograph");
    for (size_t i = 0; i < times.size(); ++i) {
        SeriesPhotograph photograph;
        photograph.time = times[i];
        const predict::MercuryOffset& at = sky.At(times[i]);
        SampleSpec s = settings.picture;
        s.sunAngularRadiusArcmin = at.sunSemidiameterArcsec / 60;
        s.mercuryAngularRadiusArcsec = at.mercuryRadiusArcsec;
        s.declinationDegrees = predict::SunApparentDeclinationDegrees(sky.JdOf(times[i]));
        s.time = ClockTimeText(times[i]);
        // Each photograph gets its own noise, yet the whole series can be repeated from the same
        // settings.
        s.seed = settings.picture.seed + i;
        const auto [rho, theta] = Polar(SeriesPositionAt(settings, times[i]));
        s.rho = rho;
        s.thetaDegrees = theta;
        if (s.exposure == SampleExposure::Double) {
            // Mercury moves on between the exposures: 150 s at about 4" a minute is 10", some 4
            // pixels on a Sun of 400 pixels radius, so the second image needs its own place.
            const auto [rho2, theta2] = Polar(SeriesPositionAt(settings, times[i] + s.timeDifferenceSeconds));
            s.rho2 = rho2;
            s.theta2Degrees = theta2;
        }
        // Where the Suns stand centred, then moved by this photograph's pointing.
        s.sunX.reset();
        s.sunY.reset();
        // The first call only finds the centred layout; any sunX or sunY in settings.picture has
        // been dropped. The second call, after the shift, gives the truth that is kept. The jitter
        // is drawn for x, then y, from one generator, so reordering the draws changes every later
        // photograph of a given seed.
        const SampleTruth centred = SampleGeometry(s);
        s.sunX = centred.sunCentres[0].x + jitter(random);
        s.sunY = centred.sunCentres[0].y + jitter(random);
        photograph.sample = s;
        photograph.truth = SampleGeometry(s);
        sample.photographs.push_back(photograph);
    }
    const SampleTruth& first = sample.photographs.front().truth;
    // k is taken from the radii as drawn, not from the angular ones, because mercuryMinimumRadius
    // can enlarge Mercury. A true radius of 1.27 pixels on a Sun of 200 drawn as 1.5 makes k
    // 0.0075, and the contact times shift with it. The first photograph's ratio stands for the
    // whole series.
    sample.truth = sky.TruthFor(first.mercuryRadius / first.sunRadius);
    return sample;
}

// Renders each photograph from its stored spec, overwriting files of the same name. The returned
// paths are those of the pictures, in order of the series, without the two truth files.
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
    const std::string absolute = std::filesystem::absolute(folder).string();
    // The results lines get the absolute folder with a closing slash, added only where it is not
    // there already.
    WriteText((std::filesystem::path(folder) / "series.truth-results.txt").string(),
              SeriesResultsText(sample, absolute.back() == '/' ? absolute : absolute + "/"));
    return paths;
}

std::string SeriesResultsText(const SeriesSample& sample, const std::string& folder)
{
    std::string text = ResultsHeaderLine1() + "\r\n" + ResultsHeaderLine2() + "\r\n";
    for (size_t i = 0; i < sample.photographs.size(); ++i) {
        const SeriesPhotograph& p = sample.photographs[i];
        const SampleTruth& t = p.truth;
        // Must stay the same naming as in WriteSeriesSample, or the results lines point to
        // pictures that do not exist.
        const std::string name = "series" + TwoDigits(int(i + 1)) + ".jpg";
        if (t.exposure == SampleExposure::Double) {
            DoubleEvaluation e{};
            e.Psi = t.psiDegrees;
            e.Mercury[0] = {t.rho, t.thetaDegrees, t.xPrime, t.yPrime, 0, 0, 0, 0};
            e.Mercury[1] = {t.rho2, t.theta2Degrees, t.xPrime2, t.yPrime2, 0, 0, 0, 0};
            e.RhoS = t.sunAngularRadiusArcmin;
            // A double exposure can give several lines, a single one gives one; each is converted
            // by ToAnsi and ended with CR LF, which WriteText's binary mode leaves untouched.
            for (const std::string& line : DoubleResultsLines(p.sample.time, t.timeDifferenceSeconds, e, folder, name))
                text += ToAnsi(line) + "\r\n";
        } else {
            const SingleEvaluation e{t.rho, t.thetaDegrees, t.xPrime, t.yPrime, 0, 0, 0, 0};
            text += ToAnsi(SingleResultsLine(p.sample.time, e, folder, name)) + "\r\n";
        }
    }
    return text;
}

std::string SeriesTruthText(const SeriesTruth& truth)
{
    // Fixed decimals keep the text comparable between runs: k = 0.00635 is written as "k =
    // 0.006350".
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
    text += "time_of_minimum = " + ClockTimeText(truth.timeOfMinimum) + "\n";
    text += number("time_of_minimum_s", truth.timeOfMinimum, 1);
    text += number("path_position_angle", truth.pathPositionAngleDegrees, 4);
    const char* const names[4] = {"I", "II", "III", "IV"};
    for (int c = 0; c < 4; ++c) {
        text += std::string("contact_") + names[c] + " = " + (truth.contacts[c] ? ClockTimeText(*truth.contacts[c]) : "none") + "\n";
        // A missing contact reads "none" and has no line in seconds, so a reader of the file must
        // not expect the "_s" key.
        if (truth.contacts[c])
            text += number((std::string("contact_") + names[c] + "_s").c_str(), *truth.contacts[c], 1);
    }
    return text;
}
