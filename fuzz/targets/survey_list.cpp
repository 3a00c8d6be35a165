// Survey lists: the quiz list file of a project and the survey block of a
// recording, from memory and from a file at an offset.
#include "fuzz/FuzzSupport.h"

#include "ReUse/QorMan/SurveyList.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<QuizItem> list;
    if (ParseSurveyList(data, size, list))
        SerializeSurveyList(list);
    FreeSurveyList(list);

    const std::string file = fuzzing::WriteScratchFile("in.sqz", data, size);
    LoadSurveyList(CString(file.c_str()), list, 0);
    LoadSurveyList(CString(file.c_str()), list, size / 2);
    FreeSurveyList(list);
    return 0;
}
