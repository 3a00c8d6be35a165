// Survey lists: the stored form of a list of surveys and quizzes with their
// questions and answers, used as the project's quiz list file (".sqz") and
// as the survey block of a recording.
//
// Form: int32 count; per survey its 168-byte record, its name (int32 length
// and bytes) and feedback (int32 length, bytes only when not empty); per
// question its 128-byte record, text and feedback alike; per answer its
// 24-byte record, text (int32 length and bytes), feedback (int8 length,
// bytes when not empty; at most 127) and detail (int32 length, bytes when
// not empty). Texts are stored without terminator. Every answer carries its
// three length fields, so an answer without text never shifts what follows.
#pragma once

#include "ReUse/kvtTimeline/ProjectModel.h"

#include <cstdint>
#include <vector>

// The bytes of a survey list.
std::vector<uint8_t> SerializeSurveyList(const std::vector<QuizItem>& list);
// Replaces the file with the list through a temporary file renamed over it;
// 1, or 0 when it cannot be written (the file is then left as it was).
int SaveSurveyList(const CString& path, const std::vector<QuizItem>& list);
// Appends the surveys of the list stored at start; 1, or 0 when the count
// is 0 or cannot be read. Reading stops at the first survey that is not
// whole; the surveys before it are kept.
int LoadSurveyList(const CString& path, std::vector<QuizItem>& list, int64_t start = 0);
int ParseSurveyList(const uint8_t* data, size_t size, std::vector<QuizItem>& list);
void FreeSurveyList(std::vector<QuizItem>& list);
