/*
 * Picks a source's cover out of its streams and answers what a muxer or picture coding allows.
 * FindCover has PictureOf copy each candidate into a CoverPicture and ranks the candidates with
 * IsFrontCover. The copies own their bytes, so they do not depend on the input staying open. The
 * other functions are stateless lookups, by muxer name or in kCodings, where the row order decides
 * which name a coding gets.
 */
#include "CoverArt.h"

#include <algorithm>
#include <cctype>

namespace kestrum {

namespace {

struct PictureCoding {
    AVCodecID codec;
    std::string_view mimeType;
    std::string_view extension;
};

// The picture codings covers come in, first name first where a coding has several.
constexpr PictureCoding kCodings[] = {
    {AV_CODEC_ID_MJPEG, "image/jpeg", ".jpg"}, {AV_CODEC_ID_MJPEG, "image/jpg", ".jpg"},
    {AV_CODEC_ID_PNG, "image/png", ".png"},    {AV_CODEC_ID_BMP, "image/bmp", ".bmp"},
    {AV_CODEC_ID_GIF, "image/gif", ".gif"},    {AV_CODEC_ID_WEBP, "image/webp", ".webp"},
    {AV_CODEC_ID_TIFF, "image/tiff", ".tiff"},
};

std::string Lower(std::string_view text)
{
    std::string lower(text);
    // The unsigned char parameter matters: tolower is undefined for the negative values a plain
    // char can hold in non-ASCII text.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

std::string TagOf(const AVStream* stream, const char* key)
{
    // Flags of 0 match the whole key without regard to case. A missing tag and an empty one both
    // come back as "".
    const AVDictionaryEntry* entry = av_dict_get(stream->metadata, key, nullptr, 0);
    return entry != nullptr ? entry->value : "";
}

AVCodecID CodingOfMimeType(std::string_view mimeType)
{
    const std::string lower = Lower(mimeType);
    for (const PictureCoding& coding : kCodings) {
        if (coding.mimeType == lower)
            return coding.codec;
    }
    return AV_CODEC_ID_NONE;
}

// The picture `stream` carries, when it is one: an attached picture with its one packet, or an
// attachment of an image type that the demuxer left as a file (its bytes in the extradata).
bool PictureOf(const AVStream* stream, CoverPicture& picture)
{
    const AVCodecParameters* codec = stream->codecpar;
    picture = CoverPicture{};
    picture.mimeType = TagOf(stream, "mimetype");
    picture.fileName = TagOf(stream, "filename");
    picture.title = TagOf(stream, "title");
    picture.comment = TagOf(stream, "comment");
    if (codec->codec_type == AVMEDIA_TYPE_VIDEO &&
        (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0) {
        // An attached picture stream without its packet has nothing to copy and is passed over.
        if (stream->attached_pic.data == nullptr || stream->attached_pic.size <= 0)
            return false;
        picture.codec = codec->codec_id;
        picture.width = codec->width;
        picture.height = codec->height;
        picture.bytes.assign(stream->attached_pic.data,
                             stream->attached_pic.data + stream->attached_pic.size);
        return true;
    }
    // rfind from position 0 can only match at the start, so this is a prefix test; attached fonts
    // and the like fail it.
    if (codec->codec_type == AVMEDIA_TYPE_ATTACHMENT && codec->extradata_size > 0 &&
        Lower(picture.mimeType).rfind("image/", 0) == 0) {
        // An image type outside kCodings gives AV_CODEC_ID_NONE but still counts as a picture.
        // Width and height stay 0 here.
        picture.codec = CodingOfMimeType(picture.mimeType);
        picture.bytes.assign(codec->extradata, codec->extradata + codec->extradata_size);
        return true;
    }
    return false;
}

bool IsFrontCover(const CoverPicture& picture)
{
    // "Cover.JPG" passes, "cover_small.jpg" does not.
    return Lower(picture.comment) == "cover (front)" ||
           Lower(picture.fileName).rfind("cover.", 0) == 0;
}

}  // namespace

bool FindCover(const AVFormatContext* input, CoverPicture& cover)
{
    bool found = false;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        CoverPicture picture;
        if (!PictureOf(input->streams[i], picture))
            continue;
        // The first picture is held until a front cover replaces it; a second front cover changes
        // nothing.
        if (!found || (IsFrontCover(picture) && !IsFrontCover(cover))) {
            cover = std::move(picture);
            found = true;
        }
    }
    return found;
}

CoverPlace CoverPlaceOf(std::string_view muxer)
{
    if (muxer == "mp3" || muxer == "mp4" || muxer == "ipod" || muxer == "flac")
        return CoverPlace::AttachedPicture;
    if (muxer == "matroska")
        return CoverPlace::Attachment;
    return CoverPlace::Nowhere;
}

bool CoverCodingKept(AVCodecID codec)
{
    return codec == AV_CODEC_ID_MJPEG || codec == AV_CODEC_ID_PNG;
}

std::string_view CoverMimeType(AVCodecID codec)
{
    // The first row wins, so MJPEG yields "image/jpeg", not "image/jpg".
    for (const PictureCoding& coding : kCodings) {
        if (coding.codec == codec)
            return coding.mimeType;
    }
    return {};
}

std::string_view CoverExtension(AVCodecID codec)
{
    for (const PictureCoding& coding : kCodings) {
        if (coding.codec == codec)
            return coding.extension;
    }
    return {};
}

}  // namespace kestrum
