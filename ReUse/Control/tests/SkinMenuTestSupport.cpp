// The message map of the skinned-menu tests' owner window.
#include "ReUse/Control/tests/SkinMenuTestSupport.h"

namespace skinmenutest {

BEGIN_MESSAGE_MAP(CSkinOwner, CWnd)
ON_WM_DRAWITEM()
ON_WM_MEASUREITEM()
END_MESSAGE_MAP()

} // namespace skinmenutest
