// An empty class that nothing uses.
#pragma once

class CRectF {
public:
    virtual ~CRectF() = default;
};
