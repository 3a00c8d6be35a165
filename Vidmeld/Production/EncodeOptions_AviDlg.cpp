/*
 * Runs the dialog for AVI encoding options: it fills the boxes, lists the system's video
 * compressors and FFmpeg's audio encoders, and keeps two settings in an ini section. OnInitDialog
 * lists the encoders first and then selects one, from which OnFormatChanged derives the formats to
 * show. The encoder names, ids, format texts and the open encoder's index are static, so all
 * instances share them and a new listing replaces the last. A selection is looked up by its row,
 * so box rows and array indexes have to agree.
 */
#include "Vidmeld/Production/EncodeOptions_AviDlg.h"

#include "Platform/Vfw/Vfw.h"
#include "ReUse/IniSettings.h"
#include "ReUse/kvtFFMpeg/FFApi.h"
#include "Vidmeld/Production/ProductionFiles.h"
#include "Vidmeld/res/resource.h"

#include <string>
#include <vector>

namespace {

constexpr const char* kAviSection = "EncodeOptions_Avi";
// Sample rates of an encoder that names none.
constexpr int kAnyRates[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000};
// Bytes per second of a compressed format: 128 kbit/s.
constexpr int kDefaultBytesPerSecond = 16000;

// Each character outside ASCII becomes a '?'. The text must not be null.
std::string Narrow(const wchar_t* text)
{
    std::string out;
    for (; *text; ++text)
        out += *text < 0x80 ? static_cast<char>(*text) : '?';
    return out;
}

const AVCodec* FindEncoder(const FFApi& api, const CString& name)
{
    const AVCodec* codec = api.avcodec_find_encoder_by_name(name);
    return codec && codec->type == AVMEDIA_TYPE_AUDIO ? codec : nullptr;
}

// The bytes of one sample of a PCM encoder; 0 for a compressed one.
int PcmSampleBytes(const AVCodec* codec)
{
    // AppendFormats takes 0 as the sign to show kDefaultBytesPerSecond instead of a computed rate.
    switch (codec->id) {
    case AV_CODEC_ID_PCM_U8: case AV_CODEC_ID_PCM_S8: case AV_CODEC_ID_PCM_ALAW: case AV_CODEC_ID_PCM_MULAW: return 1;
    case AV_CODEC_ID_PCM_S16LE: case AV_CODEC_ID_PCM_S16BE: case AV_CODEC_ID_PCM_U16LE: case AV_CODEC_ID_PCM_U16BE: return 2;
    case AV_CODEC_ID_PCM_S24LE: case AV_CODEC_ID_PCM_S24BE: return 3;
    case AV_CODEC_ID_PCM_S32LE: case AV_CODEC_ID_PCM_S32BE: case AV_CODEC_ID_PCM_F32LE: case AV_CODEC_ID_PCM_F32BE: return 4;
    case AV_CODEC_ID_PCM_F64LE: case AV_CODEC_ID_PCM_F64BE: return 8;
    default: return 0;
    }
}

// Adds a mono and a stereo text for each rate, or for onlyRate alone unless that is 0. 16-bit PCM
// at 44100 in mono is 44100 x 1 x 2 = 88200 bytes per second, shown as "44100, Mono, 88.200 kb/s".
void AppendFormats(const AVCodec* codec, int onlyRate, CStringArray& texts)
{
    // FFmpeg ends an encoder's rate list with a 0; a null list names no rates.
    std::vector<int> rates;
    if (codec->supported_samplerates)
        for (const int* rate = codec->supported_samplerates; *rate; ++rate)
            rates.push_back(*rate);
    else
        rates.assign(std::begin(kAnyRates), std::end(kAnyRates));
    const int sampleBytes = PcmSampleBytes(codec);
    for (int rate : rates) {
        if (onlyRate && rate != onlyRate)
            continue;
        for (int channels = 1; channels <= 2; ++channels)
            texts.Add(CEncodeOptions_AviDlg::FormatText(
                rate, channels, sampleBytes ? rate * channels * sampleBytes : kDefaultBytesPerSecond));
    }
}

} // namespace

CStringArray CEncodeOptions_AviDlg::s_arrCodecNames;
// Parallel to s_arrCodecNames: the same index means the same encoder, so entries are added in
// pairs.
CStringArray CEncodeOptions_AviDlg::s_arrCodecIds;
CStringArray CEncodeOptions_AviDlg::s_arrFormatTexts;
// Index into the two arrays above, -1 when no encoder is open.
int CEncodeOptions_AviDlg::s_nOpenCodec = -1;

BEGIN_MESSAGE_MAP(CEncodeOptions_AviDlg, CDialog)
    ON_CONTROL(CBN_SELENDOK, IDC_AVI_FORMAT, OnFormatChanged)
END_MESSAGE_MAP()

CEncodeOptions_AviDlg::CEncodeOptions_AviDlg(CWnd* parent) : CDialog(IDD_ENCODE_AVI, parent) {}

// UpdateData(TRUE) reads the controls into the members, UpdateData(FALSE) writes them back, and
// all five move together. The colour, frame rate and quality controls are not exchanged.
void CEncodeOptions_AviDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Check(dx, IDC_AVI_ENCODING, m_nAudioEncoding);
    DDX_Text(dx, IDC_AVI_DETAILS, m_strDetails);
    DDX_CBIndex(dx, IDC_AVI_COMPRESSOR, m_nCompressor);
    DDX_CBIndex(dx, IDC_AVI_PROPERTIES, m_nProperties);
    DDX_CBIndex(dx, IDC_AVI_FORMAT, m_nFormat);
}

// The figure is bytes per second divided by 1000, so 16000 shows as 16.000. A channel count other
// than 1 or 2 gives an empty text.
CString CEncodeOptions_AviDlg::FormatText(int sampleRate, int channels, int bytesPerSecond)
{
    CString text;
    if (channels == 1)
        text.Format("%d, Mono, %.3f kb/s", sampleRate, bytesPerSecond / 1000.0);
    else if (channels == 2)
        text.Format("%d, Stero, %.3f kb/s", sampleRate, bytesPerSecond / 1000.0);
    return text;
}

BOOL CEncodeOptions_AviDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    for (const char* item : {"256", "16 bit", "24 bit"})
        SendDlgItemMessage(IDC_AVI_COLORS, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    for (const char* item : {"1", "2", "3", "5", "6", "10", "15", "30"})
        SendDlgItemMessage(IDC_AVI_FRAMERATE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    // Selections go by row: 2 is "24 bit" and, below, 6 is "15". Changing the item lists above
    // means changing these too.
    SendDlgItemMessage(IDC_AVI_COLORS, CB_SETCURSEL, 2);
    SendDlgItemMessage(IDC_AVI_FRAMERATE, CB_SETCURSEL, 6);
    SendDlgItemMessage(IDC_AVI_QUALITY, TBM_SETRANGE, TRUE, MAKELPARAM(1, 100));
    ListVideoCompressors();
    ListAudioCodecs();
    // Row i has to stay encoder i, because OnFormatChanged uses the selected row as array index.
    for (int i = 0; i < s_arrCodecNames.GetSize(); ++i)
        SendDlgItemMessage(IDC_AVI_FORMAT, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s_arrCodecNames[i].GetString()));
    if (s_arrCodecNames.GetSize()) {
        SendDlgItemMessage(IDC_AVI_FORMAT, CB_SETCURSEL, 0);
        // Setting the selection by message sends no CBN_SELENDOK, so the handler is called
        // directly to fill the formats.
        OnFormatChanged();
    }
    if (SectionPresent(ProdConfigPath(), kAviSection))
        LoadSettings();
    return TRUE;
}

void CEncodeOptions_AviDlg::LoadSettings()
{
    const CString file = ProdConfigPath();
    m_nAudioEncoding = GetIniInt(file, kAviSection, "yinpinbianma");
    m_strDetails = UnescapeSettingText(GetIniString(file, kAviSection, "xiangxinxi"));
    UpdateData(FALSE);
}

void CEncodeOptions_AviDlg::SaveSettings()
{
    // The members may be older than the controls, so they are refreshed before writing.
    UpdateData(TRUE);
    const CString file = ProdConfigPath();
    WriteIniInt(file, kAviSection, "yinpinbianma", m_nAudioEncoding ? 1 : 0);
    WriteIniString(file, kAviSection, "xiangxinxi", EscapeSettingText(m_strDetails));
}

void CEncodeOptions_AviDlg::OnOK()
{
    // Saved before the base class ends the dialog, while the controls can still be read.
    SaveSettings();
    CDialog::OnOK();
}

void CEncodeOptions_AviDlg::ListVideoCompressors()
{
    SendDlgItemMessage(IDC_AVI_COMPRESSOR, CB_RESETCONTENT);
    ICINFO info{};
    // Asks for compressors by rising index until ICInfo fails. The box copies each string, so the
    // local name may go after the call.
    for (DWORD i = 0; ICInfo(ICTYPE_VIDEO, i, &info); ++i) {
        const std::string name = Narrow(info.szDescription[0] ? info.szDescription : info.szName);
        SendDlgItemMessage(IDC_AVI_COMPRESSOR, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    }
    SendDlgItemMessage(IDC_AVI_COMPRESSOR, CB_SETCURSEL, 0);
    UpdateData(TRUE);
}

void CEncodeOptions_AviDlg::ListAudioCompressors() { SendDlgItemMessage(IDC_AVI_FORMAT, CB_RESETCONTENT); }

void CEncodeOptions_AviDlg::ListAudioCodecs()
{
    s_arrCodecNames.RemoveAll();
    s_arrCodecIds.RemoveAll();
    const FFApi* api = GetFFApi();
    if (!api)
        return;
    // The iterator keeps its position in state, which must start as null. It also yields decoders
    // and other media types, hence the filter.
    void* state = nullptr;
    while (const AVCodec* codec = api->av_codec_iterate(&state)) {
        if (codec->type != AVMEDIA_TYPE_AUDIO || !api->av_codec_is_encoder(codec))
            continue;
        s_arrCodecNames.Add(codec->name ? codec->name : "????");
        s_arrCodecIds.Add(codec->name ? codec->name : "");
    }
}

void CEncodeOptions_AviDlg::OnFormatChanged()
{
    const int selected = static_cast<int>(SendDlgItemMessage(IDC_AVI_FORMAT, CB_GETCURSEL));
    if (selected < 0)
        return;
    // With -1, ListCodecFormats just empties the texts, and the properties box ends up empty too.
    s_nOpenCodec = selected < s_arrCodecIds.GetSize() ? selected : -1;
    ListCodecFormats(s_nOpenCodec);
    SendDlgItemMessage(IDC_AVI_PROPERTIES, CB_RESETCONTENT);
    for (int i = 0; i < s_arrFormatTexts.GetSize(); ++i)
        SendDlgItemMessage(IDC_AVI_PROPERTIES, CB_ADDSTRING, 0,
                           reinterpret_cast<LPARAM>(s_arrFormatTexts[i].GetString()));
    if (s_arrFormatTexts.GetSize())
        SendDlgItemMessage(IDC_AVI_PROPERTIES, CB_SETCURSEL, 0);
}

void CEncodeOptions_AviDlg::ListCodecFormats(int codec)
{
    // Cleared before the checks, so each early return leaves an empty list and no formats of the
    // previous encoder.
    s_arrFormatTexts.RemoveAll();
    const FFApi* api = GetFFApi();
    if (!api || codec < 0 || codec >= s_arrCodecIds.GetSize())
        return;
    if (const AVCodec* encoder = FindEncoder(*api, s_arrCodecIds[codec]))
        AppendFormats(encoder, 0, s_arrFormatTexts);
}

void CEncodeOptions_AviDlg::ListFormatsOfTag(int formatTag)
{
    // Tag 85 stands for MP3 and 1 for 16-bit PCM; other tags leave the list empty. Each encoder
    // with the matching id adds its own texts, so the same text can appear more than once.
    s_arrFormatTexts.RemoveAll();
    const FFApi* api = GetFFApi();
    if (!api)
        return;
    // The format tags the engine's encoders write.
    const AVCodecID id = formatTag == 85 ? AV_CODEC_ID_MP3 : formatTag == 1 ? AV_CODEC_ID_PCM_S16LE : AV_CODEC_ID_NONE;
    void* state = nullptr;
    while (const AVCodec* codec = api->av_codec_iterate(&state))
        if (codec->id == id && id != AV_CODEC_ID_NONE && api->av_codec_is_encoder(codec))
            AppendFormats(codec, 0, s_arrFormatTexts);
}

// Returns the first text at 22050 Hz, which is the mono one since AppendFormats starts with one
// channel: "22050, Mono, 16.000 kb/s". The result is empty without an MP3 encoder for that rate.
// It collects into a local array, so the shared format texts stay as they are.
CString CEncodeOptions_AviDlg::ChooseMp3Format()
{
    const FFApi* api = GetFFApi();
    if (!api)
        return CString();
    CStringArray texts;
    void* state = nullptr;
    while (const AVCodec* codec = api->av_codec_iterate(&state))
        if (codec->id == AV_CODEC_ID_MP3 && api->av_codec_is_encoder(codec))
            AppendFormats(codec, 22050, texts);
    return texts.GetSize() ? texts[0] : CString();
}
