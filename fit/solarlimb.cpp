#include "fit/solarlimb.h"

#include <algorithm>
#include <cmath>

namespace limbfit {

namespace {

// Neckel & Labs (1994): A0 to A5 of I(mu) / I(1) = sum of Ak mu^k.
constexpr double Coefficients[3][6] = {
    {0.16604, 1.38544, -1.52275, 2.00232, -1.45969, 0.42864},   // 457.345 nm
    {0.26073, 1.27428, -1.30352, 1.47085, -0.96618, 0.26384},   // 541.760 nm
    {0.30854, 1.36620, -1.83572, 2.33221, -1.63082, 0.45959},   // 610.975 nm
};

// Luminance weights of red, green and blue.
constexpr double RedWeight = 0.299;
constexpr double GreenWeight = 0.587;
constexpr double BlueWeight = 0.114;

// The grid the limb is rendered on: fine enough for the blur, the pixel's square and the
// darkening's steep rise at the edge (a twentieth of the blur, at most 0.05 pixels), coarser only
// where a wide blur leaves nothing of the square (a sixtieth of it), so that it stays quick.
double GridStep(double opticsSigma)
{
    return std::max(0.01, std::min(opticsSigma / 20, std::max(0.05, opticsSigma / 60)));
}

// The standard normal distribution function.
double NormalBelow(double u)
{
    return 0.5 * std::erfc(-u / std::sqrt(2.0));
}

// A kernel on the grid (step h), centred on its middle cell: the Gaussian's mass in each cell.
std::vector<double> GaussianKernel(double sigma, double h)
{
    const int half = int(std::ceil(6 * sigma / h));
    std::vector<double> kernel(2 * half + 1);
    for (int j = -half; j <= half; ++j)
        kernel[j + half] = NormalBelow((j + 0.5) * h / sigma) - NormalBelow((j - 0.5) * h / sigma);
    return kernel;
}

// A kernel spreading light evenly over width (pixels): each cell's share of the box's length.
std::vector<double> BoxKernel(double width, double h)
{
    if (width < h / 100)
        return {1.0};
    const int half = int(std::ceil((width / 2) / h + 0.5));
    std::vector<double> kernel(2 * half + 1);
    for (int j = -half; j <= half; ++j) {
        const double low = std::max((j - 0.5) * h, -width / 2);
        const double high = std::min((j + 0.5) * h, width / 2);
        kernel[j + half] = std::max(0.0, high - low) / width;
    }
    return kernel;
}

// The values convolved with the kernel; beyond the grid's ends the end values go on.
std::vector<double> Convolved(const std::vector<double>& values, const std::vector<double>& kernel)
{
    const int n = int(values.size());
    const int half = int(kernel.size()) / 2;
    std::vector<double> result(values.size());
    for (int i = 0; i < n; ++i) {
        double sum = 0;
        for (int j = -half; j <= half; ++j)
            sum += kernel[j + half] * values[std::clamp(i - j, 0, n - 1)];
        result[i] = sum;
    }
    return result;
}

// The sharp limb's light at the depth (pixels inside the edge), as a share of the light just
// inside the edge: the law at mu of that depth.
double SharpLight(double depth, double radius, LimbLaw law, double edgeLight)
{
    if (depth <= 0)
        return 0;
    const double fromCentre = std::max(0.0, 1 - depth / radius);
    const double mu = std::sqrt(std::max(0.0, 1 - fromCentre * fromCentre));
    return law(mu) / edgeLight;
}

} // namespace

double SolarLimbDarkening(double mu, SolarBand band)
{
    const double* a = Coefficients[int(band)];
    const double m = std::clamp(mu, 0.0, 1.0);
    return a[0] + m * (a[1] + m * (a[2] + m * (a[3] + m * (a[4] + m * a[5]))));
}

double SolarLimbLuminance(double mu)
{
    return RedWeight * SolarLimbDarkening(mu, SolarBand::Red) + GreenWeight * SolarLimbDarkening(mu, SolarBand::Green)
           + BlueWeight * SolarLimbDarkening(mu, SolarBand::Blue);
}

std::vector<std::vector<double>> TakenInLimb(const std::vector<double>& offsets, double radius, double opticsSigma,
                                             const std::vector<double>& angles, LimbLaw law)
{
    if (offsets.empty())
        return {};
    // 1. The grid: the offsets and as far beyond them as the blur and the pixel reach; the sharp
    //    edge on a boundary between two cells.
    const double h = GridStep(opticsSigma);
    const double reach = 6 * opticsSigma + 1;
    const double low = (std::floor((*std::min_element(offsets.begin(), offsets.end()) - reach) / h) + 0.5) * h;
    const double high = *std::max_element(offsets.begin(), offsets.end()) + reach;
    const int n = int(std::ceil((high - low) / h)) + 1;

    // 2. The sharp limb, each cell's mean light (the darkening rises like a square root at the
    //    edge, too steeply for one value a cell).
    constexpr int Samples = 8;
    const double edgeLight = law(0);
    std::vector<double> light(n);
    for (int i = 0; i < n; ++i) {
        double sum = 0;
        for (int k = 0; k < Samples; ++k) {
            const double offset = low + (i - 0.5 + (k + 0.5) / Samples) * h;
            sum += SharpLight(-offset, radius, law, edgeLight);
        }
        light[i] = sum / Samples;
    }

    // 3. Blurred by the optics and the air.
    light = Convolved(light, GaussianKernel(opticsSigma, h));
    const double spreadVariance = opticsSigma * opticsSigma + 1.0 / 12;   // the blur's and the pixel's

    std::vector<std::vector<double>> taken;
    for (double angle : angles) {
        // 4. Spread over the pixel: across the limb a square pixel at an angle is a box as wide
        //    as its side's share along the normal convolved with one as wide as the other side's.
        const std::vector<double> pixels = Convolved(Convolved(light, BoxKernel(std::fabs(std::cos(angle)), h)),
                                                     BoxKernel(std::fabs(std::sin(angle)), h));
        // 5. Read off at the offsets. The limb is round: blurred in two dimensions, the light at
        //    a distance r from the centre gains (variance / 2) (1 / r) dI/dr over a straight
        //    edge's, which is the straight edge's profile read variance / (2 r) further out.
        std::vector<double> profile(offsets.size());
        for (size_t b = 0; b < offsets.size(); ++b) {
            const double roundEdge = spreadVariance / (2 * (radius + offsets[b]));
            const double position = std::clamp((offsets[b] + roundEdge - low) / h, 0.0, double(n - 1));
            const int i = std::min(int(position), n - 2);
            const double t = position - i;
            profile[b] = (1 - t) * pixels[i] + t * pixels[i + 1];
        }
        taken.push_back(std::move(profile));
    }
    return taken;
}

} // namespace limbfit
