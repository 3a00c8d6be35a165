/*
 * Turns a list of surveys into one byte stream and back, and moves that stream to and from disk.
 * The stream is nested: a count, then for each survey its fixed record, its texts and its
 * questions, each question followed by its answers. Writing and reading must keep the same field
 * order, since nothing in the stream marks where a field begins. Counts in the records steer the
 * reading, while each text is read by the length stored just before it.
 */
#include "ReUse/QorMan/SurveyList.h"

#include "ReUse/FileManager.h"
#include "ReUse/kvtTimeline/ByteStream.h"

#include "Platform/Kernel/WinFile.h"

#include <algorithm>

namespace {

// A length of 128 would be read back as -128, which ReadText refuses.
constexpr int kMaxAnswerFeedback = 127;
// The count is stored through a uint8_t: 256 answers would be recorded as 0 while their bytes
// still followed, and the reader would take them for the next question.
constexpr size_t kMaxAnswers = 255;

void WriteText(ByteWriter& out, const CString& text, bool bytesWhenEmpty = true)
{
    out.WriteI32(text.GetLength());
    if (text.GetLength() > 0 || bytesWhenEmpty)
        out.Write(text.GetString(), text.GetLength());
}

// A text of the given length; false when the length is negative or the
// bytes are not there.
bool ReadText(ByteReader& in, int32_t length, CString& text)
{
    text.Empty();
    // Testing against the remaining bytes first keeps a damaged length from causing a huge
    // allocation.
    if (length < 0 || static_cast<size_t>(length) > in.Remaining())
        return false;
    if (length > 0) {
        std::vector<char> bytes(length);
        in.Read(bytes.data(), bytes.size());
        text = CString(bytes.data(), length);
    }
    return true;
}

bool ReadText32(ByteReader& in, CString& text)
{
    int32_t length = 0;
    return in.ReadI32(length) && ReadText(in, length, text);
}

bool ReadAnswer(ByteReader& in, QuizAnswerItem& answer)
{
    if (!in.ReadRecord(answer.record) || !ReadText32(in, answer.text))
        return false;
    int8_t feedbackLength = 0;
    return in.Read(&feedbackLength, 1) && ReadText(in, feedbackLength, answer.feedback) &&
           ReadText32(in, answer.detail);
}

bool ReadQuestion(ByteReader& in, QuizQuestionItem& question)
{
    if (!in.ReadRecord(question.record) || !ReadText32(in, question.text) || !ReadText32(in, question.feedback))
        return false;
    const int count = question.record.AnswerCount();
    for (int i = 0; i < count; ++i) {
        QuizAnswerItem answer;
        if (!ReadAnswer(in, answer))
            return false;
        question.answers.push_back(std::move(answer));
    }
    return true;
}

// A failure leaves quiz partly filled, so the caller must discard it, as ParseSurveyList does.
bool ReadSurvey(ByteReader& in, QuizItem& quiz)
{
    if (!in.ReadRecord(quiz.record) || !ReadText32(in, quiz.name) || !ReadText32(in, quiz.feedback))
        return false;
    // The size test below multiplies in 64 bits, so a large count cannot wrap around and pass.
    const int32_t count = quiz.record.QuestionCount();
    // Each question takes at least its record and two length fields.
    if (count < 0 || static_cast<uint64_t>(count) * (QuestionRecord::kSize + 8) > in.Remaining())
        return false;
    for (int32_t i = 0; i < count; ++i) {
        QuizQuestionItem question;
        if (!ReadQuestion(in, question))
            return false;
        quiz.questions.push_back(std::move(question));
    }
    return true;
}

} // namespace

std::vector<uint8_t> SerializeSurveyList(const std::vector<QuizItem>& list)
{
    std::vector<uint8_t> bytes;
    ByteWriter out(bytes);
    out.WriteI32(static_cast<int32_t>(list.size()));
    for (const QuizItem& quiz : list) {
        // A last question without text is one being edited: it is left out.
        size_t questions = quiz.questions.size();
        // The size test comes first because back() on an empty vector is undefined. Only one
        // question is dropped: with the texts "A", "" and "", two are written, the second still
        // empty.
        if (questions > 0 && quiz.questions.back().text.IsEmpty())
            --questions;
        // Lengths and counts are refreshed in a copy, so the caller's list is unchanged and stale
        // values in its records do not reach the stream.
        QuizRecord record = quiz.record;
        record.SetNameLength(quiz.name.GetLength());
        record.SetNameToken(SlotToken(record.NameToken(), !quiz.name.IsEmpty()));
        record.SetFeedbackLength(quiz.feedback.GetLength());
        record.SetFeedbackToken(SlotToken(record.FeedbackToken(), !quiz.feedback.IsEmpty()));
        record.SetQuestionCount(static_cast<int32_t>(questions));
        record.SetQuestionArrayToken(SlotToken(record.QuestionArrayToken(), questions > 0));
        out.WriteRecord(record);
        WriteText(out, quiz.name);
        WriteText(out, quiz.feedback, false);
        for (size_t q = 0; q < questions; ++q) {
            const QuizQuestionItem& question = quiz.questions[q];
            const size_t answers = std::min(question.answers.size(), kMaxAnswers);
            QuestionRecord qr = question.record;
            qr.SetTextLength(question.text.GetLength());
            qr.SetTextToken(SlotToken(qr.TextToken(), !question.text.IsEmpty()));
            qr.SetFeedbackLength(question.feedback.GetLength());
            qr.SetFeedbackToken(SlotToken(qr.FeedbackToken(), !question.feedback.IsEmpty()));
            qr.SetAnswerCount(static_cast<uint8_t>(answers));
            qr.SetAnswerArrayToken(SlotToken(qr.AnswerArrayToken(), answers > 0));
            out.WriteRecord(qr);
            WriteText(out, question.text);
            WriteText(out, question.feedback, false);
            for (size_t a = 0; a < answers; ++a) {
                const QuizAnswerItem& answer = question.answers[a];
                // The feedback's length field is one signed byte.
                const CString feedback(answer.feedback.GetString(),
                                       std::min(answer.feedback.GetLength(), kMaxAnswerFeedback));
                AnswerRecord ar = answer.record;
                ar.SetTextLength(answer.text.GetLength());
                ar.SetTextToken(SlotToken(ar.TextToken(), !answer.text.IsEmpty()));
                ar.SetFeedbackLength(static_cast<uint8_t>(feedback.GetLength()));
                ar.SetFeedbackToken(SlotToken(ar.FeedbackToken(), !feedback.IsEmpty()));
                ar.SetDetailLength(answer.detail.GetLength());
                ar.SetDetailToken(SlotToken(ar.DetailToken(), !answer.detail.IsEmpty()));
                out.WriteRecord(ar);
                WriteText(out, answer.text);
                // Repeats the length held in the record, because ReadAnswer takes it from this
                // byte.
                const uint8_t feedbackLength = static_cast<uint8_t>(feedback.GetLength());
                out.Write(&feedbackLength, 1);
                out.Write(feedback.GetString(), feedback.GetLength());
                WriteText(out, answer.detail, false);
            }
        }
    }
    return bytes;
}

int SaveSurveyList(const CString& path, const std::vector<QuizItem>& list)
{
    // Written beside the list and renamed over it, so that a failed write
    // leaves the previous list whole.
    const std::vector<uint8_t> bytes = SerializeSurveyList(list);
    // An oversized list returns 0 before the file is touched, and the cast to DWORD cannot
    // truncate.
    if (bytes.size() > 0x7FFFFFFFu)
        return 0;
    const DWORD size = static_cast<DWORD>(bytes.size());
    return RewriteFileSafely(path, FALSE, [&](LPCSTR temporary) {
               DWORD written = 0;
               // A short write also counts as a failure.
               return WriteFileAt(temporary, bytes.data(), 0, size, &written) != -1 && written == size;
           })
               ? 1
               : 0;
}

// Appends to list without clearing it. The result is 0 when the count cannot be read or is not
// positive, so the stream of an empty list also gives 0.
int ParseSurveyList(const uint8_t* data, size_t size, std::vector<QuizItem>& list)
{
    ByteReader in(data, size);
    int32_t count = 0;
    if (!in.ReadI32(count) || count <= 0)
        return 0;
    for (int32_t i = 0; i < count; ++i) {
        QuizItem quiz;
        // The first survey that fails ends the reading: if the third of five is damaged, the first
        // two stay in list and the result is still 1.
        if (!ReadSurvey(in, quiz))
            break;
        quiz.record.SetQuestionCount(static_cast<int32_t>(quiz.questions.size()));
        list.push_back(std::move(quiz));
    }
    return 1;
}

int LoadSurveyList(const CString& path, std::vector<QuizItem>& list, int64_t start)
{
    // The start offset lets a list be read from inside a larger file; its range is checked before
    // the narrowing to LONG, which has 32 bits on Windows.
    if (start < 0 || start > 0x7FFFFFFF)
        return 0;
    BYTE* buffer = nullptr;
    DWORD size = 0;
    if (!ReadFileFromOffset(path, &buffer, static_cast<LONG>(start), &size) || !buffer)
        return 0;
    const int result = ParseSurveyList(buffer, size, list);
    // The buffer belongs to this function once filled; the parsed texts are copies, so they
    // outlive it.
    delete[] buffer;
    return result;
}

void FreeSurveyList(std::vector<QuizItem>& list)
{
    list.clear();
}
