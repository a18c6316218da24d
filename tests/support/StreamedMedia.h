#pragma once

// A Matroska file with many kinds of streams, each tagged with a language and a title, and what
// ffprobe says of every stream of a file: for the tests of how the engine, the command line and
// the Source page list a file's streams.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <fstream>
#include <string>
#include <vector>

#include "support/Media.h"

namespace pellumar::test {

// One stream as ffprobe reads it: codec_type, codec_name, the attached-picture disposition and
// the language and title tags ("" when untagged).
struct ListedStream {
    std::string type;
    std::string codec;
    bool attachedPicture = false;
    std::string language;
    std::string title;
};

inline std::vector<ListedStream> ProbeStreamList(const std::string& path)
{
    std::vector<ListedStream> list;
    std::string json;
    if (RunProgram("ffprobe", {"-v", "error", "-of", "json", "-show_streams", path}, &json) != 0)
        return list;
    const QJsonObject root = QJsonDocument::fromJson(QByteArray::fromStdString(json)).object();
    for (const QJsonValue& value : root.value("streams").toArray()) {
        const QJsonObject stream = value.toObject();
        const QJsonObject tags = stream.value("tags").toObject();
        ListedStream listed;
        listed.type = stream.value("codec_type").toString().toStdString();
        listed.codec = stream.value("codec_name").toString().toStdString();
        listed.attachedPicture =
            stream.value("disposition").toObject().value("attached_pic").toInt() != 0;
        listed.language = tags.value("language").toString().toStdString();
        listed.title = tags.value("title").toString().toStdString();
        list.push_back(listed);
    }
    return list;
}

// Writes, in `folder`, two subtitle sources and from them `folder`/`name`: a one-second MKV of
// one video stream (mpeg4, untagged), two audio streams ("eng" "Main \xC3\xA4", "deu"
// "Kommentar\tZwei" with a tab) and two subtitle streams (SRT "fra" "Forced", ASS "jpn"
// "Signs"), in that order. Returns the path, or "" when ffmpeg could not make it.
inline std::string MakeSubtitledClip(const std::string& folder, const std::string& name)
{
    const std::string srt = folder + "/subs.srt";
    const std::string ass = folder + "/subs.ass";
    std::ofstream(srt) << "1\n00:00:00,000 --> 00:00:00,900\nBonjour\n";
    std::ofstream(ass) << "[Script Info]\nScriptType: v4.00+\n\n[V4+ Styles]\n"
                          "Format: Name, Fontname, Fontsize, PrimaryColour, Bold, Italic, "
                          "Alignment, MarginL, MarginR, MarginV\n"
                          "Style: Default,Sans,20,&H00FFFFFF,0,0,2,10,10,10\n\n[Events]\n"
                          "Format: Layer, Start, End, Style, Text\n"
                          "Dialogue: 0,0:00:00.00,0:00:00.90,Default,Sign\n";
    const std::string path = folder + "/" + name;
    const int status = RunProgram("ffmpeg", {"-hide_banner",
                                             "-loglevel",
                                             "error",
                                             "-y",
                                             "-f",
                                             "lavfi",
                                             "-i",
                                             "testsrc=size=160x120:rate=10:duration=1",
                                             "-f",
                                             "lavfi",
                                             "-i",
                                             "sine=duration=1",
                                             "-f",
                                             "lavfi",
                                             "-i",
                                             "sine=frequency=660:duration=1",
                                             "-i",
                                             srt,
                                             "-i",
                                             ass,
                                             "-map",
                                             "0:v",
                                             "-map",
                                             "1:a",
                                             "-map",
                                             "2:a",
                                             "-map",
                                             "3:s",
                                             "-map",
                                             "4:s",
                                             "-c:v",
                                             "mpeg4",
                                             "-c:a",
                                             "aac",
                                             "-c:s",
                                             "copy",
                                             "-metadata:s:a:0",
                                             "language=eng",
                                             "-metadata:s:a:0",
                                             "title=Main \xC3\xA4",
                                             "-metadata:s:a:1",
                                             "language=deu",
                                             "-metadata:s:a:1",
                                             "title=Kommentar\tZwei",
                                             "-metadata:s:s:0",
                                             "language=fra",
                                             "-metadata:s:s:0",
                                             "title=Forced",
                                             "-metadata:s:s:1",
                                             "language=jpn",
                                             "-metadata:s:s:1",
                                             "title=Signs",
                                             path});
    return status == 0 ? path : std::string();
}

// Writes `path`: a one-second MP3 (one untagged audio stream) with a PNG cover, an attached
// picture, as its second stream. True on success.
inline bool MakeCoveredSong(const std::string& path)
{
    return RunProgram("ffmpeg", {"-v",
                                 "error",
                                 "-y",
                                 "-f",
                                 "lavfi",
                                 "-i",
                                 "sine=duration=1",
                                 "-f",
                                 "lavfi",
                                 "-i",
                                 "color=red:size=64x64:duration=1",
                                 "-map",
                                 "0",
                                 "-map",
                                 "1",
                                 "-frames:v",
                                 "1",
                                 "-c:a",
                                 "libmp3lame",
                                 "-c:v",
                                 "png",
                                 "-disposition:v",
                                 "attached_pic",
                                 path}) == 0;
}

}  // namespace pellumar::test
