// The parameter rows of the zoom-and-pan keys' effects: for each effect id
// the rows the parameter panel shows, with their labels, ranges, kinds and
// the byte offset and storage of the field each edits in the effect's
// parameter block.
#pragma once

#include "Vidmeld/Panels/ImageEffectConfigDlg.h"

#include <vector>

struct EffectRowSpec {
    const char* label;
    int kind; // a PanelRowKind
    int min;
    int max;
    int offset;
    PanelValueType storage;
};

// The rows of an effect id in the order shown; none for an id without rows.
const std::vector<EffectRowSpec>& EffectRowsOf(int effectId);
// The block size the rows are laid out for (0: no rows).
int EffectRowsBlockSize(int effectId);
