#include "SourceChapters.h"

#include <algorithm>
#include <limits>

#include "JobOptions.h"

namespace kestrum {

namespace {

constexpr AVRational kMilliseconds{1, 1000};

// Where chapter `index` of `input` ends (in its own time base) when it gives no end.
std::int64_t EndOf(const AVFormatContext* input, unsigned index)
{
    const AVChapter* chapter = input->chapters[index];
    if (chapter->end != AV_NOPTS_VALUE && chapter->end > chapter->start)
        return chapter->end;
    if (index + 1 < input->nb_chapters) {
        const AVChapter* next = input->chapters[index + 1];
        return av_rescale_q(next->start, next->time_base, chapter->time_base);
    }
    if (input->duration > 0) {
        const std::int64_t origin = input->start_time != AV_NOPTS_VALUE ? input->start_time : 0;
        return av_rescale_q(origin + input->duration, AV_TIME_BASE_Q, chapter->time_base);
    }
    return chapter->start;  // no length to give it: it goes
}

// Appends a chapter to `output`; false when memory runs out.
bool AddChapter(AVFormatContext* output, const AVChapter& source, std::int64_t start,
                std::int64_t end)
{
    auto* grown = static_cast<AVChapter**>(
        av_realloc_array(output->chapters, output->nb_chapters + 1, sizeof(AVChapter*)));
    if (grown == nullptr)
        return false;
    output->chapters = grown;
    auto* chapter = static_cast<AVChapter*>(av_mallocz(sizeof(AVChapter)));
    if (chapter == nullptr)
        return false;
    chapter->id = source.id;
    chapter->time_base = source.time_base;
    chapter->start = start;
    chapter->end = end;
    if (av_dict_copy(&chapter->metadata, source.metadata, 0) < 0) {
        av_dict_free(&chapter->metadata);
        av_free(chapter);
        return false;
    }
    // avformat_free_context frees the chapters with the output.
    output->chapters[output->nb_chapters++] = chapter;
    return true;
}

}  // namespace

bool CopyChapters(const JobOptions& job, const AVFormatContext* input, AVFormatContext* output,
                  std::string& error)
{
    for (unsigned i = 0; i < input->nb_chapters; ++i) {
        const AVChapter& chapter = *input->chapters[i];
        const AVRational base = chapter.time_base;
        if (base.num <= 0 || base.den <= 0 || chapter.start == AV_NOPTS_VALUE)
            continue;
        // Output time = input time - the input's start + its offset - the range's start.
        const std::int64_t offsetMs = job.inputs.empty() ? 0 : job.inputs.front().offsetMs;
        std::int64_t shift = av_rescale_q(job.startMs - offsetMs, kMilliseconds, base);
        if (input->start_time != AV_NOPTS_VALUE)
            shift += av_rescale_q(input->start_time, AV_TIME_BASE_Q, base);
        std::int64_t start = chapter.start - shift;
        std::int64_t end = EndOf(input, i) - shift;
        if (job.durationMs > 0)
            end = std::min(end, av_rescale_q(job.durationMs, kMilliseconds, base));
        start = std::max<std::int64_t>(start, 0);
        if (end <= start)
            continue;  // wholly before or after the range
        if (!AddChapter(output, chapter, start, end)) {
            error = "Out of memory.";
            return false;
        }
    }
    return true;
}

}  // namespace kestrum
