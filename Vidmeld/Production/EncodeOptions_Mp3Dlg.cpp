/*
 * Fills a combo box with a fixed set of MP3 formats when the dialog opens; no control is bound to
 * a member.
 */
#include "Vidmeld/Production/EncodeOptions_Mp3Dlg.h"

#include "Vidmeld/res/resource.h"

namespace {

// Each entry is display text holding the sample rate, the channels and the bit rate together; the
// dialog adds the entries in this order.
const char* const kBitRates[] = {
    "11025 Hz, Mono, 8 kbps",    "11025 Hz, Stero, 16 kbps",  "16000 Hz, Mono, 16 kbps",   "16000 Hz, Stero, 24 kbps",
    "22050 Hz, Mono, 24 kbps",   "22050 Hz, Stero, 32 kbps",  "22050 Hz, Stero, 48 kbps",  "32000 Hz, Mono, 32 kbps",
    "32000 Hz, Stero, 48 kbps",  "32000 Hz, Stero, 64 kbps",  "44100 Hz, Mono, 48 kbps",   "44100 Hz, Mono, 64 kbps",
    "44100 Hz, Stero, 64 kbps",  "44100 Hz, Stero, 96 kbps",  "44100 Hz, Stero, 112 kbps", "44100 Hz, Stero, 128 kbps",
    "44100 Hz, Stero, 160 kbps", "44100 Hz, Stero, 192 kbps"};

} // namespace

CEncodeOptions_Mp3Dlg::CEncodeOptions_Mp3Dlg(CWnd* parent) : CDialog(IDD_ENCODE_MP3, parent) {}

void CEncodeOptions_Mp3Dlg::DoDataExchange(CDataExchange* dx) { CDialog::DoDataExchange(dx); }

BOOL CEncodeOptions_Mp3Dlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The fill may follow the base call because no selection is exchanged there.
    for (const char* item : kBitRates)
        SendDlgItemMessage(IDC_MP3_BITRATE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    return TRUE;
}
