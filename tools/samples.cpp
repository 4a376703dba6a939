#include "tools/samples.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <locale>
#include <numbers>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>

#include <jpeglib.h>

#include "core/jpegerror.h"
#include "core/picturefile.h"
#include "library/bitmap.h"

namespace {

constexpr double Pi = std::numbers::pi;
constexpr double RadiansPerDegree = Pi / 180;
constexpr int LargestSide = 30000;   // pixels; JPEG allows 65500, nobody photographs more

// Sub-samples per side of a pixel that an edge passes through.
constexpr int SubSamples = 8;

struct Rgb {
    double red = 0;
    double green = 0;
    double blue = 0;
};

// Disc centre and sky through a yellowish solar filter, and the same in grey.
constexpr Rgb WarmDisc{245, 226, 178};
constexpr Rgb WarmSky{11, 10, 8};
constexpr Rgb GreyDisc{228, 228, 228};
constexpr Rgb GreySky{10, 10, 10};

// ---- checking the parameters ----------------------------------------------------------------

bool IsTimeText(const std::string& text)
{
    if (text.size() != 8 || text[2] != ':' || text[5] != ':')
        return false;
    for (size_t i : {0, 1, 3, 4, 6, 7})
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

bool AllFinite(const SampleSpec& spec)
{
    for (double value : {spec.sunRadius, spec.sunAngularRadiusArcmin, spec.sunX.value_or(0),
                         spec.sunY.value_or(0), spec.declinationDegrees, spec.psiDegrees, spec.rho, spec.thetaDegrees,
                         spec.rho2.value_or(0), spec.theta2Degrees.value_or(0),
                         spec.limbDarkening, spec.seeingPixels, spec.noise, spec.discLevel,
                         spec.mercuryAngularRadiusArcsec, spec.mercuryMinimumRadius, spec.skyGradient,
                         spec.skyGradientDegrees, spec.scatteredLight, spec.scatteredLightScale, spec.squeeze,
                         spec.squeezeDegrees, spec.processing.resize, spec.processing.cornerSeeingPixels,
                         spec.processing.gamma, spec.processing.unsharpAmount, spec.processing.unsharpRadius})
        if (!std::isfinite(value))
            return false;
    for (const SampleSpot& spot : spec.spots)
        for (double value : {spot.rho, spot.directionDegrees, spot.umbraRadius, spot.penumbraRadius,
                             spot.umbraLight, spot.penumbraLight})
            if (!std::isfinite(value))
                return false;
    return true;
}

void Require(bool condition, const char* what)
{
    if (!condition)
        throw std::invalid_argument(what);
}

void CheckSpec(const SampleSpec& spec)
{
    Require(AllFinite(spec), "every number must be finite");
    Require(spec.width >= 1 && spec.width <= LargestSide, "width must lie in 1 to 30000 pixels");
    Require(spec.height >= 1 && spec.height <= LargestSide, "height must lie in 1 to 30000 pixels");
    Require(spec.sunRadius > 0, "the Sun's radius must be above 0 pixels");
    Require(spec.sunAngularRadiusArcmin > 0, "the Sun's angular radius must be above 0");
    Require(spec.rho >= 0 && spec.rho2.value_or(0) >= 0, "rho' must not be negative");
    Require(spec.seeingPixels >= 0, "seeing must not be negative");
    Require(spec.noise >= 0, "noise must not be negative");
    Require(spec.quality >= 1 && spec.quality <= 100, "JPEG quality must lie in 1 to 100");
    Require(IsTimeText(spec.time), "time must be written hh:mm:ss");
    if (spec.exposure == SampleExposure::Double) {
        Require(spec.timeDifferenceSeconds > 0, "time difference must be above 0 seconds");
        Require(std::abs(spec.declinationDegrees) < 90, "declination must lie inside -90 to 90 degrees");
    }
    Require(spec.discLevel > 0, "the disc level must be above 0");
    Require(spec.mercuryAngularRadiusArcsec > 0, "Mercury's angular radius must be above 0");
    Require(spec.mercuryMinimumRadius >= 0, "Mercury's least radius must not be negative");
    Require(spec.skyGradient >= 0 && spec.scatteredLight >= 0, "sky light must not be negative");
    Require(spec.scatteredLightScale > 0, "the scattered light's scale must be above 0");
    Require(spec.limbLaw != SampleLimbLaw::Power || spec.limbDarkening > 0,
            "the power law's exponent must be above 0");
    Require(spec.squeeze >= 0 && spec.squeeze <= 0.2, "the squeeze must lie in 0 to 0.2");
    const SampleProcessing& processing = spec.processing;
    Require(processing.resize >= 1 && processing.resize <= 8, "the resize factor must lie in 1 to 8");
    Require(processing.cornerSeeingPixels >= 0, "the blur at the corners must not be negative");
    Require(processing.gamma >= 0.2 && processing.gamma <= 5, "gamma must lie in 0.2 to 5");
    Require(processing.unsharpAmount >= 0 && processing.unsharpAmount <= 5 && processing.unsharpRadius > 0,
            "the unsharp mask's amount must lie in 0 to 5, its radius above 0");
    for (const SampleSpot& spot : spec.spots) {
        Require(spot.umbraRadius > 0 && spot.penumbraRadius >= spot.umbraRadius,
                "a spot needs an umbra above 0 inside its penumbra");
        Require(spot.umbraLight >= 0 && spot.umbraLight <= 1 && spot.penumbraLight >= 0 && spot.penumbraLight <= 1,
                "a spot's light must lie in 0 to 1");
        Require(spot.rho >= 0 && spot.rho <= 1, "a spot's centre must lie on the disc");
    }
}

// ---- geometry -------------------------------------------------------------------------------

double MercuryRadius(const SampleSpec& spec)
{
    const double radius = spec.sunRadius * (spec.mercuryAngularRadiusArcsec / 60) / spec.sunAngularRadiusArcmin;
    return std::max(radius, spec.mercuryMinimumRadius);
}

// Pixels per arc second of the picture.
double PlateScale(const SampleSpec& spec)
{
    return spec.sunRadius / (spec.sunAngularRadiusArcmin * 60);
}

double ShiftPixels(const SampleSpec& spec)
{
    const double arcsec = DriftArcsecPerSecond * std::cos(spec.declinationDegrees * RadiansPerDegree)
                          * spec.timeDifferenceSeconds;
    return arcsec * PlateScale(spec);
}

// The point distance away from origin in the direction directionDegrees (y up).
SamplePoint Step(SamplePoint origin, double distance, double directionDegrees)
{
    const double direction = directionDegrees * RadiansPerDegree;   // radians
    return {origin.x + distance * std::cos(direction), origin.y - distance * std::sin(direction)};
}

// Direction from a to b in degrees, in (-180, 180], with y pointing up; 0 when a equals b.
double DirectionDegrees(SamplePoint a, SamplePoint b)
{
    const double right = b.x - a.x;
    const double up = a.y - b.y;
    if (right == 0 && up == 0)
        return 0;
    const double degrees = std::atan2(up, right) / RadiansPerDegree;
    return degrees == -180 ? 180 : degrees;
}

// The point p of a Sun image centred at sun squeezed (by the share squeeze along the unit vector
// (alongX, alongY), pixels right and down) or, with stretch, stretched back.
struct Squeeze {
    double share = 0;
    double alongX = 0;
    double alongY = -1;

    SamplePoint Apply(SamplePoint sun, SamplePoint p, bool stretch) const
    {
        if (share == 0)
            return p;
        const double dx = p.x - sun.x;
        const double dy = p.y - sun.y;
        const double along = dx * alongX + dy * alongY;
        const double change = (stretch ? 1 / (1 - share) - 1 : -share) * along;
        return {p.x + change * alongX, p.y + change * alongY};
    }
};

Squeeze SqueezeOf(const SampleSpec& spec)
{
    const double direction = spec.squeezeDegrees * RadiansPerDegree;   // radians
    return {spec.squeeze, std::cos(direction), -std::sin(direction)};
}

std::vector<SamplePoint> SunCentres(const SampleSpec& spec, double shift)
{
    const SamplePoint middle{(spec.width - 1) / 2.0, (spec.height - 1) / 2.0};
    const SamplePoint centred = Step(middle, -shift / 2, spec.psiDegrees);
    const SamplePoint first{spec.sunX.value_or(centred.x), spec.sunY.value_or(centred.y)};
    if (spec.exposure == SampleExposure::Single)
        return {first};
    return {first, Step(first, shift, spec.psiDegrees)};
}

// theta' from the centres, the way the measurement states it.
double ThetaDegrees(const SampleTruth& truth)
{
    const double direction = DirectionDegrees(truth.sunCentres[0], truth.mercuryCentres[0]);
    double theta = direction - truth.psiDegrees;
    if (truth.exposure == SampleExposure::Single) {
        if (theta > 360)
            theta -= 360;
        else if (theta < 0)
            theta += 360;
    }
    return theta;
}

// Share of the (squeezed) circle's length outside the picture, whose pixels cover
// [-0.5, width - 0.5] x [-0.5, height - 0.5]; counted at 3600 points around it.
double ShareOutside(SamplePoint centre, double radius, const Squeeze& squeeze, int width, int height)
{
    constexpr int Points = 3600;
    int outside = 0;
    for (int i = 0; i < Points; ++i) {
        const double angle = 2 * Pi * (i + 0.5) / Points;   // radians
        const SamplePoint p = squeeze.Apply(
            centre, {centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)}, false);
        if (p.x < -0.5 || p.y < -0.5 || p.x > width - 0.5 || p.y > height - 0.5)
            ++outside;
    }
    return double(outside) / Points;
}

void CopySettings(const SampleSpec& spec, SampleTruth& truth)
{
    truth.width = spec.width;
    truth.height = spec.height;
    truth.exposure = spec.exposure;
    truth.sunRadius = spec.sunRadius;
    truth.sunAngularRadiusArcmin = spec.sunAngularRadiusArcmin;
    truth.declinationDegrees = spec.declinationDegrees;
    truth.timeDifferenceSeconds = spec.timeDifferenceSeconds;
    truth.time = spec.time;
    truth.noise = spec.noise;
    truth.seed = spec.seed;
    truth.solarLimbDarkening = spec.limbLaw == SampleLimbLaw::Solar;
    truth.skyGradient = spec.skyGradient;
    truth.scatteredLight = spec.scatteredLight;
    truth.squeeze = spec.squeeze;
    truth.squeezeDegrees = spec.squeezeDegrees;
    const SampleProcessing& p = spec.processing;
    if (p.Any()) {
        std::ostringstream words;
        words.imbue(std::locale::classic());
        words << "resized from " << p.resize << " times, blur " << spec.seeingPixels << " to "
              << std::max(p.cornerSeeingPixels, spec.seeingPixels) << " at the corners, gamma " << p.gamma
              << ", unsharp mask " << p.unsharpAmount << " radius " << p.unsharpRadius;
        truth.processing = words.str();
    }
}

// ---- light on the picture -------------------------------------------------------------------

// A spot on the solar sphere (unit radius, z towards the observer): its centre and two unit
// vectors along the surface there, towards the limb and across, for the position angle around it.
struct SpotPlace {
    double centre[3];
    double towardsLimb[3];
    double across[3];
    double reach;                  // bound of its radius on the sphere, solar radii
};

struct Scene {
    std::vector<SamplePoint> suns;
    std::vector<SamplePoint> mercuries;
    double sunRadius = 0;          // pixels
    double mercuryRadius = 0;      // pixels
    double limbDarkening = 0;
    SampleLimbLaw limbLaw = SampleLimbLaw::Linear;
    std::vector<SampleSpot> spots;
    std::vector<SpotPlace> spotPlaces;
    // Sky light: rising across the picture, and scattered around each Sun image.
    double skyGradient = 0;
    double gradientX = 0;          // unit vector of the rise, pixels right
    double gradientY = 0;          // pixels down
    double gradientLow = 0;        // the projection at its least and greatest corner
    double gradientHigh = 1;
    double scatteredLight = 0;
    double scatteredLightScale = 1;   // pixels
    Squeeze squeeze;                  // of every Sun image, with its Mercury and spots
};

// Spot outlines: the mean radius times 1 plus four cosine ripples, their phases chosen by the
// spot's shape number and the layer (0 umbra, 1 penumbra).
constexpr double OutlineRipples[4] = {0.10, 0.07, 0.05, 0.03};   // for 2 to 5 waves a turn

double OutlineFactor(int shape, int layer, double angle)   // angle in radians
{
    constexpr double Golden = 0.6180339887498949;
    double factor = 1;
    for (int k = 0; k < 4; ++k) {
        const double turns = (shape * 4 + k + layer * 17 + 1) * Golden;
        const double phase = 2 * Pi * (turns - std::floor(turns));   // radians
        factor += OutlineRipples[k] * std::cos((k + 2) * angle + phase);
    }
    return factor;
}

SpotPlace PlaceSpot(const SampleSpot& spot)
{
    const double direction = spot.directionDegrees * RadiansPerDegree;   // radians
    const double c = std::cos(direction);
    const double s = std::sin(direction);
    const double z = std::sqrt(std::max(0.0, 1 - spot.rho * spot.rho));
    double ripples = 0;
    for (double ripple : OutlineRipples)
        ripples += ripple;
    return {{spot.rho * c, spot.rho * s, z}, {z * c, z * s, -spot.rho}, {-s, c, 0},
            spot.penumbraRadius * (1 + ripples)};
}

double Distance(SamplePoint a, double x, double y)
{
    const double dx = x - a.x;
    const double dy = y - a.y;
    return std::sqrt(dx * dx + dy * dy);
}

// The share of the photosphere's light that the spots leave at the point of the sphere
// (px, py, pz) (x right, y up, z towards the observer).
double SpotFactor(const Scene& scene, double px, double py, double pz)
{
    double factor = 1;
    for (size_t j = 0; j < scene.spots.size(); ++j) {
        const SpotPlace& place = scene.spotPlaces[j];
        const double along = px * place.centre[0] + py * place.centre[1] + pz * place.centre[2];
        const double distance = std::acos(std::clamp(along, -1.0, 1.0));   // radians on the sphere
        if (distance >= place.reach)
            continue;
        const double u = px * place.towardsLimb[0] + py * place.towardsLimb[1] + pz * place.towardsLimb[2];
        const double v = px * place.across[0] + py * place.across[1];
        const double angle = std::atan2(v, u);   // radians
        const SampleSpot& spot = scene.spots[j];
        if (distance < spot.umbraRadius * OutlineFactor(spot.shape, 0, angle))
            factor = std::min(factor, spot.umbraLight);
        else if (distance < spot.penumbraRadius * OutlineFactor(spot.shape, 1, angle))
            factor = std::min(factor, spot.penumbraLight);
    }
    return factor;
}

// Light of one Sun image at (x, y), r from its centre, 1 at the centre of the disc.
double DiscLight(const Scene& scene, SamplePoint sun, double r, double x, double y)
{
    if (r >= scene.sunRadius)
        return 0;
    const double ratio = r / scene.sunRadius;
    const double mu = std::sqrt(1 - ratio * ratio);
    if (scene.limbLaw == SampleLimbLaw::Linear && scene.spots.empty())
        return 1 - scene.limbDarkening * (1 - mu);
    const double light = scene.limbLaw == SampleLimbLaw::Solar  ? SolarLimbLight(mu)
                         : scene.limbLaw == SampleLimbLaw::Power ? std::pow(mu, scene.limbDarkening)
                                                                 : 1 - scene.limbDarkening * (1 - mu);
    if (scene.spots.empty())
        return light;
    return light * SpotFactor(scene, (x - sun.x) / scene.sunRadius, (sun.y - y) / scene.sunRadius, mu);
}

// Light at the point (x, y): the exposures add up, and Mercury k darkens exposure k only. Each
// exposure is looked at where the point lies on its unsqueezed image.
double PointLight(const Scene& scene, double x, double y)
{
    double light = 0;
    for (size_t k = 0; k < scene.suns.size(); ++k) {
        const SamplePoint p = scene.squeeze.Apply(scene.suns[k], {x, y}, true);
        if (Distance(scene.mercuries[k], p.x, p.y) >= scene.mercuryRadius)
            light += DiscLight(scene, scene.suns[k], Distance(scene.suns[k], p.x, p.y), p.x, p.y);
    }
    return light;
}

// True when an edge of a disc or a spot may pass through the pixel of the given size (pixels)
// centred at (x, y).
bool NearEdge(const Scene& scene, double x, double y, double size)
{
    // Half a pixel's diagonal, rounded up; on the unsqueezed image.
    const double Reach = 0.75 * size / (1 - scene.squeeze.share);
    for (size_t k = 0; k < scene.suns.size(); ++k) {
        const SamplePoint p = scene.squeeze.Apply(scene.suns[k], {x, y}, true);
        const double r = Distance(scene.suns[k], p.x, p.y);
        if (std::abs(r - scene.sunRadius) < Reach)
            return true;
        if (Distance(scene.mercuries[k], p.x, p.y) < scene.mercuryRadius + Reach)
            return true;
        // A spot is seen no larger than its size on the sphere.
        for (const SpotPlace& place : scene.spotPlaces) {
            const double spotX = scene.suns[k].x + place.centre[0] * scene.sunRadius;
            const double spotY = scene.suns[k].y - place.centre[1] * scene.sunRadius;
            if (r < scene.sunRadius && Distance({spotX, spotY}, p.x, p.y) < place.reach * scene.sunRadius + Reach)
                return true;
        }
    }
    return false;
}

// Mean light over the pixel of the given size (pixels) centred at (x, y).
double PixelLight(const Scene& scene, double x, double y, double size)
{
    if (!NearEdge(scene, x, y, size))
        return PointLight(scene, x, y);
    double sum = 0;
    for (int j = 0; j < SubSamples; ++j)
        for (int i = 0; i < SubSamples; ++i)
            sum += PointLight(scene, x + ((i + 0.5) / SubSamples - 0.5) * size,
                              y + ((j + 0.5) / SubSamples - 0.5) * size);
    return sum / (SubSamples * SubSamples);
}

bool HasSkyLight(const Scene& scene)
{
    return scene.skyGradient > 0 || scene.scatteredLight > 0;
}

// Sky light at the pixel centred at (x, y), smooth enough to be taken at the centre.
double SkyLight(const Scene& scene, double x, double y)
{
    double light = 0;
    if (scene.skyGradient > 0) {
        const double along = x * scene.gradientX + y * scene.gradientY;
        light += scene.skyGradient * (along - scene.gradientLow) / (scene.gradientHigh - scene.gradientLow);
    }
    if (scene.scatteredLight > 0)
        for (SamplePoint sun : scene.suns) {
            const double beyond = std::max(0.0, Distance(sun, x, y) - scene.sunRadius) / scene.scatteredLightScale;
            light += scene.scatteredLight / (1 + beyond * beyond);
        }
    return light;
}

using LightMap = std::vector<float>;   // width x height, row after row from the top

// The light on a grid of width x height cells, each 1 / fineness of a picture pixel wide: cell i
// is centred on the picture's (i + 0.5) / fineness - 0.5, counted from the picture's pixel
// (left, top).
LightMap SharpLight(const Scene& scene, int width, int height, double fineness, int left = 0, int top = 0)
{
    LightMap light(size_t(width) * size_t(height));
    const bool sky = HasSkyLight(scene);
    const double size = 1 / fineness;   // picture pixels
    auto place = [fineness](int i) { return fineness == 1 ? double(i) : (i + 0.5) / fineness - 0.5; };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double px = left + place(x), py = top + place(y);
            light[size_t(y) * width + x] = float(sky ? PixelLight(scene, px, py, size) + SkyLight(scene, px, py)
                                                     : PixelLight(scene, px, py, size));
        }
    return light;
}

std::vector<float> GaussianKernel(double sigma)
{
    const int reach = int(std::ceil(4 * sigma));
    std::vector<float> kernel(2 * reach + 1);
    double sum = 0;
    for (int i = -reach; i <= reach; ++i) {
        const double weight = std::exp(-0.5 * (i / sigma) * (i / sigma));
        kernel[i + reach] = float(weight);
        sum += weight;
    }
    for (float& weight : kernel)
        weight = float(weight / sum);
    return kernel;
}

// One pass of the blur along rows (step 1) or columns (step width); edges repeat outwards.
LightMap BlurPass(const LightMap& light, int width, int height, const std::vector<float>& kernel, bool alongRows)
{
    const int reach = int(kernel.size() / 2);
    LightMap blurred(light.size());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float sum = 0;
            for (int i = -reach; i <= reach; ++i) {
                const int sx = alongRows ? std::clamp(x + i, 0, width - 1) : x;
                const int sy = alongRows ? y : std::clamp(y + i, 0, height - 1);
                sum += kernel[i + reach] * light[size_t(sy) * width + sx];
            }
            blurred[size_t(y) * width + x] = sum;
        }
    return blurred;
}

LightMap SeenThroughAir(LightMap light, int width, int height, double sigma)
{
    if (sigma <= 0)
        return light;
    const std::vector<float> kernel = GaussianKernel(sigma);
    return BlurPass(BlurPass(light, width, height, kernel, true), width, height, kernel, false);
}

// A cell's share of the corner's blur: the square of its distance from the middle of a map of
// width x height (cx, cy), against that of the map's corners. The cells may be a part of that
// map, finer by fineness: cell i then lies on the map's left + (i + 0.5) / fineness - 0.5.
struct CornerShare {
    double cx = 0, cy = 0, reach2 = 1;
    int left = 0, top = 0;
    int fineness = 1;

    static CornerShare Of(int width, int height)
    {
        const double cx = (width - 1) / 2.0, cy = (height - 1) / 2.0;
        return {cx, cy, cx * cx + cy * cy + 1e-9};
    }
    double At(int x, int y) const
    {
        const double dx = left + (x + 0.5) / fineness - 0.5 - cx, dy = top + (y + 0.5) / fineness - 0.5 - cy;
        return (dx * dx + dy * dy) / reach2;
    }
};

// A blur growing from sigma at the middle to cornerSigma at the corners (pixels of the map): the
// map blurred with both, mixed by the corners' share.
LightMap SeenThroughVaryingAir(const LightMap& light, int width, int height, double sigma, double cornerSigma,
                               const CornerShare& corners)
{
    if (cornerSigma <= 0)
        return SeenThroughAir(light, width, height, sigma);
    const LightMap middle = SeenThroughAir(light, width, height, sigma);
    const LightMap corner = SeenThroughAir(light, width, height, cornerSigma);
    LightMap mixed(light.size());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const size_t at = size_t(y) * width + x;
            const double share = corners.At(x, y);
            mixed[at] = float((1 - share) * middle[at] + share * corner[at]);
        }
    return mixed;
}

// The same over a whole map, mixed by the square of the distance from its middle.
LightMap SeenThroughVaryingAir(const LightMap& light, int width, int height, double sigma, double cornerSigma)
{
    return SeenThroughVaryingAir(light, width, height, sigma, cornerSigma, CornerShare::Of(width, height));
}

// One pass of resizing by area averaging along rows (or columns): the map of size x other
// cells, each 1 / fineness of a picture pixel, to picture pixels.
LightMap ResizePass(const LightMap& light, int width, int height, int newSize, double fineness, bool alongRows)
{
    const int newWidth = alongRows ? newSize : width;
    const int newHeight = alongRows ? height : newSize;
    const int size = alongRows ? width : height;
    LightMap resized(size_t(newWidth) * newHeight, 0.0f);
    for (int i = 0; i < newSize; ++i) {
        // Picture pixel i covers the cells' edges fineness i to fineness (i + 1).
        const double from = i * fineness, to = (i + 1) * fineness;
        for (int c = std::max(0, int(from)); c < std::min(size, int(std::ceil(to))); ++c) {
            const double share = (std::min(to, c + 1.0) - std::max(from, double(c))) / fineness;
            if (share <= 0)
                continue;
            if (alongRows)
                for (int y = 0; y < height; ++y)
                    resized[size_t(y) * newWidth + i] += float(share * light[size_t(y) * width + c]);
            else
                for (int x = 0; x < width; ++x)
                    resized[size_t(i) * newWidth + x] += float(share * light[size_t(c) * width + x]);
        }
    }
    return resized;
}

// Blurring the pixels' means on the picture's own grid takes a small disc's edge as sampled once a
// pixel: its blurred shadow comes out off by some thousandths of the light, depending on where
// the disc falls within its pixels (enough to move a Mercury whose light is clipped around it
// by a hundredth of a pixel). Around each Mercury the light is therefore seen through the air on
// a grid this many times finer, before the pixels take it in.
constexpr int MercuryFineness = 4;

// The light around each Mercury (its disc and its blur) seen through the air on the finer grid
// and averaged over each pixel, in place of what the picture's grid gave there.
void RefineAroundMercuries(const Scene& scene, const SampleSpec& spec, const std::vector<SamplePoint>& mercuries,
                           LightMap& light)
{
    const SampleProcessing& processing = spec.processing;
    const double widestSigma = std::max(spec.seeingPixels, processing.cornerSeeingPixels);   // pixels
    if (spec.seeingPixels <= 0 || scene.mercuryRadius <= 0)
        return;
    const int blurReach = int(std::ceil(4 * widestSigma)) + 1;   // pixels the blur takes light from
    const int half = int(std::ceil(scene.mercuryRadius / (1 - scene.squeeze.share))) + blurReach + 1;
    CornerShare corners = CornerShare::Of(spec.width, spec.height);
    corners.fineness = MercuryFineness;
    for (const SamplePoint& mercury : mercuries) {
        // 1. The square of pixels to redo, within the picture, and the wider one its blur reads.
        const int x0 = std::max(0, int(std::floor(mercury.x)) - half);
        const int y0 = std::max(0, int(std::floor(mercury.y)) - half);
        const int x1 = std::min(spec.width - 1, int(std::ceil(mercury.x)) + half);
        const int y1 = std::min(spec.height - 1, int(std::ceil(mercury.y)) + half);
        if (x1 < x0 || y1 < y0)
            continue;
        const int left = x0 - blurReach, top = y0 - blurReach;
        const int width = x1 - x0 + 1 + 2 * blurReach, height = y1 - y0 + 1 + 2 * blurReach;   // pixels
        // 2. The sharp light on the finer grid, seen through the air there.
        const int fineWidth = width * MercuryFineness, fineHeight = height * MercuryFineness;
        corners.left = left;
        corners.top = top;
        const LightMap fine = SeenThroughVaryingAir(
            SharpLight(scene, fineWidth, fineHeight, MercuryFineness, left, top), fineWidth, fineHeight,
            spec.seeingPixels * MercuryFineness, processing.cornerSeeingPixels * MercuryFineness, corners);
        // 3. Averaged over each pixel, and the inner square put in place.
        const LightMap rows = ResizePass(fine, fineWidth, fineHeight, width, MercuryFineness, true);
        const LightMap pixels = ResizePass(rows, width, fineHeight, height, MercuryFineness, false);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                light[size_t(y) * spec.width + x] = pixels[size_t(y - top) * width + (x - left)];
    }
}

// The light as the picture's pixels take it in: seen through the air on a grid finer than the
// picture by the processing's resize factor, then averaged over each pixel.
LightMap PictureLight(const Scene& scene, const SampleSpec& spec, const std::vector<SamplePoint>& mercuries)
{
    const SampleProcessing& processing = spec.processing;
    const double fineness = processing.resize;
    if (fineness == 1) {
        LightMap light = SeenThroughVaryingAir(SharpLight(scene, spec.width, spec.height, 1), spec.width,
                                               spec.height, spec.seeingPixels, processing.cornerSeeingPixels);
        RefineAroundMercuries(scene, spec, mercuries, light);
        return light;
    }
    const int width = int(std::ceil(spec.width * fineness));
    const int height = int(std::ceil(spec.height * fineness));
    const LightMap fine = SeenThroughVaryingAir(SharpLight(scene, width, height, fineness), width, height,
                                                spec.seeingPixels * fineness, processing.cornerSeeingPixels * fineness);
    const LightMap rows = ResizePass(fine, width, height, spec.width, fineness, true);
    return ResizePass(rows, spec.width, height, spec.height, fineness, false);
}

// ---- grey levels ------------------------------------------------------------------------------

// Normally distributed numbers from a seed, the same on every machine (Box-Muller on a
// Mersenne twister, whose sequence the C++ standard fixes).
class NormalNoise {
public:
    explicit NormalNoise(uint64_t seed) : engine_(seed) {}

    double Next()
    {
        if (haveSpare_) {
            haveSpare_ = false;
            return spare_;
        }
        const double u1 = 1 - Uniform();   // (0, 1]
        const double u2 = Uniform();
        const double length = std::sqrt(-2 * std::log(u1));
        const double angle = 2 * Pi * u2;  // radians
        spare_ = length * std::sin(angle);
        haveSpare_ = true;
        return length * std::cos(angle);
    }

private:
    double Uniform()   // [0, 1)
    {
        return double(engine_() >> 11) * 0x1.0p-53;
    }

    std::mt19937_64 engine_;
    double spare_ = 0;
    bool haveSpare_ = false;
};

uint32_t Level(double value)
{
    return uint32_t(std::clamp(std::lround(value), 0L, 255L));
}

double Channel(double sky, double disc, double light)
{
    return sky + light * (disc - sky);
}

// light: the light map's value times the disc level.
uint32_t WarmPixel(double light, double noise, NormalNoise& random)
{
    const double red = Channel(WarmSky.red, WarmDisc.red, light) + noise * random.Next();
    const double green = Channel(WarmSky.green, WarmDisc.green, light) + noise * random.Next();
    const double blue = Channel(WarmSky.blue, WarmDisc.blue, light) + noise * random.Next();
    return 0xff000000u | (Level(red) << 16) | (Level(green) << 8) | Level(blue);
}

uint32_t GreyPixel(double light, double noise, NormalNoise& random)
{
    const uint32_t grey = Level(Channel(GreySky.red, GreyDisc.red, light) + noise * random.Next());
    return 0xff000000u | (grey << 16) | (grey << 8) | grey;
}

void Paint(const LightMap& light, const SampleSpec& spec, TBitmap& picture)
{
    picture.SetSize(spec.width, spec.height);
    NormalNoise random(spec.seed);
    const double noise = spec.noise;
    for (int y = 0; y < spec.height; ++y) {
        uint32_t* row = picture.ScanLine(y);
        for (int x = 0; x < spec.width; ++x) {
            const double value = light[size_t(y) * spec.width + x] * spec.discLevel;
            row[x] = spec.colour == SampleColour::Grey ? GreyPixel(value, noise, random)
                                                       : WarmPixel(value, noise, random);
        }
    }
}

double ChannelOf(const Rgb& colour, int channel)
{
    return channel == 0 ? colour.red : channel == 1 ? colour.green : colour.blue;
}

// A processed picture: each channel's linear level with its noise, gamma-encoded, then
// sharpened by the unsharp mask.
void PaintProcessed(const LightMap& light, const SampleSpec& spec, TBitmap& picture)
{
    const bool grey = spec.colour == SampleColour::Grey;
    const int channels = grey ? 1 : 3;
    const Rgb& disc = grey ? GreyDisc : WarmDisc;
    const Rgb& sky = grey ? GreySky : WarmSky;
    const SampleProcessing& processing = spec.processing;
    std::vector<LightMap> levels(channels, LightMap(light.size()));
    NormalNoise random(spec.seed);
    const double inverseGamma = 1 / processing.gamma;
    for (size_t at = 0; at < light.size(); ++at) {
        const double value = light[at] * spec.discLevel;
        for (int c = 0; c < channels; ++c) {
            const double linear = Channel(ChannelOf(sky, c), ChannelOf(disc, c), value) + spec.noise * random.Next();
            levels[c][at] = float(255 * std::pow(std::max(linear, 0.0) / 255, inverseGamma));
        }
    }
    if (processing.unsharpAmount > 0)
        for (LightMap& level : levels) {
            const LightMap blurred = SeenThroughAir(level, spec.width, spec.height, processing.unsharpRadius);
            for (size_t at = 0; at < level.size(); ++at)
                level[at] += float(processing.unsharpAmount * (level[at] - blurred[at]));
        }
    picture.SetSize(spec.width, spec.height);
    for (int y = 0; y < spec.height; ++y) {
        uint32_t* row = picture.ScanLine(y);
        for (int x = 0; x < spec.width; ++x) {
            const size_t at = size_t(y) * spec.width + x;
            const uint32_t red = Level(levels[0][at]);
            row[x] = grey ? 0xff000000u | (red << 16) | (red << 8) | red
                          : 0xff000000u | (red << 16) | (Level(levels[1][at]) << 8) | Level(levels[2][at]);
        }
    }
}

// ---- files ------------------------------------------------------------------------------------

bool EndsWithNoCase(const std::string& text, const std::string& ending)
{
    if (text.size() < ending.size())
        return false;
    return std::equal(ending.begin(), ending.end(), text.end() - ending.size(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

bool HasJpegEnding(const std::string& path)
{
    return EndsWithNoCase(path, ".jpg") || EndsWithNoCase(path, ".jpeg");
}

// Packed rows for the compressor: three bytes a pixel, or one for a grey picture.
std::vector<unsigned char> PackedRows(const TBitmap& picture, bool grey)
{
    const int components = grey ? 1 : 3;
    std::vector<unsigned char> bytes(size_t(picture.Width()) * picture.Height() * components);
    size_t at = 0;
    for (int y = 0; y < picture.Height(); ++y) {
        const uint32_t* row = picture.ScanLine(y);
        for (int x = 0; x < picture.Width(); ++x) {
            if (grey) {
                bytes[at++] = (row[x] >> 8) & 0xff;
            } else {
                bytes[at++] = (row[x] >> 16) & 0xff;
                bytes[at++] = (row[x] >> 8) & 0xff;
                bytes[at++] = row[x] & 0xff;
            }
        }
    }
    return bytes;
}


// libjpeg's scaling of its standard tables (JpegStandardLuminanceTable) to a quality, as
// jpeg_set_quality does it.
double QualityScale(int quality)
{
    return (quality < 50 ? 5000.0 / quality : 200.0 - 2 * quality) / 100;
}

// A luminance table of the given shape quantizing as coarsely as the standard one at quality:
// each entry's ratio to the standard entry averages to the standard table's own.
std::array<unsigned int, DCTSIZE2> ShapedLuminanceTable(SampleTables tables, int quality)
{
    const int* standard = JpegStandardLuminanceTable;
    std::array<double, DCTSIZE2> ratio{};
    double scale = 0;   // the standard table's mean ratio at this quality, as libjpeg rounds it
    for (int i = 0; i < DCTSIZE2; ++i) {
        const double entry = std::clamp(std::floor(standard[i] * QualityScale(quality) + 0.5), 1.0, 255.0);
        scale += entry / standard[i] / DCTSIZE2;
        // Flat: every entry alike, so its ratio goes as the standard's inverse; steep: the ratio
        // grows as the root of the standard entry, which is largest for the finest detail.
        ratio[i] = tables == SampleTables::Flat ? 1.0 / standard[i] : std::sqrt(double(standard[i]));
    }
    double mean = 0;
    for (double r : ratio)
        mean += r / DCTSIZE2;
    std::array<unsigned int, DCTSIZE2> table{};
    for (int i = 0; i < DCTSIZE2; ++i)
        table[i] = unsigned(std::clamp(std::lround(standard[i] * ratio[i] * scale / mean), 1L, 255L));
    return table;
}

// Compresses packed rows into a buffer that libjpeg allocates (*out, to be released with free).
// Only plain data lives in this frame, so libjpeg may leave it by longjmp on an error.
bool Compress(const unsigned char* rows, int width, int height, bool grey, int quality, SampleChroma chroma,
              const unsigned int* luminanceTable, unsigned char** out, unsigned long* outSize, char* message)
{
    jpeg_compress_struct cinfo;
    JpegErrorManager errors;
    cinfo.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = JpegLeaveOnError;
    if (setjmp(errors.escape)) {
        jpeg_destroy_compress(&cinfo);
        std::snprintf(message, JMSG_LENGTH_MAX, "%s", errors.message);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, out, outSize);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = grey ? 1 : 3;
    cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    if (luminanceTable)
        jpeg_add_quant_table(&cinfo, 0, luminanceTable, 100, TRUE);
    if (!grey && chroma != SampleChroma::Default) {
        // The luminance's sampling against the colours': 2 across for 4:2:2, 1 for 4:4:4.
        cinfo.comp_info[0].h_samp_factor = chroma == SampleChroma::Half ? 2 : 1;
        cinfo.comp_info[0].v_samp_factor = 1;
    }
    jpeg_start_compress(&cinfo, TRUE);
    const size_t rowBytes = size_t(width) * cinfo.input_components;
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<unsigned char*>(rows + cinfo.next_scanline * rowBytes);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

void WriteBytes(const std::string& path, const char* bytes, size_t size)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes, std::streamsize(size));
    file.close();
    if (!file)
        throw std::runtime_error("cannot write " + path);
}

// The luminance table to write in place of libjpeg's own, or none.
std::optional<std::array<unsigned int, DCTSIZE2>> LuminanceTableOf(SampleTables tables, int quality)
{
    if (tables == SampleTables::Standard)
        return std::nullopt;
    return ShapedLuminanceTable(tables, quality);
}

void SaveJpeg(const TBitmap& picture, bool grey, int quality, const SampleProcessing& processing,
              const std::string& path)
{
    const std::vector<unsigned char> rows = PackedRows(picture, grey);
    const auto table = LuminanceTableOf(processing.tables, quality);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    char message[JMSG_LENGTH_MAX] = {};
    const bool ok = Compress(rows.data(), picture.Width(), picture.Height(), grey, quality, processing.chroma,
                             table ? table->data() : nullptr, &buffer, &size, message);
    if (!ok) {
        std::free(buffer);
        throw std::runtime_error("cannot compress " + path + ": " + message);
    }
    try {
        WriteBytes(path, reinterpret_cast<const char*>(buffer), size);
    } catch (...) {
        std::free(buffer);
        throw;
    }
    std::free(buffer);
}

// The picture compressed at quality, in memory.
std::vector<unsigned char> CompressedPicture(const TBitmap& picture, bool grey, int quality,
                                             const SampleProcessing& processing)
{
    const std::vector<unsigned char> rows = PackedRows(picture, grey);
    const auto table = LuminanceTableOf(processing.tables, quality);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    char message[JMSG_LENGTH_MAX] = {};
    const bool ok = Compress(rows.data(), picture.Width(), picture.Height(), grey, quality, processing.chroma,
                             table ? table->data() : nullptr, &buffer, &size, message);
    std::vector<unsigned char> bytes;
    if (ok)
        bytes.assign(buffer, buffer + size);
    std::free(buffer);
    if (!ok)
        throw std::runtime_error(std::string("cannot compress the picture: ") + message);
    return bytes;
}

// Decodes JPEG bytes into packed RGB rows (grey pictures come out as RGB too). Only plain data
// lives in this frame, so libjpeg may leave it by longjmp on an error.
bool Decompress(const unsigned char* bytes, size_t size, unsigned char* rows, int width, int height, char* message)
{
    jpeg_decompress_struct cinfo;
    JpegErrorManager errors;
    cinfo.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = JpegLeaveOnError;
    if (setjmp(errors.escape)) {
        jpeg_destroy_decompress(&cinfo);
        std::snprintf(message, JMSG_LENGTH_MAX, "%s", errors.message);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    if (int(cinfo.output_width) != width || int(cinfo.output_height) != height) {
        jpeg_destroy_decompress(&cinfo);
        std::snprintf(message, JMSG_LENGTH_MAX, "decoded size differs");
        return false;
    }
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = rows + size_t(cinfo.output_scanline) * width * 3;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

void DecodeInto(const std::vector<unsigned char>& bytes, TBitmap& picture)
{
    const int width = picture.Width();
    const int height = picture.Height();
    std::vector<unsigned char> rows(size_t(width) * height * 3);
    char message[JMSG_LENGTH_MAX] = {};
    if (!Decompress(bytes.data(), bytes.size(), rows.data(), width, height, message))
        throw std::runtime_error(std::string("cannot decode the picture: ") + message);
    for (int y = 0; y < height; ++y) {
        uint32_t* row = picture.ScanLine(y);
        const unsigned char* from = rows.data() + size_t(y) * width * 3;
        for (int x = 0; x < width; ++x, from += 3)
            row[x] = 0xff000000u | (uint32_t(from[0]) << 16) | (uint32_t(from[1]) << 8) | from[2];
    }
}

// ---- truth as text ----------------------------------------------------------------------------

class TruthWriter {
public:
    TruthWriter() { out_.imbue(std::locale::classic()); }

    void Text(const char* key, const std::string& value) { out_ << key << " = " << value << '\n'; }

    void Number(const char* key, double value, int decimals)
    {
        out_ << key << " = " << std::fixed;
        out_.precision(decimals);
        out_ << value << '\n';
    }

    void Integer(const char* key, long long value) { out_ << key << " = " << value << '\n'; }

    void Point(const std::string& name, SamplePoint point)
    {
        Number((name + "_x").c_str(), point.x, 4);
        Number((name + "_y").c_str(), point.y, 4);
    }

    std::string Result() const { return out_.str(); }

private:
    std::ostringstream out_;
};

} // namespace

SampleTruth SampleGeometry(const SampleSpec& spec)
{
    CheckSpec(spec);
    SampleTruth truth;
    CopySettings(spec, truth);
    const bool twoSuns = spec.exposure == SampleExposure::Double;
    truth.shiftPixels = twoSuns ? ShiftPixels(spec) : 0;
    truth.sunCentres = SunCentres(spec, truth.shiftPixels);
    truth.mercuryRadius = MercuryRadius(spec);
    const double mercuryDirection = spec.psiDegrees + spec.thetaDegrees;   // degrees
    truth.mercuryCentres.push_back(Step(truth.sunCentres[0], spec.rho * spec.sunRadius, mercuryDirection));
    if (twoSuns) {
        const double direction2 = spec.psiDegrees + spec.theta2Degrees.value_or(spec.thetaDegrees);  // degrees
        truth.mercuryCentres.push_back(Step(truth.sunCentres[1], spec.rho2.value_or(spec.rho) * spec.sunRadius,
                                            direction2));
    }

    truth.psiDegrees = twoSuns ? DirectionDegrees(truth.sunCentres[0], truth.sunCentres[1]) : spec.psiDegrees;
    const SamplePoint sun = truth.sunCentres[0];
    const SamplePoint mercury = truth.mercuryCentres[0];
    truth.rho = std::hypot(mercury.x - sun.x, mercury.y - sun.y) / spec.sunRadius;
    truth.thetaDegrees = ThetaDegrees(truth);
    truth.xPrime = truth.rho * std::cos(truth.thetaDegrees * RadiansPerDegree);
    truth.yPrime = truth.rho * std::sin(truth.thetaDegrees * RadiansPerDegree);
    truth.rho2 = truth.rho;
    truth.theta2Degrees = truth.thetaDegrees;
    truth.mercury2Moved = twoSuns && (spec.rho2 || spec.theta2Degrees);
    if (twoSuns) {
        const SamplePoint sun2 = truth.sunCentres[1];
        const SamplePoint mercury2 = truth.mercuryCentres[1];
        truth.rho2 = std::hypot(mercury2.x - sun2.x, mercury2.y - sun2.y) / spec.sunRadius;
        truth.theta2Degrees = DirectionDegrees(sun2, mercury2) - truth.psiDegrees;
    }
    truth.xPrime2 = truth.rho2 * std::cos(truth.theta2Degrees * RadiansPerDegree);
    truth.yPrime2 = truth.rho2 * std::sin(truth.theta2Degrees * RadiansPerDegree);

    // The positions above are those on the unsqueezed Sun; the picture shows them squeezed.
    const Squeeze squeeze = SqueezeOf(spec);
    for (size_t k = 0; k < truth.sunCentres.size(); ++k) {
        const SamplePoint centre = truth.sunCentres[k];
        truth.mercuryCentres[k] = squeeze.Apply(centre, truth.mercuryCentres[k], false);
        truth.limbOutside.push_back(ShareOutside(centre, spec.sunRadius, squeeze, spec.width, spec.height));
        std::vector<SamplePoint> spots;
        for (const SampleSpot& spot : spec.spots)
            spots.push_back(squeeze.Apply(centre, Step(centre, spot.rho * spec.sunRadius, spot.directionDegrees), false));
        truth.spotCentres.push_back(spots);
    }
    return truth;
}

namespace {

Scene MakeScene(const SampleSpec& spec, const SampleTruth& truth)
{
    Scene scene;
    scene.suns = truth.sunCentres;
    scene.squeeze = SqueezeOf(spec);
    for (size_t k = 0; k < truth.sunCentres.size(); ++k)
        scene.mercuries.push_back(scene.squeeze.Apply(truth.sunCentres[k], truth.mercuryCentres[k], true));
    scene.sunRadius = truth.sunRadius;
    scene.mercuryRadius = truth.mercuryRadius;
    scene.limbDarkening = spec.limbDarkening;
    scene.limbLaw = spec.limbLaw;
    scene.spots = spec.spots;
    for (const SampleSpot& spot : spec.spots)
        scene.spotPlaces.push_back(PlaceSpot(spot));
    scene.skyGradient = spec.skyGradient;
    const double direction = spec.skyGradientDegrees * RadiansPerDegree;   // radians
    scene.gradientX = std::cos(direction);
    scene.gradientY = -std::sin(direction);
    const double corners[4] = {0, (spec.width - 1) * scene.gradientX, (spec.height - 1) * scene.gradientY,
                               (spec.width - 1) * scene.gradientX + (spec.height - 1) * scene.gradientY};
    scene.gradientLow = *std::min_element(corners, corners + 4);
    scene.gradientHigh = std::max(*std::max_element(corners, corners + 4), scene.gradientLow + 1);
    scene.scatteredLight = spec.scatteredLight;
    scene.scatteredLightScale = spec.scatteredLightScale * spec.sunRadius;
    return scene;
}

} // namespace

SampleTruth RenderSample(const SampleSpec& spec, TBitmap& picture)
{
    const SampleTruth truth = SampleGeometry(spec);
    const Scene scene = MakeScene(spec, truth);
    const LightMap light = PictureLight(scene, spec, truth.mercuryCentres);
    if (spec.processing.Any())
        PaintProcessed(light, spec, picture);
    else
        Paint(light, spec, picture);
    return truth;
}

SampleTruth WriteSample(const SampleSpec& spec, const std::string& path)
{
    TBitmap picture;
    SampleTruth truth = RenderSample(spec, picture);
    truth.pictureFile = path;
    if (HasJpegEnding(path))
        SaveJpeg(picture, spec.colour == SampleColour::Grey, spec.quality, spec.processing, path);
    else
        picture.SaveToFile(path);
    const std::string text = TruthText(truth);
    WriteBytes(path + ".truth.txt", text.data(), text.size());
    return truth;
}

SampleTruth RenderSampleThroughJpeg(const SampleSpec& spec, TBitmap& picture, std::vector<unsigned char>& file)
{
    const SampleTruth truth = RenderSample(spec, picture);
    file = CompressedPicture(picture, spec.colour == SampleColour::Grey, spec.quality, spec.processing);
    DecodeInto(file, picture);
    return truth;
}

SampleTruth RenderSampleThroughJpeg(const SampleSpec& spec, TBitmap& picture)
{
    std::vector<unsigned char> file;
    return RenderSampleThroughJpeg(spec, picture, file);
}

double SolarLimbLight(double mu)
{
    // Neckel & Labs (1994), "Solar limb darkening 1986-1990 (303 to 1099 nm)", Solar Physics
    // 153, 91-114, table of the coefficients A0..A5 of I(mu)/I(1) = sum Ak mu^k; the row for
    // 559.95 nm, the middle of the visible light. They add up to 1 (the disc centre).
    constexpr double A[6] = {0.26892, 1.34319, -1.58427, 1.91271, -1.31350, 0.37295};
    const double m = std::clamp(mu, 0.0, 1.0);
    return A[0] + m * (A[1] + m * (A[2] + m * (A[3] + m * (A[4] + m * A[5]))));
}

void MakeRealistic(SampleSpec& spec)
{
    spec.limbLaw = SampleLimbLaw::Solar;
    spec.seeingPixels = 1.5;
    // The disc about half as bright as the pixels allow, so that where the two images of a
    // double exposure overlap their sum stays unclipped; the noise 1 % of the disc centre's level.
    spec.discLevel = 0.55;
    spec.noise = 0.01 * spec.discLevel * (WarmDisc.red + WarmDisc.green + WarmDisc.blue) / 3;
    spec.quality = 90;
    spec.mercuryMinimumRadius = 0;
    // A large spot group well inside the disc and a smaller spot near the limb.
    spec.spots = {SampleSpot{0.45, 115, 0.012, 0.028, 0.22, 0.72, 1},
                  SampleSpot{0.93, -40, 0.008, 0.019, 0.28, 0.78, 2}};
    spec.skyGradient = 0.03;
    spec.skyGradientDegrees = 30;
    spec.scatteredLight = 0.02;
    spec.scatteredLightScale = 0.15;
}

SampleSpec RealisticSampleSpec()
{
    SampleSpec spec;
    MakeRealistic(spec);
    return spec;
}

void MakePhonePhotograph(SampleSpec& spec)
{
    MakeRealistic(spec);
    spec.exposure = SampleExposure::Single;
    spec.width = 800;
    spec.height = 793;
    spec.sunRadius = 385;
    spec.sunX.reset();
    spec.sunY.reset();
    spec.seeingPixels = 1.3;
    spec.discLevel = 0.9;
    spec.noise = 0.02 * spec.discLevel * (WarmDisc.red + WarmDisc.green + WarmDisc.blue) / 3;
    spec.quality = 85;
    spec.skyGradient = 0.05;
    spec.scatteredLight = 0.03;
    spec.processing.resize = 1.6;
    spec.processing.cornerSeeingPixels = 2;
    spec.processing.gamma = 2.2;
    spec.processing.unsharpAmount = 0.6;
    spec.processing.unsharpRadius = 1.5;
    spec.processing.chroma = SampleChroma::Default;
}

std::string TruthText(const SampleTruth& truth)
{
    const bool twoSuns = truth.exposure == SampleExposure::Double;
    TruthWriter out;
    if (!truth.pictureFile.empty())
        out.Text("picture", truth.pictureFile);
    out.Integer("width", truth.width);
    out.Integer("height", truth.height);
    out.Text("exposure", twoSuns ? "double" : "single");
    out.Integer("sun_images", twoSuns ? 2 : 1);
    for (size_t k = 0; k < truth.sunCentres.size(); ++k)
        out.Point("sun" + std::to_string(k + 1), truth.sunCentres[k]);
    out.Number("sun_radius", truth.sunRadius, 4);
    for (size_t k = 0; k < truth.mercuryCentres.size(); ++k)
        out.Point("mercury" + std::to_string(k + 1), truth.mercuryCentres[k]);
    out.Number("mercury_radius", truth.mercuryRadius, 4);
    if (twoSuns)
        out.Number("shift", truth.shiftPixels, 4);
    out.Number("psi", truth.psiDegrees, 6);
    out.Number("rho'", truth.rho, 6);
    out.Number("theta'", truth.thetaDegrees, 6);
    out.Number("x'", truth.xPrime, 6);
    out.Number("y'", truth.yPrime, 6);
    if (truth.mercury2Moved) {
        out.Number("rho2'", truth.rho2, 6);
        out.Number("theta2'", truth.theta2Degrees, 6);
        out.Number("x2'", truth.xPrime2, 6);
        out.Number("y2'", truth.yPrime2, 6);
    }
    if (twoSuns) {
        out.Number("rhoS", truth.sunAngularRadiusArcmin, 6);
        out.Number("declination", truth.declinationDegrees, 6);
        out.Integer("time_difference", truth.timeDifferenceSeconds);
    }
    out.Text("time", truth.time);
    out.Number("noise", truth.noise, 3);
    out.Text("seed", std::to_string(truth.seed));
    // What only a realistic sample has.
    if (truth.solarLimbDarkening)
        out.Text("limb_darkening", "Neckel & Labs 1994, 559.95 nm");
    if (truth.skyGradient > 0)
        out.Number("sky_gradient", truth.skyGradient, 4);
    if (truth.scatteredLight > 0)
        out.Number("scattered_light", truth.scatteredLight, 4);
    if (!truth.processing.empty())
        out.Text("processing", truth.processing);
    if (truth.squeeze > 0) {
        out.Number("squeeze", truth.squeeze, 6);
        out.Number("squeeze_direction", truth.squeezeDegrees, 4);
    }
    for (size_t k = 0; k < truth.limbOutside.size(); ++k)
        if (truth.limbOutside[k] > 0)
            out.Number(("sun" + std::to_string(k + 1) + "_limb_outside").c_str(), truth.limbOutside[k], 4);
    for (size_t k = 0; k < truth.spotCentres.size(); ++k)
        for (size_t j = 0; j < truth.spotCentres[k].size(); ++j)
            out.Point("sun" + std::to_string(k + 1) + "_spot" + std::to_string(j + 1), truth.spotCentres[k][j]);
    return out.Result();
}

bool SunsInsidePicture(const SampleTruth& truth)
{
    for (SamplePoint sun : truth.sunCentres) {
        const double r = truth.sunRadius;
        if (sun.x - r < -0.5 || sun.y - r < -0.5 || sun.x + r > truth.width - 0.5 || sun.y + r > truth.height - 0.5)
            return false;
    }
    return true;
}
