#pragma once

// The playback engine's boundary: one C entry with command codes and fixed-size records.
// Shared by the engine library (libVantrel2.so) and the program; every record's size and field
// offsets are checked below. Texts are NUL-terminated UTF-8 (file names are passed on as bytes,
// like any Linux path). On 64-bit Linux an address takes eight bytes: where a record once kept
// a 4-byte address followed by a 4-byte reserved field, the two together hold the pointer.

#include <cstddef>
#include <cstdint>

extern "C" {

// int Vantrel(int code, void* data, intptr_t arg): 0 is success, anything else a failure.
// The third argument is pointer-sized because it carries the event callback (201) and the
// address of a result (401).
typedef int (*VantrelEntryFunction)(int code, void* data, intptr_t arg);
#define VANTREL_ENTRY_NAME "Vantrel"

enum VantrelCode {
    VANTREL_IDENTIFY = 101,    // data: VantrelInfoRecord (size 48); arg 1
    VANTREL_INITIALISE = 102,  // data: VantrelInitRecord (size 72); arg 0
    VANTREL_CLOSE = 103,       // no data; ends a running playback
    // data: the player command line (vantrel/PlayerLine.h); arg: VantrelEventFunction or 0.
    // Plays on the calling thread and returns when playback has ended (or, with "-idle", when
    // it is stopped). One playback at a time: a second one fails while another runs. Sound goes
    // to the first output that opens (PipeWire, PulseAudio, ALSA), else nowhere, so playback
    // never fails for want of a sound card.
    VANTREL_PLAY = 201,
    VANTREL_SEEK = 301,  // data: address of a double (seconds); arg: VANTREL_SEEK_*
    // data itself: 1 pause, 0 resume; arg 0. The engine reports the new state as an event.
    VANTREL_PAUSE = 302,
    VANTREL_STOP = 303,          // no data; the running play command ends. 0 also when idle.
    VANTREL_GET_PROPERTY = 401,  // data itself: property id; arg: address of the result
    VANTREL_SET_PROPERTY = 402,  // data itself: property id; arg: the value
};
// 301, 302, 303, 401 and 402 may come from any thread while 201 runs, and from inside the
// event callback. Without a running playback they fail (303 excepted).

// Results of the entry: 0 is success, and these say what failed.
enum {
    VANTREL_ERROR_ARGUMENT = -1,      // unknown code, bad record or property, no playback
    VANTREL_ERROR_COMMAND_LINE = -2,  // 201: unknown option, bad value, no file
    VANTREL_ERROR_FILE = -3,          // 201: the file or the -audiofile file is not there
    VANTREL_ERROR_PLAYER = -4,        // the player could not be started, or refused a request
    VANTREL_ERROR_PLAYBACK = -5,      // 201: the file could not be played
    VANTREL_ERROR_BUSY = -6,          // 201: another playback is running
};

// Kinds in VantrelInfoRecord::kind: what an engine library is.
enum { VANTREL_KIND_CONVERSION = 1, VANTREL_KIND_PLAYBACK = 2 };

// Seek types, the third argument of VANTREL_SEEK.
enum {
    VANTREL_SEEK_RELATIVE = 0,  // seconds from the current position, negative backwards
    VANTREL_SEEK_PERCENT = 1,   // percent of the duration, 0..100
    VANTREL_SEEK_ABSOLUTE = 2,  // seconds from the start of the file
};

// Property ids of VANTREL_GET_PROPERTY (401) and VANTREL_SET_PROPERTY (402).
enum {
    // 401: double, seconds.
    VANTREL_PROPERTY_DURATION = 1001,
    // 402: int 0..100 (held to that range); also ends a mute. 401: int, the volume set.
    VANTREL_PROPERTY_VOLUME = 2001,
    // 402: 1 mutes, 0 unmutes. 401: int, 1 while muted.
    VANTREL_PROPERTY_MUTE = 2002,
    // 401: two ints, width and height of the decoded picture as it is shown (turned as the
    // file's display rotation asks) BEFORE the "-vf" crop: the video window takes the crop
    // margins off itself. Zeros and a failure without video.
    VANTREL_PROPERTY_VIDEO_SIZE = 3002,
    // 401: float, display aspect (width / height, pixel aspect applied) of that picture.
    VANTREL_PROPERTY_ASPECT = 3003,
    // 401: two ints, width and height of the picture as shown, AFTER the "-vf" crop.
    VANTREL_PROPERTY_OUTPUT_SIZE = 3004,
};

// Codes of the event callback. Events come only during 201, on the thread that called it:
// started first, then positions, pause changes and video-size changes, stopped last (when
// playback started at all). The callback's result is not used.
enum {
    VANTREL_EVENT_STARTED = 101,   // data 0; properties can now be read (401)
    VANTREL_EVENT_STOPPED = 102,   // data 0; playback has ended or was stopped
    VANTREL_EVENT_PAUSE = 103,     // data itself nonzero = paused, 0 = playing again
    VANTREL_EVENT_POSITION = 201,  // data: address of a double, the position in seconds
    // data 0. The picture's size or aspect changed (3002 and 3003 give the new values).
    VANTREL_EVENT_VIDEO_SIZE = 3001,
};

typedef int (*VantrelEventFunction)(int code, void* data);

// Returns the program's main window (an X11 window id on Linux, 0 when there is none).
typedef uintptr_t (*VantrelMainWindowFunction)(void);

struct VantrelInfoRecord {
    int32_t size;  // 48
    int32_t kind;  // VANTREL_KIND_PLAYBACK
    int32_t reserved[10];
};

// The main-window function sits where the 4-byte address field and the reserved field after it
// once were, so it is not aligned to 8 bytes.
#pragma pack(push, 4)
struct VantrelInitRecord {
    int32_t size;  // 72
    VantrelMainWindowFunction mainWindow;
    int32_t reserved[15];
};
#pragma pack(pop)

}  // extern "C"

static_assert(sizeof(VantrelInfoRecord) == 48);
static_assert(offsetof(VantrelInfoRecord, kind) == 4);
static_assert(offsetof(VantrelInfoRecord, reserved) == 8);

static_assert(sizeof(VantrelInitRecord) == 72);
static_assert(offsetof(VantrelInitRecord, mainWindow) == 4);
static_assert(offsetof(VantrelInitRecord, reserved) == 12);
