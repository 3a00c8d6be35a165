/*
 * Shows a picture's encoder options as radio groups and check boxes, and formats an EXIF record as
 * text. Opening decodes each option number into its controls, falling back to the group's default
 * for a value with no radio; OK builds the numbers anew from the controls, so values and bits
 * without a control are not kept. Quality and resolution go through the data exchange instead and
 * are range-checked there. The EXIF button passes the caller's record to ExifReport, which builds
 * its text without touching the dialog.
 */
#include "Vidmeld/CxImageDlg/DlgOptions.h"

#include "Platform/Kernel/HeldInt.h"
#include "Vidmeld/res/resource.h"

#include <cstdarg>
#include <cstdio>

namespace {

// A radio of a group and the value it stands for.
struct OptionRadio {
    int id;
    int value;
};
// Apart from 0 for automatic, these are the TIFF Compression tag's own numbers, hence the gaps.
// The first row of each table is the group's fallback, so the default must stay first.
constexpr OptionRadio kTiffRadios[] = {{IDC_OPTIONS_TIFF_AUTO, 0}, {IDC_OPTIONS_TIFF_NONE, 1},
                                       {IDC_OPTIONS_TIFF_RLE, 2},  {IDC_OPTIONS_TIFF_FAX, 4},
                                       {IDC_OPTIONS_TIFF_LZW, 5},  {IDC_OPTIONS_TIFF_JPEG, 7},
                                       {IDC_OPTIONS_TIFF_PACKBITS, 32773}};
constexpr OptionRadio kGifRadios[] = {{IDC_OPTIONS_GIF_LZW, 0}, {IDC_OPTIONS_GIF_NONE, 1}, {IDC_OPTIONS_GIF_RLE, 2}};
constexpr OptionRadio kRawRadios[] = {{IDC_OPTIONS_RAW_LIN, 0}, {IDC_OPTIONS_RAW_VNG, 1}, {IDC_OPTIONS_RAW_PPG, 2},
                                      {IDC_OPTIONS_RAW_AHD, 3}};
// The PNG compression radios with the value that selects each (the
// option shifted right by one) and the value OK writes.
struct PngLevel {
    int id;
    int shown;
    int written;
};
// A written value returns to its own radio after the shift: best writes 6, and 6 >> 1 is 3.
// Default writes 8, whose 4 matches no row and so opens on default again.
constexpr PngLevel kPngLevels[] = {{IDC_OPTIONS_PNG_DEFAULT, -1, 8}, {IDC_OPTIONS_PNG_NONE, 1, 2},
                                   {IDC_OPTIONS_PNG_SPEED, 2, 4},    {IDC_OPTIONS_PNG_BEST, 3, 6}};

// Each radio is set or cleared by itself, so a group's ids need not be consecutive.
template <size_t N>
void CheckOptionRadio(CWnd* dialog, const OptionRadio (&radios)[N], int value)
{
    int id = radios[0].id; // any other value opens on the group's default
    for (const OptionRadio& radio : radios)
        if (radio.value == value)
            id = radio.id;
    for (const OptionRadio& radio : radios)
        dialog->CheckDlgButton(radio.id, radio.id == id ? BST_CHECKED : BST_UNCHECKED);
}

// With no radio checked the first row's value is returned, the same fallback as on opening.
template <size_t N>
int CheckedOptionRadio(CWnd* dialog, const OptionRadio (&radios)[N])
{
    for (const OptionRadio& radio : radios)
        if (dialog->IsDlgButtonChecked(radio.id) == BST_CHECKED)
            return radio.value;
    return radios[0].value;
}

// Formats one piece into a fixed buffer. vsnprintf cuts a longer piece to 511 characters, its line
// break included, and still ends it with a zero.
void Append(std::string& text, const char* format, ...)
{
    char line[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    text += line;
}

// Names the coding process by its start-of-frame marker. The gaps at 0xC4, 0xC8 and 0xCC are
// markers that do not start a frame, so they give "Unknown" like any other number.
const char* JpegProcessName(int marker)
{
    switch (marker) {
    case 0xC0: return "Baseline\n";
    case 0xC1: return "Extended sequential\n";
    case 0xC2: return "Progressive\n";
    case 0xC3: return "Lossless\n";
    case 0xC5: return "Differential sequential\n";
    case 0xC6: return "Differential progressive\n";
    case 0xC7: return "Differential lossless\n";
    case 0xC9: return "Extended sequential, arithmetic coding\n";
    case 0xCA: return "Progressive, arithmetic coding\n";
    case 0xCB: return "Lossless, arithmetic coding\n";
    case 0xCD: return "Differential sequential, arithmetic coding\n";
    case 0xCE: return "Differential progressive, arithmetic coding\n";
    case 0xCF: return "Differential lossless, arithmetic coding\n";
    default: return "Unknown\n";
    }
}

} // namespace

// Adds the lines in a fixed order. An empty text or a zero number mostly leaves its line out; the
// size and the encoding appear for any record.
std::string ExifReport(const ImageKit::ExifInfo& info)
{
    std::string text;
    if (!info.cameraMake.empty()) {
        Append(text, "Camera make  : %s\n", info.cameraMake.c_str());
        // The model line depends on the make alone, so its value may be blank.
        Append(text, "Camera model : %s\n", info.cameraModel.c_str());
    }
    if (!info.dateTime.empty())
        Append(text, "Date/Time    : %s\n", info.dateTime.c_str());
    if (!info.version.empty())
        Append(text, "Exif version : %s\n", info.version.c_str());
    Append(text, "Width x Height   : %d x %d\n", info.width, info.height);
    // The quotient is dots per inch, so the unit counts as a length in inches: 118 per centimetre
    // over 0.3937 gives 299.7. The test also keeps a zero unit out of the division.
    if (info.resolutionUnit != 0 && info.xResolution != 0)
        Append(text, "X resolution (dpi) : %5.1f\n", info.xResolution / info.resolutionUnit);
    if (info.resolutionUnit != 0 && info.yResolution != 0)
        Append(text, "Y resolution (dpi) : %5.1f\n", info.yResolution / info.resolutionUnit);
    // 1 is EXIF's upright orientation, so it and anything lower are left out.
    if (info.orientation > 1)
        Append(text, "Orientation  : %d\n", info.orientation);
    if (info.isColor == 0)
        text += "Color/bw     : Black and white\n";
    // A negative value prints nothing, 0 prints No and any other value Yes.
    if (info.flashUsed >= 0)
        Append(text, "Flash used   : %s\n", info.flashUsed ? "Yes" : "No");
    if (info.focalLength != 0) {
        Append(text, "Focal length : %4.1fmm", info.focalLength);
        // Scales to the 36 mm width of a 35 mm film frame, with 0.5 added for rounding: 8 mm on a
        // 6 mm sensor gives 48.5 before it becomes a whole number.
        if (info.ccdWidth != 0)
            Append(text, "  (35mm equivalent: %dmm)", HeldInt32(info.focalLength / info.ccdWidth * 36 + 0.5));
        text += "\n";
    }
    if (info.ccdWidth != 0)
        Append(text, "CCD width    : %4.2fmm\n", info.ccdWidth);
    if (info.exposureTime != 0) {
        Append(text, "Exposure time:%6.3f s ", info.exposureTime);
        // Half a second or less is also shown as a fraction: 0.01 s gives 100.5 before it becomes
        // a whole number, so 1/100.
        if (info.exposureTime <= 0.5)
            Append(text, " (1/%d)", HeldInt32(1 / info.exposureTime + 0.5));
        text += "\n";
    }
    if (info.brightness != 0)
        Append(text, "Brightness : %6.3f\n", info.brightness);
    if (info.apertureFNumber != 0)
        Append(text, "Aperture     : f/%3.1f\n", info.apertureFNumber);
    // 0 leaves the line out, while a negative distance stands for infinity.
    if (info.distance != 0) {
        if (info.distance < 0)
            text += "Focus dist.  : Infinite\n";
        else
            Append(text, "Focus dist.  : %4.2fm\n", info.distance);
    }
    if (info.isoEquivalent != 0)
        Append(text, "ISO equiv.   : %2d\n", info.isoEquivalent);
    if (info.exposureBias != 0)
        Append(text, "Exposure bias:%4.2f\n", info.exposureBias);
    switch (info.whitebalance) {
    case 0: break;
    case 1: text += "Whitebalance : sunny\n"; break;
    case 2: text += "Whitebalance : fluorescent\n"; break;
    case 3: text += "Whitebalance : incandescent\n"; break;
    default: text += "Whitebalance : cloudy\n"; break;
    }
    // Metering modes, and the programs and quality levels below, add no line when they have no
    // case here.
    switch (info.meteringMode) {
    case 2: text += "Metering Mode: center weight\n"; break;
    case 3: text += "Metering Mode: spot\n"; break;
    case 5: text += "Metering Mode: matrix\n"; break;
    default: break;
    }
    switch (info.exposureProgram) {
    case 2: text += "Exposure     : program (auto)\n"; break;
    case 3: text += "Exposure     : aperture priority (semi-auto)\n"; break;
    case 4: text += "Exposure     : shutter priority (semi-auto)\n"; break;
    default: break;
    }
    switch (info.compressionLevel) {
    case 1: text += "Jpeg Quality : basic\n"; break;
    case 2: text += "Jpeg Quality : normal\n"; break;
    case 4: text += "Jpeg Quality : fine\n"; break;
    default: break;
    }
    text += "Encoding      : ";
    text += JpegProcessName(info.process);
    // The comment counts up to its first zero byte and to at most 255 characters.
    if (!info.comments.empty() && info.comments[0] != '\0') {
        text += "Comment      : ";
        const std::string& comment = info.comments;
        for (size_t i = 0; i < comment.size() && i < 255 && comment[i] != '\0'; ++i) {
            // A line break opens a new labelled line only if more text follows: "a\nb" gives two
            // labels, while "a\n" gives one, its break copied as it is.
            const bool more = i + 1 < comment.size() && i + 1 < 255 && comment[i + 1] != '\0';
            if (comment[i] == '\n' && more)
                text += "\nComment      : ";
            else
                text += comment[i];
        }
    }
    // Ends the comment's line; without a comment it leaves an empty last line, as the process name
    // brings its own break.
    text += "\n";
    return text;
}

BEGIN_MESSAGE_MAP(CDlgOptions, CBaseSkinDlg)
    ON_BN_CLICKED(IDC_OPTIONS_EXIF, OnExif)
END_MESSAGE_MAP()

CDlgOptions::CDlgOptions(CWnd* parent) : CBaseSkinDlg(IDD_FILTER_OPTIONS, parent)
{
    m_strTitle.LoadString(IDS_FILTERDLG_OPTIONS);
}

void CDlgOptions::DoDataExchange(CDataExchange* dx)
{
    CBaseSkinDlg::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_btnOk);
    DDX_Control(dx, IDCANCEL, m_btnCancel);
    DDX_Control(dx, IDC_OPTIONS_EXIF, m_btnExif);
    DDX_Text(dx, IDC_OPTIONS_QUALITY, jpegQuality);
    // Each range check directly follows its own field, so that a failure returns the focus there.
    DDV_MinMaxDouble(dx, jpegQuality, 0.0, 100.0);
    DDX_Text(dx, IDC_OPTIONS_XDPI, xDpi);
    DDV_MinMaxLongLong(dx, xDpi, 0, 10000);
    DDX_Text(dx, IDC_OPTIONS_YDPI, yDpi);
    DDV_MinMaxUInt(dx, yDpi, 0, 10000);
}

BOOL CDlgOptions::OnInitDialog()
{
    CBaseSkinDlg::OnInitDialog();
    // With a null record the && stops before reading it, and the button is disabled.
    m_btnExif.EnableWindow(exifInfo && exifInfo->isExif);
    // TIFF's two fax codings, 3 and 4, share one radio, so a 3 comes back from OK as 4.
    CheckOptionRadio(this, kTiffRadios, tiffCompression == 3 ? 4 : tiffCompression);
    CheckOptionRadio(this, kGifRadios, gifOption);
    CheckOptionRadio(this, kRawRadios, rawInterpolation);
    // jpegOption is a set of bits: 0x10 progressive, 0x08 optimize, 0x2000 for 444 and 0x1000 for
    // 422, with neither of these meaning 411. If both are set, 444 wins. For example, 0x1018 opens
    // as progressive, optimized and 422.
    CheckRadioButton(IDC_OPTIONS_JPEG_BASELINE, IDC_OPTIONS_JPEG_PROGRESSIVE,
                     (jpegOption & 0x10) ? IDC_OPTIONS_JPEG_PROGRESSIVE : IDC_OPTIONS_JPEG_BASELINE);
    CheckDlgButton(IDC_OPTIONS_JPEG_OPTIMIZE, (jpegOption & 0x08) ? BST_CHECKED : BST_UNCHECKED);
    CheckRadioButton(IDC_OPTIONS_SUB_411, IDC_OPTIONS_SUB_444,
                     (jpegOption & 0x2000)   ? IDC_OPTIONS_SUB_444
                     : (jpegOption & 0x1000) ? IDC_OPTIONS_SUB_422
                                             : IDC_OPTIONS_SUB_411);
    // Bit 0 is the interlace flag and the bits above it hold the compression, hence the shift
    // below: 5 opens as interlaced with 5 >> 1 = 2, the speed radio.
    CheckRadioButton(IDC_OPTIONS_PNG_PLAIN, IDC_OPTIONS_PNG_INTERLACED,
                     (pngOption & 1) ? IDC_OPTIONS_PNG_INTERLACED : IDC_OPTIONS_PNG_PLAIN);
    int level = IDC_OPTIONS_PNG_DEFAULT;
    for (const PngLevel& png : kPngLevels)
        if (png.shown == (pngOption >> 1))
            level = png.id;
    for (const PngLevel& png : kPngLevels)
        CheckDlgButton(png.id, png.id == level ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
}

void CDlgOptions::OnOK()
{
    tiffCompression = CheckedOptionRadio(this, kTiffRadios);
    gifOption = CheckedOptionRadio(this, kGifRadios);
    pngOption = IsDlgButtonChecked(IDC_OPTIONS_PNG_INTERLACED) == BST_CHECKED ? 1 : 0;
    for (const PngLevel& png : kPngLevels)
        if (IsDlgButtonChecked(png.id) == BST_CHECKED) {
            // Joins the interlace bit already set: interlaced with best compression gives 1 | 6 =
            // 7.
            pngOption |= png.written;
            break;
        }
    jpegOption = IsDlgButtonChecked(IDC_OPTIONS_JPEG_PROGRESSIVE) == BST_CHECKED ? 0x10 : 0;
    if (IsDlgButtonChecked(IDC_OPTIONS_JPEG_OPTIMIZE) == BST_CHECKED)
        jpegOption |= 0x08;
    jpegOption &= ~0x3000;
    if (IsDlgButtonChecked(IDC_OPTIONS_SUB_444) == BST_CHECKED)
        jpegOption |= 0x2000;
    if (IsDlgButtonChecked(IDC_OPTIONS_SUB_422) == BST_CHECKED)
        jpegOption |= 0x1000;
    rawInterpolation = CheckedOptionRadio(this, kRawRadios);
    // Comes last, because the radios must be read while the window still exists.
    CBaseSkinDlg::OnOK();
}

void CDlgOptions::OnExif()
{
    // The record is borrowed, so the caller must keep it alive as long as the dialog is open.
    if (exifInfo)
        ::MessageBoxA(GetSafeHwnd(), ExifReport(*exifInfo).c_str(), "EXIF", MB_ICONQUESTION);
}
