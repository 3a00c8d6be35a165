/*
 * Reads two palette formats into a table of RGBQUAD entries and writes one of them.
 * LoadPaletteFile fetches the head of a file, ReadPaletteFile picks the reader by the first four
 * bytes, and both readers pass the file's count through TakeCount before they touch the table.
 * WritePaletteFile builds the RIFF form in memory, with PutU32 and PutU16 fixing the byte order.
 */
#include "Vidmeld/CxImageDlg/PaletteFile.h"

#include "ReUse/FileManager.h"
#include "ReUse/kvtTimeline/ProjectFileIO.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kMaxColours = 256;

void PutU32(std::vector<uint8_t>& out, uint32_t value)
{
    // Lowest byte first, whatever the machine's own order: 20 is written as 20, 0, 0, 0.
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

void PutU16(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

// The count a file gives, checked against the table: false for too many.
bool TakeCount(long fileCount, int entryCount, int& count, PaletteLoad& load)
{
    if (fileCount > kMaxColours || fileCount < 0) {
        load.result = PaletteLoad::TooManyColours;
        return false;
    }
    count = static_cast<int>(fileCount);
    // The smaller count wins, so neither side is overrun: 16 colours for a table of 256 reads 16,
    // and 256 for a table of 16 also reads 16, both flagged as a mismatch.
    if (count != entryCount) {
        load.countMismatch = true;
        count = std::min(count, entryCount);
    }
    return true;
}

PaletteLoad ReadRiff(const uint8_t* data, size_t size, RGBQUAD* palette, int entryCount)
{
    PaletteLoad load;
    // The count follows the two 12-byte and 8-byte stretches of tags and sizes and the 2-byte
    // version, at 22, with the entries from 24. A shorter file counts as holding 0 colours.
    const long fileCount = size >= 24 ? long(data[22] | data[23] << 8) : 0;
    int count = 0;
    if (!TakeCount(fileCount, entryCount, count, load))
        return load;
    for (int i = 0; i < count; ++i) {
        const size_t at = 24 + size_t(i) * 4;
        if (at + 4 > size)
            break;
        // The file stores red first, RGBQUAD blue first, so the first and third bytes change
        // places.
        palette[i] = RGBQUAD{data[at + 2], data[at + 1], data[at], data[at + 3]};
    }
    load.result = PaletteLoad::Read;
    return load;
}

PaletteLoad ReadJasc(const uint8_t* data, size_t size, RGBQUAD* palette, int entryCount)
{
    PaletteLoad load;
    // The text after the word, up to a zero byte.
    const auto* begin = reinterpret_cast<const char*>(data) + 4;
    // The caller has matched four bytes, so size - 4 cannot wrap. The copy gives the parsing below
    // a definite end even when the file has no zero byte.
    const std::string text(begin, strnlen(begin, size - 4));
    size_t at = 0;
    auto line = [&]() {
        const size_t end = text.find('\n', at);
        std::string out = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        return out;
    };
    line(); // the rest of the first line
    line(); // the version
    const std::string countLine = line();
    int count = 0;
    if (!TakeCount(std::strtol(countLine.c_str(), nullptr, 10), entryCount, count, load))
        return load;
    // Colours are read as words, not lines, so extra spaces and blank lines do no harm. A carriage
    // return stays at the end of its word, where strtol stops.
    auto token = [&](std::string& out) {
        at = text.find_first_not_of(" \n", at);
        if (at == std::string::npos) {
            at = text.size();
            return false;
        }
        const size_t end = text.find_first_of(" \n", at);
        out = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() : end;
        return true;
    };
    std::string red, green, blue;
    // An entry is written only once all three words are there, so a file that ends within a colour
    // leaves that entry as it was.
    for (int i = 0; i < count && token(red) && token(green) && token(blue); ++i) {
        palette[i].rgbRed = static_cast<BYTE>(std::strtol(red.c_str(), nullptr, 10));
        palette[i].rgbGreen = static_cast<BYTE>(std::strtol(green.c_str(), nullptr, 10));
        palette[i].rgbBlue = static_cast<BYTE>(std::strtol(blue.c_str(), nullptr, 10));
    }
    load.result = PaletteLoad::Read;
    return load;
}

} // namespace

PaletteLoad ReadPaletteFile(const uint8_t* data, size_t size, RGBQUAD* palette, int entryCount)
{
    // A negative count becomes 0, and then no entry is written.
    entryCount = std::clamp(entryCount, 0, kMaxColours);
    if (size >= 4 && std::memcmp(data, "JASC", 4) == 0)
        return ReadJasc(data, size, palette, entryCount);
    if (size >= 4 && std::memcmp(data, "RIFF", 4) == 0)
        return ReadRiff(data, size, palette, entryCount);
    return PaletteLoad{};
}

PaletteLoad LoadPaletteFile(const CString& path, RGBQUAD* palette, int entryCount)
{
    FileImage file;
    if (!ReadProjectFileHead(path, kPaletteFileLimit, file)) {
        PaletteLoad load;
        load.result = FileExists(path) ? PaletteLoad::Unknown : PaletteLoad::Unreadable;
        return load;
    }
    return ReadPaletteFile(file.data(), file.size(), palette, entryCount);
}

std::vector<uint8_t> WritePaletteFile(const RGBQUAD* palette, int count)
{
    count = std::clamp(count, 0, kMaxColours);
    std::vector<uint8_t> out{'R', 'I', 'F', 'F'};
    // Counts the bytes after this field: the file has 28 + 4 x count bytes, less the first 8. For
    // 256 colours that is 1044.
    PutU32(out, 4u * count + 20);
    for (char c : std::string("PAL data"))
        out.push_back(static_cast<uint8_t>(c));
    // Covers the version and count (4 bytes), the entries and the closing zero word (4 bytes).
    PutU32(out, 4u * count + 8);
    PutU16(out, 0x0300);
    PutU16(out, static_cast<uint16_t>(count));
    for (int i = 0; i < count; ++i) {
        out.push_back(palette[i].rgbRed);
        out.push_back(palette[i].rgbGreen);
        out.push_back(palette[i].rgbBlue);
        out.push_back(palette[i].rgbReserved);
    }
    PutU32(out, 0);
    return out;
}
