/*
 * Defines the virtual destructor out of line, in one place.
 */
#include "Vidmeld/Shell/TimeLine.h"

CTimeLine::~CTimeLine() = default;
