// The text check for render tests (Platform/Gdi/TextCheck.h). One line
// turns it on until the end of the scope, which then expects nothing
// recorded: no text cut by its room, no word broken where the line could
// break at a space, no owner-drawn menu item without text, no text below
// 3:1 contrast with what lies behind it, no text
// drawn twice over itself, no submenu item without its arrow, no picture
// tile without its picture, no edit line off the middle of its box.
//
//     TEST(MyDialog, Renders) {
//         testfiles::TextCheckScope textCheck;      // first, before any window
//         ... create, drive and save the window ...
//         textCheck.ExpectShown("Old Name:");       // the texts a user reads
//         textCheck.AllowCut("A very long name");   // cut on purpose
//     }
//
// A fixture may hold one as a member. Findings of other threads count too.
#pragma once

#include "Platform/Gdi/TextCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace testfiles {

class TextCheckScope {
public:
    TextCheckScope()
    {
        textcheck::Reset();
        textcheck::SetEnabled(true);
    }
    ~TextCheckScope()
    {
        for (const textcheck::Finding& f : Unexpected())
            ADD_FAILURE() << "text check: " << textcheck::FaultName(f.fault) << ": \"" << f.text << "\" in "
                          << f.window << " at (" << f.rect.left << ", " << f.rect.top << ", " << f.rect.right << ", "
                          << f.rect.bottom << "): " << f.detail;
        textcheck::SetEnabled(false);
        textcheck::Reset();
    }
    TextCheckScope(const TextCheckScope&) = delete;
    TextCheckScope& operator=(const TextCheckScope&) = delete;

    // A text the window cuts on purpose (a part of it is enough).
    void AllowCut(std::string text) { m_allowed.emplace_back(textcheck::Fault::Cut, std::move(text)); }
    // Any other finding the test means, by the text it names.
    void Allow(textcheck::Fault fault, std::string text) { m_allowed.emplace_back(fault, std::move(text)); }

    // Whether a text was drawn whole somewhere (as a part of a drawn text).
    static bool WasShown(const std::string& text)
    {
        const std::vector<textcheck::ShownText> shown = textcheck::Shown();
        return std::any_of(shown.begin(), shown.end(), [&](const textcheck::ShownText& s) {
            return s.whole && s.text.find(text) != std::string::npos;
        });
    }
    static void ExpectShown(const std::string& text) { EXPECT_TRUE(WasShown(text)) << "never drawn whole: " << text; }

    std::vector<textcheck::Finding> Unexpected() const
    {
        std::vector<textcheck::Finding> out;
        for (const textcheck::Finding& f : textcheck::Findings()) {
            const bool allowed = std::any_of(m_allowed.begin(), m_allowed.end(), [&](const auto& a) {
                return a.first == f.fault && f.text.find(a.second) != std::string::npos;
            });
            if (!allowed)
                out.push_back(f);
        }
        return out;
    }

private:
    std::vector<std::pair<textcheck::Fault, std::string>> m_allowed;
};

} // namespace testfiles
