// CTimeLine, a class beside the main window whose only member is its virtual
// destructor; nothing constructs it.
#pragma once

class CTimeLine {
public:
    virtual ~CTimeLine();
};
