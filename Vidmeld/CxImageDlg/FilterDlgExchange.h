// Data exchange of the filter dialogs' byte fields: bound through an int,
// with the range prompt for values outside minimum..maximum.
#pragma once

#include "Platform/Afx/AfxDialog.h"

#include <cstdint>

inline void DDX_Byte(CDataExchange* dx, int id, uint8_t& value, int minimum = 0, int maximum = 255)
{
    int number = value;
    DDX_Text(dx, id, number);
    if (dx->m_bSaveAndValidate) {
        DDV_MinMaxInt(dx, number, minimum, maximum);
        value = static_cast<uint8_t>(number);
    }
}
