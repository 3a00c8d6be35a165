// The caption batch timing dialog and the shift it asks for.
#include "Vidmeld/Panels/Captions_BatchSettingTime.h"

#include "ReUse/DateTimeManager.h"
#include "Vidmeld/Shell/NumberFields.h"
#include "Vidmeld/res/resource.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Seconds of a text in whole milliseconds, 0 for what is no number.
int64_t Milliseconds(double seconds)
{
    // NaN and infinity fail the finite test, and the 9.0e15 bound keeps the cast within int64_t.
    // The cast drops fractions of a millisecond, so 0.0015 seconds gives 1.
    const double ms = seconds * 1000.0;
    if (!std::isfinite(ms) || std::fabs(ms) > 9.0e15)
        return 0;
    return static_cast<int64_t>(ms);
}

constexpr int64_t kNoEndLimit = 604800000; // seven days

} // namespace

int ApplyCaptionBatchTiming(std::vector<CaptionItem>& captions, int firstRow, const CaptionBatchTiming& timing,
                            int64_t currentTime)
{
    // atof yields 0 for text that does not start with a number, so such a step adds nothing.
    const int64_t step = Milliseconds(std::atof(timing.step));
    int64_t endLimit = Milliseconds(ParseTimeText(timing.endTime));
    // Zero cannot serve as a limit of its own: it stands for no end time and is replaced by the
    // seven-day bound. Only mode 1 compares against it.
    if (endLimit == 0)
        endLimit = kNoEndLimit;
    int changed = 0;
    for (int i = std::max(0, firstRow); i < static_cast<int>(captions.size()); ++i) {
        // The end row is included: 4 lets row 4 change and stops at row 5. Both -1 and 0 set no
        // end.
        if (timing.endCaption > 0 && i > timing.endCaption)
            break;
        CaptionRecord& record = captions[static_cast<size_t>(i)].record;
        const int64_t own = std::max<int64_t>(0, record.Start());
        int64_t start = own;
        int64_t duration = record.Duration();
        // A shift past the largest time stops the run like the end time.
        bool past = false;
        if (timing.mode == 0) {
            // The duration stays as it is in this mode. A start of 2000 with a step of 0.01
            // becomes 2010.
            past = __builtin_add_overflow(timing.startTime == 1 ? currentTime : own, step, &start);
        } else if (timing.mode == 1) {
            // The limit is tested against the new start, and only after both sums fit: 5000 + 500
            // is past a limit of 5400.
            past = __builtin_add_overflow(own, step, &start) || __builtin_add_overflow(duration, step, &duration) ||
                   start > endLimit;
        } else {
            // A start of 300 with a step of 500 gives -200, which ends the run.
            past = __builtin_sub_overflow(own, step, &start) || __builtin_sub_overflow(duration, step, &duration) ||
                   start < 0 || duration < 0;
        }
        // The new values are still in locals here, so the caption that stops the run keeps both
        // its old start and its old duration.
        if (past)
            break;
        record.SetStart(start);
        record.SetDuration(duration);
        ++changed;
    }
    return changed;
}

BEGIN_MESSAGE_MAP(CCaptions_BatchSettingTime, CBaseSkinDlg)
END_MESSAGE_MAP()

CCaptions_BatchSettingTime::CCaptions_BatchSettingTime(CWnd* parent) : CBaseSkinDlg(IDD_CAPTIONS_BATCHTIME, parent) {}

void CCaptions_BatchSettingTime::DoDataExchange(CDataExchange* dx)
{
    CBaseSkinDlg::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_btnOk);
    DDX_Control(dx, IDCANCEL, m_btnCancel);
    DDX_CBIndex(dx, IDC_BATCHTIME_STARTCAPTION, m_timing.startCaption);
    DDX_CBIndex(dx, IDC_BATCHTIME_STARTTIME, m_timing.startTime);
    DDX_Text(dx, IDC_BATCHTIME_STEP, m_timing.step);
    // The step's milliseconds go to the captions' 64-bit times.
    CheckedNumberText(dx, m_timing.step, -kLongestDurationSeconds, kLongestDurationSeconds);
    DDX_CBIndex(dx, IDC_BATCHTIME_ENDCAPTION, m_timing.endCaption);
    DDX_Text(dx, IDC_BATCHTIME_ENDTIME, m_timing.endTime);
}

BOOL CCaptions_BatchSettingTime::OnInitDialog()
{
    m_strTitle.LoadString(IDS_CAPTIONS_BATCHTIME);
    // The combos are filled before the base OnInitDialog, whose data exchange selects entries by
    // index; an empty combo has no entry to select.
    auto fill = [this](int id, std::initializer_list<UINT> texts) {
        for (UINT text : texts) {
            CString item;
            item.LoadString(text);
            SendDlgItemMessage(id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.GetString()));
        }
    };
    fill(IDC_BATCHTIME_STARTCAPTION, {IDS_BATCHTIME_FIRST, IDS_BATCHTIME_SELECTED});
    fill(IDC_BATCHTIME_STARTTIME, {IDS_BATCHTIME_OWNSTART, IDS_BATCHTIME_NOW});
    for (INT_PTR i = 0; i < m_captionTexts.GetSize(); ++i)
        SendDlgItemMessage(IDC_BATCHTIME_ENDCAPTION, CB_ADDSTRING, 0,
                           reinterpret_cast<LPARAM>(m_captionTexts[i].GetString()));
    // Preselects the first row, which ApplyCaptionBatchTiming reads as no end row.
    if (!m_captionTexts.IsEmpty())
        m_timing.endCaption = 0;
    CBaseSkinDlg::OnInitDialog();
    CheckRadioButton(IDC_BATCHTIME_MODE0, IDC_BATCHTIME_MODE2, IDC_BATCHTIME_MODE0);
    return TRUE;
}

void CCaptions_BatchSettingTime::OnOK()
{
    // The mode is not part of DoDataExchange, so it is read from the radio buttons here. When the
    // exchange fails, the dialog stays open.
    m_timing.mode = IsDlgButtonChecked(IDC_BATCHTIME_MODE1) ? 1 : IsDlgButtonChecked(IDC_BATCHTIME_MODE2) ? 2 : 0;
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CCaptions_BatchSettingTime::OnCancel() { EndDialog(IDCANCEL); }
