// A picture attached to the source (ID3 APIC, FLAC PICTURE, MP4 "covr", a Matroska cover
// attachment) goes into the outputs that can hold it, through the engine's entry with the lines
// the program writes for each format's default preset: an attached picture in MP3, MP4, M4A and
// FLAC files (converted to PNG or JPEG where the container does not take its coding), a file
// attachment with its MIME type in MKV files, and nowhere else, which the item's status says
// once. Never is it taken for a moving picture.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <map>
#include <sstream>

#include "core/catalog/MediaCatalogue.h"
#include "core/engine/ArgumentBuilder.h"
#include "core/engine/EngineOptions.h"
#include "core/engine/PresetOptions.h"
#include "support/EngineEntry.h"
#include "support/Media.h"
#include "support/TempDir.h"

namespace pellumar {
namespace {

bool Ffmpeg(std::vector<std::string> arguments)
{
    const std::vector<std::string> quiet = {"-hide_banner", "-loglevel", "error", "-nostdin", "-y"};
    arguments.insert(arguments.begin(), quiet.begin(), quiet.end());
    return test::RunProgram("ffmpeg", arguments) == 0;
}

// One stream of a file as ffprobe sees it.
struct Stream {
    std::string type;
    std::string codec;
    bool attachedPicture = false;
    std::string mimeType;
    std::string fileName;
    int width = 0;
};

std::vector<Stream> Streams(const std::string& path)
{
    std::string text;
    EXPECT_EQ(test::RunProgram("ffprobe",
                               {"-v", "error", "-show_entries",
                                "stream=codec_type,codec_name,width:stream_disposition="
                                "attached_pic:stream_tags=mimetype,filename",
                                "-of", "compact", path},
                               &text),
              0)
        << path;
    std::vector<Stream> streams;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("stream|", 0) != 0)
            continue;
        std::map<std::string, std::string> fields;
        std::istringstream parts(line);
        std::string part;
        while (std::getline(parts, part, '|')) {
            const std::size_t equals = part.find('=');
            if (equals != std::string::npos)
                fields[part.substr(0, equals)] = part.substr(equals + 1);
        }
        Stream stream;
        stream.type = fields["codec_type"];
        stream.codec = fields["codec_name"];
        stream.attachedPicture = fields["disposition:attached_pic"] == "1";
        stream.mimeType = fields["tag:mimetype"];
        stream.fileName = fields["tag:filename"];
        stream.width = std::atoi(fields["width"].c_str());
        streams.push_back(stream);
    }
    return streams;
}

int CountMovingPictures(const std::vector<Stream>& streams)
{
    int count = 0;
    for (const Stream& stream : streams)
        count += stream.type == "video" && !stream.attachedPicture ? 1 : 0;
    return count;
}

const Stream* Picture(const std::vector<Stream>& streams)
{
    for (const Stream& stream : streams) {
        if (stream.attachedPicture)
            return &stream;
    }
    return nullptr;
}

// An attached picture, or a Matroska attachment of an image type (which Matroska's reader
// shows as an attached picture where it knows the type).
const Stream* Cover(const std::vector<Stream>& streams)
{
    for (const Stream& stream : streams) {
        if (stream.attachedPicture || stream.mimeType.rfind("image/", 0) == 0)
            return &stream;
    }
    return nullptr;
}

std::vector<std::string> CoverNotes(const test::EngineEntry::Run& run)
{
    std::vector<std::string> notes;
    for (const std::string& status : run.statuses) {
        if (status.find("cover picture") != std::string::npos)
            notes.push_back(status);
    }
    return notes;
}

class CoverArt : public testing::Test {
protected:
    static void SetUpTestSuite() { s_engine = new test::EngineEntry; }
    static void TearDownTestSuite()
    {
        delete s_engine;
        s_engine = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_engine->Loaded());
        m_catalogue.BuildCatalogue({m_dir.File("none.xml"), {}});
    }

    // A picture drawn by `source` (a lavfi source) in `name`, coded as the extension says.
    std::string MakePicture(const std::string& name,
                            const std::string& source = "color=red:size=64x48")
    {
        const std::string path = m_dir.File(name);
        EXPECT_TRUE(Ffmpeg({"-f", "lavfi", "-i", source, "-frames:v", "1", "-update", "1", path}));
        return path;
    }

    // A second of sound in `name` with `picture` attached as the container keeps pictures.
    std::string MakeSong(const std::string& name, const std::string& picture,
                         const std::vector<std::string>& coding)
    {
        const std::string path = m_dir.File(name);
        std::vector<std::string> arguments = {"-f", "lavfi", "-i", "sine=duration=1"};
        if (name.ends_with(".mkv")) {
            const std::string extension = picture.substr(picture.rfind('.') + 1);
            const std::string mime = extension == "jpg" ? "image/jpeg" : "image/" + extension;
            arguments.insert(arguments.end(),
                             {"-attach", picture, "-metadata:s:t", "mimetype=" + mime});
        } else {
            arguments.insert(arguments.end(), {"-i", picture, "-map", "0", "-map", "1", "-c:v",
                                               "copy", "-disposition:v", "attached_pic"});
        }
        arguments.insert(arguments.end(), coding.begin(), coding.end());
        arguments.push_back(path);
        EXPECT_TRUE(Ffmpeg(arguments)) << name;
        return path;
    }

    const OutputFormat* Format(std::string_view key) const
    {
        for (const OutputFormat* format : m_catalogue.Formats()) {
            if (format->Key() == key)
                return format;
        }
        ADD_FAILURE() << "no format " << key;
        return nullptr;
    }

    // Converts `input` with `format`'s default preset into out<extension>.
    test::EngineEntry::Run Convert(const std::string& input, const OutputFormat& format,
                                   std::string& output)
    {
        KestrumMediaInfoBlock block{};
        EXPECT_EQ(s_engine->Info(input, block), 0);
        std::optional<VideoStreamValues> video;
        std::optional<AudioStreamValues> audio;
        for (int i = 0; i < block.streamCount; ++i) {
            const KestrumStreamInfo& s = block.streams[i];
            if (s.type == KESTRUM_STREAM_VIDEO && !video)
                video = VideoStreamValues{{s.value0, s.value1}, s.value2, {s.width, s.height}};
            if (s.type == KESTRUM_STREAM_AUDIO && !audio)
                audio = AudioStreamValues{s.value0, s.value1, s.value2};
        }
        test::EngineEntry::FreeInfo(block);
        EngineOptions options;
        options.inputPath = input;
        output = m_dir.File("out " + std::string(format.Key()) + std::string(format.Extension()));
        options.outputPath = output;
        const Preset& preset = *format.Presets()[static_cast<std::size_t>(format.DefaultPreset())];
        ApplyPresetToOptions(options, preset, video ? &*video : nullptr, audio ? &*audio : nullptr);
        return s_engine->Convert(BuildArgumentLine(options));
    }

    static test::EngineEntry* s_engine;
    test::TempDir m_dir;
    MediaCatalogue m_catalogue{"Korvane Drennick"};
};

test::EngineEntry* CoverArt::s_engine = nullptr;

// How a container keeps a cover, by FFmpeg's muxer name. A PSP file without video is written as
// a plain MP4 file.
enum class Kept { AttachedPicture, Attachment, Dropped };

Kept KeptIn(std::string_view muxer)
{
    if (muxer == "mp3" || muxer == "mp4" || muxer == "ipod" || muxer == "flac" || muxer == "psp")
        return Kept::AttachedPicture;
    return muxer == "matroska" ? Kept::Attachment : Kept::Dropped;
}

// Every format, from an MP3 file with a JPEG cover: the cover where the format holds it, a
// note once where it does not, and never a video stream made of it.
TEST_F(CoverArt, EveryFormatKeepsTheCoverOfAnMp3WhereItCan)
{
    const std::string song =
        MakeSong("song with 'cover' ä.mp3", MakePicture("front.jpg"), {"-c:a", "libmp3lame"});
    for (const OutputFormat* format : m_catalogue.Formats()) {
        SCOPED_TRACE(std::string(format->DisplayName()));
        std::string output;
        const test::EngineEntry::Run run = Convert(song, *format, output);
        if (!format->HasAudio()) {
            // A video-only format gets nothing from a song: the failure of a song without cover.
            EXPECT_NE(run.result, 0);
            ASSERT_EQ(run.messages.size(), 1u);
            EXPECT_NE(run.messages[0].find("has no stream"), std::string::npos) << run.messages[0];
            EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(output)));
            continue;
        }
        ASSERT_EQ(run.result, 0) << (run.messages.empty() ? "" : run.messages[0]);
        const std::vector<Stream> streams = Streams(output);
        EXPECT_EQ(CountMovingPictures(streams), 0);
        const Stream* picture = Picture(streams);
        const std::vector<std::string> notes = CoverNotes(run);
        switch (KeptIn(format->Muxer())) {
            case Kept::AttachedPicture:
                ASSERT_NE(picture, nullptr);
                EXPECT_EQ(picture->codec, "mjpeg");
                EXPECT_EQ(picture->width, 64);
                EXPECT_TRUE(notes.empty()) << notes.front();
                break;
            case Kept::Attachment:
                // Matroska's reader shows an image attachment as an attached picture with the
                // attachment's name and type; a video track would be neither.
                ASSERT_NE(picture, nullptr);
                EXPECT_EQ(picture->mimeType, "image/jpeg");
                EXPECT_EQ(picture->fileName, "cover.jpg");
                EXPECT_TRUE(notes.empty()) << notes.front();
                break;
            case Kept::Dropped: {
                EXPECT_EQ(picture, nullptr);
                for (const Stream& stream : streams) {
                    EXPECT_NE(stream.type, "video");
                }
                std::string kind(format->Extension().substr(1));
                for (char& c : kind)
                    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                EXPECT_EQ(notes, (std::vector<std::string>{"The cover picture is not kept: " +
                                                           kind + " files cannot hold it."}));
                break;
            }
        }
    }
}

// Covers of every kind of source into every container that keeps covers: unchanged where the
// container takes the coding, else as PNG (transparent or lossless) or JPEG; MKV takes any.
TEST_F(CoverArt, EverySourceOfCoversReachesEveryContainerThatKeepsThem)
{
    const std::string jpeg = MakePicture("front.jpg");
    const std::string bmp = MakePicture("front.bmp", "color=blue:size=40x30");
    const std::string webp = MakePicture("front.webp", "testsrc=size=48x32:rate=1");
    const std::string clear = MakePicture("clear.webp", "color=red@0.5:size=24x24,format=yuva420p");
    struct Source {
        std::string path;
        // The cover's coding in the source ("unknown": an image type that Matroska's reader
        // leaves as a file attachment).
        std::string codec;
        std::string keptAs;       // in MP3, M4A and FLAC files
        std::string mkvMimeType;  // of the attachment in an MKV file
    };
    const Source sources[] = {
        {MakeSong("id3.mp3", jpeg, {"-c:a", "libmp3lame"}), "mjpeg", "mjpeg", "image/jpeg"},
        {MakeSong("picture.flac", jpeg, {"-c:a", "flac"}), "mjpeg", "mjpeg", "image/jpeg"},
        {MakeSong("covr.m4a", jpeg, {"-c:a", "aac", "-f", "ipod"}), "mjpeg", "mjpeg", "image/jpeg"},
        {MakeSong("attached.mkv", jpeg, {"-c:a", "libvorbis"}), "mjpeg", "mjpeg", "image/jpeg"},
        {MakeSong("bitmap.mp3", bmp, {"-c:a", "libmp3lame"}), "bmp", "png", "image/bmp"},
        {MakeSong("bitmap.mkv", bmp, {"-c:a", "libvorbis"}), "unknown", "png", "image/bmp"},
        {MakeSong("webp.mkv", webp, {"-c:a", "libvorbis"}), "unknown", "mjpeg", "image/webp"},
        {MakeSong("clear.mkv", clear, {"-c:a", "libvorbis"}), "unknown", "png", "image/webp"},
    };
    for (const Source& source : sources) {
        SCOPED_TRACE(source.path);
        // The engine does not count the cover as a video stream: not on the Source page, not
        // for the Auto settings.
        KestrumMediaInfoBlock block{};
        ASSERT_EQ(s_engine->Info(source.path, block), 0);
        for (int i = 0; i < block.streamCount; ++i) {
            EXPECT_NE(block.streams[i].type, KESTRUM_STREAM_VIDEO);
        }
        test::EngineEntry::FreeInfo(block);
        const std::vector<Stream> in = Streams(source.path);
        ASSERT_NE(Cover(in), nullptr);
        ASSERT_EQ(Cover(in)->codec, source.codec);

        for (const char* key : {"mp3", "m4a", "flac", "mp4.h265", "mkv.h265"}) {
            SCOPED_TRACE(key);
            const OutputFormat* format = Format(key);
            ASSERT_NE(format, nullptr);
            std::string output;
            const test::EngineEntry::Run run = Convert(source.path, *format, output);
            ASSERT_EQ(run.result, 0) << (run.messages.empty() ? "" : run.messages[0]);
            EXPECT_TRUE(CoverNotes(run).empty()) << CoverNotes(run).front();
            const std::vector<Stream> streams = Streams(output);
            EXPECT_EQ(CountMovingPictures(streams), 0);
            if (format->Muxer() == "matroska") {
                const Stream* attachment = Cover(streams);
                ASSERT_NE(attachment, nullptr);
                EXPECT_EQ(attachment->mimeType, source.mkvMimeType);
                EXPECT_FALSE(attachment->fileName.empty());
            } else {
                const Stream* picture = Picture(streams);
                ASSERT_NE(picture, nullptr);
                EXPECT_EQ(picture->codec, source.keptAs);
            }
        }
    }
}

// A cover that does not decode cannot be converted for the containers that do not take its
// coding: the output comes without it, and the status says why; MKV keeps it as it is.
TEST_F(CoverArt, BrokenCoverIsLeftOutWithANote)
{
    const std::string junk = m_dir.Write("junk.bmp", std::string(3000, 'x'));
    const std::string song = MakeSong("junk cover.mkv", junk, {"-c:a", "libvorbis"});
    for (const char* key : {"mp3", "mkv.h265"}) {
        SCOPED_TRACE(key);
        std::string output;
        const test::EngineEntry::Run run = Convert(song, *Format(key), output);
        ASSERT_EQ(run.result, 0) << (run.messages.empty() ? "" : run.messages[0]);
        const std::vector<Stream> streams = Streams(output);
        const std::vector<std::string> notes = CoverNotes(run);
        if (key == std::string("mp3")) {
            EXPECT_EQ(Cover(streams), nullptr);
            ASSERT_EQ(notes.size(), 1u);
            EXPECT_EQ(notes[0].rfind("The cover picture is not kept: the bmp picture does not "
                                     "decode",
                                     0),
                      0u)
                << notes[0];
        } else {
            ASSERT_NE(Cover(streams), nullptr);
            EXPECT_EQ(Cover(streams)->mimeType, "image/bmp");
            EXPECT_TRUE(notes.empty());
        }
    }
}

// The cover's stream, which gets no packet after the first, holds back no sound: a size limit
// stops a song with a cover where it stops one without.
TEST_F(CoverArt, SizeLimitHoldsBesideTheCover)
{
    const std::string cover = MakePicture("front.jpg");
    const std::string song = m_dir.File("long.mp3");
    ASSERT_TRUE(Ffmpeg({"-f", "lavfi", "-i", "sine=duration=60", "-i", cover, "-map", "0", "-map",
                        "1", "-c:a", "libmp3lame", "-b:a", "128k", "-c:v", "copy", "-disposition:v",
                        "attached_pic", song}));
    for (const char* muxer : {"mp3", "ipod", "flac"}) {
        SCOPED_TRACE(muxer);
        const std::string out = m_dir.File(std::string("limited.") + muxer);
        const std::string codec = muxer == std::string("mp3")    ? "libmp3lame"
                                  : muxer == std::string("ipod") ? "aac"
                                                                 : "flac";
        const test::EngineEntry::Run run =
            s_engine->Convert(" encoder -i \"" + song + "\" -fs 100000 -f " + muxer + " -acodec " +
                              codec + " -y \"" + out + "\"");
        ASSERT_EQ(run.result, 0) << (run.messages.empty() ? "" : run.messages[0]);
        EXPECT_NE(Picture(Streams(out)), nullptr);
        // One packet and the header past the limit at most; ten seconds of held-back sound
        // would be 160 kB even at 128 kbit/s.
        EXPECT_LT(QFileInfo(QString::fromStdString(out)).size(), 100000 + 32 * 1024);
    }
}

// A video with a cover attachment: its moving picture stays the one video, the cover goes
// beside it where the container keeps covers and is no second video stream where it does not.
TEST_F(CoverArt, VideoKeepsItsMovingPictureBesideTheCover)
{
    const std::string cover = MakePicture("cover.png", "color=green:size=32x32");
    const std::string video = m_dir.File("film.mkv");
    ASSERT_TRUE(Ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=1", "-f",
                        "lavfi", "-i", "sine=duration=1", "-attach", cover, "-metadata:s:t",
                        "mimetype=image/png", "-c:v", "mpeg4", "-c:a", "libvorbis", video}));
    // (format, the note where the cover is not kept)
    const std::pair<const char*, const char*> cases[] = {
        {"mp4", nullptr},
        {"avi", "The cover picture is not kept: AVI files cannot hold it."},
        {"wmv2", "The cover picture is not kept: WMV files cannot hold it."},
        // FFmpeg's PSP writer refuses a second video stream; the file says what it is.
        {"PSP.mpeg4", "The cover picture is not kept: PSP files cannot hold it."},
    };
    for (const auto& [key, note] : cases) {
        SCOPED_TRACE(key);
        const OutputFormat* format = Format(key);
        ASSERT_NE(format, nullptr);
        std::string output;
        const test::EngineEntry::Run run = Convert(video, *format, output);
        ASSERT_EQ(run.result, 0) << (run.messages.empty() ? "" : run.messages[0]);
        const std::vector<Stream> streams = Streams(output);
        EXPECT_EQ(CountMovingPictures(streams), 1);
        EXPECT_EQ(Picture(streams) != nullptr, note == nullptr);
        EXPECT_EQ(CoverNotes(run),
                  note != nullptr ? std::vector<std::string>{note} : std::vector<std::string>{});
        // The moving picture is the film's (scaled as the preset says), never the 32x32 cover.
        for (const Stream& stream : streams) {
            if (stream.type == "video" && !stream.attachedPicture) {
                EXPECT_NE(stream.width, 32);
            }
        }
    }
}

}  // namespace
}  // namespace pellumar
