#pragma once

// The conversion engine's boundary: one C entry with command codes and fixed-size records.
// Shared by the engine library (libKestrum1.so) and the program; every record's size and field
// offsets are checked below. Texts are NUL-terminated UTF-8. On 64-bit Linux an address takes
// eight bytes: where a record once kept a 4-byte address and a 4-byte reserved field, the two
// together hold the pointer.

#include <cstddef>
#include <cstdint>

extern "C" {

// int Kestrum(int code, void* data, intptr_t arg): 0 is success.
typedef int (*KestrumEntryFunction)(int code, void* data, intptr_t arg);
#define KESTRUM_ENTRY_NAME "Kestrum"

enum KestrumCode {
    KESTRUM_IDENTIFY = 101,    // data: KestrumInfoRecord (size 48), arg 1
    KESTRUM_INITIALISE = 102,  // data: KestrumInitRecord (size 76), arg 0
    KESTRUM_CLOSE = 103,       // no data
    KESTRUM_CONVERT = 201,     // data: argument line; arg: KestrumProgressFunction or 0
    KESTRUM_RECOGNISE = 301,   // data: path; arg: address of an int32 flag word
    KESTRUM_MEDIA_INFO = 302,  // data: path; arg: address of a zeroed KestrumMediaInfoBlock
    // data: path; arg: address of a KestrumBorderRecord (size 576) with its inputs set and its
    // outputs zeroed
    KESTRUM_DETECT_BORDERS = 303,
};

// Kinds in KestrumInfoRecord::kind.
enum { KESTRUM_KIND_CONVERSION = 1, KESTRUM_KIND_PLAYBACK = 2 };

// Bits of KestrumInfoRecord::capabilities.
enum {
    // No global mutable state but the locked facts it keeps of files by their identity: calls
    // may run at once on several threads, and the library need not be reloaded between calls.
    KESTRUM_CAP_REENTRANT = 1,
};

// Bits of the flag word of KESTRUM_RECOGNISE.
enum {
    KESTRUM_USABLE_AS_AUDIO = 1,  // has an audio stream: usable as replacement audio
    KESTRUM_USABLE_AS_INPUT = 2,  // has an audio or video stream: usable as conversion input
};

// Codes passed to the progress callback of KESTRUM_CONVERT.
enum {
    KESTRUM_PROGRESS_STARTED = 101,
    KESTRUM_PROGRESS_ENDED = 102,
    // value 1: arg = total; value 2: arg = position (ms of output); value 5: the size limit of
    // arg bytes ended or cut the output, once, after the output got its name
    KESTRUM_PROGRESS = 201,
    KESTRUM_PROGRESS_TEXT = 202,    // value 3: arg = message for a box; 4: arg = status text
    KESTRUM_PROGRESS_CANCEL = 301,  // return non-zero to cancel
};
enum {
    KESTRUM_VALUE_TOTAL = 1,
    KESTRUM_VALUE_POSITION = 2,
    KESTRUM_TEXT_MESSAGE = 3,
    KESTRUM_TEXT_STATUS = 4,
    KESTRUM_VALUE_SIZE_LIMIT = 5,
};

// Called on the thread that called KESTRUM_CONVERT. Only the low 16 bits of value count.
typedef int (*KestrumProgressFunction)(int code, int value, intptr_t arg);

struct KestrumStreamInfo;
struct KestrumMediaInfoBlock;

// Returns the program's main window (an X11 window id on Linux, 0 when there is none).
typedef uintptr_t (*KestrumMainWindowFunction)(void);
// Frees the block's earlier stream array, then, for count > 0, stores a new array of count
// zeroed KestrumStreamInfo records in block->streams. Returns 0, or -1 when memory runs out.
typedef int (*KestrumStreamArrayFunction)(struct KestrumMediaInfoBlock* block, int count);

struct KestrumInfoRecord {
    int32_t size;           // 48
    int32_t kind;           // KESTRUM_KIND_CONVERSION
    uint32_t capabilities;  // KESTRUM_CAP_*
    int32_t reserved[9];
};

#pragma pack(push, 4)
struct KestrumInitRecord {
    int32_t size;  // 76
    int32_t reserved0;
    KestrumMainWindowFunction mainWindow;
    KestrumStreamArrayFunction streamArray;
    int32_t reserved[13];
};
#pragma pack(pop)

// Stream types of KestrumStreamInfo::type. A program counts only the types it knows: records of
// a newer type (subtitles came after audio and video) are skipped by one that predates it. An
// attached picture (a cover) has no type of these.
enum { KESTRUM_STREAM_AUDIO = 1, KESTRUM_STREAM_VIDEO = 2, KESTRUM_STREAM_SUBTITLE = 3 };

// The HDR transfers among the values of KestrumStreamInfo::transfer (ITU-T H.273): PQ (SMPTE
// ST 2084) and HLG (ARIB STD-B67).
enum { KESTRUM_TRANSFER_PQ = 16, KESTRUM_TRANSFER_HLG = 18 };

struct KestrumStreamInfo {
    int32_t reserved0;
    int32_t type;  // KESTRUM_STREAM_AUDIO, _VIDEO, _SUBTITLE, or anything else
    // The parameter part starts here.
    int32_t reserved1;
    char codec[64];
    int32_t value0;  // video: frame-rate numerator; audio: sample rate (Hz)
    int32_t value1;  // video: frame-rate denominator; audio: bit rate (bit/s)
    int32_t value2;  // video: bit rate (bit/s); audio: channel count
    int32_t width;   // video only
    int32_t height;  // video only
    // Video only: the transfer characteristic as ITU-T H.273 numbers it (KESTRUM_TRANSFER_PQ,
    // _HLG, ...); 0 when the stream does not say, and in records of engines that predate it.
    int32_t transfer;
    char reserved[116];
    // Every type: the stream's "language" tag (ISO 639, "" when untagged) and its "title" tag,
    // cut to the field at a character boundary. Zero in records of engines that predate them.
    char language[16];
    char title[128];
};

struct KestrumMediaInfoBlock {
    int32_t reserved0;
    char format[68];
    int64_t fileSize;
    int64_t reserved1;
    int64_t duration;  // microseconds
    int32_t bitRate;   // bit/s
    int32_t streamCount;
    struct KestrumStreamInfo* streams;  // allocated through KestrumInitRecord::streamArray
    char title[512];
    char author[512];
    char copyright[512];
    char comment[512];
    char album[512];
    char sixthTag[32];
    int32_t year;
    int32_t track;
    char reserved[256];
};

// The black borders (letterbox, pillarbox) of a file's video, found by sampling
// KESTRUM_BORDER_SAMPLES frames spread evenly over the whole file and taking, side by side, the
// smallest margin any of them shows: a dark scene never makes the picture smaller. A row or
// column is black when its average brightness is at most 24 of 255 (that share of the full
// range at other bit depths). Margins are in pixels of the shown picture (after the display
// rotation), as the crop margins of the argument line are; each is exact, not rounded to an
// even number. A picture without borders gives 0, 0, 0, 0, and so does one whose samples were
// all black. The query keeps all its state in the call (KESTRUM_CAP_REENTRANT holds for it).
//
// Result 0: the margins, the picture's size and the sample count are set. Otherwise -1 with
// `message` saying why, naming the file (not a regular file, not media, no video stream, no
// frame decoded, stopped, or out of time); the margins are then 0. It never returns a partial
// answer: fewer samples could take a picture's dark edge for a border.
//
// Stopping: `progress`, when set, is asked KESTRUM_PROGRESS_CANCEL (and nothing else) at least
// every 100 ms of work, on the calling thread; non-zero stops the query. Time bound: the query
// ends after `timeLimitMs` (KESTRUM_BORDER_TIME_LIMIT_MS when 0), whatever it is waiting for.
enum {
    KESTRUM_BORDER_SAMPLES = 20,
    KESTRUM_BORDER_TIME_LIMIT_MS = 20000,
};

struct KestrumBorderRecord {
    int32_t size;                      // 576
    int32_t timeLimitMs;               // in: 0 for KESTRUM_BORDER_TIME_LIMIT_MS
    KestrumProgressFunction progress;  // in: cancel queries, or null
    int32_t left;                      // out: margins in pixels of the shown picture
    int32_t top;
    int32_t right;
    int32_t bottom;
    int32_t frames;  // out: frames measured (fewer than the samples in a short clip)
    int32_t width;   // out: the shown picture's size the margins refer to
    int32_t height;
    int32_t reserved0;
    char message[512];  // out: why the query failed; empty on success
    int32_t reserved[4];
};

}  // extern "C"

static_assert(sizeof(KestrumInfoRecord) == 48);
static_assert(offsetof(KestrumInfoRecord, kind) == 4);
static_assert(offsetof(KestrumInfoRecord, capabilities) == 8);

static_assert(sizeof(KestrumInitRecord) == 76);
static_assert(offsetof(KestrumInitRecord, mainWindow) == 8);
static_assert(offsetof(KestrumInitRecord, streamArray) == 16);

static_assert(sizeof(KestrumStreamInfo) == 360);
static_assert(offsetof(KestrumStreamInfo, type) == 4);
static_assert(offsetof(KestrumStreamInfo, reserved1) == 8);
static_assert(offsetof(KestrumStreamInfo, codec) == 12);
static_assert(offsetof(KestrumStreamInfo, value0) == 76);
static_assert(offsetof(KestrumStreamInfo, value1) == 80);
static_assert(offsetof(KestrumStreamInfo, value2) == 84);
static_assert(offsetof(KestrumStreamInfo, width) == 88);
static_assert(offsetof(KestrumStreamInfo, height) == 92);
static_assert(offsetof(KestrumStreamInfo, transfer) == 96);
static_assert(offsetof(KestrumStreamInfo, reserved) == 100);
static_assert(offsetof(KestrumStreamInfo, language) == 216);
static_assert(offsetof(KestrumStreamInfo, title) == 232);

static_assert(sizeof(KestrumMediaInfoBlock) == 2968);
static_assert(offsetof(KestrumMediaInfoBlock, format) == 4);
static_assert(offsetof(KestrumMediaInfoBlock, fileSize) == 72);
static_assert(offsetof(KestrumMediaInfoBlock, duration) == 88);
static_assert(offsetof(KestrumMediaInfoBlock, bitRate) == 96);
static_assert(offsetof(KestrumMediaInfoBlock, streamCount) == 100);
static_assert(offsetof(KestrumMediaInfoBlock, streams) == 104);
static_assert(offsetof(KestrumMediaInfoBlock, title) == 112);
static_assert(offsetof(KestrumMediaInfoBlock, author) == 624);
static_assert(offsetof(KestrumMediaInfoBlock, copyright) == 1136);
static_assert(offsetof(KestrumMediaInfoBlock, comment) == 1648);
static_assert(offsetof(KestrumMediaInfoBlock, album) == 2160);
static_assert(offsetof(KestrumMediaInfoBlock, sixthTag) == 2672);
static_assert(offsetof(KestrumMediaInfoBlock, year) == 2704);
static_assert(offsetof(KestrumMediaInfoBlock, track) == 2708);
static_assert(offsetof(KestrumMediaInfoBlock, reserved) == 2712);

static_assert(sizeof(KestrumBorderRecord) == 576);
static_assert(offsetof(KestrumBorderRecord, timeLimitMs) == 4);
static_assert(offsetof(KestrumBorderRecord, progress) == 8);
static_assert(offsetof(KestrumBorderRecord, left) == 16);
static_assert(offsetof(KestrumBorderRecord, top) == 20);
static_assert(offsetof(KestrumBorderRecord, right) == 24);
static_assert(offsetof(KestrumBorderRecord, bottom) == 28);
static_assert(offsetof(KestrumBorderRecord, frames) == 32);
static_assert(offsetof(KestrumBorderRecord, width) == 36);
static_assert(offsetof(KestrumBorderRecord, height) == 40);
static_assert(offsetof(KestrumBorderRecord, message) == 48);
static_assert(offsetof(KestrumBorderRecord, reserved) == 560);
