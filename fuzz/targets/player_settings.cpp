// The INI sections a self-playing recording takes its player window from:
// the player settings and the user-info block (its positions scaled by an
// output rectangle), and the font texts they hold. The first input byte
// picks the reader.
#include "fuzz/FuzzSupport.h"

#include "ReUse/QorMan/Common/QorFileDataManager.h"
#include "ReUse/StringManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t inputSize)
{
    const fuzzing::Selected in = fuzzing::Select(input, inputSize);
    switch (in.selector % 3) {
    case 0: {
        const CString path(fuzzing::WriteScratchFile("player.ini", in.data, in.size).c_str());
        QorPlayerSettings settings;
        CString picture;
        ReadQorPlayerSettingsFromIni(path, settings, &picture);
        break;
    }
    case 1: {
        const CString path(fuzzing::WriteScratchFile("userinfo.ini", in.data, in.size).c_str());
        QorUserInfo info;
        CString picture;
        ReadQorUserInfoFromIni(path, info, &picture);
        ScaleQorUserInfo(info, CRect(0, 0, 640, 360));
        ScaleQorUserInfo(info, CRect(0, 0, 1, 1));
        break;
    }
    case 2: {
        const CString text(reinterpret_cast<const char*>(in.data), static_cast<int>(in.size));
        LOGFONT font{};
        ParseLogFont(text, &font);
        break;
    }
    }
    return 0;
}
