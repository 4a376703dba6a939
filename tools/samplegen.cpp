// Writes a sample photograph of a Mercury transit with its truth file beside it, and prints the
// truth. Without options it writes the double exposure of 2016-05-09, 12:00 UT, as
// Hannover1200.jpg in the current folder. With --series it writes a whole series of
// photographs along the transit's path instead, with the path's truth.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>

#include "core/capturetime.h"
#include "series/seriesprediction.h"
#include "core/picturefile.h"
#include "tools/exif.h"
#include "tools/samples.h"
#include "tools/seriessamples.h"

namespace {

// Collects the command line in one Settings record, then writes either a single picture through
// WriteSample or a series through WriteSeries. ParseArguments passes the arguments from left to
// right to ApplyOption, which finds a setter by the option's name; the setters write straight into
// the record, so a later option changes what an earlier one left. In both modes the picture is
// written first and WriteExif then edits that file on disk. The text below is only printed, not
// read by the parser, so its option names and defaults have to be kept in step with the tables and
// structs by hand.
const char* const Usage = R"(Usage: samplegen [options]

Writes a transit photograph (JPEG when the name ends in .jpg or .jpeg, else BMP) and its truth
as FILE.truth.txt, making missing folders, and prints the truth. Pixel coordinates: x to the right, y downwards, the
centre of the top-left pixel at 0, 0. Directions: degrees counter-clockwise from +x, y up.

  --output FILE            picture to write                          [Hannover1200.jpg]
  --single                 one Sun image
  --double                 two Sun images, drive stopped             [default]
  --width W, --height H    picture size, pixels                      [2400, 1400]
  --sun-radius PX          the Sun's radius, pixels                  [400]
  --angular-radius ARCMIN  the Sun's apparent radius, arc minutes    [15.84]
  --sun-x X, --sun-y Y     centre of (the first) Sun, pixels         [Suns centred]
  --declination DEG        the Sun's declination, degrees            [17.5]
  --time-difference S      seconds between the exposures             [150]
  --time HH:MM:SS          exposure time UT (reported only)          [12:00:00]
  --psi DEG                direction of the shift; for a single
                           exposure the picture's rotation angle     [0]
  --rho R                  Mercury's distance from the centre,
                           solar radii                               [0.82]
  --theta DEG              Mercury's position angle from psi         [178]
  --rho2 R, --theta2 DEG   Mercury on Sun 2 of a double exposure     [as Mercury 1]
  --limb-darkening U       I(mu) = 1 - U (1 - mu)                    [0.6]
  --seeing PX              standard deviation of the seeing, pixels  [0.5]
  --grey                   grey picture instead of a yellowish one
  --noise SIGMA            noise, grey levels                        [2]
  --quality Q              JPEG quality, 1 to 100                    [90]
  --seed N                 seed of the noise                         [20160509]

A realistic photograph (give --realistic first; the options after it change it further):
  --realistic              the Sun's measured limb darkening, two spots, sky gradient,
                           scattered light, seeing 1.5, 1 % noise, Mercury's true size
  --limb-law LAW           linear (I = 1 - U (1 - mu)), solar
                           (Neckel & Labs 1994, 560 nm) or power
                           (I = mu^U, U from --limb-darkening)       [linear]
  --disc-level L           brightness of the disc, share of full; above
                           1 overexposed, clipped at the top         [1]
  --spot RHO,DIR,U,P       add a spot at RHO solar radii in the direction DIR degrees,
                           umbra and penumbra radii U and P in solar radii; repeatable
  --no-spots               remove every spot
  --sky-gradient F         sky light rising across the picture to F of
                           the disc centre's light                   [0]
  --sky-direction DEG      direction in which it rises               [0]
  --scattered-light F      light scattered around the Sun, share of
                           the disc centre's light at the limb       [0]
  --scattered-scale R      beyond the limb where it falls to half,
                           solar radii                               [0.1]
  --mercury-radius ARCSEC  Mercury's apparent radius, arc seconds    [6.035]
  --mercury-minimum PX     Mercury's least radius, pixels; 0 for its
                           true size                                 [1.5]
  --squeeze S              every Sun image squeezed by the share S about its
                           centre, as refraction does near the horizon [0]
  --squeeze-direction DEG  direction of the squeezed (short) axis     [90]

A phone's or compact camera's processing (give --phone first for a phone's photograph of a
projection: 800 x 793 pixels, Sun radius 385, the values in brackets after it):
  --phone                  a realistic single exposure processed as below
  --resize F               the scene seen F times finer, then resized
                           down to the picture                       [1; 1.6]
  --corner-seeing PX       the blur at the picture's corners         [even; 2]
  --gamma G                levels encoded with gamma G (a JPEG's
                           EXIF data then says sRGB)                 [1; 2.2]
  --unsharp AMOUNT         unsharp mask of this amount               [0; 0.6]
  --unsharp-radius PX      its blur, pixels                          [1.5]
  --chroma C               JPEG colours 420, 422 or 444              [420]
  --jpeg-tables T          the JPEG file's luminance table: standard,
                           flat or steep, as coarse on the whole     [standard]
  --help                   this text

A series along a transit's path as the ephemeris gives it (the options above set the pictures;
rho, theta, time, the Sun's and Mercury's sizes and the declination come from the path):
  --series FOLDER          write series01.jpg, series02.jpg, ... and series.truth.txt there
  --transit DATE           the transit under way on that UT date, YYYY-MM-DD
                           (2016 and 2019 stand for 2016-05-09 and 2019-11-11) [2016-05-09]
  --site LAT,LON[,H]       seen from that place (degrees north, east; metres)
                           instead of the Earth's centre
  --interval S             seconds between photographs               [1200]
  --count N                N photographs from second to third contact instead
  --from hh:mm:ss          the first photograph at this UT time      [contact II]
  --to hh:mm:ss            none after this UT time                   [contact III]
  --jitter PX              the Sun's place varies by up to PX        [40]
  --mirrored               pictures through a star diagonal (north at -y')

The camera's clock in the JPEG files' EXIF data (DateTimeOriginal, OffsetTimeOriginal):
  --exif-offset +HH:MM     the camera's clock runs this far ahead of UT; a series' photographs
                           get their own times
  --exif-date YYYY-MM-DD   the UT date                               [the transit's, or 2016-05-09]
  --no-exif-offset         leave OffsetTimeOriginal out (the clock's offset must be given then)
)";

// A type of its own lets main tell a mistyped command line from a failure while writing: thrown
// during parsing, it brings the usage text and exit code 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Reads the text with std::from_chars, which ignores the locale: the decimal sign is a point
// whatever the system's language. It skips no leading blanks and takes no leading plus sign, so "
// 5" and "+5" are refused while "-5" and "1e3" pass.
double ToReal(const std::string& option, const std::string& text)
{
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end pointer has to reach the end of the text, otherwise "12px" would pass as 12. An
    // empty text and a number out of double's range come back as an error code.
    if (error != std::errc() || end != text.data() + text.size())
        throw UsageError(option + " wants a number, not \"" + text + "\"");
    return value;
}

// The integer counterpart of ToReal, with the type chosen by the caller: int for sizes and counts,
// uint64_t for the seed. A number that does not fit the type is refused rather than wrapped, and
// an unsigned type takes no minus sign.
template <typename Integer>
Integer ToInteger(const std::string& option, const std::string& text)
{
    Integer value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The parse stops at the first character that is no digit, so "2.5" ends at the point and is
    // refused instead of being cut to 2.
    if (error != std::errc() || end != text.data() + text.size())
        throw UsageError(option + " wants a whole number, not \"" + text + "\"");
    return value;
}

// "RHO,DIR,U,P" as a spot with the usual light of umbra and penumbra; the shape follows the
// number of spots before it.
SampleSpot ToSpot(const std::string& option, const std::string& text, int index)
{
    double numbers[4] = {};
    size_t start = 0;
    // The first three numbers end at a comma, the fourth at the end of the text. Fewer than three
    // commas are caught here; a fifth number stays in the last piece, so that "0.5,30,0.02,0.05,1"
    // hands "0.05,1" to ToReal, which refuses it.
    for (int i = 0; i < 4; ++i) {
        const size_t comma = i < 3 ? text.find(',', start) : text.size();
        if (comma == std::string::npos)
            throw UsageError(option + " wants RHO,DIR,U,P, not \"" + text + "\"");
        numbers[i] = ToReal(option, text.substr(start, comma - start));
        start = comma + 1;
    }
    SampleSpot spot;
    spot.rho = numbers[0];
    spot.directionDegrees = numbers[1];
    spot.umbraRadius = numbers[2];
    spot.penumbraRadius = numbers[3];
    // The caller passes the count of spots so far plus one: the first spot of an empty list gets
    // shape 1, the next one shape 2. The same spots given in another order therefore get other
    // shapes.
    spot.shape = index;
    return spot;
}

// The names are compared exactly, capitals included. An unknown name throws instead of falling
// back on a default, so that a typing error cannot yield a picture with another law than the one
// asked for.
SampleLimbLaw ToLimbLaw(const std::string& option, const std::string& text)
{
    if (text == "linear")
        return SampleLimbLaw::Linear;
    if (text == "solar")
        return SampleLimbLaw::Solar;
    if (text == "power")
        return SampleLimbLaw::Power;
    throw UsageError(option + " wants linear, solar or power, not \"" + text + "\"");
}

// Works like ToLimbLaw: an exact name or a UsageError.
SampleTables ToTables(const std::string& option, const std::string& text)
{
    if (text == "standard")
        return SampleTables::Standard;
    if (text == "flat")
        return SampleTables::Flat;
    if (text == "steep")
        return SampleTables::Steep;
    throw UsageError(option + " wants standard, flat or steep, not \"" + text + "\"");
}

// The three digits are compared as text, not as a number, so "0420" is refused. 420 stands for the
// enumeration's Default, the others for Half and Full.
SampleChroma ToChroma(const std::string& option, const std::string& text)
{
    if (text == "420")
        return SampleChroma::Default;
    if (text == "422")
        return SampleChroma::Half;
    if (text == "444")
        return SampleChroma::Full;
    throw UsageError(option + " wants 420, 422 or 444, not \"" + text + "\"");
}

// Everything the command line can set, with the values that hold when an option is absent.
// ParseArguments fills it; afterwards main, WriteSeries and WriteExif only read it.
struct Settings {
    // The picture's own settings. A single picture uses them as they are; a series takes them as
    // the pattern for its photographs.
    SampleSpec spec;
    std::string output = "Hannover1200.jpg";
    bool help = false;
    std::string seriesFolder;        // series mode when not empty
    // Used by the series only, both for the path and as the EXIF date when exifDate is empty. A
    // single picture falls back on a fixed date in main instead.
    predict::CalendarDate transit{2016, 5, 9};
    std::optional<predict::Site> site;
    SeriesSampleSettings series;     // intervals, count, jitter, mirrored; the rest from the transit
    // Minutes ahead of UT, negative when the camera's clock is behind. Being optional keeps "no
    // offset given" apart from +00:00, which does write the capture time.
    std::optional<int> exifOffsetMinutes;   // EXIF data written when given
    std::string exifDate;                   // YYYY-MM-DD; empty: the transit's date
    // False leaves only the offset's own entry out of the file; the time written is still shifted
    // by exifOffsetMinutes.
    bool exifOffsetWritten = true;
    std::optional<double> fromSeconds, toSeconds;   // UT seconds of the day: the series' span instead of II to III
};

// Gives seconds since midnight UT, at least 0 and below 86400: 06:30:15.5 becomes 21600 + 1800 +
// 15.5 = 23415.5. Both 24:00:00 and 23:59:60 are refused.
double ToTimeOfDay(const std::string& option, const std::string& text)
{
    int hours = -1, minutes = -1;
    double seconds = -1;
    char end = 0;
    // The trailing %c is there to catch leftovers: for "12:00:00x" it reads the x, sscanf returns
    // 4 instead of 3 and the text is refused. The seconds' range is tested in negated form so that
    // a NaN, which fails every comparison, is refused too.
    if (std::sscanf(text.c_str(), "%d:%d:%lf%c", &hours, &minutes, &seconds, &end) != 3 || hours < 0 || hours > 23
        || minutes < 0 || minutes > 59 || !(seconds >= 0 && seconds < 60))
        throw UsageError(option + " wants a UT time hh:mm:ss, not \"" + text + "\"");
    return hours * 3600.0 + minutes * 60.0 + seconds;
}

// Turns ParseUtcOffset's empty result into a UsageError that names the option. The minutes keep
// their sign, which WriteExif needs both for shifting the clock and for printing the offset.
int ToUtcOffset(const std::string& option, const std::string& text)
{
    const std::optional<int> minutes = ParseUtcOffset(text);
    if (!minutes)
        throw UsageError(option + " wants +HH:MM or -HH:MM, not \"" + text + "\"");
    return *minutes;
}

// The two short years are compared before ParseDate sees the text, as they are no full dates. Only
// the form of a date is settled here; whether a transit is under way on it is not looked at.
predict::CalendarDate TransitDate(const std::string& option, const std::string& text)
{
    if (text == "2016")
        return {2016, 5, 9};
    if (text == "2019")
        return {2019, 11, 11};
    const std::optional<predict::CalendarDate> date = ParseDate(text);
    if (!date)
        throw UsageError(option + " wants a date YYYY-MM-DD, 2016 or 2019, not \"" + text + "\"");
    return *date;
}

// Takes two or three numbers separated by commas. The height may be left out and is then 0 metres.
predict::Site ToSite(const std::string& option, const std::string& text)
{
    double numbers[3] = {};
    size_t start = 0;
    int count = 0;
    // When no comma is left, min turns npos into the text's length, so the last number runs to the
    // end and start lands one past it, which ends the loop. For "52.4,9.7", 8 characters long,
    // start goes 0, 5, 9 and count ends at 2. A trailing comma leaves start equal to the length,
    // so one more round runs and ToReal refuses the empty piece.
    for (; count < 3 && start <= text.size(); ++count) {
        const size_t comma = std::min(text.find(',', start), text.size());
        numbers[count] = ToReal(option, text.substr(start, comma - start));
        start = comma + 1;
    }
    // After three numbers, a start still within the text means that a third comma was found and
    // more follows, so a fourth value is refused here. The limits are 90 degrees of latitude and
    // 180 of longitude, either sign.
    if (count < 2 || start <= text.size() || std::abs(numbers[0]) > 90 || std::abs(numbers[1]) > 180)
        throw UsageError(option + " wants LAT,LON or LAT,LON,HEIGHT (degrees north, east; metres), not \"" + text + "\"");
    return {numbers[0], numbers[1], numbers[2]};
}

using ValueSetter = std::function<void(Settings&, const std::string& option, const std::string& value)>;
using FlagSetter = std::function<void(Settings&)>;

// The options that take a value. A new one needs an entry here and a line in Usage; the setter
// gets the option's name as well, so that a converter can name it in its error. The table is built
// at the first call and kept, which lets ApplyOption hold iterators into it and compare them with
// end() from another call.
const std::map<std::string, ValueSetter>& ValueOptions()
{
    static const std::map<std::string, ValueSetter> options{
        {"--output", [](Settings& s, auto&, auto& v) { s.output = v; }},
        {"--width", [](Settings& s, auto& o, auto& v) { s.spec.width = ToInteger<int>(o, v); }},
        {"--height", [](Settings& s, auto& o, auto& v) { s.spec.height = ToInteger<int>(o, v); }},
        {"--sun-radius", [](Settings& s, auto& o, auto& v) { s.spec.sunRadius = ToReal(o, v); }},
        {"--angular-radius", [](Settings& s, auto& o, auto& v) { s.spec.sunAngularRadiusArcmin = ToReal(o, v); }},
        {"--sun-x", [](Settings& s, auto& o, auto& v) { s.spec.sunX = ToReal(o, v); }},
        {"--sun-y", [](Settings& s, auto& o, auto& v) { s.spec.sunY = ToReal(o, v); }},
        {"--declination", [](Settings& s, auto& o, auto& v) { s.spec.declinationDegrees = ToReal(o, v); }},
        {"--time-difference", [](Settings& s, auto& o, auto& v) { s.spec.timeDifferenceSeconds = ToInteger<int>(o, v); }},
        {"--time", [](Settings& s, auto&, auto& v) { s.spec.time = v; }},
        {"--psi", [](Settings& s, auto& o, auto& v) { s.spec.psiDegrees = ToReal(o, v); }},
        {"--rho", [](Settings& s, auto& o, auto& v) { s.spec.rho = ToReal(o, v); }},
        {"--theta", [](Settings& s, auto& o, auto& v) { s.spec.thetaDegrees = ToReal(o, v); }},
        {"--rho2", [](Settings& s, auto& o, auto& v) { s.spec.rho2 = ToReal(o, v); }},
        {"--theta2", [](Settings& s, auto& o, auto& v) { s.spec.theta2Degrees = ToReal(o, v); }},
        {"--limb-darkening", [](Settings& s, auto& o, auto& v) { s.spec.limbDarkening = ToReal(o, v); }},
        {"--seeing", [](Settings& s, auto& o, auto& v) { s.spec.seeingPixels = ToReal(o, v); }},
        {"--noise", [](Settings& s, auto& o, auto& v) { s.spec.noise = ToReal(o, v); }},
        {"--quality", [](Settings& s, auto& o, auto& v) { s.spec.quality = ToInteger<int>(o, v); }},
        {"--seed", [](Settings& s, auto& o, auto& v) { s.spec.seed = ToInteger<uint64_t>(o, v); }},
        {"--series", [](Settings& s, auto&, auto& v) { s.seriesFolder = v; }},
        {"--transit", [](Settings& s, auto& o, auto& v) { s.transit = TransitDate(o, v); }},
        {"--site", [](Settings& s, auto& o, auto& v) { s.site = ToSite(o, v); }},
        {"--interval", [](Settings& s, auto& o, auto& v) { s.series.intervalSeconds = ToReal(o, v); }},
        {"--count", [](Settings& s, auto& o, auto& v) { s.series.count = ToInteger<int>(o, v); }},
        {"--from", [](Settings& s, auto& o, auto& v) { s.fromSeconds = ToTimeOfDay(o, v); }},
        {"--to", [](Settings& s, auto& o, auto& v) { s.toSeconds = ToTimeOfDay(o, v); }},
        {"--jitter", [](Settings& s, auto& o, auto& v) { s.series.pointingJitterPixels = ToReal(o, v); }},
        {"--limb-law", [](Settings& s, auto& o, auto& v) { s.spec.limbLaw = ToLimbLaw(o, v); }},
        {"--disc-level", [](Settings& s, auto& o, auto& v) { s.spec.discLevel = ToReal(o, v); }},
        {"--spot", [](Settings& s, auto& o, auto& v) {
             // Adds to the list where the other setters replace a value, so the option can be
             // repeated. The size is read before the new spot is in, hence the + 1.
             s.spec.spots.push_back(ToSpot(o, v, int(s.spec.spots.size()) + 1)); }},
        {"--sky-gradient", [](Settings& s, auto& o, auto& v) { s.spec.skyGradient = ToReal(o, v); }},
        {"--sky-direction", [](Settings& s, auto& o, auto& v) { s.spec.skyGradientDegrees = ToReal(o, v); }},
        {"--scattered-light", [](Settings& s, auto& o, auto& v) { s.spec.scatteredLight = ToReal(o, v); }},
        {"--scattered-scale", [](Settings& s, auto& o, auto& v) { s.spec.scatteredLightScale = ToReal(o, v); }},
        {"--mercury-radius", [](Settings& s, auto& o, auto& v) { s.spec.mercuryAngularRadiusArcsec = ToReal(o, v); }},
        {"--mercury-minimum", [](Settings& s, auto& o, auto& v) { s.spec.mercuryMinimumRadius = ToReal(o, v); }},
        {"--exif-offset", [](Settings& s, auto& o, auto& v) { s.exifOffsetMinutes = ToUtcOffset(o, v); }},
        {"--exif-date", [](Settings& s, auto&, auto& v) { s.exifDate = v; }},
        {"--squeeze", [](Settings& s, auto& o, auto& v) { s.spec.squeeze = ToReal(o, v); }},
        {"--squeeze-direction", [](Settings& s, auto& o, auto& v) { s.spec.squeezeDegrees = ToReal(o, v); }},
        {"--resize", [](Settings& s, auto& o, auto& v) { s.spec.processing.resize = ToReal(o, v); }},
        {"--corner-seeing", [](Settings& s, auto& o, auto& v) {
             s.spec.processing.cornerSeeingPixels = ToReal(o, v); }},
        {"--gamma", [](Settings& s, auto& o, auto& v) { s.spec.processing.gamma = ToReal(o, v); }},
        {"--unsharp", [](Settings& s, auto& o, auto& v) { s.spec.processing.unsharpAmount = ToReal(o, v); }},
        {"--unsharp-radius", [](Settings& s, auto& o, auto& v) { s.spec.processing.unsharpRadius = ToReal(o, v); }},
        {"--chroma", [](Settings& s, auto& o, auto& v) { s.spec.processing.chroma = ToChroma(o, v); }},
        {"--jpeg-tables", [](Settings& s, auto& o, auto& v) { s.spec.processing.tables = ToTables(o, v); }},
    };
    return options;
}

// The options that stand alone. --realistic and --phone change many fields of the spec at once,
// which is why they belong before the options meant to refine them: given later, they could
// overwrite those.
const std::map<std::string, FlagSetter>& FlagOptions()
{
    static const std::map<std::string, FlagSetter> options{
        {"--single", [](Settings& s) { s.spec.exposure = SampleExposure::Single; }},
        {"--double", [](Settings& s) { s.spec.exposure = SampleExposure::Double; }},
        {"--grey", [](Settings& s) { s.spec.colour = SampleColour::Grey; }},
        {"--realistic", [](Settings& s) { MakeRealistic(s.spec); }},
        {"--phone", [](Settings& s) { MakePhonePhotograph(s.spec); }},
        {"--no-spots", [](Settings& s) { s.spec.spots.clear(); }},
        {"--help", [](Settings& s) { s.help = true; }},
        {"--mirrored", [](Settings& s) { s.series.mirrored = true; }},
        {"--no-exif-offset", [](Settings& s) { s.exifOffsetWritten = false; }},
    };
    return options;
}

// Takes "--name value" or "--name=value" at args[i], advancing i past what it used.
void ApplyOption(Settings& settings, int argc, char** argv, int& i)
{
    std::string name = argv[i];
    std::string value;
    bool valueGiven = false;
    // Only the first equals sign separates, so a value may contain others: "--output=a=b.jpg"
    // gives the name --output and the value a=b.jpg. An argument without the leading dashes is
    // left whole and ends up as an unknown option.
    if (const size_t equals = name.find('='); name.rfind("--", 0) == 0 && equals != std::string::npos) {
        value = name.substr(equals + 1);
        name = name.substr(0, equals);
        valueGiven = true;
    }
    // A flag written with a value, such as "--grey=1", is passed over here on purpose; it is not
    // among the value options either, so it is reported as unknown instead of having its value
    // dropped.
    if (const auto flag = FlagOptions().find(name); flag != FlagOptions().end() && !valueGiven) {
        flag->second(settings);
        return;
    }
    const auto option = ValueOptions().find(name);
    if (option == ValueOptions().end())
        throw UsageError("unknown option " + std::string(argv[i]));
    // The next argument is taken whatever it looks like, so that negative numbers work: "--psi
    // -30" sets -30. It also means that an option whose value was forgotten swallows the option
    // after it.
    if (!valueGiven) {
        if (i + 1 >= argc)
            throw UsageError(name + " wants a value");
        // Moves the caller's index on to the value, so that the loop in ParseArguments does not
        // take the value for an option.
        value = argv[++i];
    }
    option->second(settings, name, value);
}

// Starts at 1, as argv[0] is the program's name. The index goes to ApplyOption by reference, since
// an option may use up one argument or two. --help does not end the loop, so a wrong option after
// it is still reported.
Settings ParseArguments(int argc, char** argv)
{
    Settings settings;
    for (int i = 1; i < argc; ++i)
        ApplyOption(settings, argc, argv, i);
    return settings;
}

// The picture's folder is made when missing, so that a fresh checkout can write its samples.
void CreateFolderOf(const std::string& path)
{
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // A bare file name such as Hannover1200.jpg has an empty parent path, and there is nothing to
    // make. Folders that exist already are no error; one that cannot be made throws, which main
    // reports.
    if (!folder.empty())
        std::filesystem::create_directories(folder);
}

// The camera's clock at UT secondsOfDay of the settings' date, in the EXIF data of a JPEG file,
// where an offset is given; and the colour space sRGB where the levels are gamma-encoded.
void WriteExif(const Settings& settings, const std::string& path, double secondsOfDay, const std::string& transitDate)
{
    // The levels count as encoded for every gamma but exactly 1. The name is tested because the
    // colour space goes into a JPEG segment, which a BMP file does not have.
    const bool srgb = settings.spec.processing.gamma != 1 && IsJpegName(path);
    // Without an offset no time is written at all, and the file is touched only to record the
    // colour space. With an offset the code below runs whatever the file's name, so the path then
    // has to be a JPEG file: AddExifToJpegFile throws for others.
    if (!settings.exifOffsetMinutes) {
        if (srgb) AddExifToJpegFile(path, {"", "", "", true});
        return;
    }
    // The date is the UT date, not the camera's: the offset is added to it further down and may
    // move it by a day.
    const std::string date = settings.exifDate.empty() ? transitDate : settings.exifDate;
    // Rebuilds YYYY-MM-DD in EXIF's form, by position: 2019-11-11 becomes "2019:11:11 00:00:00".
    // This midnight is the starting point to which the seconds of the day are added.
    const std::optional<CaptureTime> midnight = ParseCaptureTime(date.substr(0, 4) + ":" + date.substr(5, 2) + ":"
                                                                     + date.substr(8, 2) + " 00:00:00", "", "");
    if (date.size() != 10 || !midnight)
        throw std::runtime_error("--exif-date wants a date YYYY-MM-DD, not \"" + date + "\"");
    // Whole seconds and fraction part ways here, because EXIF keeps them in separate entries: of
    // 43200.25 the 43200 goes into the date and time, the .25 into the sub-seconds.
    const double whole = std::floor(secondsOfDay);
    // Adding on a continuous count of seconds lets the date carry over by itself: 23:30 UT with
    // +01:00 gives 00:30 on the following day, also across the end of a month or year.
    const CalendarTime local = CalendarTime::FromSecondsSinceEpoch(midnight->camera.SecondsSinceEpoch() + whole
                                                                   + *settings.exifOffsetMinutes * 60.0);
    char text[64];
    // Rounded rather than cut, so that a tiny floating-point error below a whole second cannot
    // lose that second. With 12:00:00 UT and +02:00, s is 50400, printed as 14:00:00.
    const long long s = (long long)std::llround(local.secondsOfDay);
    std::snprintf(text, sizeof text, "%04d:%02d:%02d %02lld:%02lld:%02lld", local.year, local.month, local.day, s / 3600,
                  s / 60 % 60, s % 60);
    char fraction[16];
    std::snprintf(fraction, sizeof fraction, "%02d", int(std::lround((secondsOfDay - whole) * 100)) % 100);
    const int minutes = *settings.exifOffsetMinutes;
    char offset[32];
    // The sign is printed separately and the digits come from the absolute value. For -30 minutes
    // the hours are 0, which would show no minus; this way it becomes "-00:30", and -90 becomes
    // "-01:30".
    std::snprintf(offset, sizeof offset, "%c%02d:%02d", minutes < 0 ? '-' : '+', std::abs(minutes) / 60, std::abs(minutes) % 60);
    AddExifToJpegFile(path, {text, fraction, settings.exifOffsetWritten ? offset : "", srgb});
}

// The series: the transit's path from its second to its third contact, photographed with the
// picture settings given.
int WriteSeries(const Settings& settings)
{
    // Begins with the settings that belong to the transit and the site, then copies over, field by
    // field, what the command line may change. A further series option has no effect until it is
    // copied here as well.
    SeriesSampleSettings series = SeriesSettingsFor(settings.transit, settings.site);
    series.intervalSeconds = settings.series.intervalSeconds;
    series.count = settings.series.count;
    if (settings.fromSeconds) series.firstTime = *settings.fromSeconds;
    if (settings.toSeconds) series.lastTime = *settings.toSeconds;
    // Tested after both replacements, so a single --from or --to is also held against the other
    // end as the transit gives it. Equal times pass.
    if (series.lastTime < series.firstTime)
        throw UsageError("--to comes before --from");
    series.pointingJitterPixels = settings.series.pointingJitterPixels;
    series.mirrored = settings.series.mirrored;
    series.picture = settings.spec;
    // The series has a seed of its own beside the one in the picture settings; --seed sets both.
    series.seed = settings.spec.seed;
    const SeriesSample sample = MakeSeriesSample(series);
    // The files have to exist before the loop, as WriteExif changes them on disk. The loop relies
    // on paths and sample.photographs having the same order, since one index serves both.
    const std::vector<std::string> paths = WriteSeriesSample(sample, settings.seriesFolder);
    for (size_t i = 0; i < paths.size(); ++i) {
        WriteExif(settings, paths[i], sample.photographs[i].time, predict::DateText(settings.transit));
        std::cout << paths[i] << "  " << sample.photographs[i].sample.time << "\n";
        // A Sun image cut by the picture's edge is only a warning on the error stream: the
        // photograph is kept and the exit code stays 0.
        if (!SunsInsidePicture(sample.photographs[i].truth))
            std::cerr << "samplegen: warning: a Sun image of " << paths[i] << " reaches beyond the picture\n";
    }
    std::cout << "\n" << SeriesTruthText(sample.truth);
    return 0;
}

} // namespace

// Exit codes: 0 when done or for --help, 1 when making or writing the samples fails, 2 when the
// arguments cannot be parsed.
int main(int argc, char** argv)
{
    Settings settings;
    try {
        settings = ParseArguments(argc, argv);
    } catch (const UsageError& error) {
        // The usage text goes to the error stream here but to standard output for --help, so the
        // output of a failed call does not mix with a truth text that is being redirected.
        std::cerr << "samplegen: " << error.what() << "\n\n" << Usage;
        return 2;
    }
    if (settings.help) {
        std::cout << Usage;
        return 0;
    }
    try {
        // A folder name decides the mode; the series then replaces the single picture, and
        // --output is not used.
        if (!settings.seriesFolder.empty())
            return WriteSeries(settings);
        CreateFolderOf(settings.output);
        const SampleTruth truth = WriteSample(settings.spec, settings.output);
        const std::string& t = settings.spec.time;
        // The time has to be of the form HH:MM:SS, as hours, minutes and seconds are taken from
        // positions 0, 3 and 6: 12:30:15 gives 43200 + 1800 + 15 = 45015. The call follows
        // WriteSample because it edits the finished file.
        WriteExif(settings, settings.output,
                  std::stoi(t.substr(0, 2)) * 3600.0 + std::stoi(t.substr(3, 2)) * 60.0 + std::stoi(t.substr(6, 2)),
                  "2016-05-09");
        if (!SunsInsidePicture(truth))
            std::cerr << "samplegen: warning: a Sun image reaches beyond the picture\n";
        std::cout << TruthText(truth);
    } catch (const std::exception& error) {
        std::cerr << "samplegen: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
