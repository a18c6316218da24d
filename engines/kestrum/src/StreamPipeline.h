#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "EncoderChoice.h"
#include "FfmpegHandles.h"
#include "FramePicker.h"
#include "JobOptions.h"

namespace kestrum {

class AmrEncoder;
class OutputFile;
class SubtitleBurner;

// One stream of a run, running: decoder, filter graph and encoder, writing packets into the
// output. What the encoder gets is chosen by ChooseVideoTarget / ChooseAudioTarget, the filters
// between them by VideoChain / AudioChain, the video frames that reach the encoder at its frame
// rate by FramePicker, and the encoder opened by EncoderSetup. Created after the output's
// streams are known and before its header is written. Used on one thread.
class StreamPipeline {
public:
    enum class Kind { Video, Audio };

    struct Config {
        Kind kind = Kind::Video;
        const AVStream* source = nullptr;
        // Added to the source's timestamps (source time base): the input's own start time taken
        // off, a replacement audio's offset put on.
        std::int64_t timestampShift = 0;
        const JobOptions* job = nullptr;
        OutputFile* output = nullptr;
        int maxFrames = 0;  // stop after this many frames (0: no limit)
        // The picture is its input's only stream and the input is not offset: a first frame
        // that comes late then starts the output late rather than being repeated from 0.
        bool soleStream = false;
        int disposition = 0;  // the output stream's AV_DISPOSITION_* flags
        // Asked between frames, so that long stretches of work (an encoder's flush) stop too.
        std::function<bool()> cancelled;
        // A video's subtitle stream of `burnInput` drawn onto the picture (-1: none); its
        // packets are fed to the pipeline as the picture's are.
        const AVFormatContext* burnInput = nullptr;
        int burnStream = -1;
        // An audio track's loudness gain, or null for none.
        const TrackGain* gain = nullptr;
        // Only what the stream becomes is chosen (its encoder and values): no encoder is
        // opened, and the pipeline is never fed.
        bool chooseOnly = false;
    };

    // Null with `error` set when the stream cannot be converted as asked. Every value the
    // encoder made the run change is described in `notes`.
    static std::unique_ptr<StreamPipeline> Create(const Config& config,
                                                  std::vector<std::string>& notes,
                                                  std::string& error);
    ~StreamPipeline();

    // Sends one packet of the source stream (or of the subtitle burnt in) through the pipeline.
    bool Feed(AVPacket* packet, std::string& error);
    // Drains the decoder, the filters and the encoder at the end of the input.
    bool Finish(std::string& error);

    // True once the pipeline wants no more input (end of range, frame limit, finished).
    bool Done() const { return m_done; }
    // End of the last packet written, in milliseconds of output time.
    std::int64_t PositionMs() const { return m_positionMs; }
    // Frames handed to the encoder so far.
    std::int64_t FramesEncoded() const { return m_frames; }
    Kind GetKind() const { return m_config.kind; }
    // The encoder chosen for the stream (null for AMR, which has its own).
    const AVCodec* EncoderCodec() const { return m_encoderCodec; }
    // Video: the frame rate the encoder gets.
    AVRational VideoRate() const { return m_video.rate; }

private:
    StreamPipeline() = default;

    bool OpenDecoder(std::string& error);
    bool Choose(std::vector<std::string>& notes, std::string& error);
    bool BuildFilters(const AVFrame* like, std::string& error);
    bool OpenEncoder(std::vector<std::string>& notes, std::string& error);
    bool Filter(AVFrame* frame, std::string& error);
    bool AddOverlay(std::int64_t pts, std::string& error);
    bool Drain(std::string& error);
    bool Pick(AVFrame* frame, std::string& error);
    bool EncodeCopies(AVFrame* frame, std::int64_t count, std::int64_t slot, std::string& error);
    bool LimitReached() const;
    bool Encode(AVFrame* frame, std::string& error);
    bool EncodeAmr(AVFrame* frame, std::string& error);
    bool Write(AVPacket* packet, std::string& error);
    // Keeps what a first pass's encoder gave out as statistics; writes them all at its end.
    bool KeepStatistics(bool ended, std::string& error);
    bool Stopped(std::string& error) const;

    Config m_config;
    const AVCodec* m_encoderCodec = nullptr;
    std::unique_ptr<AmrEncoder> m_amr;
    std::unique_ptr<SubtitleBurner> m_burner;  // the subtitle drawn onto the picture
    AVFilterContext* m_overlays = nullptr;     // the graph's entry for the burner's overlays
    CodecContext m_decoder;
    // A two-pass video encoder's statistics: those its second pass reads (kept for the whole
    // life of the encoder, declared before it so that they outlive it), those its first gives.
    std::string m_statsIn;
    std::string m_statsOut;
    CodecContext m_encoder;
    FilterGraph m_graph;
    AVFilterContext* m_source = nullptr;
    AVFilterContext* m_sink = nullptr;
    std::string m_chain;  // the filters between source and sink
    AVStream* m_stream = nullptr;
    Frame m_decoded = MakeFrame();
    Frame m_filtered = MakeFrame();
    Packet m_packet = MakePacket();
    // Video: which filtered frames the encoder gets, and how often; the frame before the
    // current one, which a gap repeats.
    std::optional<FramePicker> m_picker;
    Frame m_previous = MakeFrame();
    bool m_hasPrevious = false;

    // What the filters deliver to the encoder (the one of this stream's kind).
    VideoTarget m_video;
    AudioTarget m_audio;

    // What the filter graph's source was built for; a decoded frame that differs rebuilds it.
    int m_inWidth = -1;
    int m_inHeight = -1;
    int m_inFormat = -1;
    int m_inSampleRate = -1;
    int m_inChannels = -1;

    std::int64_t m_endPts = AV_NOPTS_VALUE;  // end of the latest frame given to the filters
    std::int64_t m_amrPts = 0;
    std::int64_t m_frames = 0;
    std::int64_t m_positionMs = 0;
    bool m_filtersEnded = false;
    bool m_encoderFlushed = false;
    bool m_done = false;
};

}  // namespace kestrum
