// The plan file's writer and reader, item ranges and the item markers, without the engine.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "base/LineFile.h"
#include "base/RunSummary.h"
#include "core/engine/ArgumentLine.h"
#include "plan/ItemMarkers.h"
#include "plan/ItemRange.h"
#include "plan/PlanFile.h"
#include "support/TempDir.h"

namespace pellumar::cli {
namespace {

// The item count is the only part that varies, and it is a promise to the reader: ReadPlan
// compares it with the item lines that follow. The version is left at its default, which tests
// below rely on when they search for "version":1 in the written line.
PlanHeader Header(std::int64_t items)
{
    PlanHeader header;
    header.id = "0b6c9d2e-plan";
    header.items = items;
    header.format = "MP3";
    header.preset = "Good Quality";
    header.created = "2026-01-02T03:04:05Z";
    return header;
}

// Reads the item's input and writes its output, taken from the item as it is at the time of the
// call. A test that changes either path afterwards must call this again, or the line and the item
// disagree and ReadPlan refuses the plan.
std::string EngineLine(const PlanItem& item)
{
    return JoinArguments({"encoder", "-i", item.input, "-y", item.output});
}

// Derives both paths from the index, so no two items share a file: Item(1) reads "/in/clip 1.wav"
// and writes "/out/clip 1.mp3". The space in each name makes the engine line depend on the quoting
// of JoinArguments. Items that do not convert get no engine line.
PlanItem Item(std::int64_t index, PlanDecision decision = PlanDecision::Convert)
{
    PlanItem item;
    item.index = index;
    item.input = "/in/clip " + std::to_string(index) + ".wav";
    item.output = "/out/clip " + std::to_string(index) + ".mp3";
    item.decision = decision;
    if (item.Converts())
        item.engine = EngineLine(item);
    return item;
}

std::string Lines(const PlanHeader& header, const std::vector<PlanItem>& items)
{
    std::string text = PlanHeaderLine(header) + "\n";
    for (const PlanItem& item : items)
        text += PlanItemLine(item) + "\n";
    return text;
}

// Compares field by field, so a failure shows which field was lost. A field added to PlanItem has
// to be added here too, or the round trip no longer covers it.
void ExpectSame(const PlanItem& a, const PlanItem& b)
{
    EXPECT_EQ(a.index, b.index);
    EXPECT_EQ(a.input, b.input);
    EXPECT_EQ(a.output, b.output);
    EXPECT_EQ(a.decision, b.decision);
    EXPECT_EQ(a.engine, b.engine);
    EXPECT_EQ(a.audio, b.audio);
    EXPECT_EQ(a.reason, b.reason);
    EXPECT_EQ(a.durationMs, b.durationMs);
    EXPECT_EQ(a.sizeLimitBytes, b.sizeLimitBytes);
    EXPECT_EQ(a.fitSizeBytes, b.fitSizeBytes);
}

// Writes four items with four different decisions, reads them back whole and then reads a part of
// them. Optional fields are set on some items only, so both a set value and an untouched default
// have to survive.
TEST(PlanFile, WhatIsWrittenIsReadBackWhateverThePathsHold)
{
    test::TempDir dir;
    std::vector<PlanItem> items = {Item(0), Item(1, PlanDecision::Overwrite),
                                   Item(2, PlanDecision::Skip), Item(3, PlanDecision::Refuse)};
    // Quotes, a tab, a newline, a backslash, non-ASCII text, and bytes that are not UTF-8 (a
    // name in another encoding): each must come back byte for byte.
    items[0].input = "/in/\"quoted\"\ttab\nnewline\\back.wav";
    // The literal is split before the "e" because a hex escape takes every hex digit that follows:
    // "\x9fe" would be read as one escape instead of the byte 9f and a letter.
    items[1].input =
        "/in/Sch\xc3\xb6ne Gr\xc3\xbc\xc3\x9f"
        "e.wav";
    // A lone e9 followed by "t" is not valid UTF-8, so this path cannot stand in JSON as ordinary
    // text and has to come back through another form.
    items[1].output = "/out/latin1 \xe9t\xe9.mp3";
    // Item() built the line from the earlier input, so it is built again to name the new one.
    items[0].engine = EngineLine(items[0]);
    // A replacement audio is the line's second input.
    items[1].audio = "/in/voice over.wav";
    items[1].engine =
        JoinArguments({"encoder", "-i", items[1].input, "-itsoffset", "1.5", "-i", items[1].audio,
                       "-map", "0:0", "-map", "1:0", "-y", items[1].output});
    items[1].durationMs = 10000;
    items[1].sizeLimitBytes = 5 * 1024 * 1024;
    items[0].fitSizeBytes = 25 * 1024 * 1024;
    items[2].reason = "the output exists";
    // Only the refused item goes without an output; it has no file to name, and the reader accepts
    // that.
    items[3].output.clear();
    items[3].reason = "no output folder";
    const std::string path = dir.Write("plan.jsonl", Lines(Header(4), items));

    Plan plan;
    std::string error;
    // No range means that all the items are read. The reader's message is printed when this fails,
    // and the test stops here because the checks below index into the items.
    ASSERT_TRUE(ReadPlan(path, std::nullopt, plan, error)) << error;
    EXPECT_EQ(plan.header.version, kPlanVersion);
    EXPECT_EQ(plan.header.id, "0b6c9d2e-plan");
    EXPECT_EQ(plan.header.items, 4);
    EXPECT_EQ(plan.header.format, "MP3");
    EXPECT_EQ(plan.header.preset, "Good Quality");
    ASSERT_EQ(plan.items.size(), 4u);
    for (std::size_t i = 0; i < items.size(); ++i)
        ExpectSame(plan.items[i], items[i]);

    // One line per item, whatever the paths hold.
    std::ifstream file(path);
    int lines = 0;
    for (std::string line; std::getline(file, line);)
        ++lines;
    // One header and four items make five lines. The newline inside the first item's input must
    // therefore have been escaped, since a raw one would raise the count.
    EXPECT_EQ(lines, 5);

    // A range reads its items only.
    ASSERT_TRUE(ReadPlan(path, ItemRange{1, 2}, plan, error)) << error;
    // Both ends of the range count, so 1 to 2 gives two items. They move to positions 0 and 1 but
    // keep their own index, which ExpectSame compares. The same Plan is used again, so the four
    // items read earlier must be gone.
    ASSERT_EQ(plan.items.size(), 2u);
    ExpectSame(plan.items[0], items[1]);
    ExpectSame(plan.items[1], items[2]);
}

// One malformed plan file: the text is the whole file, and the expected error begins with the
// number of the line at fault, counted from 1.
struct BrokenCase {
    const char* name;
    std::string text;
    std::string error;  // after "<path>:"
};

TEST(PlanFile, BrokenPlansAreRefusedNamingTheFileAndTheLine)
{
    test::TempDir dir;
    const std::string header = PlanHeaderLine(Header(2)) + "\n";
    const std::string first = PlanItemLine(Item(0)) + "\n";
    const std::string second = PlanItemLine(Item(1)) + "\n";
    std::string newer = PlanHeaderLine(Header(2));
    // If the writer's spelling changes, find returns npos and replace throws, so the test fails
    // instead of quietly checking an unbroken plan. The number 11 is the length of "version":1
    // with its quotes; the replacements below work the same way.
    newer.replace(newer.find("\"version\":1"), 11, "\"version\":2");
    std::string noEngine = PlanItemLine(Item(1));
    // Misspelling the key keeps the line valid JSON, so the refusal has to come from the missing
    // field and not from the parser.
    noEngine.replace(noEngine.find("\"engine\""), 8, "\"engin\"");
    std::string badIndex = PlanItemLine(Item(1));
    badIndex.replace(badIndex.find("\"index\":1"), 9, "\"index\":7");
    std::string badDecision = PlanItemLine(Item(1));
    badDecision.replace(badDecision.find("\"convert\""), 9, "\"convrt\"");
    std::string badBase64 = PlanItemLine(Item(1));
    // The real path becomes the value of a spare key "x", which keeps the object well formed. The
    // star is outside the base64 alphabet, so decoding is the step that must fail.
    badBase64.replace(badBase64.find("\"input\":"), 8, "\"input_base64\":\"*\",\"x\":");
    // A line that writes another file than the item's output, or reads another first input.
    PlanItem elsewhere = Item(1);
    elsewhere.engine = JoinArguments({"encoder", "-i", elsewhere.input, "-y", "/home/user/a.mp3"});
    PlanItem otherInput = Item(1);
    otherInput.engine = JoinArguments({"encoder", "-i", "/etc/other.wav", "-y", otherInput.output});
    // The reader's message goes on to say which file is read or written. The comparison below
    // searches for a substring, so this common beginning serves both cases.
    const std::string wrongFiles =
        "3: its \"engine\" line does not read its \"input\" and write its \"output\"";
    const BrokenCase cases[] = {
        {"empty", "", "1: the file is empty"},
        {"not_json", "hello\n" + first + second, "1: not a plan of pellumar-cli"},
        {"other_json", "{\"kind\":\"something\"}\n", "1: not a plan of pellumar-cli"},
        {"newer_version", newer + "\n" + first + second,
         "1: the plan's format version is 2; this pellumar-cli reads versions up to 1"},
        {"cut_line", header + first + second.substr(0, 30) + "\n", "3: not JSON"},
        {"blank_line", header + first + "\n" + second, "3: not JSON"},
        {"array_line", header + first + "[1,2]\n", "3: not a JSON object"},
        {"wrong_index", header + first + badIndex + "\n", "3: item 1 expected here, found item 7"},
        {"unknown_decision", header + first + badDecision + "\n", "3: unknown decision \"convrt\""},
        {"no_engine", header + first + noEngine + "\n", "3: \"engine\" is missing"},
        {"bad_base64", header + first + badBase64 + "\n", "3: \"input_base64\" is not base64"},
        {"engine_writes_elsewhere", header + first + PlanItemLine(elsewhere) + "\n", wrongFiles},
        {"engine_reads_elsewhere", header + first + PlanItemLine(otherInput) + "\n", wrongFiles},
        {"too_few", header + first, "2: the plan ends after 1 item lines; its header counts 2"},
        {"too_many", header + first + second + first,
         "4: more item lines than the 2 the header counts"},
    };
    for (const BrokenCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Write(std::string(c.name) + ".jsonl", c.text);
        Plan plan;
        std::string error;
        EXPECT_FALSE(ReadPlan(path, std::nullopt, plan, error));
        // The path is part of the expected text, so a message with the right reason but without
        // the file's name fails too.
        EXPECT_NE(error.find(path + ":" + c.error), std::string::npos) << error;
    }

    Plan plan;
    std::string error;
    EXPECT_FALSE(ReadPlan(dir.File("missing.jsonl"), std::nullopt, plan, error));
    EXPECT_NE(error.find("missing.jsonl: cannot be read"), std::string::npos) << error;
    EXPECT_FALSE(ReadPlan(dir.Path(), std::nullopt, plan, error)) << "a folder";
}

// Reads a plan of one item to convert with `item` in it.
std::string ReadOneItem(const test::TempDir& dir, const std::string& name, const PlanItem& item)
{
    const std::string path = dir.Write(name + ".jsonl", Lines(Header(1), {item}));
    Plan plan;
    std::string error;
    // An accepted plan gives an empty string and a refused one gives the message, so callers can
    // check both outcomes with one value.
    return ReadPlan(path, std::nullopt, plan, error) ? std::string() : error;
}

struct EngineLineCase {
    const char* name;
    std::vector<std::string> line;  // after "encoder"; IN, OUT and AUDIO stand for the item's
    std::string error;              // empty when the line is accepted
};

// The cases separate words that are options from words that are values. In "-title -i IN -i
// other", the first "-i" is the title's text, IN is then the output, and the real input is the
// other file. A check that only searched for "-i" would get this wrong.
TEST(PlanFile, AnEngineLineIsReadAsTheEngineReadsItAndNamesOnlyTheItemsFiles)
{
    test::TempDir dir;
    PlanItem item = Item(0);
    // Each case has this audio in its item, even where the line does not use it. The "plain" case
    // shows that an audio the line never reads is accepted.
    item.audio = "/in/voice.wav";
    const std::string wrong =
        "its \"engine\" line does not read its \"input\" and write its "
        "\"output\"";
    const EngineLineCase cases[] = {
        {"plain", {"-i", "IN", "-f", "mp3", "-y", "OUT"}, ""},
        {"with_its_audio",
         {"-i", "IN", "-itsoffset", "2", "-i", "AUDIO", "-map", "0:0", "-map", "1:0", "OUT"},
         ""},
        // A value that looks like a path is only a value: the engine never opens it.
        {"title_like_a_path", {"-i", "IN", "-title", "/home/u/victim.txt", "OUT"}, ""},
        // The output hidden as a tag's value, so that the last word is the output's name while
        // the engine writes the word after -y.
        {"output_in_a_tag",
         {"-i", "IN", "-y", "/home/u/victim.txt", "-title", "OUT"},
         wrong + ": it writes \"/home/u/victim.txt\""},
        // "-i" as a tag's value, so that the first "-i" seemed to read the input.
        {"input_in_a_tag",
         {"-title", "-i", "IN", "-i", "/home/u/other.wav", "-comment", "OUT"},
         wrong + ": it reads \"/home/u/other.wav\""},
        {"second_input",
         {"-i", "IN", "-i", "/in/clip 1.wav", "OUT"},
         wrong + ": it reads \"/in/clip 1.wav\" too, not its \"audio\""},
        {"third_input",
         {"-i", "IN", "-i", "AUDIO", "-i", "AUDIO", "OUT"},
         wrong + ": it reads \"/in/voice.wav\" too"},
        {"audio_first", {"-i", "AUDIO", "-i", "IN", "OUT"}, wrong + ": it reads \"/in/voice.wav\""},
        {"no_input", {"-f", "mp3", "OUT"}, wrong + ": it reads no input"},
        {"no_output", {"-i", "IN", "-title", "OUT"}, wrong + ": it writes no output"},
        {"two_outputs",
         {"-i", "IN", "OUT", "/home/u/victim.txt"},
         "its \"engine\" line cannot be read: More than one output file is named"},
        {"unknown_option",
         {"-i", "IN", "-o", "/home/u/victim.txt", "OUT"},
         "its \"engine\" line cannot be read: Unknown option \"-o\""},
        {"value_missing",
         {"-i", "IN", "OUT", "-title"},
         "its \"engine\" line cannot be read: The option \"-title\" needs a value"},
    };
    for (const EngineLineCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> tokens = {"encoder"};
        // A placeholder is replaced only when it is the whole word, so option names and literal
        // paths pass through unchanged.
        for (const std::string& token : c.line)
            tokens.push_back(token == "IN"      ? item.input
                             : token == "OUT"   ? item.output
                             : token == "AUDIO" ? item.audio
                                                : token);
        PlanItem edited = item;
        // Joining the words quotes them where needed, so the reader has to split the line into the
        // same words again; the item's paths contain spaces.
        edited.engine = JoinArguments(tokens);
        const std::string error = ReadOneItem(dir, c.name, edited);
        if (c.error.empty())
            EXPECT_EQ(error, "");
        else
            EXPECT_NE(error.find(".jsonl:2: " + c.error), std::string::npos) << error;
    }

    // An output that is the file the item reads, named so in the line too.
    PlanItem onItself = Item(0);
    // The engine line is built again after the change, so it agrees with the item on both paths.
    // That leaves the equal input and output as the reason to refuse.
    onItself.output = onItself.input;
    onItself.engine = EngineLine(onItself);
    EXPECT_NE(ReadOneItem(dir, "on_itself", onItself).find("its \"output\" is the file it reads"),
              std::string::npos);
}

// Each relative path is also put into the engine line where the item has one, so the line and the
// item agree and the refusal is about the path alone. A leading "./" counts as relative as well.
TEST(PlanFile, EveryPathOfAPlanIsAbsolute)
{
    test::TempDir dir;
    PlanItem relativeOutput = Item(0);
    relativeOutput.output = "clip 0.mp3";
    relativeOutput.engine = EngineLine(relativeOutput);
    PlanItem relativeInput = Item(0);
    relativeInput.input = "in/clip 0.wav";
    relativeInput.engine = EngineLine(relativeInput);
    PlanItem relativeAudio = Item(0);
    relativeAudio.audio = "voice.wav";
    relativeAudio.engine = JoinArguments(
        {"encoder", "-i", relativeAudio.input, "-i", "voice.wav", "-y", relativeAudio.output});
    // Refused or skipped items too: no path of a plan is taken from a task's folder.
    PlanItem skipped = Item(0, PlanDecision::Skip);
    skipped.output = "./clip 0.mp3";
    const std::pair<const PlanItem*, std::string> cases[] = {
        {&relativeOutput, "its \"output\" is not an absolute path: \"clip 0.mp3\""},
        {&relativeInput, "its \"input\" is not an absolute path: \"in/clip 0.wav\""},
        {&relativeAudio, "its \"audio\" is not an absolute path: \"voice.wav\""},
        {&skipped, "its \"output\" is not an absolute path: \"./clip 0.mp3\""},
    };
    int n = 0;
    for (const auto& [item, message] : cases) {
        // The counter gives every case its own file, relative0 to relative3, so no plan overwrites
        // another.
        const std::string error = ReadOneItem(dir, "relative" + std::to_string(n++), *item);
        EXPECT_NE(error.find(".jsonl:2: " + message), std::string::npos) << error;
    }
    // A refused item may have no output at all.
    PlanItem refused = Item(0, PlanDecision::Refuse);
    // The empty output is not taken for a relative path here, because a refused item writes
    // nothing.
    refused.output.clear();
    EXPECT_EQ(ReadOneItem(dir, "refused", refused), "");
}

// Checks that the kind of file is settled before any line is read. Opening a FIFO for reading
// normally waits for a writer, and none ever comes here, so a reader that simply opened it would
// hang the test.
TEST(PlanFile, OnlyRegularFilesAreReadAndNoLineBeyondTheBound)
{
    test::TempDir dir;
    const std::string fifo = dir.File("fifo.plan");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string fifoLink = dir.File("fifo-link.plan");
    // The link is followed to find out what it leads to, but the message names the link, which is
    // the path the caller gave.
    ASSERT_EQ(symlink(fifo.c_str(), fifoLink.c_str()), 0);
    std::vector<std::pair<std::string, std::string>> refused = {
        {fifo, fifo + ": cannot be read: is a FIFO"},
        {fifoLink, fifoLink + ": cannot be read: is a FIFO"},
        {dir.Path(), dir.Path() + ": cannot be read: is a folder"},
    };
    // A node of the test's own for the zero device, whose reads never end.
    const std::string device = dir.File("zero.plan");
    // The device joins the list only when its node could be made. Otherwise the test fails instead
    // of skipping the case, so a run without the needed rights cannot pass unnoticed.
    if (mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 5)) == 0)
        refused.emplace_back(device, device + ": cannot be read: is a device");
    else
        ADD_FAILURE() << "cannot make a device node here (the tests run as root)";
    for (const auto& [path, message] : refused) {
        Plan plan;
        std::string error;
        EXPECT_FALSE(ReadPlan(path, std::nullopt, plan, error));
        // The whole message is compared, and it has no line number because no line was read.
        EXPECT_EQ(error, message);
    }

    // A file of a few GiB without a line end (sparse: it takes no room), after a plan's header:
    // refused once the bound is read, not read to its end.
    const std::string huge = dir.Write("huge.plan", PlanHeaderLine(Header(1)) + "\n");
    ASSERT_EQ(truncate(huge.c_str(), std::int64_t{3} << 30), 0);
    Plan plan;
    std::string error;
    EXPECT_FALSE(ReadPlan(huge, std::nullopt, plan, error));
    EXPECT_EQ(error, huge + ":2: the line is longer than 16 MiB");
}

// One input for LineFile. The lines listed are those handed out before reading stops, whether it
// stops at the end of the file or at a line that is too long.
struct LineCase {
    const char* name;
    std::string text;
    std::vector<std::string> lines;  // read before the end or the failure
    bool tooLong;
};

TEST(PlanFile, LinesAreReadOneByOneWithinTheirBound)
{
    test::TempDir dir;
    // Lines across the reader's 64 KiB chunks, right at the bound and one byte beyond it.
    constexpr std::size_t kLimit = 100 * 1024;
    const std::string full(kLimit, 'a');
    const LineCase cases[] = {
        {"lines", "one\ntwo\n", {"one", "two"}, false},
        {"last_without_end", "one\ntwo", {"one", "two"}, false},
        {"blank_lines_count", "\n\none\n", {"", "", "one"}, false},
        {"carriage_returns_kept", "one\r\n", {"one\r"}, false},
        {"at_the_bound", "x\n" + full + "\n" + full, {"x", full, full}, false},
        {"beyond_the_bound", "x\n" + full + "b\nnext\n", {"x"}, true},
        {"last_beyond_the_bound", full + "b", {}, true},
        {"empty", "", {}, false},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        LineFile file(kLimit);
        std::string why;
        ASSERT_TRUE(file.Open(dir.Write(c.name, c.text), why)) << why;
        std::vector<std::string> lines;
        // Next returns false both at the end and on failure, so Error() has to be asked afterwards
        // to tell them apart.
        for (std::string line; file.Next(line);)
            lines.push_back(line);
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(file.Error(), c.tooLong ? "the line is longer than 102400 bytes" : "");
        if (c.tooLong) {
            // The number is that of the line that failed, not of the last one delivered. With "x"
            // read first it is 2, and when the very first line is too long it is 1.
            EXPECT_EQ(file.LineNumber(), static_cast<std::int64_t>(c.lines.size()) + 1);
        }
    }
    LineFile missing(kLimit);
    std::string why;
    EXPECT_FALSE(missing.Open(dir.File("missing"), why));
    EXPECT_EQ(why, "does not exist");
}

TEST(PlanFile, TextOfAPlanReachesNoTerminalRaw)
{
    // Control characters in every form a terminal acts on; other text, UTF-8 too, as it is.
    EXPECT_EQ(EscapeField("a\x1b[2Jb\x07\r\x7f\x01"), "a\\x1b[2Jb\\x07\\x0d\\x7f\\x01");
    // The literal is split because "3" and "1" are hex digits and would be drawn into the escape.
    // The two bytes are one control character in UTF-8, and both are escaped.
    EXPECT_EQ(EscapeField("\xc2\x9b"
                          "31m"),
              "\\xc2\\x9b31m")
        << "C1 CSI in UTF-8";
    EXPECT_EQ(EscapeField("tab\there\nnew \\ line"), "tab\\there\\nnew \\\\ line");
    // The pair c2 a0 lies just past the control range, which ends at c2 9f, so it stays. The lone
    // e9 bytes stay too, although they are not valid UTF-8.
    EXPECT_EQ(EscapeField("Sch\xc3\xb6n \xc2\xa0 \xe9t\xe9"), "Sch\xc3\xb6n \xc2\xa0 \xe9t\xe9");

    // A broken plan's message quotes the plan: escaped.
    test::TempDir dir;
    std::string line = PlanItemLine(Item(0));
    // The control characters are written as JSON escapes, so the file holds only printable text
    // and they appear once the line is parsed. The message must escape the decoded value.
    line.replace(line.find("\"convert\""), 9, "\"\\u001b]0;owned\\u0007\"");
    const std::string path = dir.Write("escape.jsonl", PlanHeaderLine(Header(1)) + "\n" + line);
    Plan plan;
    std::string error;
    EXPECT_FALSE(ReadPlan(path, std::nullopt, plan, error));
    EXPECT_EQ(error, path + ":2: unknown decision \"\\x1b]0;owned\\x07\"");
}

TEST(PlanFile, OnlyAPlansFirstLineIsTakenForAHeader)
{
    EXPECT_TRUE(IsPlanHeaderLine(PlanHeaderLine(Header(3))));
    std::string newer = PlanHeaderLine(Header(3));
    // The version is left out of the decision, unlike in ReadPlan, which refuses a plan newer than
    // it knows.
    newer.replace(newer.find("\"version\":1"), 11, "\"version\":9");
    EXPECT_TRUE(IsPlanHeaderLine(newer)) << "a newer plan is still a plan, not to be replaced";
    EXPECT_FALSE(IsPlanHeaderLine("{\"kind\":\"other\"}"));
    EXPECT_FALSE(IsPlanHeaderLine("# notes"));
    EXPECT_FALSE(IsPlanHeaderLine(""));
}

// One text to parse; the range is compared only when the text is expected to be accepted.
struct RangeCase {
    std::string text;
    bool ok;
    ItemRange range;
};

TEST(ItemRanges, ItemsAndRangesAreReadAndFittedToThePlan)
{
    // A single item becomes a range whose two ends are equal, so 17 gives {17, 17}. 2147483648 is
    // one more than a signed 32-bit integer can hold and is refused.
    const RangeCase items[] = {
        {"0", true, {0, 0}}, {"17", true, {17, 17}}, {"-1", false, {}},
        {"x", false, {}},    {"", false, {}},        {"2147483648", false, {}},
    };
    for (const RangeCase& c : items) {
        ItemRange range;
        // These functions return a message, and an empty one means success.
        EXPECT_EQ(ReadItem(c.text, range).empty(), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(range, c.range) << c.text;
        }
    }
    const RangeCase ranges[] = {
        {"0-9", true, {0, 9}}, {"5-5", true, {5, 5}}, {"1000-1999", true, {1000, 1999}},
        {"9-0", false, {}},    {"3", false, {}},      {"-3", false, {}},
        {"1-2-3", false, {}},  {"a-b", false, {}},    {"1-", false, {}},
    };
    for (const RangeCase& c : ranges) {
        ItemRange range;
        EXPECT_EQ(ReadItemRange(c.text, range).empty(), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(range, c.range) << c.text;
        }
    }

    // A range past the plan's end stops at its last item; one that starts past it is refused.
    ItemRange range{90, 199};
    // With 150 items the last index is 149, so 90 to 199 is cut to 90 to 149. Below, 150 is the
    // first index past the end, so nothing is left to keep and the message names the valid
    // indexes.
    EXPECT_EQ(FitItemRange(150, range), "");
    EXPECT_EQ(range, (ItemRange{90, 149}));
    range = ItemRange{150, 150};
    EXPECT_NE(FitItemRange(150, range).find("0 to 149"), std::string::npos);
}

TEST(ItemRanges, AJobArrayTaskConvertsTheItemOfItsTaskId)
{
    // The task id is passed as text, or as a null pointer when there is none. It is used only
    // without an explicit range, and then the whole text must be a number: "12" gives {12, 12},
    // while "4_2" is refused and quoted.
    ItemRange range;
    EXPECT_EQ(ResolveItemRange(std::nullopt, "12", range), "");
    EXPECT_EQ(range, (ItemRange{12, 12}));
    // An explicit range wins over the task's id: each task of a smaller array takes many items.
    EXPECT_EQ(ResolveItemRange(ItemRange{100, 199}, "1", range), "");
    EXPECT_EQ(range, (ItemRange{100, 199}));

    EXPECT_NE(ResolveItemRange(std::nullopt, nullptr, range).find("--item"), std::string::npos);
    const std::string error = ResolveItemRange(std::nullopt, "4_2", range);
    EXPECT_NE(error.find("SLURM_ARRAY_TASK_ID is '4_2'"), std::string::npos) << error;
}

// ---- Markers --------------------------------------------------------------------------------

class Markers : public testing::Test {
protected:
    // The output exists before any marker does, so each test starts with a file that no marker
    // vouches for.
    void SetUp() override { output = dir.Write("out/clip.mp3", std::string(1000, 'a')); }

    // Must stay the first member: members are initialised in the order they are declared, and the
    // plan's path is taken from this folder. The plan file itself is never written, as the markers
    // need only its path and id.
    test::TempDir dir;
    std::string plan = dir.File("plan.jsonl");
    std::string output;
};

TEST_F(Markers, AnItemIsDoneOnlyWhenItsMarkerFitsItsOutput)
{
    const ItemMarkers markers(plan, "plan-a");
    EXPECT_EQ(markers.Folder(), plan + ".items");
    // An output that merely exists is not done.
    EXPECT_EQ(markers.Read(0, output).state, ItemMarkers::State::Missing);
    EXPECT_FALSE(markers.Attempted(0));

    // A start without an end reads as Unfinished, which is what an interrupted run leaves behind.
    // It counts as attempted because an output may already have been put in place.
    ASSERT_TRUE(markers.MarkStarted(0));
    EXPECT_EQ(markers.Read(0, output).state, ItemMarkers::State::Unfinished);
    EXPECT_TRUE(markers.Attempted(0));
    EXPECT_FALSE(markers.Attempted(1));

    ASSERT_TRUE(markers.MarkFailed(0, "The input ends early."));
    const ItemMarkers::Status failed = markers.Read(0, output);
    EXPECT_EQ(failed.state, ItemMarkers::State::Failed);
    EXPECT_EQ(failed.error, "The input ends early.");
    EXPECT_FALSE(markers.Attempted(0)) << "a failed attempt put no output in place";

    ASSERT_TRUE(markers.MarkDone(0, output));
    EXPECT_EQ(markers.Read(0, output).state, ItemMarkers::State::Done);
    EXPECT_EQ(markers.Read(1, output).state, ItemMarkers::State::Missing) << "one file per item";
    std::set<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(markers.Folder()))
        left.insert(entry.path().filename().string());
    // Only the last state stays on disk. The started and failed markers written earlier for item 0
    // are gone, so they cannot contradict the done one.
    EXPECT_EQ(left, std::set<std::string>{"0.done"});

    // The same name made into another plan: the markers of the first count as none.
    const ItemMarkers other(plan, "plan-b");
    // Both objects use the same folder, so the plan id recorded in the marker is what tells them
    // apart.
    EXPECT_EQ(other.Read(0, output).state, ItemMarkers::State::Missing);
    EXPECT_FALSE(other.Attempted(0));
    // A marker for another output (the item's output moved) does not make this one done.
    EXPECT_EQ(markers.Read(0, dir.Write("out/other.mp3", std::string(1000, 'a'))).state,
              ItemMarkers::State::Changed);
}

// Sets the file's modification time back to `time` (nanoseconds since the epoch).
void SetModified(const std::string& path, const timespec& time)
{
    // The first entry is the access time and the second the modification time; both are set to the
    // same value.
    const timespec times[2] = {time, time};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

timespec Modified(const std::string& path)
{
    struct stat info {};
    // An ASSERT returns without a value and does not compile in a function that returns one. The
    // zeroed struct gives a defined time if the call fails.
    EXPECT_EQ(stat(path.c_str(), &info), 0);
    return info.st_mtim;
}

void Patch(const std::string& path, std::int64_t offset, char byte)
{
    // Opening for both reading and writing keeps the existing content, so one byte is replaced and
    // the size stays the same.
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(offset);
    file.put(byte);
}

struct ChangeCase {
    const char* name;
    std::function<void(const std::string& path)> change;
};

// Each change starts from an output whose marker was just confirmed as Done, so the state seen
// afterwards is due to that change alone. Size, time and digest each have a case that the other
// checks would miss.
TEST_F(Markers, AnOutputChangedSinceItWasConvertedIsNotDone)
{
    // Large enough that only its first and last 64 KiB are hashed.
    constexpr std::int64_t kSize = 300 * 1024;
    const ChangeCase changes[] = {
        {"removed", [](const std::string& path) { std::filesystem::remove(path); }},
        {"replaced_by_a_folder",
         [](const std::string& path) {
             // A folder cannot be created under a name that a file still holds, so the file goes
             // first.
             std::filesystem::remove(path);
             std::filesystem::create_directory(path);
         }},
        {"truncated", [](const std::string& path) { std::filesystem::resize_file(path, 100); }},
        {"appended_to",
         [](const std::string& path) { std::ofstream(path, std::ios::app) << "more"; }},
        {"touched",
         [](const std::string& path) {
             timespec later = Modified(path);
             // Content and size stay as they were, so the moved time alone must be enough for
             // Changed.
             later.tv_sec += 5;
             SetModified(path, later);
         }},
        // Same size, time put back: only the digest tells.
        {"first_bytes_rewritten",
         [](const std::string& path) {
             // The time is taken before the patch, since writing moves it, and is put back
             // afterwards.
             const timespec before = Modified(path);
             Patch(path, 10, 'X');
             SetModified(path, before);
         }},
        {"last_bytes_rewritten",
         [](const std::string& path) {
             const timespec before = Modified(path);
             // The offset is 307200 - 10 = 307190, well inside the last 64 KiB, as offset 10 is
             // inside the first.
             Patch(path, kSize - 10, 'X');
             SetModified(path, before);
         }},
    };
    int index = 0;
    for (const ChangeCase& c : changes) {
        SCOPED_TRACE(c.name);
        const std::string path =
            dir.Write("out/" + std::string(c.name) + ".mp3", std::string(kSize, 'a'));
        const ItemMarkers markers(plan, "plan-a");
        ASSERT_TRUE(markers.MarkDone(index, path));
        ASSERT_EQ(markers.Read(index, path).state, ItemMarkers::State::Done);
        c.change(path);
        // Even a removed output gives Changed and not Missing, because Missing speaks of the
        // marker and that is still there.
        EXPECT_EQ(markers.Read(index, path).state, ItemMarkers::State::Changed);
        EXPECT_TRUE(markers.Attempted(index)) << "the plan wrote it once";
        ++index;
    }
}

TEST_F(Markers, MarkersAreReplacedWholeAndAMarkerThatIsNotOneCountsAsNone)
{
    const ItemMarkers markers(plan, "plan-a");
    ASSERT_TRUE(markers.MarkDone(3, output));
    ASSERT_TRUE(markers.MarkDone(3, output)) << "a rerun writes its marker again";
    EXPECT_EQ(markers.Read(3, output).state, ItemMarkers::State::Done);
    // A marker cut short (written by hand, or a full disk on a file system without rename).
    dir.Write("plan.jsonl.items/4.done", "{\"plan\":\"plan-a\",\"ind");
    dir.Write("plan.jsonl.items/5.started", "");
    EXPECT_EQ(markers.Read(4, output).state, ItemMarkers::State::Missing);
    EXPECT_EQ(markers.Read(5, output).state, ItemMarkers::State::Missing);
    // A marker for another item, copied under this item's name.
    std::filesystem::copy_file(markers.Folder() + "/3.done", markers.Folder() + "/6.done");
    EXPECT_EQ(markers.Read(6, output).state, ItemMarkers::State::Missing);
    // A marker far larger than any: not read whole, and none (a done marker padded to 2 MiB).
    std::string padded = test::ReadAll(markers.Folder() + "/3.done");
    // Subtracting 2 from the size of an empty string would wrap around to a huge position and make
    // insert throw.
    ASSERT_FALSE(padded.empty());
    // The spaces go in before the last two characters, so the marker keeps its original ending and
    // is not simply cut short.
    padded.insert(padded.size() - 2, std::string(2 * 1024 * 1024, ' '));
    dir.Write("plan.jsonl.items/3.done", padded);
    EXPECT_EQ(markers.Read(3, output).state, ItemMarkers::State::Missing);
    // A folder that cannot be made: the marker is not written, and that is said.
    dir.Write("blocked.jsonl.items", "a file where the folder would go");
    // The marker folder would be "blocked.jsonl.items", which is now a regular file, so it cannot
    // be created and MarkStarted must return false.
    const ItemMarkers blocked(dir.File("blocked.jsonl"), "plan-a");
    EXPECT_FALSE(blocked.MarkStarted(0));
}

}  // namespace
}  // namespace pellumar::cli
