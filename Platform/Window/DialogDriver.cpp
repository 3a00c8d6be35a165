/*
 * Queues scripted answers and plays them back when a modal dialog or message box comes up on this
 * thread. The builder methods only append closures to an answer's step list; no window is touched
 * until the observer set in the constructor reports a dialog. OnModalDialog then takes a matching
 * answer off its queue and hands the work to the test driver's WhenIdle. An answer therefore has
 * to be queued before the call that opens its dialog.
 */
#include "Platform/Window/DialogDriver.h"

#include "Platform/Window/BasicControls.h"
#include "Platform/Window/DialogManager.h"
#include "Platform/Window/ListControls.h"

#include <cstdio>
#include <strings.h>

namespace {

// A disabled button is reported and not pressed. An id without a control still sends the command,
// with a null control handle.
void PressButton(HWND dialog, int id)
{
    HWND button = GetDlgItem(dialog, id);
    if (button && !IsWindowEnabled(button)) {
        fprintf(stderr, "DialogDriver: button %d is disabled\n", id);
        return;
    }
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

} // namespace

DialogDriver::Answer& DialogDriver::Answer::SetText(int id, const std::string& text)
{
    return Do([id, text](HWND dialog) { SetDlgItemTextA(dialog, id, text.c_str()); });
}

DialogDriver::Answer& DialogDriver::Answer::SetCheck(int id, UINT check)
{
    return Do([id, check](HWND dialog) { CheckDlgButton(dialog, id, check); });
}

DialogDriver::Answer& DialogDriver::Answer::Click(int id)
{
    return Do([id](HWND dialog) { SendDlgItemMessageA(dialog, id, BM_CLICK, 0, 0); });
}

DialogDriver::Answer& DialogDriver::Answer::SelectIndex(int id, int index)
{
    return Do([id, index](HWND dialog) {
        HWND control = GetDlgItem(dialog, id);
        if (!control)
            return;
        char cls[32];
        GetClassNameA(control, cls, sizeof cls);
        const bool combo = strcasecmp(cls, "ComboBox") == 0;
        // Setting the selection by message does not notify the dialog, so the change notification
        // is sent by hand afterwards.
        SendMessageA(control, combo ? CB_SETCURSEL : LB_SETCURSEL, static_cast<WPARAM>(index), 0);
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, combo ? CBN_SELCHANGE : LBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(control));
    });
}

DialogDriver::Answer& DialogDriver::Answer::Do(std::function<void(HWND dialog)> step)
{
    m_steps.push_back(std::move(step));
    return *this;
}

DialogDriver::Answer& DialogDriver::Answer::Press(int id)
{
    return Do([id](HWND dialog) { PressButton(dialog, id); });
}

DialogDriver::DialogDriver(WindowTestDriver& driver) : m_driver(driver)
{
    // The observer slot is single and per thread, so a second driver on the same thread would
    // replace this one, and destroying either clears the slot.
    winsys::SetModalDialogObserver([this](HWND dialog) { OnModalDialog(dialog); });
}

DialogDriver::~DialogDriver() { winsys::SetModalDialogObserver(nullptr); }

DialogDriver::Answer& DialogDriver::AnswerDialog(WORD templateId)
{
    // Adding at the end of a deque leaves references to its elements valid, so earlier answers can
    // still be extended.
    m_dialogAnswers.emplace_back();
    m_dialogAnswers.back().m_templateId = templateId;
    return m_dialogAnswers.back();
}

DialogDriver::Answer& DialogDriver::AnswerAnyDialog()
{
    m_dialogAnswers.emplace_back();
    m_dialogAnswers.back().m_anyDialog = true;
    return m_dialogAnswers.back();
}

void DialogDriver::AnswerMessageBox(int buttonId) { m_boxAnswers.push_back(buttonId); }

void DialogDriver::OnModalDialog(HWND dialog)
{
    const winsys::DialogInfo* info = winsys::DialogInfoOf(dialog);
    if (!info)
        return;
    if (info->isMessageBox) {
        char text[4096];
        GetDlgItemTextA(dialog, winsys::kMessageBoxTextId, text, sizeof text);
        // Kept before an answer is looked for, so unanswered boxes are recorded too.
        m_boxTexts.emplace_back(text);
        if (m_boxAnswers.empty()) {
            ++m_unanswered;
            return;
        }
        const int button = m_boxAnswers.front();
        m_boxAnswers.pop_front();
        m_driver.WhenIdle([dialog, button] {
            if (IsWindow(dialog))
                PressButton(dialog, button);
        });
        return;
    }
    // The earliest entry that fits wins: with template 5 queued and then any, a dialog of template
    // 7 takes the second and leaves the first pending.
    for (auto it = m_dialogAnswers.begin(); it != m_dialogAnswers.end(); ++it) {
        if (!it->m_anyDialog && it->m_templateId != info->templateId)
            continue;
        auto steps = std::move(it->m_steps);
        m_dialogAnswers.erase(it);
        m_driver.WhenIdle([dialog, steps] {
            // Checked before each step, because the one before may have destroyed the dialog.
            for (const auto& step : steps)
                if (IsWindow(dialog))
                    step(dialog);
        });
        return;
    }
    ++m_unanswered;
}
