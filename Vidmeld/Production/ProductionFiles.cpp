/*
 * Resolves the production files against one program folder and turns control characters of setting
 * texts into two-character escapes and back. Both configuration paths go through ProductionFile,
 * so they follow the application's folder together.
 */
#include "Vidmeld/Production/ProductionFiles.h"

#include "Platform/Kernel/WinProfile.h"
#include "ReUse/FolderPaths.h"
#include "Vidmeld/Shell/QorEditor.h"

#include <vector>

CString ProductionProgramFolder()
{
    const CQorEditorApp* app = QorApp();
    return app && !app->m_strProgramFolder.IsEmpty() ? app->m_strProgramFolder : GetProgramFolder();
}

CString ProductionFile(LPCSTR name) { return ProductionProgramFolder() + name; }

CString ProdConfigPath() { return ProductionFile("\\prodconfig.dat"); }

CString GlobalConfigPath() { return ProductionFile("\\globalconfig.dat"); }

BOOL SectionPresent(LPCSTR file, LPCSTR section)
{
    std::vector<char> buffer(4096);
    // A section too long for the buffer is cut but still counts above 0, so 4096 bytes are enough
    // to tell presence.
    return GetPrivateProfileSectionA(section, buffer.data(), static_cast<DWORD>(buffer.size()), file) > 0;
}

CString EscapeSettingText(const CString& text)
{
    CString out;
    for (int i = 0; i < text.GetLength(); ++i) {
        switch (const char c = text[i]) {
        // Escaped too, or a typed backslash and t would come back as a TAB.
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        default: out += c;
        }
    }
    return out;
}

CString UnescapeSettingText(const CString& text)
{
    CString out;
    for (int i = 0; i < text.GetLength(); ++i) {
        const char c = text[i];
        if (c != '\\' || i + 1 >= text.GetLength()) {
            out += c;
            continue;
        }
        switch (const char next = text[i + 1]) {
        case '\\': out += '\\'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'n': out += '\n'; break;
        default: out += c; out += next;
        }
        // Skips the second character of the pair, so that backslash, backslash, n becomes
        // backslash, n and not a line break.
        ++i;
    }
    return out;
}
