// Answers modal dialogs and message boxes in tests, beside a
// WindowTestDriver on the same thread.
//
// An answer is a script for the next modal dialog of a template id (or of
// any id): control values to set, then the button to press. It runs once
// the dialog is shown and its loop has nothing to do (through the driver's
// WhenIdle), so the dialog's own loop dispatches what it causes. A message
// box is answered with a button, and its text is kept for the test to
// read. A modal dialog nobody answers runs until the driver's stall guard
// ends its loop.
#pragma once

#include "Platform/Window/TestDriver.h"
#include "Platform/Window/WinUser.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

class DialogDriver {
public:
    class Answer {
    public:
        Answer& SetText(int id, const std::string& text);
        Answer& SetCheck(int id, UINT check);
        // BM_CLICK on a button: an auto radio button checks itself.
        Answer& Click(int id);
        // The selection of a list box or combo box, with the selection
        // change notification.
        Answer& SelectIndex(int id, int index);
        // Any other step on the dialog.
        Answer& Do(std::function<void(HWND dialog)> step);
        // The last step: the button's WM_COMMAND (BN_CLICKED), as a click
        // on it sends. Without it the dialog stays open after the steps.
        Answer& Press(int id);

    private:
        friend class DialogDriver;
        WORD m_templateId = 0;
        bool m_anyDialog = false;
        std::vector<std::function<void(HWND dialog)>> m_steps;
    };

    explicit DialogDriver(WindowTestDriver& driver);
    ~DialogDriver();
    DialogDriver(const DialogDriver&) = delete;
    DialogDriver& operator=(const DialogDriver&) = delete;

    // The next modal dialog built from this template.
    Answer& AnswerDialog(WORD templateId);
    // The next modal dialog whatever its template (message boxes aside).
    Answer& AnswerAnyDialog();
    // The next message box: its button with this id is pressed.
    void AnswerMessageBox(int buttonId);

    // Texts of the message boxes shown so far, in order.
    const std::vector<std::string>& MessageBoxTexts() const { return m_boxTexts; }
    std::string LastMessageBoxText() const { return m_boxTexts.empty() ? std::string() : m_boxTexts.back(); }
    // Answers not used yet, and modal dialogs or boxes that had none.
    size_t PendingAnswers() const { return m_dialogAnswers.size() + m_boxAnswers.size(); }
    int Unanswered() const { return m_unanswered; }

private:
    void OnModalDialog(HWND dialog);

    WindowTestDriver& m_driver;
    std::deque<Answer> m_dialogAnswers;
    std::deque<int> m_boxAnswers;
    std::vector<std::string> m_boxTexts;
    int m_unanswered = 0;
};
