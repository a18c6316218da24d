#include "support/CorruptMedia.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string_view>

#include "support/Media.h"

namespace pellumar::test {

namespace {

using namespace std::string_view_literals;
using Bytes = std::string;

constexpr std::size_t kNone = std::string::npos;

// Where the container's payload starts (the first byte after its header), or kNone.
using HeaderEndFunction = std::size_t (*)(const Bytes& bytes);

std::uint32_t ReadBe(const Bytes& b, std::size_t at, int count)
{
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
    return value;
}

std::uint32_t ReadLe(const Bytes& b, std::size_t at, int count)
{
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
    return value;
}

std::size_t After(const Bytes& b, std::string_view marker, std::size_t skip)
{
    const std::size_t at = b.find(marker);
    return at == kNone ? kNone : at + marker.size() + skip;
}

// ISO media (MP4, MOV, 3GP): the media data box's payload.
std::size_t IsoHeaderEnd(const Bytes& b)
{
    return After(b, "mdat", 0);
}
// Matroska and WebM: the first cluster.
std::size_t MatroskaHeaderEnd(const Bytes& b)
{
    return b.find("\x1F\x43\xB6\x75"sv);
}
// AVI: the payload of the "movi" list.
std::size_t AviHeaderEnd(const Bytes& b)
{
    return After(b, "movi", 0);
}
// MPEG program stream: the first picture (after pack, system and sequence headers).
std::size_t MpegPsHeaderEnd(const Bytes& b)
{
    return b.find("\x00\x00\x01\x00"sv);
}
// WAV: the samples of the "data" chunk.
std::size_t WavHeaderEnd(const Bytes& b)
{
    return After(b, "data", 4);
}

// FLV: the first tag after the file header and the metadata tag.
std::size_t FlvHeaderEnd(const Bytes& b)
{
    if (b.size() < 24 || b[13] != 0x12)
        return kNone;
    return 13 + 11 + ReadBe(b, 14, 3) + 4;
}

// MP3: the second frame, after the ID3v2 tag and the frame that carries the Info header.
std::size_t Mp3HeaderEnd(const Bytes& b)
{
    std::size_t tagEnd = 0;
    if (b.compare(0, 3, "ID3") == 0 && b.size() > 10) {
        std::uint32_t size = 0;
        for (std::size_t i = 6; i < 10; ++i)
            size = size << 7 | (static_cast<unsigned char>(b[i]) & 0x7F);
        tagEnd = 10 + size;
    }
    return b.find("\xFF\xFB"sv, tagEnd + 4);
}

// FLAC: the first frame, after the last metadata block.
std::size_t FlacHeaderEnd(const Bytes& b)
{
    std::size_t at = 4;
    while (at + 4 <= b.size()) {
        const bool last = (static_cast<unsigned char>(b[at]) & 0x80) != 0;
        at += 4 + ReadBe(b, at + 1, 3);
        if (last)
            return at;
    }
    return kNone;
}

// Ogg: the end of the last page whose granule position is 0 (the codec's header pages).
std::size_t OggHeaderEnd(const Bytes& b)
{
    std::size_t end = kNone;
    for (std::size_t at = b.find("OggS"); at != kNone && at + 27 <= b.size();) {
        const std::size_t segments = static_cast<unsigned char>(b[at + 26]);
        if (at + 27 + segments > b.size())
            break;
        std::size_t length = 27 + segments;
        for (std::size_t i = 0; i < segments; ++i)
            length += static_cast<unsigned char>(b[at + 27 + i]);
        const bool headerPage = ReadLe(b, at + 6, 4) == 0 && ReadLe(b, at + 10, 4) == 0;
        if (!headerPage)
            break;
        end = at + length;
        at = end;
    }
    return end;
}

// Ogg pages carry a checksum that the demuxer checks: after an edit the page is summed anew,
// so the edited value, not a bad checksum, is what the reader meets.
void FixOggChecksums(Bytes& b)
{
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t r = i << 24;
            for (int k = 0; k < 8; ++k)
                r = (r & 0x80000000u) != 0 ? (r << 1) ^ 0x04C11DB7u : r << 1;
            t[i] = r;
        }
        return t;
    }();
    for (std::size_t at = b.find("OggS"); at != kNone && at + 27 <= b.size();
         at = b.find("OggS", at + 4)) {
        const std::size_t segments = static_cast<unsigned char>(b[at + 26]);
        std::size_t length = 27 + segments;
        if (at + length > b.size())
            return;
        for (std::size_t i = 0; i < segments; ++i)
            length += static_cast<unsigned char>(b[at + 27 + i]);
        if (at + length > b.size())
            return;
        std::memset(&b[at + 22], 0, 4);
        std::uint32_t crc = 0;
        for (std::size_t i = 0; i < length; ++i)
            crc = (crc << 8) ^ table[((crc >> 24) ^ static_cast<unsigned char>(b[at + i])) & 0xFF];
        for (int i = 0; i < 4; ++i)
            b[at + 22 + static_cast<std::size_t>(i)] = static_cast<char>(crc >> (8 * i) & 0xFF);
    }
}

// One clean clip: container, extension, the family whose header fields it has (FieldRow), the
// codecs the ffmpeg program writes into it (no video codec: sound only), more of its options
// (split at blanks), and where its header ends.
struct ContainerRow {
    std::string_view name;
    std::string_view extension;
    std::string_view family;
    std::string_view videoCodec;
    int width;
    int height;
    std::string_view audioCodec;
    int sampleRate;
    std::string_view extra;
    HeaderEndFunction headerEnd;
};

// Matroska and WebM clips are 256 wide so that PixelWidth takes two bytes and can hold 65535.
constexpr ContainerRow kContainers[] = {
    {"MP4", "mp4", "ISO", "libx264", 160, 120, "aac", 44100, "-movflags +faststart", IsoHeaderEnd},
    {"MOV", "mov", "ISO", "mpeg4", 160, 120, "aac", 44100, "", IsoHeaderEnd},
    {"MKV", "mkv", "Matroska", "libx264", 256, 144, "libvorbis", 44100, "", MatroskaHeaderEnd},
    {"WebM", "webm", "Matroska", "libvpx", 256, 144, "libopus", 48000, "-deadline realtime",
     MatroskaHeaderEnd},
    {"AVI", "avi", "AVI", "mpeg4", 160, 120, "libmp3lame", 44100, "", AviHeaderEnd},
    {"MPEG-PS", "mpg", "MPEG-PS", "mpeg2video", 160, 120, "mp2", 44100, "", MpegPsHeaderEnd},
    {"FLV", "flv", "FLV", "flv", 160, 120, "libmp3lame", 44100, "", FlvHeaderEnd},
    {"3GP", "3gp", "ISO", "h263", 176, 144, "aac", 22050, "", IsoHeaderEnd},
    {"WAV", "wav", "WAV", "", 0, 0, "pcm_s16le", 22050, "", WavHeaderEnd},
    {"MP3", "mp3", "MP3", "", 0, 0, "libmp3lame", 44100, "", Mp3HeaderEnd},
    {"FLAC", "flac", "FLAC", "", 0, 0, "flac", 22050, "", FlacHeaderEnd},
    {"Ogg", "ogg", "Ogg", "", 0, 0, "libvorbis", 22050, "", OggHeaderEnd},
};

const ContainerRow* FindContainer(const std::string& name)
{
    for (const ContainerRow& row : kContainers) {
        if (row.name == name)
            return &row;
    }
    return nullptr;
}

// An absurd value written into a header field: `value` replaces the bytes `offset` bytes
// after the first (or last) occurrence of `marker`.
struct FieldRow {
    std::string_view family;  // ContainerRow::family
    std::string_view name;
    std::string_view marker;
    std::size_t offset;
    std::string_view value;
    bool lastMarker = false;
};

// Doubles are written big-endian: 1e300, NaN, -1.
constexpr std::string_view kHugeDouble = "\x7E\x37\xE4\x3C\x88\x00\x75\x9C"sv;
constexpr std::string_view kNanDouble = "\x7F\xF8\x00\x00\x00\x00\x00\x00"sv;
constexpr std::string_view kMinusOneDouble = "\xBF\xF0\x00\x00\x00\x00\x00\x00"sv;

const std::vector<FieldRow>& Fields()
{
    static const std::vector<FieldRow> rows = {
        // ISO media boxes (MP4, MOV, 3GP), counted from the box type: mvhd/mdhd timescale +16
        // and duration +20 (version 0), tkhd duration +24 and width/height +80/+84 (16.16),
        // stsd entry count +8 and the first visual entry's width/height +44/+46.
        {"ISO", "mvhd timescale 0", "mvhd", 16, "\0\0\0\0"sv},
        {"ISO", "mvhd duration 2^32-1", "mvhd", 20, "\xFF\xFF\xFF\xFF"sv},
        {"ISO", "mdhd timescale 0", "mdhd", 16, "\0\0\0\0"sv},
        {"ISO", "mdhd duration 2^32-1", "mdhd", 20, "\xFF\xFF\xFF\xFF"sv},
        {"ISO", "tkhd duration 2^32-1", "tkhd", 24, "\xFF\xFF\xFF\xFF"sv},
        {"ISO", "tkhd size 32767x32767", "tkhd", 80, "\x7F\xFF\0\0\x7F\xFF\0\0"sv},
        {"ISO", "stsd entry count 2^32-1", "stsd", 8, "\xFF\xFF\xFF\xFF"sv},
        {"ISO", "stsd size 65535x65535", "stsd", 44, "\xFF\xFF\xFF\xFF"sv},
        {"ISO", "stsd size 0x0", "stsd", 44, "\0\0\0\0"sv},
        // Matroska and WebM: the video's PixelWidth (two bytes: the clips are 256 wide) and
        // PixelHeight (one byte), the segment's Duration (an 8-byte float), and the second
        // track's TrackNumber.
        {"Matroska", "PixelWidth 65535", "\xB0\x82\x01\x00"sv, 2, "\xFF\xFF"sv},
        {"Matroska", "PixelWidth 0", "\xB0\x82\x01\x00"sv, 2, "\0\0"sv},
        {"Matroska", "PixelHeight 0", "\xBA\x81\x90"sv, 2, "\0"sv},
        {"Matroska", "Duration 1e300", "\x44\x89\x88"sv, 3, kHugeDouble},
        {"Matroska", "Duration NaN", "\x44\x89\x88"sv, 3, kNanDouble},
        {"Matroska", "Duration -1", "\x44\x89\x88"sv, 3, kMinusOneDouble},
        {"Matroska", "two tracks numbered 1", "\xD7\x81\x02"sv, 2, "\x01"sv},
        // AVI: avih (microseconds per frame +8, total frames +24, streams +32, size +40/+44),
        // the first strh (scale +28, rate +32, length +40), the first strf (biWidth +12,
        // biHeight +16).
        {"AVI", "avih 0 us per frame", "avih", 8, "\0\0\0\0"sv},
        {"AVI", "avih total frames 2^32-1", "avih", 24, "\xFF\xFF\xFF\xFF"sv},
        {"AVI", "avih 65535 streams", "avih", 32, "\xFF\xFF\0\0"sv},
        {"AVI", "avih size 2^31-1 x 2^31-1", "avih", 40, "\xFF\xFF\xFF\x7F\xFF\xFF\xFF\x7F"sv},
        {"AVI", "strh scale 0", "strh", 28, "\0\0\0\0"sv},
        {"AVI", "strh rate 0", "strh", 32, "\0\0\0\0"sv},
        {"AVI", "strh length 2^32-1", "strh", 40, "\xFF\xFF\xFF\xFF"sv},
        {"AVI", "strf size 2^31-1 x -2^31", "strf", 12, "\xFF\xFF\xFF\x7F\0\0\0\x80"sv},
        // MPEG-PS: the sequence header's 12-bit sizes and its frame-rate code, the system
        // header's stream bounds.
        {"MPEG-PS", "sequence size 4095x16", "\x00\x00\x01\xB3"sv, 4, "\xFF\xF0\x10"sv},
        {"MPEG-PS", "sequence size 0x0", "\x00\x00\x01\xB3"sv, 4, "\0\0\0"sv},
        {"MPEG-PS", "sequence frame-rate code 15", "\x00\x00\x01\xB3"sv, 7, "\x1F"sv},
        {"MPEG-PS", "system header 63 audio, 31 video", "\x00\x00\x01\xBB"sv, 9, "\xFF\xFF"sv},
        // FLV: the onMetaData numbers (AMF doubles after their names) and the header's flags.
        {"FLV", "metadata duration 1e300",
         "\x00\x08"
         "duration\x00"sv,
         11, kHugeDouble},
        {"FLV", "metadata duration NaN",
         "\x00\x08"
         "duration\x00"sv,
         11, kNanDouble},
        {"FLV", "metadata width 1e300",
         "\x00\x05"
         "width\x00"sv,
         8, kHugeDouble},
        {"FLV", "metadata height -1",
         "\x00\x06"
         "height\x00"sv,
         9, kMinusOneDouble},
        {"FLV", "metadata sample rate NaN",
         "\x00\x0F"
         "audiosamplerate\x00"sv,
         18, kNanDouble},
        {"FLV", "header says no streams", "FLV\x01"sv, 0, "\x00"sv},
        // WAV: the fmt chunk (channels +10, sample rate +12, block align +20), the data size.
        {"WAV", "65535 channels", "fmt ", 10, "\xFF\xFF"sv},
        {"WAV", "0 channels", "fmt ", 10, "\0\0"sv},
        {"WAV", "sample rate 2^32-1", "fmt ", 12, "\xFF\xFF\xFF\xFF"sv},
        {"WAV", "sample rate 0", "fmt ", 12, "\0\0\0\0"sv},
        {"WAV", "block align 0", "fmt ", 20, "\0\0"sv},
        {"WAV", "data size 2^32-1", "data", 4, "\xFF\xFF\xFF\xFF"sv},
        // MP3: the ID3v2 tag's size, the Info header's frame and byte counts.
        {"MP3", "ID3 size 256 MiB", "ID3", 6, "\x7F\x7F\x7F\x7F"sv},
        {"MP3", "Info frames 2^32-1", "Info", 8, "\xFF\xFF\xFF\xFF"sv},
        {"MP3", "Info bytes 0", "Info", 12, "\0\0\0\0"sv},
        // FLAC: STREAMINFO after "fLaC" and its block header (block sizes +4, sample rate +14,
        // the low 32 bits of the total samples +18).
        {"FLAC", "max block size 0", "fLaC", 6, "\0\0"sv},
        {"FLAC", "min block size 65535", "fLaC", 4, "\xFF\xFF"sv},
        {"FLAC", "sample rate 0", "fLaC", 14, "\0\0"sv},
        {"FLAC", "total samples 2^32-1", "fLaC", 18, "\xFF\xFF\xFF\xFF"sv},
        // Ogg: the Vorbis identification header (channels +11, sample rate +12, block sizes
        // +28), the last page's granule position (the duration).
        {"Ogg", "Vorbis 0 channels", "\x01vorbis"sv, 11, "\0"sv},
        {"Ogg", "Vorbis 255 channels", "\x01vorbis"sv, 11, "\xFF"sv},
        {"Ogg", "Vorbis sample rate 2^32-1", "\x01vorbis"sv, 12, "\xFF\xFF\xFF\xFF"sv},
        {"Ogg", "Vorbis block sizes 2^15", "\x01vorbis"sv, 28, "\xFF"sv},
        {"Ogg", "last granule 2^63-1", "OggS", 6, "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x7F"sv, true},
    };
    return rows;
}

// The same numbers on every machine: std::mt19937 is fixed by the standard; the distributions
// are not, so positions and bytes are taken from its raw output.
class Noise {
public:
    explicit Noise(std::uint32_t seed) : m_engine(seed) {}
    std::size_t Below(std::size_t bound) { return bound == 0 ? 0 : m_engine() % bound; }
    char Byte() { return static_cast<char>(m_engine() & 0xFF); }

private:
    std::mt19937 m_engine;
};

Bytes Flip(Bytes b, std::size_t from, std::size_t to, int count, std::uint32_t seed)
{
    Noise noise(seed);
    if (to <= from)
        return b;
    for (int i = 0; i < count; ++i) {
        const std::size_t at = from + noise.Below(to - from);
        b[at] = static_cast<char>(b[at] ^ (1 << noise.Below(8)));
    }
    return b;
}

// A corruption that applies to every container: the clean bytes and where their header ends
// give the corrupt bytes.
struct CorruptionRow {
    std::string_view name;
    Bytes (*make)(const Bytes& clean, std::size_t headerEnd);
};

const CorruptionRow kCorruptions[] = {
    {"cut in the header", [](const Bytes& b, std::size_t h) { return b.substr(0, h / 2); }},
    {"cut just after the header",
     [](const Bytes& b, std::size_t h) { return b.substr(0, std::min(b.size(), h + 16)); }},
    {"cut mid-payload",
     [](const Bytes& b, std::size_t h) { return b.substr(0, h + (b.size() - h) / 2); }},
    {"cut near the end", [](const Bytes& b, std::size_t) { return b.substr(0, b.size() - 7); }},
    {"header bytes flipped", [](const Bytes& b, std::size_t h) { return Flip(b, 0, h, 8, 17); }},
    {"payload bytes flipped",
     [](const Bytes& b, std::size_t h) { return Flip(b, h, b.size(), 64, 29); }},
    {"header then noise",
     [](const Bytes& b, std::size_t h) {
         Noise noise(43);
         Bytes out = b.substr(0, h);
         while (out.size() < b.size())
             out.push_back(noise.Byte());
         return out;
     }},
};

bool ReadFile(const std::string& path, Bytes& bytes)
{
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return in.good() || in.eof();
}

bool WriteFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return out.good();
}

// A file name for a case: its text with anything but letters and digits made a dash.
std::string Slug(std::string_view text)
{
    std::string slug;
    for (const char c : text)
        slug.push_back(std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '-');
    return slug;
}

}  // namespace

std::vector<std::string> CorpusContainers()
{
    std::vector<std::string> names;
    for (const ContainerRow& row : kContainers)
        names.emplace_back(row.name);
    return names;
}

bool CorpusIsAudioOnly(const std::string& container)
{
    const ContainerRow* row = FindContainer(container);
    return row != nullptr && row->videoCodec.empty();
}

std::vector<CorruptFile> MakeCorruptCorpus(const std::string& container, const std::string& folder,
                                           std::string& error)
{
    const ContainerRow* row = FindContainer(container);
    if (row == nullptr) {
        error = "no container " + container + " in the corpus";
        return {};
    }
    ClipSpec spec;
    spec.seconds = 1.0;
    spec.video = !row->videoCodec.empty();
    spec.width = row->width;
    spec.height = row->height;
    spec.rate = "10";
    spec.sampleRate = row->sampleRate;
    spec.channels = 1;
    spec.videoCodec = std::string(row->videoCodec);
    spec.audioCodec = std::string(row->audioCodec);
    for (std::size_t at = 0; at < row->extra.size();) {
        const std::size_t end = std::min(row->extra.find(' ', at), row->extra.size());
        spec.extra.emplace_back(row->extra.substr(at, end - at));
        at = end + 1;
    }
    const std::string ext(row->extension);
    const std::string clean = folder + "/clean." + ext;
    Bytes bytes;
    if (!MakeClip(clean, spec) || !ReadFile(clean, bytes) || bytes.empty()) {
        error = "the ffmpeg program could not make " + clean;
        return {};
    }
    const std::size_t headerEnd = row->headerEnd(bytes);
    if (headerEnd == kNone || headerEnd == 0 || headerEnd >= bytes.size()) {
        error = "the header's end of " + clean + " is not where the " + container +
                " table looks for it";
        return {};
    }

    std::vector<CorruptFile> files = {{container, "none", clean}};
    const auto add = [&](std::string_view name, const Bytes& corrupt) {
        const std::string path = folder + "/" + Slug(name) + "." + ext;
        if (!WriteFile(path, corrupt)) {
            error = "cannot write " + path;
            return false;
        }
        files.push_back({container, std::string(name), path});
        return true;
    };
    for (const CorruptionRow& corruption : kCorruptions) {
        if (!add(corruption.name, corruption.make(bytes, headerEnd)))
            return {};
    }
    for (const FieldRow& field : Fields()) {
        if (field.family != row->family)
            continue;
        const std::size_t at =
            field.lastMarker ? bytes.rfind(field.marker) : bytes.find(field.marker);
        if (at == kNone || at + field.offset + field.value.size() > bytes.size()) {
            error = "no \"" + std::string(field.name) + "\" field in " + clean;
            return {};
        }
        Bytes corrupt = bytes;
        corrupt.replace(at + field.offset, field.value.size(), field.value);
        if (row->family == "Ogg")
            FixOggChecksums(corrupt);
        if (!add(field.name, corrupt))
            return {};
    }
    return files;
}

}  // namespace pellumar::test
