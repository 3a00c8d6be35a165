/*
 * Turns a plotted curve into text by scanning each pixel column from both ends for pixels that
 * OnCurve accepts. The two rows found, and the column itself, go through Map to become axis
 * values, which Append formats onto the output. Columns without a curve pixel give no line, so
 * points can be less than the width.
 */
#include "Vidmeld/CxImageDlg/GraphDataExtraction.h"

#include <cmath>
#include <cstdio>

namespace {

bool OnCurve(const ImageKit::KitImage& picture, const GraphDataSettings& s, int x, int y)
{
    const RGBQUAD c = picture.PixelColor(x, y, false);
    // The weights add up to 1024, so white gives exactly 255; a grey equal to the threshold is not
    // on the curve.
    if (s.grayMode)
        return (306 * c.rgbRed + 601 * c.rgbGreen + 117 * c.rgbBlue) / 1024 < s.threshold;
    return c.rgbRed == GetRValue(s.matchColour) && c.rgbGreen == GetGValue(s.matchColour) &&
           c.rgbBlue == GetBValue(s.matchColour);
}

double Map(double position, double size, double low, double high, bool logarithmic)
{
    // Interpolates between the exponents: from 1 to 100, half way gives 10 to the power 1, which
    // is 10. Both ends must be above zero for log10.
    if (logarithmic)
        return std::pow(10.0, std::log10(low) + (std::log10(high) - std::log10(low)) * position / size);
    return low + position * (high - low) / size;
}

void Append(std::string& text, const char* format, double value)
{
    char number[64];
    std::snprintf(number, sizeof number, format, value);
    text += number;
}

} // namespace

const char* GraphRangeError(const GraphDataSettings& s)
{
    if (s.logX && (s.xMin <= 0 || s.xMax <= 0))
        return "Logarithmic X axis must have both Xmin and Xmax greater than zero\n(values are real, not "
               "logarithimic. Example: use '0.01', not '-2')";
    if (s.logY && (s.yMin <= 0 || s.yMax <= 0))
        return "Logarithmic Y axis must have both Ymin and Ymax greater than zero\n(values are real, not "
               "logarithimic. Example: use '0.01', not '-2')";
    return nullptr;
}

GraphData ExtractGraphData(const ImageKit::KitImage& picture, const GraphDataSettings& s)
{
    GraphData out;
    out.text = "x";
    if (s.outMinMax)
        out.text += "\tymin\tymax";
    if (s.outAverage)
        out.text += "\tyavg";
    out.text += "\r\n";
    const int width = picture.Width(), height = picture.Height();
    for (int x = 0; x < width; ++x) {
        int y1 = 0;
        while (y1 < height && !OnCurve(picture, s, x, y1))
            ++y1;
        if (y1 >= height)
            continue;
        // The scan down ends at y1 at the latest, since that row matched; a curve one pixel thick
        // gives equal minimum and maximum.
        int y2 = height - 1;
        while (y2 > y1 && !OnCurve(picture, s, x, y2))
            --y2;
        Append(out.text, "%f", Map(x, width, s.xMin, s.xMax, s.logX));
        if (s.outMinMax) {
            Append(out.text, "\t%f", Map(y1, height, s.yMin, s.yMax, s.logY));
            Append(out.text, "\t%f", Map(y2, height, s.yMin, s.yMax, s.logY));
        }
        // The mean is taken of the rows, before mapping, so on a logarithmic axis it is the
        // geometric mean of the two values.
        if (s.outAverage)
            Append(out.text, "\t%f", Map((y1 + y2) * 0.5, height, s.yMin, s.yMax, s.logY));
        out.text += "\r\n";
        ++out.points;
    }
    return out;
}
