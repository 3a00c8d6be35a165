// Tags, gain and filters of the MP3 engine: the Xing/Info and LAME tag of
// the first frame, the ID3 frames with play length, relative volume and
// Replay Gain, the check of a file's ID3 tag sizes, the gain arithmetic,
// the filter chain and the resampler.
#include "mp3engine/Mp3EngineInternal.h"

#include <id3tag.h>

#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

// Packs the characters with the first in the top byte, the order in which mad_bit_read delivers
// four bytes read as one 32-bit number. The uint8_t casts keep a negative char from spreading sign
// bits over the others.
constexpr unsigned long FourCc(char a, char b, char c, char d)
{
    return ((unsigned long)(uint8_t(a)) << 24) | ((unsigned long)(uint8_t(b)) << 16) | ((unsigned long)(uint8_t(c)) << 8) |
           (unsigned long)(uint8_t(d));
}

// Consumes exactly 16 bits (3 + 3 + 1 + 9), so two calls in a row read a pair of records. The
// value is sign and magnitude rather than two's complement, in tenths of a dB: sign 1 with value
// 64 gives -64, which is -6.4 dB. Serves both the LAME tag and the RGAD frame.
void ParseReplayGainField(Mp3GainRecord* record, mad_bitptr* ptr)
{
    record->name = int(mad_bit_read(ptr, 3));
    record->originator = int(mad_bit_read(ptr, 3));
    const int negative = int(mad_bit_read(ptr, 1));
    const int value = int(mad_bit_read(ptr, 9));
    record->adjustment = negative ? -value : value;
}

// Reads the flag word, then the optional fields in fixed order, a field being present when its
// flag bit is set. bitlen is the number of bits left and is checked before each read; with all
// four fields the header takes 32 + 32 + 32 + 800 + 32 = 928 bits. On success ptr and bitlen stand
// just behind the header, where the LAME tag is expected.
int ParseXingHeader(Mp3XingData* xing, mad_bitptr* ptr, unsigned* bitlen)
{
    if (*bitlen < 32)
        goto fail;
    xing->flags = unsigned(mad_bit_read(ptr, 32));
    *bitlen -= 32;
    if (xing->flags & 0x1) {
        if (*bitlen < 32)
            goto fail;
        xing->frames = mad_bit_read(ptr, 32);
        *bitlen -= 32;
    }
    if (xing->flags & 0x2) {
        if (*bitlen < 32)
            goto fail;
        xing->bytes = mad_bit_read(ptr, 32);
        *bitlen -= 32;
    }
    if (xing->flags & 0x4) {
        if (*bitlen < 800)
            goto fail;
        for (int i = 0; i < 100; ++i)
            xing->toc[i] = (unsigned char)mad_bit_read(ptr, 8);
        *bitlen -= 800;
    }
    if (xing->flags & 0x8) {
        if (*bitlen < 32)
            goto fail;
        xing->scale = long(mad_bit_read(ptr, 32));
        *bitlen -= 32;
    }
    return 0;
fail:
    // Fields read before the shortage stay in the record, so the flags are cleared to mark them as
    // not present.
    xing->flags = 0;
    return -1;
}

// Reads the 36-byte tag field by field; the widths add up to 288 bits, so a changed or dropped
// read shifts everything behind it, including the checksum. A rejected tag puts ptr back and
// leaves bitlen alone, but lame may already hold its values. The caller therefore has to go by the
// return value, which it records as MP3_TAG_LAME.
int ParseLameTag(Mp3LameData* lame, mad_bitptr* ptr, unsigned* bitlen, unsigned short crc)
{
    if (*bitlen < 36 * 8)
        return -1;
    const mad_bitptr save = *ptr;
    const unsigned long magic = mad_bit_read(ptr, 32);
    char version[6];
    for (int i = 0; i < 5; ++i)
        version[i] = char(mad_bit_read(ptr, 8));
    version[5] = 0;
    lame->revision = unsigned(mad_bit_read(ptr, 4));
    // Revision 15 is refused before the remaining fields are read.
    if (lame->revision == 15) {
        *ptr = save;
        return -1;
    }
    lame->vbrMethod = unsigned(mad_bit_read(ptr, 4));
    // The byte counts in steps of 100 Hz: 160 becomes 16000 Hz.
    lame->lowpass = unsigned(mad_bit_read(ptr, 8)) * 100;
    const unsigned long peak = mad_bit_read(ptr, 32);
    // The stored peak has 23 fraction bits and mad_fixed_t has 28, hence the shift by 5:
    // 0x00800000 becomes 0x10000000, which is MAD_F_ONE or full scale.
    lame->peak = mad_fixed_t(peak << 5);
    ParseReplayGainField(&lame->replayGain[0], ptr);
    ParseReplayGainField(&lame->replayGain[1], ptr);
    lame->flags = unsigned(mad_bit_read(ptr, 4));
    lame->athType = unsigned(mad_bit_read(ptr, 4));
    lame->bitrate = unsigned(mad_bit_read(ptr, 8));
    lame->startDelay = unsigned(mad_bit_read(ptr, 12));
    lame->endPadding = unsigned(mad_bit_read(ptr, 12));
    lame->sourceRate = unsigned(mad_bit_read(ptr, 2));
    // This single bit sits apart from the four flag bits read earlier and is kept above them as
    // 0x10, which ShowLameTag prints as the unwise settings.
    if (mad_bit_read(ptr, 1))
        lame->flags |= 0x10;
    lame->stereoMode = unsigned(mad_bit_read(ptr, 3));
    lame->noiseShaping = unsigned(mad_bit_read(ptr, 2));
    // The byte is signed, so it passes through int8_t: 0xFE means -2, shown later as -3.0 dB at
    // 1.5 dB a step.
    lame->gain = int(int8_t(mad_bit_read(ptr, 8)));
    mad_bit_skip(ptr, 2);
    lame->surround = unsigned(mad_bit_read(ptr, 3));
    lame->preset = unsigned(mad_bit_read(ptr, 11));
    lame->musicLength = mad_bit_read(ptr, 32);
    lame->musicCrc = (unsigned short)mad_bit_read(ptr, 16);
    const unsigned short tagCrc = (unsigned short)mad_bit_read(ptr, 16);
    // The checksum decides whether these bytes are a LAME tag at all, since text of another
    // encoder could stand here too. crc comes from the caller, computed over the start of the
    // frame.
    if (tagCrc != crc) {
        *ptr = save;
        return -1;
    }
    // Takes 6 dB (60 tenths) off the gains of the versions selected below, so a stored -20 from a
    // 3.99 becomes -80, or -8.0 dB. Tags of other encoders in the same layout keep their values.
    if (magic == FourCc('L', 'A', 'M', 'E')) {
        unsigned major = 0, minor = 0, patch = 0;
        // version holds five characters, so "3.99r" scans as 3 and 99 with n = 2; the letter ends
        // the scan.
        const int n = sscanf(version, "%u.%u.%u", &major, &minor, &patch);
        // "3.95." marks a 3.95 that already wrote the -6 dB reference.
        if (n >= 2 && ((major == 3 && minor >= 96) || major > 3 || (major == 3 && minor == 95 && version[4] == '.'))) {
            for (auto& record : lame->replayGain)
                if (record.name)
                    record.adjustment -= 60;
        }
    }
    *bitlen -= 36 * 8;
    return 0;
}

} // namespace

// Table-driven CRC-16 that shifts right, with 0xA001 as the bit-reversed polynomial. The running
// value goes in through init and comes out as the result, so a block may be summed in pieces by
// passing the last result on.
unsigned short Crc16Update(const unsigned char* data, unsigned length, unsigned short init)
{
    static unsigned short table[256];
    // Initializing a function-local static runs the lambda once, at the first call, and makes
    // concurrent first callers wait until the table is filled.
    static bool ready = [] {
        for (unsigned i = 0; i < 256; ++i) {
            // Each entry is the effect of one byte value on the checksum, worked out bit by bit,
            // so that the loop below needs one lookup per byte.
            unsigned short c = (unsigned short)i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? (unsigned short)((c >> 1) ^ 0xA001) : (unsigned short)(c >> 1);
            table[i] = c;
        }
        return true;
    }();
    (void)ready;
    unsigned short crc = init;
    for (unsigned i = 0; i < length; ++i)
        crc = (unsigned short)((crc >> 8) ^ table[(crc ^ data[i]) & 0xFF]);
    return crc;
}

// ParseStreamTag adds bits to tag->flags and does not clear old ones, so a tag reused for another
// stream has to be reset first.
void ResetStreamTag(Mp3StreamTag* tag) { *tag = Mp3StreamTag(); }

// Looks for the tag in the ancillary data of a decoded frame, working on a copy of the bit pointer
// so that the stream is left as it was. Returns -1 when no known magic is found. A 0 means the
// magic was there; which parts were readable is told by MP3_TAG_XING and MP3_TAG_LAME in
// tag->flags.
int ParseStreamTag(Mp3StreamTag* tag, const mad_stream* stream, const mad_frame* frame)
{
    mad_bitptr ptr = stream->anc_ptr;
    const mad_bitptr start = ptr;
    unsigned bitlen = stream->anc_bitlen;
    if (bitlen < 32)
        return -1;
    unsigned long magic = mad_bit_read(&ptr, 32);
    bitlen -= 32;
    if (magic != FourCc('X', 'i', 'n', 'g') && magic != FourCc('I', 'n', 'f', 'o') &&
        magic != FourCc('L', 'A', 'M', 'E')) {
        // A tag that starts 16 bits early.
        if (((magic & 0xFFFF) << 16) == (FourCc('X', 'i', 'n', 'g') << 16) ||
            ((magic & 0xFFFF) << 16) == (FourCc('I', 'n', 'f', 'o') << 16)) {
            if (bitlen < 16)
                return -1;
            magic = ((magic & 0xFFFF) << 16) | mad_bit_read(&ptr, 16);
            bitlen -= 16;
        }
        // Only the low half is compared: "ng" or "fo".
        if ((magic & 0xFFFF) != (FourCc('X', 'i', 'n', 'g') & 0xFFFF) &&
            (magic & 0xFFFF) != (FourCc('I', 'n', 'f', 'o') & 0xFFFF))
            return -1;
    }
    // "Info" leaves this bit clear. ShowLameTag prints the VBR scale only when it is set.
    if ((magic & 0xFFFF) == (FourCc('X', 'i', 'n', 'g') & 0xFFFF))
        tag->flags |= MP3_TAG_VBR;
    // A LAME tag without a Xing header before it: ParseLameTag reads the magic itself, so the
    // pointer goes back to the start and the 32 bits are returned to the budget.
    if (magic == FourCc('L', 'A', 'M', 'E')) {
        ptr = start;
        bitlen += 32;
    } else if (ParseXingHeader(&tag->xing, &ptr, &bitlen) == 0) {
        tag->flags |= MP3_TAG_XING;
    }
    // Peeks at up to 20 bytes of printable text as the encoder name, stopping at a zero, a control
    // character or 127. The terminator can land at index 20, so encoder needs at least 21 places.
    if (bitlen >= 20 * 8) {
        const mad_bitptr textStart = ptr;
        int i = 0;
        for (; i < 20; ++i) {
            const unsigned c = unsigned(mad_bit_read(&ptr, 8));
            if (c == 0)
                break;
            if (c < 0x20 || c == 127)
                break;
            tag->encoder[i] = char(c);
        }
        tag->encoder[i] = 0;
        // The same bytes are read again as the LAME tag, hence the step back.
        ptr = textStart;
    }
    // The distance between the two pointers is the frame's length in bytes. The checksum covers
    // its first 190 bytes and the stored CRC takes two more, so a frame shorter than 192 bytes is
    // not tried.
    const long frameLength = long(stream->next_frame - stream->this_frame);
    if (frameLength >= 192 &&
        ParseLameTag(&tag->lame, &ptr, &bitlen, Crc16Update(stream->this_frame, 190, 0)) == 0) {
        tag->flags |= MP3_TAG_LAME;
        // The name is the 4-byte magic plus 5 version characters; what follows in a valid tag is
        // binary fields that merely looked printable.
        tag->encoder[9] = 0;
    } else {
        // Without a valid LAME tag the text is cut at its first 'U'.
        for (int i = 0; i < 20; ++i)
            if (tag->encoder[i] == 'U') {
                tag->encoder[i] = 0;
                break;
            }
    }
    return 0;
}

// Label for printing; 0 and the values 4 to 7 of the 3-bit field come out as "other".
const char* ReplayGainOriginatorName(const Mp3GainRecord* record)
{
    switch (record->originator) {
    case 1: return "preset";
    case 2: return "user";
    case 3: return "automatic";
    default: return "other";
    }
}

mad_fixed_t MulFixed(mad_fixed_t a, mad_fixed_t b)
{
    return mad_fixed_t((int64_t(a) * int64_t(b)) >> 28);
}

// The low four bits of which choose the value to change: 1 for volumeAdjust, 2 for amplify,
// anything else for neither, which just recomputes the sum. Bit 0x10 adds db instead of replacing.
// The two values are summed in dB, and the returned total is what is really in effect after
// clamping.
double SetGain(Mp3PlayerState* player, int which, double db)
{
    auto& out = player->output;
    const bool add = which & 0x10;
    switch (which & 0x0F) {
    case 1: out.volumeAdjust = add ? out.volumeAdjust + db : db; break;
    case 2: out.amplify = add ? out.amplify + db : db; break;
    default: break;
    }
    double total = out.volumeAdjust + out.amplify;
    // 18 dB is a factor of about 7.94, just under the limit of 8 that mad_fixed_t can hold. The
    // excess is taken from amplify so that the parts still add up to the total: -6 and 25 give 19,
    // which becomes 18 with amplify at 24. Otherwise repeated key presses would pile up unheard
    // steps.
    if (total > 18) {
        total = 18;
        out.amplify = total - out.volumeAdjust;
    } else if (total < -175) {
        // At -175 dB the factor rounds to 0 in fixed point, so going lower would change nothing.
        total = -175;
        out.amplify = total - out.volumeAdjust;
    }
    // A total of 0 dB gets exactly MAD_F_ONE, because GainFilter compares with that value to skip
    // its work.
    out.gain = total == 0 ? MAD_F_ONE : mad_fixed_t(std::lround(pow(10.0, total / 20.0) * double(MAD_F_ONE)));
    return total;
}

// Uses the first record unless bit 0x10 asks for the second and that one is filled in. A record
// needs a known name and a nonzero originator; otherwise nothing changes. The gain replaces
// volumeAdjust, so it overrides an earlier relative volume.
void ApplyReplayGain(Mp3PlayerState* player, const Mp3GainRecord records[2])
{
    const Mp3GainRecord* record = &records[0];
    if ((player->output.replayGain & 0x10) && records[1].name == 2 && records[1].originator != 0)
        record = &records[1];
    if ((record->name == 1 || record->name == 2) && record->originator != 0) {
        const double db = record->adjustment / 10.0;
        SetGain(player, 1, db);
        if (player->verbosity >= 0 || (player->options & MP3_OPT_SHOWTAGSONLY))
            PrintTagLine("Replay Gain", "%+.1f dB %s adjustment (%s)", db,
                         record->name == 1 ? "radio" : "audiophile", ReplayGainOriginatorName(record));
        // Bit 2 marks the gain as applied, which makes ProcessId3Tag leave out the RGAD frame of a
        // later tag during normal play.
        player->output.replayGain |= 2;
    }
}

namespace {

// The result is UTF-8. libid3tag allocates the converted copy with malloc, so it is released here
// with free; if the conversion fails the text is empty.
std::string Latin1(const id3_ucs4_t* ucs4)
{
    std::string text;
    if (id3_utf8_t* utf8 = id3_ucs4_utf8duplicate(ucs4)) {
        text = reinterpret_cast<const char*>(utf8);
        free(utf8);
    }
    return text;
}

// The first string of the first string-list field of a frame.
const id3_ucs4_t* FirstString(const id3_frame* frame)
{
    for (unsigned i = 0;; ++i) {
        const id3_field* field = id3_frame_field(frame, i);
        if (!field)
            return nullptr;
        if (id3_field_type(field) == ID3_FIELD_TYPE_STRINGLIST)
            return id3_field_getnstrings(field) > 0 ? id3_field_getstrings(field, 0) : nullptr;
    }
}

} // namespace

// Shows the tag if wanted, then takes play length, relative volume and Replay Gain from it, in
// that order. The order matters for the gain: RVA2 and RGAD both set volumeAdjust, so a usable
// RGAD record has the last word.
void ProcessId3Tag(const id3_tag* tag, Mp3PlayerState* player)
{
    if (!tag)
        return;
    if (player->verbosity >= 0 || (player->options & MP3_OPT_SHOWTAGSONLY))
        ShowId3Tag(tag);
    if (const id3_frame* frame = id3_tag_findframe(tag, "TLEN", 0)) {
        if (const id3_ucs4_t* text = FirstString(frame)) {
            const std::string value = Latin1(text);
            // The text is a number of milliseconds; "245000" sets 245 seconds. Text without
            // leading digits gives 0 and leaves the total time as it was.
            const long ms = strtol(value.c_str(), nullptr, 10);
            if (ms > 0)
                mad_timer_set(&player->stats.totalTime, 0, (unsigned long)(ms), 1000);
        }
    }
    if (!(player->options & MP3_OPT_IGNOREVOLADJ) || (player->options & MP3_OPT_SHOWTAGSONLY)) {
        if (const id3_frame* frame = id3_tag_findframe(tag, "RVA2", 0)) {
            const id3_field* idField = id3_frame_field(frame, 0);
            const id3_field* data = id3_frame_field(frame, 1);
            id3_length_t length = 0;
            const id3_byte_t* bytes = data ? id3_field_getbinarydata(data, &length) : nullptr;
            const id3_latin1_t* ident = idField ? id3_field_getlatin1(idField) : nullptr;
            // Walk the channel entries within the frame's own bytes.
            id3_length_t pos = 0;
            while (bytes && pos + 4 <= length) {
                const unsigned type = bytes[pos];
                // A signed big-endian number in steps of 1/512 dB: 0xFC00 is -1024, or -2.0 dB.
                const int adjustment = int16_t(uint16_t((bytes[pos + 1] << 8) | bytes[pos + 2]));
                const unsigned peakBits = bytes[pos + 3];
                // The peak's length is given in bits and rounded up to bytes, so 12 bits take 2
                // bytes and the next channel begins 6 bytes further on.
                const id3_length_t peakBytes = (peakBits + 7) / 8;
                // Type 1 is the master volume. The other channels are passed over, and the walk
                // ends at the first match.
                if (type == 1) {
                    const double db = adjustment / 512.0;
                    SetGain(player, 1, db);
                    if (player->verbosity >= 0)
                        PrintTagLine("Relative Volume", "%+.1f dB adjustment (%s)", db,
                                     ident ? reinterpret_cast<const char*>(ident) : "");
                    break;
                }
                // The loop condition guarantees length - pos - 4 is not negative, so this form of
                // the test cannot wrap around as a sum could.
                if (peakBytes > length - pos - 4)
                    break;
                pos += 4 + peakBytes;
            }
        }
    }
    // During normal play the Replay Gain is read only if bit 1 asks for it and bit 2 does not yet
    // mark it as applied. When just showing tags it is read regardless.
    if (!(player->options & MP3_OPT_SHOWTAGSONLY)) {
        if (!(player->output.replayGain & 1) || (player->output.replayGain & 2))
            return;
    }
    if (const id3_frame* frame = id3_tag_findframe(tag, "RGAD", 0)) {
        const id3_field* data = id3_frame_field(frame, 0);
        id3_length_t length = 0;
        const id3_byte_t* bytes = data ? id3_field_getbinarydata(data, &length) : nullptr;
        // Eight bytes hold the 32-bit peak and two 16-bit records.
        if (bytes && length >= 8) {
            mad_bitptr ptr;
            mad_bit_init(&ptr, bytes);
            mad_bit_skip(&ptr, 32); // peak
            Mp3GainRecord records[2];
            ParseReplayGainField(&records[0], &ptr);
            ParseReplayGainField(&records[1], &ptr);
            ApplyReplayGain(player, records);
        }
    }
}

namespace {

// What the bytes at `offset` declare: the whole size of a tag that starts
// there (> 0), minus the size of one that ends there (< 0), or no tag (0).
long QueryTagAt(int descriptor, off_t offset)
{
    id3_byte_t query[ID3_TAG_QUERYSIZE];
    const ssize_t got = offset >= 0 ? pread(descriptor, query, sizeof query, offset) : -1;
    return got > 0 ? id3_tag_query(query, id3_length_t(got)) : 0;
}

// The offset of the next tag a SEEK frame of the tag at `at` points to, or
// -1. The tag is parsed only when its bytes hold a SEEK frame's name.
off_t SeekTarget(int descriptor, off_t at, long size)
{
    std::vector<id3_byte_t> bytes(size_t(size), 0);
    if (pread(descriptor, bytes.data(), bytes.size(), at) != ssize_t(size)
        || !memmem(bytes.data(), bytes.size(), "SEEK", 4))
        return -1;
    off_t target = -1;
    if (id3_tag* tag = id3_tag_parse(bytes.data(), id3_length_t(size))) {
        const id3_frame* frame = id3_tag_findframe(tag, "SEEK", 0);
        const id3_field* field = frame ? id3_frame_field(frame, 0) : nullptr;
        const signed long offset = field ? id3_field_getint(field) : -1;
        // The offset counts from the end of this tag: a 2048-byte tag at 0 with offset 100 leads
        // to 2148.
        if (offset >= 0)
            target = at + size + offset;
        id3_tag_delete(tag);
    }
    return target;
}

} // namespace

// Returns true when the tags it finds declare no more bytes than the file has from their start on.
// Anything but a regular file gives false and leaves tagsExamined unwritten. tagsExamined may be
// null; otherwise it receives the number of tags looked at.
bool Id3FileTagsFit(int descriptor, unsigned* tagsExamined)
{
    struct stat info;
    if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    const off_t size = info.st_size;
    unsigned examined = 0;
    bool fit = true;
    // The tag at the start, and the tags its SEEK frames lead to: each one
    // at least a header further on.
    off_t at = 0;
    for (long declared = QueryTagAt(descriptor, at); fit && declared > 0 && at < size;) {
        ++examined;
        // Must come before SeekTarget, which allocates as many bytes as the tag declares.
        fit = declared <= size - at;
        if (fit) {
            at = SeekTarget(descriptor, at, declared);
            declared = at >= 0 && at < size ? QueryTagAt(descriptor, at) : 0;
        }
    }
    // The tag that ends the file with a footer, or ends it before an ID3v1 tag.
    const off_t footer = size - (size >= 128 && QueryTagAt(descriptor, size - 128) == 128 ? 128 : 0) - 10;
    const long footerSize = fit ? QueryTagAt(descriptor, footer) : 0;
    if (footerSize < 0) {
        ++examined;
        // footerSize is negative, so the sum steps back to the header: 4862 with -1010 gives 3852.
        // The size declared there is then compared.
        const off_t start = footer + footerSize;
        const long declared = QueryTagAt(descriptor, start);
        fit = declared <= size - start;
    }
    if (tagsExamined)
        *tagsExamined = examined;
    return fit;
}

// Prints the known text frames in the order of the table, then one comment. For each id the first
// frame is taken with all its strings; the later strings are printed without a label and so line
// up under the first.
void ShowId3Tag(const id3_tag* tag)
{
    // A null label prints the text as a continuation line, so TIT3 appears under the title.
    static const struct {
        const char* id;
        const char* label;
    } kFrames[] = {
        {"TIT2", "Title"},     {"TIT3", nullptr},     {"TCOP", nullptr},       {"TPRO", nullptr},
        {"TCOM", "Composer"},  {"TPE1", "Artist"},    {"TPE2", "Orchestra"},   {"TPE3", "Conductor"},
        {"TEXT", "Lyricist"},  {"TALB", "Album"},     {"TRCK", "Track"},       {"TDRC", "Year"},
        {"TPUB", "Publisher"}, {"TCON", "Genre"},     {"TRSN", "Station"},     {"TENC", "Encoder"},
    };
    for (const auto& entry : kFrames) {
        const id3_frame* frame = id3_tag_findframe(tag, entry.id, 0);
        if (!frame)
            continue;
        // Field 0 of a text frame is the encoding; the strings are in field 1.
        const id3_field* field = id3_frame_field(frame, 1);
        if (!field || id3_field_type(field) != ID3_FIELD_TYPE_STRINGLIST)
            continue;
        const unsigned n = id3_field_getnstrings(field);
        for (unsigned j = 0; j < n; ++j) {
            const id3_ucs4_t* ucs4 = id3_field_getstrings(field, j);
            if (!ucs4)
                continue;
            // A genre may be stored as a number, which id3_genre_name turns into its name.
            if (strcmp(entry.id, ID3_FRAME_GENRE) == 0)
                ucs4 = id3_genre_name(ucs4);
            const std::string text = Latin1(ucs4);
            if (strcmp(entry.id, "TCOP") == 0 || strcmp(entry.id, "TPRO") == 0)
                PrintTagLine(nullptr, "%s %s", strcmp(entry.id, "TCOP") == 0 ? "Copyright (C)" : "Produced (P)",
                             text.c_str());
            else
                PrintTagLine(j == 0 ? entry.label : nullptr, nullptr, text.c_str());
        }
    }
    for (unsigned i = 0;; ++i) {
        const id3_frame* frame = id3_tag_findframe(tag, ID3_FRAME_COMMENT, i);
        if (!frame)
            break;
        const id3_field* description = id3_frame_field(frame, 2);
        const id3_field* text = id3_frame_field(frame, 3);
        if (!description || !text)
            continue;
        const id3_ucs4_t* d = id3_field_getstring(description);
        // Comments with a description are passed over; the first one without is shown and ends the
        // search.
        if (d && *d)
            continue;
        const id3_ucs4_t* t = id3_field_getfullstring(text);
        if (t)
            PrintTagLine("Comment", nullptr, Latin1(t).c_str());
        break;
    }
}

namespace {
// Length of the status text now on the terminal line, and whether that line is still open.
// PrintStatus and PrintTagLine share both, so that permanent output does not overwrite a status.
int g_statusLength = 0;
bool g_statusActive = false;

void ShowGainRecord(const char* label, const Mp3GainRecord& record)
{
    if (!record.name)
        return;
    const double db = record.adjustment / 10.0;
    // The level is 83 dB plus the gain, cut to a whole number: -64 gives -6.4 dB and int(76.6) =
    // 76 dB SPL.
    PrintTagLine(label, "%+.1f dB => %d dB SPL (%s)", db, int(83 + db),
                 ReplayGainOriginatorName(&record));
}
} // namespace

// Text ending in a newline is permanent output and first closes an open status line. Other text is
// a status: it ends in a carriage return, so that the next one is written over it.
void PrintStatus(const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    const int length = int(strlen(text));
    if (length > 0 && text[length - 1] == '\n') {
        if (g_statusActive)
            fputc('\n', stderr);
        fputs(text, stderr);
        g_statusActive = false;
        g_statusLength = 0;
        return;
    }
    fputs(text, stderr);
    // Blanks out what a longer predecessor left behind: after 12 characters, a text of 9 gets 3
    // spaces.
    for (int i = length; i < g_statusLength; ++i)
        fputc(' ', stderr);
    fputc('\r', stderr);
    fflush(stderr);
    g_statusLength = length;
    g_statusActive = true;
}

// With a format it prints one line like printf. With a null format the first variable argument
// must be a const char*, which is printed as is, split at newlines and wrapped at 60 characters;
// this is the form for tag text, whose percent signs must not be read as a format.
void PrintTagLine(const char* label, const char* format, ...)
{
    if (g_statusActive) {
        fputc('\n', stderr);
        g_statusActive = false;
        g_statusLength = 0;
    }
    // The label takes 15 columns plus colon and space, 17 in all, the same width as the indent
    // used without a label.
    if (label)
        fprintf(stderr, "%15s: ", label);
    else
        fprintf(stderr, "%17s", "");
    va_list args;
    va_start(args, format);
    if (format) {
        vfprintf(stderr, format, args);
        fputc('\n', stderr);
    } else {
        const char* text = va_arg(args, const char*);
        std::string rest = text ? text : "";
        bool first = true;
        while (true) {
            size_t cut = rest.find('\n');
            std::string line = rest.substr(0, cut);
            if (line.size() > 60) {
                // Takes the last space at or before index 60, so the line has at most 60
                // characters. A word with no space to break at is printed whole, and a space at
                // index 0 is not used because it would give an empty line.
                const size_t space = line.rfind(' ', 60);
                if (space != std::string::npos && space > 0) {
                    cut = space;
                    line = rest.substr(0, space);
                }
            }
            if (!first)
                fprintf(stderr, "%17s", "");
            fprintf(stderr, "%s\n", line.c_str());
            first = false;
            if (cut == std::string::npos || cut >= rest.size())
                break;
            // Skips the newline or space at the cut, so it does not start the next line.
            rest = rest.substr(cut + 1);
        }
    }
    va_end(args);
}

// Prints what ParseStreamTag found. The LAME and Xing parts depend on their flag bits, because a
// rejected tag can leave values behind.
void ShowLameTag(const Mp3StreamTag* tag)
{
    if (tag->encoder[0])
        PrintTagLine("Encoder Version", "%s", tag->encoder);
    if (tag->flags & MP3_TAG_LAME) {
        const Mp3LameData& l = tag->lame;
        static const char* const kMethods[] = {"unknown", "constant", "ABR", "1 (old/rh)", "2 (mtrh)", "3 (mt)",
                                               "4", "unknown", "constant (two-pass)", "ABR (two-pass)"};
        PrintTagLine("VBR Method", "%s", l.vbrMethod < 10 ? kMethods[l.vbrMethod] : "unknown");
        const char* label = nullptr;
        if (l.vbrMethod == 1 || l.vbrMethod == 8)
            label = "Bitrate";
        else if (l.vbrMethod == 2 || l.vbrMethod == 9)
            label = "Target Bitrate";
        else if (l.vbrMethod >= 3 && l.vbrMethod <= 6)
            label = "Minimum Bitrate";
        // The bitrate field is one byte, so 255 also stands for higher rates and is shown as
        // "255+".
        if (label)
            PrintTagLine(label, "%u%s kbps", l.bitrate, l.bitrate == 255 ? "+" : "");
        static const char* const kModes[] = {"mono", "normal", "dual channel", "joint",
                                             "force", "auto",   "intensity",    "undefined"};
        PrintTagLine("Stereo Mode", "%s", kModes[l.stereoMode & 7]);
        // Preset numbers come in ranges: 8 to 320 is an average bitrate, 410 to 500 in tens is a
        // quality level and 1000 to 1007 a named preset. 480 gives (500 - 480) / 10, or "V2". v is
        // declared outside the branch because name points into it until the line is printed.
        if (l.preset >= 8 && l.preset <= 320) {
            PrintTagLine("Preset", "ABR %u", l.preset);
        } else {
            const char* name = "unknown";
            char v[16];
            if (l.preset == 0)
                name = "none";
            else if (l.preset >= 410 && l.preset <= 500 && l.preset % 10 == 0) {
                snprintf(v, sizeof v, "V%u", (500 - l.preset) / 10);
                name = v;
            } else {
                static const char* const kNamed[] = {"r3mix",        "standard",     "extreme", "insane",
                                                     "standard/fast", "extreme/fast", "medium",  "medium/fast"};
                if (l.preset >= 1000 && l.preset <= 1007)
                    name = kNamed[l.preset - 1000];
            }
            PrintTagLine("Preset", "%s", name);
        }
        PrintTagLine("Unwise Settings", "%s", (l.flags & 0x10) ? "yes" : "no");
        if (l.flags & 0x3)
            PrintTagLine("Encoding Flags", "%s%s", (l.flags & 1) ? "--nspsytune " : "",
                         (l.flags & 2) ? "--nssafejoint " : "");
        if (l.flags & 0xC)
            PrintTagLine("No Gap", "%s",
                         (l.flags & 0xC) == 0xC ? "following or preceding" : (l.flags & 4) ? "following" : "preceding");
        if (l.lowpass)
            PrintTagLine("Lowpass Filter", "%u Hz", l.lowpass);
        else
            PrintTagLine("Lowpass Filter", "unknown");
        PrintTagLine("ATH Type", "%u", l.athType);
        PrintTagLine("Noise Shaping", "%u", l.noiseShaping);
        static const char* const kSurround[] = {"none", "DPL", "DPL2", "Ambisonic"};
        PrintTagLine("Surround", "%s", l.surround < 4 ? kSurround[l.surround] : "unknown");
        PrintTagLine("Start Delay", "%u samples", l.startDelay);
        PrintTagLine("End Padding", "%u samples", l.endPadding);
        static const char* const kRates[] = {"32 kHz or lower", "44.1 kHz", "48 kHz", "higher than 48 kHz"};
        PrintTagLine("Source Rate", "%s", kRates[l.sourceRate & 3]);
        if (l.gain)
            PrintTagLine("Gain", "%+.1f dB", l.gain * 1.5);
        // The logarithm needs a positive peak; a full-scale peak prints as 1.0 and 0 dB.
        if (l.peak > 0) {
            const double peak = double(l.peak) / MAD_F_ONE;
            PrintTagLine("Peak Amplitude", "%.8f (%+.1f dB)", peak, 20 * log10(peak));
        }
        ShowGainRecord("Radio Gain", l.replayGain[0]);
        ShowGainRecord("Audiophile Gain", l.replayGain[1]);
        PrintTagLine("Music Length", "%lu bytes", l.musicLength);
    }
    if (tag->flags & MP3_TAG_XING) {
        if (tag->xing.flags & 1)
            PrintTagLine("Audio Frames", "%lu", tag->xing.frames);
        // Left out when it would repeat the music length printed above.
        if ((tag->xing.flags & 2) && (!(tag->flags & MP3_TAG_LAME) || tag->xing.bytes != tag->lame.musicLength))
            PrintTagLine("Data Bytes", "%lu", tag->xing.bytes);
        // The scale is printed reversed: a stored 22 reads 78/100.
        if ((tag->flags & MP3_TAG_VBR) && (tag->xing.flags & 8))
            PrintTagLine("VBR Scale", "%ld/100", 100 - tag->xing.scale);
    }
}

// ---- Filters ----

void AddFilter(Mp3PlayerState* player, int (*function)(void*, Mp3PlayerState*, mad_frame*), void* data, bool* ok)
{
    Mp3Filter* filter = new (std::nothrow) Mp3Filter;
    if (!filter) {
        *ok = false;
        return;
    }
    filter->data = data;
    filter->function = function;
    filter->allocated = true;
    filter->next = player->output.filters;
    player->output.filters = filter;
}

namespace {

// Does nothing while no output command is set. Pausing passes flush 0, the other keys pass 1.
void StopOutput(Mp3PlayerState* player, int flush)
{
    if (!player->output.command)
        return;
    AudioControl control;
    InitAudioControl(&control, MP3_AUDIO_STOP);
    control.flush = flush;
    player->output.command(&control);
}

void ResumeOutput(Mp3PlayerState* player)
{
    // The wave output leaves its pause with the next play command; the file
    // modules have nothing to resume.
    (void)player;
}

// A key from the terminal without waiting, or -1.
int ReadKeyNow()
{
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    if (poll(&fd, 1, 0) <= 0 || !(fd.revents & POLLIN))
        return -1;
    unsigned char c;
    // c is unsigned, so a byte of 0xFF comes back as 255 and is not mistaken for the -1 of no key.
    return read(STDIN_FILENO, &c, 1) == 1 ? c : -1;
}

// Waits for a key, ending early on a stop request.
int WaitForKey()
{
    while (!Mp3EngineStopRequested()) {
        pollfd fd{STDIN_FILENO, POLLIN, 0};
        // Waits in slices of 50 ms so that a stop request is noticed without a key being pressed.
        if (poll(&fd, 1, 50) > 0 && (fd.revents & POLLIN)) {
            unsigned char c;
            return read(STDIN_FILENO, &c, 1) == 1 ? c : -1;
        }
    }
    return -1;
}

// Part of the filter chain, so keys are looked at once per frame. Since WaitForKey blocks inside
// this call, a pause holds up decoding as well.
int KeyFilter(void*, Mp3PlayerState* player, mad_frame*)
{
    const int key = ReadKeyNow();
    if (key != -1)
        HandleEngineKey(player, key, WaitForKey);
    return MP3_FLOW_CONTINUE;
}

// The terminal in key-at-a-time mode while a run with key control lasts.
struct TerminalMode {
    // True from a successful EnterKeyMode until LeaveKeyMode; previous has usable settings only
    // during that time.
    bool saved = false;
    termios previous{};
};
TerminalMode g_terminal;

} // namespace

// Handles one key and then, after a pause or stop, the key that ended the wait, until there is
// none left. waitKey may be null, in which case nothing is waited for. Results are left in
// player->control, stopRun and the output settings for the caller to act on.
void HandleEngineKey(Mp3PlayerState* player, int key, int (*waitKey)())
{
    while (key != -1) {
        int next = -1;
        switch (key) {
        case 3: case 'Q': case 'q':
            player->control = 4;
            StopOutput(player, 1);
            break;
        case 14: case '>': case 'f':
            player->control = 1;
            StopOutput(player, 1);
            break;
        case 16: case '<': case 'b': {
            mad_timer_t four;
            mad_timer_set(&four, 4, 0, 1);
            // Within the first 4 seconds this sets 2, later 3, the value that 's' sets as well.
            player->control = mad_timer_compare(player->stats.playTimer, four) < 0 ? 2 : 3;
            StopOutput(player, 1);
            break;
        }
        case '+': case '-': case '_': case '=': {
            double total;
            if (key == '+')
                total = SetGain(player, 0x12, 0.5);
            else if (key == '-')
                total = SetGain(player, 0x12, -0.5);
            else if (key == '_')
                total = SetGain(player, 2, 0.0);
            else
                total = SetGain(player, 0, 0.0);
            if (player->verbosity > 0)
                PrintStatus("%+.1f dB gain", total);
            break;
        }
        case '1': player->output.select = 1; break;
        case '2': player->output.select = 2; break;
        case '?': case 'i':
            if (player->verbosity <= 0)
                PrintStatus("%s", player->input.path.c_str());
            break;
        case 's': case 'p': {
            const bool pause = key == 'p';
            // Set before the wait, so a key pressed while stopped can still replace it: 'q'
            // afterwards makes it 4.
            if (!pause)
                player->control = 3;
            StopOutput(player, pause ? 0 : 1);
            PrintStatus(" --%s--", pause ? "Paused" : "Stopped");
            next = waitKey ? waitKey() : -1;
            // A second 'p' is used up by ending the pause; another key is passed on and handled as
            // usual.
            if (pause && next == 'p') {
                ResumeOutput(player);
                next = -1;
            }
            break;
        }
        case 't':
            if (player->verbosity > 0) {
                static const char* const kNames[] = {"[Current Time Remaining]", "[Current Time]", "[Overall Time]"};
                const int shown = player->stats.showTime;
                // Cycles 0, 2, 1 and back to 0. The text printed names the mode switched to, so 2
                // is the time remaining, 1 the current time and 0 the overall time.
                player->stats.showTime = shown == 0 ? 2 : shown == 2 ? 1 : 0;
                PrintStatus("%s", kNames[shown == 0 ? 0 : shown == 2 ? 1 : 2]);
            }
            break;
        case 'x':
            // Ends the run at once (the process goes on).
            player->control = 4;
            player->stopRun = true;
            StopOutput(player, 1);
            break;
        default:
            break;
        }
        key = next;
    }
}

// Does nothing if the mode is already on, since a second call would save the changed settings as
// the previous ones, or if the input is not a terminal.
void EnterKeyMode()
{
    if (g_terminal.saved || !isatty(STDIN_FILENO))
        return;
    if (tcgetattr(STDIN_FILENO, &g_terminal.previous) != 0)
        return;
    termios raw = g_terminal.previous;
    // Without ICANON keys arrive before Enter is pressed, and without ECHO they do not mix with
    // the status line. The other local flags keep their state.
    raw.c_lflag &= tcflag_t(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0)
        g_terminal.saved = true;
}

// May be called when the mode was not entered; clearing saved makes a repeated call do nothing.
void LeaveKeyMode()
{
    if (!g_terminal.saved)
        return;
    tcsetattr(STDIN_FILENO, TCSANOW, &g_terminal.previous);
    g_terminal.saved = false;
}

// AddFilter prepends, so the filters run in the reverse of this order: keys, mono, gain, fade-in.
// A gain key thus affects the frame at hand, and gain and fade-in have one channel to scale after
// the mix to mono. On -1 the filters already added stay in the chain and are released by
// FreeFilterChain, which is also needed before building again.
int BuildFilterChain(Mp3PlayerState* player)
{
    bool ok = true;
    if (player->options & MP3_OPT_FADEIN)
        AddFilter(player, FadeInFilter, nullptr, &ok);
    AddFilter(player, GainFilter, nullptr, &ok);
    if (player->output.select == 3)
        AddFilter(player, MonoFilter, nullptr, &ok);
    if (player->options & MP3_OPT_TTYCONTROL)
        AddFilter(player, KeyFilter, nullptr, &ok);
    return ok ? 0 : -1;
}

// The filters change the same frame in place, one after another. Their return values are not used,
// so a filter cannot stop the ones behind it.
int RunFilterChain(Mp3PlayerState* player, mad_frame* frame)
{
    for (Mp3Filter* f = player->output.filters; f; f = f->next)
        f->function(f->data, player, frame);
    return MP3_FLOW_CONTINUE;
}

void FreeFilterChain(Mp3PlayerState* player)
{
    Mp3Filter* f = player->output.filters;
    while (f) {
        // The link has to be read before the node is deleted.
        Mp3Filter* next = f->next;
        if (f->allocated)
            delete f;
        f = next;
    }
    player->output.filters = nullptr;
}

namespace {
// Number of 32-sample slots in a frame: 12 give 384 samples, 18 give 576 and 36 give 1152. The
// filters must not go past it, as the rest of sbsample is not part of the frame.
unsigned SubbandSlots(const mad_header& header)
{
    if (header.layer == MAD_LAYER_I)
        return 12;
    if (header.layer == MAD_LAYER_III && (header.flags & MAD_FLAG_LSF_EXT))
        return 18;
    return 36;
}
} // namespace

// Scales the subband samples before synthesis.
int GainFilter(void*, Mp3PlayerState* player, mad_frame* frame)
{
    const mad_fixed_t gain = player->output.gain;
    if (gain == MAD_F_ONE)
        return MP3_FLOW_CONTINUE;
    const unsigned channels = MAD_NCHANNELS(&frame->header);
    const unsigned slots = SubbandSlots(frame->header);
    for (unsigned ch = 0; ch < channels; ++ch)
        for (unsigned s = 0; s < slots; ++s)
            for (unsigned sb = 0; sb < 32; ++sb)
                frame->sbsample[ch][s][sb] = MulFixed(frame->sbsample[ch][s][sb], gain);
    return MP3_FLOW_CONTINUE;
}

int MonoFilter(void*, Mp3PlayerState*, mad_frame* frame)
{
    if (frame->header.mode == MAD_MODE_SINGLE_CHANNEL)
        return MP3_FLOW_CONTINUE;
    const unsigned slots = SubbandSlots(frame->header);
    for (unsigned s = 0; s < slots; ++s)
        for (unsigned sb = 0; sb < 32; ++sb)
            frame->sbsample[0][s][sb] =
                mad_fixed_t((int64_t(frame->sbsample[0][s][sb]) + frame->sbsample[1][s][sb]) / 2);
    // MAD_NCHANNELS goes by the mode, so from here on the frame counts as one channel and the
    // second is ignored.
    frame->header.mode = MAD_MODE_SINGLE_CHANNEL;
    return MP3_FLOW_CONTINUE;
}

// Raises the gain linearly from 0 to 1 over player->fadeIn, in steps of one slot. The start value
// comes from the time already played, so no state is kept between frames.
int FadeInFilter(void*, Mp3PlayerState* player, mad_frame* frame)
{
    const mad_timer_t played = player->stats.playTimer;
    if (mad_timer_compare(played, player->fadeIn) >= 0)
        return MP3_FLOW_CONTINUE;
    const unsigned rate = frame->header.samplerate;
    if (rate == 0)
        return MP3_FLOW_CONTINUE;
    const double fadeSamples = double(mad_timer_count(player->fadeIn, mad_units(rate))) +
                               double(mad_timer_fraction(player->fadeIn, rate)) / rate;
    const double doneSamples = double(mad_timer_count(played, mad_units(rate)));
    if (fadeSamples <= 0)
        return MP3_FLOW_CONTINUE;
    const unsigned slots = SubbandSlots(frame->header);
    const double frameSamples = slots * 32.0;
    double gain = doneSamples / fadeSamples;
    // One slot is 32 samples: for a fade of 44100 samples the gain grows by 32 / 44100, about
    // 0.0007, per slot.
    const double step = 1.0 / (fadeSamples / 32.0);
    unsigned scaled = slots;
    const double leftSamples = fadeSamples - doneSamples;
    // When the fade ends inside this frame, just the slots before its end are scaled: with 576 of
    // 1152 samples left, 18 of 36.
    if (leftSamples < frameSamples)
        scaled = unsigned(slots * (leftSamples / frameSamples));
    const unsigned channels = MAD_NCHANNELS(&frame->header);
    for (unsigned s = 0; s < scaled; ++s) {
        const mad_fixed_t g = mad_fixed_t(gain * MAD_F_ONE);
        for (unsigned ch = 0; ch < channels; ++ch)
            for (unsigned sb = 0; sb < 32; ++sb)
                frame->sbsample[ch][s][sb] = MulFixed(frame->sbsample[ch][s][sb], g);
        gain += step;
        if (gain > 1.0)
            gain = 1.0;
    }
    return MP3_FLOW_CONTINUE;
}

// ---- Resampler ----

int InitResampler(Mp3Resampler* state, unsigned inputRate, unsigned outputRate)
{
    if (outputRate == 0)
        return -1;
    const int64_t ratio = (int64_t(inputRate) << 28) / outputRate;
    // The position is a fraction below 1 plus the ratio, so a limit of 6 keeps it under 7 and
    // within the range below 8 of mad_fixed_t.
    if (ratio <= 0 || ratio > int64_t(6) << 28)
        return -1;
    state->ratio = mad_fixed_t(ratio);
    state->step = 0;
    state->last = 0;
    return 0;
}

// Interpolates linearly between neighbouring samples and carries the position over to the next
// call, so the blocks of one channel must go through the same state in order. output needs room
// for about count divided by the ratio, which is more than count when the rate goes up. Returns
// the number of samples written.
unsigned ResampleBlock(Mp3Resampler* state, unsigned count, const mad_fixed_t* input, mad_fixed_t* output)
{
    if (state->ratio == MAD_F_ONE) {
        memcpy(output, input, count * sizeof(mad_fixed_t));
        return count;
    }
    mad_fixed_t* out = output;
    const mad_fixed_t* in = input;
    const mad_fixed_t* end = input + count;
    if (count == 0)
        return 0;
    // A negative step means the last block ended with its final sample still needed. Output
    // between that sample and in[0] comes first; then 1.0 is taken off so that the position counts
    // from in[0].
    if (state->step < 0) {
        state->step = (-state->step) & 0x0FFFFFFF; // the fraction past the kept sample
        while (state->step < MAD_F_ONE) {
            *out++ = state->step ? state->last + MulFixed(in[0] - state->last, state->step) : state->last;
            state->step += state->ratio;
            // The ratio is truncated, so its error adds up. A position within 0x80 of a whole
            // number is set to that number: 0x0FFFFFF0 becomes 0x10000000.
            if (((state->step + 0x80) & 0x0FFFFF00) == 0)
                state->step = (state->step + 0x80) & ~0x0FFFFFFF;
        }
        state->step -= MAD_F_ONE;
    }
    // Interpolation needs the sample at the position and the one after it, so the loop stops once
    // the second would lie outside the block.
    while (end - in > 1 + (state->step >> 28)) {
        in += state->step >> 28;
        state->step &= 0x0FFFFFFF;
        *out++ = state->step ? in[0] + MulFixed(in[1] - in[0], state->step) : in[0];
        state->step += state->ratio;
        if (((state->step + 0x80) & 0x0FFFFF00) == 0)
            state->step = (state->step + 0x80) & ~0x0FFFFFFF;
    }
    // The position is at the block's last sample, whose neighbour is in the next block, so the
    // sample is kept and the sign marks this. With ratio 2.0 and 5 samples, in[0] and in[2] are
    // written and step becomes -2.0; the next call writes the kept in[4] and goes on at its own
    // in[1].
    if (end - in == 1 + (state->step >> 28)) {
        state->last = end[-1];
        state->step = -state->step;
    } else {
        // The position lies beyond the block and is made relative to the next one: with ratio 3.0
        // and 5 samples, the step of 3.0 from in[3] less the 2 samples left gives 1.0, the next
        // block's in[1].
        state->step -= mad_fixed_t(end - in) << 28;
    }
    return unsigned(out - output);
}
