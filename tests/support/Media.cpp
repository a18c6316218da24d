#include "support/Media.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <functional>

namespace pellumar::test {

bool MakeClip(const std::string& path, const ClipSpec& spec)
{
    const std::string seconds = std::to_string(spec.seconds);
    std::vector<std::string> args = {"-hide_banner", "-loglevel", "error", "-y"};
    if (spec.video) {
        args.insert(args.end(), {"-f", "lavfi", "-i",
                                 "testsrc2=size=" + std::to_string(spec.width) + "x" +
                                     std::to_string(spec.height) + ":rate=" + spec.rate +
                                     ":duration=" + seconds});
    }
    for (int i = 0; i < spec.audioStreams; ++i) {
        // Mono tones; "-ac" below spreads them over the wanted channel count.
        args.insert(args.end(), {"-f", "lavfi", "-i",
                                 "sine=frequency=" + std::to_string(440 + 220 * i) +
                                     ":sample_rate=" + std::to_string(spec.sampleRate) +
                                     ":duration=" + seconds});
    }
    // Map every input and give the audio streams their channel layouts.
    int index = 0;
    if (spec.video)
        args.insert(args.end(), {"-map", std::to_string(index++) + ":v"});
    for (int i = 0; i < spec.audioStreams; ++i)
        args.insert(args.end(), {"-map", std::to_string(index++) + ":a"});
    if (spec.video)
        args.insert(args.end(), {"-c:v", spec.videoCodec, "-pix_fmt", "yuv420p"});
    if (spec.audioStreams > 0)
        args.insert(args.end(), {"-c:a", spec.audioCodec, "-ac", std::to_string(spec.channels)});
    args.insert(args.end(), spec.extra.begin(), spec.extra.end());
    args.push_back(path);
    return RunProgram("ffmpeg", args) == 0;
}

namespace {

// The file `name` in the media cache, made by `make` (given the path to write) on first use.
std::string CachedFile(const std::string& name,
                       const std::function<bool(const std::string& path)>& make)
{
    QString folder = qEnvironmentVariable("PELLUMAR_TEST_MEDIA_DIR");
    if (folder.isEmpty())
        folder = QDir::tempPath() + "/pellumar-test-media";
    QDir().mkpath(folder);
    const QString path = folder + "/" + QString::fromStdString(name);
    if (QFileInfo::exists(path))
        return path.toStdString();
    // Made under a name of its own, then renamed: a reader never sees a half-written clip.
    const QFileInfo info(path);
    const QString partial =
        folder + "/." + QString::number(QCoreApplication::applicationPid()) + "-" + info.fileName();
    if (!make(partial.toStdString()))
        return {};
    // A hard link takes the name only when nothing has it; QFile::rename would instead copy
    // over a clip another process has just put there, truncating it under its readers.
    const std::string made = partial.toStdString();
    ::link(made.c_str(), path.toStdString().c_str());
    ::unlink(made.c_str());
    return QFileInfo::exists(path) ? path.toStdString() : std::string();
}

}  // namespace

std::string CachedClip(const std::string& name, const ClipSpec& spec)
{
    return CachedFile(name, [&spec](const std::string& path) { return MakeClip(path, spec); });
}

std::string LongConversionClip()
{
    return CachedFile("long-conversion-640x480-10h.mkv", [](const std::string& path) {
        return RunProgram("ffmpeg",
                          {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                           "color=c=gray:s=640x480:r=1/10:d=36000", "-c:v", "libx264", "-preset",
                           "ultrafast", "-pix_fmt", "yuv420p", "-f", "matroska", path}) == 0;
    });
}

const ProbedStream* ProbedFile::First(const std::string& type) const
{
    for (const ProbedStream& stream : streams) {
        if (stream.type == type)
            return &stream;
    }
    return nullptr;
}

int ProbedFile::Count(const std::string& type) const
{
    int count = 0;
    for (const ProbedStream& stream : streams)
        count += stream.type == type;
    return count;
}

ProbedFile Probe(const std::string& path)
{
    ProbedFile file;
    std::string json;
    if (RunProgram("ffprobe", {"-v", "error", "-of", "json", "-show_format", "-show_streams", path},
                   &json) != 0)
        return file;
    const QJsonObject root = QJsonDocument::fromJson(QByteArray::fromStdString(json)).object();
    const QJsonObject format = root.value("format").toObject();
    file.format = format.value("format_name").toString().toStdString();
    file.duration = format.value("duration").toString().toDouble();
    const QJsonObject tags = format.value("tags").toObject();
    for (auto it = tags.begin(); it != tags.end(); ++it)
        file.tags[it.key().toLower().toStdString()] = it.value().toString().toStdString();
    for (const QJsonValue& value : root.value("streams").toArray()) {
        const QJsonObject s = value.toObject();
        ProbedStream stream;
        stream.type = s.value("codec_type").toString().toStdString();
        stream.codec = s.value("codec_name").toString().toStdString();
        stream.width = s.value("width").toInt();
        stream.height = s.value("height").toInt();
        stream.frameRate = s.value("avg_frame_rate").toString().toStdString();
        stream.sampleRate = s.value("sample_rate").toString().toInt();
        stream.channels = s.value("channels").toInt();
        stream.pixelFormat = s.value("pix_fmt").toString().toStdString();
        stream.sampleFormat = s.value("sample_fmt").toString().toStdString();
        stream.codecTag = s.value("codec_tag_string").toString().toStdString();
        stream.bitsPerRawSample = s.value("bits_per_raw_sample").toString().toInt();
        stream.colorSpace = s.value("color_space").toString().toStdString();
        stream.colorPrimaries = s.value("color_primaries").toString().toStdString();
        stream.colorTransfer = s.value("color_transfer").toString().toStdString();
        stream.startTime = s.value("start_time").toString().toDouble();
        stream.duration = s.value("duration").toString().toDouble();
        file.streams.push_back(stream);
    }
    file.ok = !file.format.empty();
    return file;
}

int CountVideoFrames(const std::string& path)
{
    std::string out;
    if (RunProgram("ffprobe",
                   {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                    "stream=nb_read_frames", "-of", "csv=p=0", path},
                   &out) != 0)
        return -1;
    try {
        return std::stoi(out);
    } catch (...) {
        return -1;
    }
}

}  // namespace pellumar::test
