#pragma once
// Sample photographs of a Mercury transit with known truth.
//
// A sample is a single exposure (one image of the Sun with Mercury in front of it) or a double
// exposure taken with the telescope drive stopped: two images of the Sun, the second shifted by
// the Earth's rotation during the time between the exposures, each with its own Mercury. The
// solar disc is limb-darkened, its edge anti-aliased and the whole picture seen through a
// little Gaussian seeing; Gaussian noise can be added. The same parameters and seed always
// give the same pixels and the same file bytes.
//
// Picture coordinates: full-size pixels, x to the right, y downwards, the centre of the top-left
// pixel at (0, 0). Directions: degrees counter-clockwise from the picture's +x axis with y
// pointing up.
//
// The defaults are the 2016-05-09 transit at 12:00 UT, photographed with north up and west to
// the right: the Sun's angular radius 15.84' shown with 400 pixels, declination +17.5°, 150 s
// between the exposures, and Mercury 48 minutes after first contact, near the east limb: rho'
// 0.82 at position angle 88° from north through east, which is theta' 178° from the westward
// shift. Mercury stands at the same place on both Sun images; in truth it moves about 4" a
// minute against the Sun.
//
// A realistic photograph (RealisticSampleSpec, or MakeRealistic on any spec) adds what a
// telescope shows besides: the real Sun's limb darkening, sunspots (the same on both Sun images,
// since it is the same Sun), a sky that brightens across the picture, light scattered around the
// Sun, stronger seeing, 1 % noise and Mercury at its true size. Every one of these is off in a
// default SampleSpec, whose pictures stay as they always were.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TBitmap;

enum class SampleExposure { Single, Double };
enum class SampleColour { Warm, Grey };

// How the disc darkens towards the limb: the linear law I(mu) = 1 - u (1 - mu) with u from
// SampleSpec::limbDarkening, the Sun's measured law in visible light (Neckel & Labs 1994 at
// 560 nm, see SolarLimbLight), or the power law I(mu) = mu^a with a from
// SampleSpec::limbDarkening (no step at the edge at all).
enum class SampleLimbLaw { Linear, Solar, Power };

// The chroma subsampling of a colour JPEG file: libjpeg's default (4:2:0, the colours at half
// the resolution across and down), 4:2:2 (half across) or 4:4:4 (full).
enum class SampleChroma { Default, Half, Full };

// The JPEG file's luminance quantization table: libjpeg's standard one scaled to the quality, or
// one of another shape, as other encoders have them, that quantizes as coarsely on the whole (the
// same mean ratio to the standard table, which the fits read as the quantization's scale): flat,
// every entry alike (the finest detail kept better, the coarse worse), or steep, the finest
// detail quantized coarser still.
enum class SampleTables { Standard, Flat, Steep };

// What a phone or a compact camera does to a picture after the light falls on it, each step
// off by default: the scene is seen finer than the picture and resized down, the blur grows
// towards the corners, the light is gamma-encoded and sharpened by an unsharp mask, and the
// JPEG file keeps the colours at a lower resolution.
struct SampleProcessing {
    // The scene rendered this many times finer and resized down to the picture by averaging
    // over each pixel's area (1: rendered at the picture's size).
    double resize = 1;
    // The seeing blur's standard deviation at the picture's corners, pixels; it grows from
    // SampleSpec::seeingPixels at the centre with the square of the distance (0: even).
    double cornerSeeingPixels = 0;
    // Levels encoded as 255 (linear / 255)^(1 / gamma) (1: linear).
    double gamma = 1;
    // Unsharp mask on the encoded levels: level + amount (level - level blurred by a Gaussian of
    // standard deviation unsharpRadius pixels) (amount 0: none).
    double unsharpAmount = 0;
    double unsharpRadius = 1.5;
    SampleChroma chroma = SampleChroma::Default;
    SampleTables tables = SampleTables::Standard;

    bool Any() const { return resize != 1 || cornerSeeingPixels > 0 || gamma != 1 || unsharpAmount > 0; }
};

// Mercury's apparent radius, arc seconds, and the least radius a sample gives it by default,
// pixels.
inline constexpr double MercuryAngularRadiusArcsec = 6.035;
inline constexpr double MercuryMinimumRadiusPixels = 1.5;

// A sunspot: a dark umbra inside a grey penumbra, both with irregular outlines, lying on the
// solar sphere (foreshortened towards the limb, cut off where it passes behind the limb).
struct SampleSpot {
    double rho = 0.5;                 // where its centre is seen: distance from the Sun's centre, solar radii
    double directionDegrees = 0;      // direction from the Sun's centre, counter-clockwise from +x, y up
    double umbraRadius = 0.01;        // mean radius seen face-on, solar radii
    double penumbraRadius = 0.022;    // solar radii
    double umbraLight = 0.25;         // share of the surrounding photosphere's light
    double penumbraLight = 0.75;
    int shape = 0;                    // chooses one of many irregular outlines
};

struct SampleSpec {
    int width = 2400;                          // picture size, pixels
    int height = 1400;
    SampleExposure exposure = SampleExposure::Double;

    double sunRadius = 400;                    // pixels
    double sunAngularRadiusArcmin = 15.84;     // the Sun's apparent radius, arc minutes
    // Centre of the (first) Sun, pixels; a coordinate not given centres the Sun images as a
    // group along that axis.
    std::optional<double> sunX;
    std::optional<double> sunY;

    double declinationDegrees = 17.5;          // the Sun's declination
    int timeDifferenceSeconds = 150;           // between the two exposures, seconds of time
    std::string time = "12:00:00";             // exposure time UT, hh:mm:ss (reported only)
    // Direction of the shift from Sun 1 to Sun 2; for a single exposure the reference direction,
    // i.e. the rotation angle to be entered for the picture.
    double psiDegrees = 0;

    double rho = 0.82;                         // Mercury's distance from the Sun's centre, solar radii
    double thetaDegrees = 178;                 // Mercury's position angle, counter-clockwise from psi
    // Mercury on the second Sun image of a double exposure, where it differs from the first (it
    // moves about 4" a minute against the Sun): rho' and theta' against Sun 2.
    std::optional<double> rho2;
    std::optional<double> theta2Degrees;

    double limbDarkening = 0.6;                // u in I(mu) = 1 - u (1 - mu)
    SampleLimbLaw limbLaw = SampleLimbLaw::Linear;
    double seeingPixels = 0.5;                 // standard deviation of the seeing blur, pixels
    SampleColour colour = SampleColour::Warm;
    double noise = 2;                          // standard deviation of the noise, grey levels
    int quality = 90;                          // JPEG quality, 1 to 100
    uint64_t seed = 20160509;

    // Brightness of the disc: the disc colour's distance above the sky scaled by this (1 as the
    // defaults; a realistic double exposure keeps the sum of two overlapping images unclipped).
    double discLevel = 1;
    double mercuryAngularRadiusArcsec = MercuryAngularRadiusArcsec;
    double mercuryMinimumRadius = MercuryMinimumRadiusPixels;   // pixels; 0 for Mercury's true size
    // Spots on every Sun image, at the same place relative to its centre.
    std::vector<SampleSpot> spots;
    // Sky light rising evenly across the picture from 0 to skyGradient (a share of the light
    // at the disc centre) in the direction skyGradientDegrees (counter-clockwise from +x, y up).
    double skyGradient = 0;
    double skyGradientDegrees = 0;
    // Light scattered around each Sun image: scatteredLight (share of the disc centre's light)
    // over the disc and at the limb, falling to half at scatteredLightScale solar radii beyond it.
    double scatteredLight = 0;
    double scatteredLightScale = 0.1;
    // Refraction near the horizon squeezes each Sun image about its centre, with its Mercury and
    // spots, by this share (about 0.004 at 15 degrees altitude, 0.03 at 7) along the direction
    // squeezeDegrees of its short axis (counter-clockwise from +x, y up; 90 is the vertical).
    // The shift between the images of a double exposure stays as the drift makes it.
    double squeeze = 0;
    double squeezeDegrees = 90;
    SampleProcessing processing;
};

struct SamplePoint {
    double x = 0;                              // pixels, to the right
    double y = 0;                              // pixels, downwards
};

// What a perfect measurement of the sample gives.
struct SampleTruth {
    std::string pictureFile;                   // as written; empty when only rendered
    int width = 0;
    int height = 0;
    SampleExposure exposure = SampleExposure::Double;
    std::vector<SamplePoint> sunCentres;       // one per exposure
    double sunRadius = 0;                      // pixels
    std::vector<SamplePoint> mercuryCentres;   // Mercury k lies on Sun k
    double mercuryRadius = 0;                  // pixels
    double shiftPixels = 0;                    // distance from Sun 1 to Sun 2; 0 for a single exposure
    // Reference direction: from Sun 1's centre to Sun 2's, in (-180, 180]; for a single
    // exposure the rotation angle of the picture.
    double psiDegrees = 0;
    double rho = 0;                            // rho', solar radii
    // theta' as the measurement states it: Mercury's direction from the Sun's centre, in
    // (-180, 180], minus psi; for a single exposure brought once into [0, 360].
    double thetaDegrees = 0;
    double xPrime = 0;                         // rho' cos theta', solar radii
    double yPrime = 0;                         // rho' sin theta', solar radii
    // The same for Mercury 2 against Sun 2 (equal to the above unless the spec sets rho2 or
    // theta2Degrees); theta' not reduced, as the measurement states it for a double exposure.
    bool mercury2Moved = false;                // the spec placed Mercury 2 on its own
    double rho2 = 0;                           // solar radii
    double theta2Degrees = 0;
    double xPrime2 = 0;
    double yPrime2 = 0;
    double sunAngularRadiusArcmin = 0;
    double declinationDegrees = 0;
    int timeDifferenceSeconds = 0;
    std::string time;
    double noise = 0;
    uint64_t seed = 0;
    // Share of each Sun's limb (by length) that lies outside the picture, one per exposure.
    std::vector<double> limbOutside;
    // Centres of the spots as seen, pixels: spotCentres[k][j] is spot j on Sun k.
    std::vector<std::vector<SamplePoint>> spotCentres;
    bool solarLimbDarkening = false;           // the Sun's measured law rather than the linear one
    double skyGradient = 0;
    double scatteredLight = 0;
    // The squeeze of every Sun image (0 round) and the direction of its short axis, degrees.
    // rho', theta', x', y' above are those of the unsqueezed Sun; the centres are where the
    // images lie on the picture.
    double squeeze = 0;
    double squeezeDegrees = 90;
    std::string processing;                    // what the camera did, in words; empty for nothing
};

// The Sun's apparent drift with the drive stopped, arc seconds per second of time, at the
// celestial equator.
inline constexpr double DriftArcsecPerSecond = 15;

// Where the Suns and Mercuries of a sample lie, without rendering anything. Throws
// std::invalid_argument for parameters that make no picture: a size below 1 or above
// 30000 pixels, a Sun radius not above 0, a negative rho', noise or seeing, a quality outside
// 1 to 100, a time not of the form hh:mm:ss, and for a double exposure a time difference not
// above 0 or a declination not inside (-90, 90); also for a Mercury radius not above 0, a
// negative minimum radius, sky light or scattered light, a scattered-light scale not above 0,
// and a spot with radii not above 0, a penumbra smaller than its umbra, light outside 0 to 1 or
// a centre beyond the limb; a squeeze outside 0 to 0.2, a power law's exponent not above 0, and
// processing outside what a camera does (resize 1 to 8, gamma 0.2 to 5, unsharp amount 0 to 5
// with a radius above 0, a corner blur below 0).
SampleTruth SampleGeometry(const SampleSpec& spec);

// Renders the sample into picture (resized to the sample's size). Throws as SampleGeometry.
SampleTruth RenderSample(const SampleSpec& spec, TBitmap& picture);

// Renders the sample, compresses it as JPEG at spec.quality and decodes it again, all in memory:
// the pixels a program reading the JPEG file at full size gets. Throws as SampleGeometry, and
// std::runtime_error when libjpeg fails.
SampleTruth RenderSampleThroughJpeg(const SampleSpec& spec, TBitmap& picture);
// The same, with the JPEG file's bytes in file.
SampleTruth RenderSampleThroughJpeg(const SampleSpec& spec, TBitmap& picture, std::vector<unsigned char>& file);

// The Sun's light at mu = cos(angle from the disc centre), 1 at the disc centre: the fifth-order
// polynomial of Neckel & Labs (1994), Solar Physics 153, 91-114, at 559.95 nm.
double SolarLimbLight(double mu);

// Switches on every realism feature (limb law, spots, sky gradient, scattered light, seeing 1.5
// pixels, 1 % noise, Mercury's true size), leaving size, geometry and seed as they are.
void MakeRealistic(SampleSpec& spec);
// The default transit photograph made realistic.
SampleSpec RealisticSampleSpec();
// A realistic single exposure as a phone photographs a projection of the Sun: 800 x 793
// pixels, the Sun's radius 385 pixels, a blur of 1.3 pixels growing to 2 at the corners, the
// picture resized from 1.6 times its size, gamma 2.2, sharpened (amount 0.6, radius 1.5), 2 %
// noise, JPEG quality 85 with the colours at half resolution; leaves the geometry's angles,
// Mercury's place and the seed as they are.
void MakePhonePhotograph(SampleSpec& spec);

// Renders the sample and writes it to path (UTF-8): a JPEG file when the name ends in ".jpg" or
// ".jpeg" (any case), else a 24-bit BMP file; and the truth beside it as path + ".truth.txt".
// Throws std::invalid_argument as SampleGeometry and std::runtime_error when a file cannot be
// written.
SampleTruth WriteSample(const SampleSpec& spec, const std::string& path);

// The truth as ASCII text, one "key = value" line each.
std::string TruthText(const SampleTruth& truth);

// True when every Sun disc lies wholly inside the picture.
bool SunsInsidePicture(const SampleTruth& truth);
