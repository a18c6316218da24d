/*
 * Turns a plan into JSON lines and back, and refuses on reading what a task must not act on.
 * PlanHeaderLine and PlanItemLine write text through PutText, and ReadHeader and ReadItem undo
 * that through LineReader, so field names and the base64 form must match on both sides. ReadPlan
 * drives the reading: the header comes first because its count bounds the lines after it, then
 * each wanted line passes ReadItem and, when it converts, EngineLineProblem. Problems travel up as
 * text, empty for success, and ReadPlan adds the path and line number.
 */
#include "plan/PlanFile.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringDecoder>
#include <array>

#include "base/LineFile.h"
#include "base/RunSummary.h"
#include "kestrum/EncoderLine.h"

namespace pellumar::cli {

namespace {

// A task hands an item's engine line to the engine as it is and judges the item by its
// `output`: a line that read another input, or wrote another file, would convert what the
// plan's decisions never looked at, and could replace a file no decision let it replace. The
// line is read with the engine's own reader, so that no path hides in an option's value and no
// value passes for a path: it must read the item's input and then at most its audio, and write
// the item's output. Returns what is wrong, or an empty string.
std::string EngineLineProblem(const PlanItem& item)
{
    std::vector<kestrum::LineArgument> arguments;
    std::string error;
    if (!kestrum::ReadArgumentLine(item.engine, arguments, error))
        return "its \"engine\" line cannot be read: " + error;
    std::vector<const std::string*> inputs;
    const std::string* output = nullptr;
    for (const kestrum::LineArgument& argument : arguments) {
        const kestrum::ArgumentRow& row = kestrum::kEncoderOptions[argument.row];
        if (row.kind != kestrum::ArgumentKind::Path)
            continue;  // a name, a number or a tag: the engine never opens it
        if (argument.row == kestrum::kArgInput)
            inputs.push_back(&argument.value);
        else if (argument.row == kestrum::kArgOutput)
            output = &argument.value;
        else
            return "its \"engine\" line names a file with \"" + std::string(row.option) + "\"";
    }
    const std::string wrong =
        "its \"engine\" line does not read its \"input\" and write its \"output\"";
    if (inputs.empty())
        return wrong + ": it reads no input";
    if (*inputs[0] != item.input)
        return wrong + ": it reads \"" + *inputs[0] + "\"";
    // With the audio "/b.wav", the inputs "/a.mp4" and "/b.wav" pass, and a third is refused
    // whatever it names. A line that leaves the audio out passes too.
    for (std::size_t i = 1; i < inputs.size(); ++i) {
        if (i > 1 || item.audio.empty() || *inputs[i] != item.audio)
            return wrong + ": it reads \"" + *inputs[i] + "\" too" +
                   (i == 1 && !item.audio.empty() ? ", not its \"audio\"" : "");
    }
    if (output == nullptr)
        return wrong + ": it writes no output";
    if (*output != item.output)
        return wrong + ": it writes \"" + *output + "\"";
    return {};
}

// Plans are made with absolute paths so that a task may start in any folder; a relative one
// would name a file of whatever folder the task started in.
bool IsAbsolute(const std::string& path)
{
    return !path.empty() && path.front() == '/';
}

// The words of the file format, for writing and for reading. A new PlanDecision needs a row here,
// else DecisionName gives it an empty name and ReadItem refuses the line.
constexpr std::array<std::pair<PlanDecision, std::string_view>, 4> kDecisions = {{
    {PlanDecision::Convert, "convert"},
    {PlanDecision::Overwrite, "overwrite"},
    {PlanDecision::Skip, "skip"},
    {PlanDecision::Refuse, "refuse"},
}};

constexpr std::string_view kBase64Suffix = "_base64";

bool IsUtf8(std::string_view text)
{
    // Stateless makes a sequence cut off at the end an error instead of a wait for more bytes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() is lazy: the conversion to QString is what runs it, so it must come before
    // hasError().
    const QString decoded = decoder.decode(QByteArrayView(text.data(), text.size()));
    return !decoder.hasError();
}

// Puts `text` into `object` under `key`, as base64 under key + "_base64" when it is not UTF-8.
void PutText(QJsonObject& object, std::string_view key, const std::string& text)
{
    if (IsUtf8(text)) {
        object.insert(QLatin1StringView(key.data(), key.size()), QString::fromStdString(text));
        return;
    }
    // A text of the single byte 0xFF, which is not UTF-8, is written as "/w==" and so keeps its
    // byte.
    const QByteArray bytes(text.data(), static_cast<qsizetype>(text.size()));
    object.insert(QString::fromLatin1(key.data(), key.size()) +
                      QLatin1StringView(kBase64Suffix.data(), kBase64Suffix.size()),
                  QString::fromLatin1(bytes.toBase64()));
}

// Compact output has no line breaks and JSON escapes those inside strings, so even a path with a
// newline stays on one line.
std::string LineText(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

// Reads the fields of one line; the first problem found is kept in `error`.
class LineReader {
public:
    explicit LineReader(const QJsonObject& object) : m_object(object) {}

    const std::string& Error() const { return m_error; }

    bool Has(std::string_view key) const
    {
        return m_object.contains(Key(key)) || m_object.contains(Key(key) + Suffix());
    }

    // The plain field wins over the base64 one. With `required` false a missing field gives an
    // empty text and no problem, but a plain field of another type still fails when there is no
    // base64 one.
    std::string Text(std::string_view key, bool required = true)
    {
        const QJsonValue plain = m_object.value(Key(key));
        if (plain.isString())
            return plain.toString().toStdString();
        const QJsonValue encoded = m_object.value(Key(key) + Suffix());
        if (encoded.isString()) {
            // By default Qt skips characters that are not base64, which would yield a different
            // path; here they make the decoding fail.
            const auto decoded = QByteArray::fromBase64Encoding(
                encoded.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            if (decoded)
                return decoded.decoded.toStdString();
            Fail("\"" + std::string(key) + std::string(kBase64Suffix) + "\" is not base64");
            return {};
        }
        if (required || !plain.isUndefined())
            Fail("\"" + std::string(key) + "\" is missing or not a text");
        return {};
    }

    // On a problem `low` is returned, so the caller can go on with a value in range and look at
    // Error() later.
    std::int64_t Number(std::string_view key, std::int64_t low)
    {
        const QJsonValue value = m_object.value(Key(key));
        // The test below checks the bounds before it casts, since casting a double beyond the
        // range of int64 is undefined. The cast drops a fraction: 2.5 becomes 2, which differs, so
        // 2.5 is refused.
        const double number = value.toDouble(-1);
        // JSON numbers are doubles; whole numbers up to 2^53 are exact.
        if (!value.isDouble() || number < static_cast<double>(low) || number > 9007199254740992.0 ||
            number != static_cast<double>(static_cast<std::int64_t>(number))) {
            Fail("\"" + std::string(key) + "\" is missing or not a whole number from " +
                 std::to_string(low));
            return low;
        }
        return static_cast<std::int64_t>(number);
    }

    void Fail(const std::string& problem)
    {
        if (m_error.empty())
            m_error = problem;
    }

private:
    static QString Key(std::string_view key) { return QString::fromLatin1(key.data(), key.size()); }
    static QString Suffix() { return Key(kBase64Suffix); }

    // Held by reference: the object must outlive the reader.
    const QJsonObject& m_object;
    std::string m_error;
};

// Parses one line into a JSON object; empty `error` on success.
QJsonObject ParseObject(std::string_view line, std::string& error)
{
    QJsonParseError parse{};
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray(line.data(), static_cast<qsizetype>(line.size())), &parse);
    if (parse.error != QJsonParseError::NoError) {
        error = "not JSON (" + parse.errorString().toStdString() + " at character " +
                std::to_string(parse.offset + 1) + ")";
        return {};
    }
    if (!document.isObject()) {
        error = "not a JSON object";
        return {};
    }
    return document.object();
}

// A refusal that means the line is no plan at all must start with "not a plan", and the others
// must not: IsPlanHeaderLine tells them apart by that text.
std::string ReadHeader(std::string_view line, PlanHeader& header)
{
    std::string error;
    const QJsonObject object = ParseObject(line, error);
    if (!error.empty())
        return "not a plan of pellumar-cli: the first line is " + error;
    if (object.value("kind").toString().toStdString() != kPlanKind)
        return "not a plan of pellumar-cli: the first line has no \"kind\": \"" +
               std::string(kPlanKind) + "\"";
    LineReader reader(object);
    const std::int64_t version = reader.Number("version", 1);
    if (!reader.Error().empty())
        return reader.Error();
    // Tested before the other fields, which a newer version may hold in another form. It also
    // keeps the cast to int below in range.
    if (version > kPlanVersion)
        return "the plan's format version is " + std::to_string(version) +
               "; this pellumar-cli reads versions up to " + std::to_string(kPlanVersion);
    header.version = static_cast<int>(version);
    header.id = reader.Text("id");
    header.items = reader.Number("items", 0);
    header.format = reader.Text("format", false);
    header.preset = reader.Text("preset", false);
    header.created = reader.Text("created", false);
    if (reader.Error().empty() && header.id.empty())
        reader.Fail("\"id\" is empty");
    return reader.Error();
}

// Reads on after a problem, since LineReader keeps the first one; tests that build on earlier
// fields therefore look at Error() first. `item` is complete only when the result is empty.
std::string ReadItem(std::string_view line, std::int64_t expected, PlanItem& item)
{
    std::string error;
    const QJsonObject object = ParseObject(line, error);
    if (!error.empty())
        return error;
    LineReader reader(object);
    item.index = reader.Number("index", 0);
    // `expected` is the line's place among the item lines, so a removed, repeated or moved line
    // shows up here.
    if (reader.Error().empty() && item.index != expected)
        reader.Fail("item " + std::to_string(expected) + " expected here, found item " +
                    std::to_string(item.index));
    item.input = reader.Text("input");
    const std::string decision = reader.Text("decision");
    const std::optional<PlanDecision> known = DecisionNamed(decision);
    if (reader.Error().empty() && !known)
        reader.Fail("unknown decision \"" + decision + "\"");
    // An unknown decision has already failed; Refuse stands in because it requires neither an
    // output nor an engine line.
    item.decision = known.value_or(PlanDecision::Refuse);
    item.output = reader.Text("output", item.decision != PlanDecision::Refuse);
    item.engine = reader.Text("engine", item.Converts());
    item.audio = reader.Text("audio", false);
    const auto needAbsolute = [&reader](std::string_view key, const std::string& path) {
        if (reader.Error().empty() && !IsAbsolute(path))
            reader.Fail("its \"" + std::string(key) + "\" is not an absolute path: \"" + path +
                        "\"");
    };
    needAbsolute("input", item.input);
    if (!item.output.empty())
        needAbsolute("output", item.output);
    if (!item.audio.empty())
        needAbsolute("audio", item.audio);
    // Text() lets a field through that is present but empty. Past this test `output` is not empty,
    // so it cannot equal an empty `audio` in the next one.
    if (reader.Error().empty() && item.Converts() && (item.engine.empty() || item.output.empty()))
        reader.Fail("an item to convert needs its \"output\" and \"engine\"");
    if (reader.Error().empty() && item.Converts() &&
        (item.output == item.input || item.output == item.audio))
        reader.Fail("its \"output\" is the file it reads");
    if (reader.Error().empty() && item.Converts()) {
        if (const std::string problem = EngineLineProblem(item); !problem.empty())
            reader.Fail(problem);
    }
    item.reason = reader.Text("reason", false);
    // Number() fails on a missing field, so Has() is what makes these three optional; a missing
    // one stays 0.
    if (reader.Has("durationMs"))
        item.durationMs = reader.Number("durationMs", 0);
    if (reader.Has("sizeLimitBytes"))
        item.sizeLimitBytes = reader.Number("sizeLimitBytes", 0);
    if (reader.Has("fitSizeBytes"))
        item.fitSizeBytes = reader.Number("fitSizeBytes", 0);
    return reader.Error();
}

}  // namespace

std::string_view DecisionName(PlanDecision decision)
{
    for (const auto& [value, name] : kDecisions) {
        if (value == decision)
            return name;
    }
    return {};
}

std::optional<PlanDecision> DecisionNamed(std::string_view name)
{
    for (const auto& [value, text] : kDecisions) {
        if (text == name)
            return value;
    }
    return std::nullopt;
}

std::string PlanHeaderLine(const PlanHeader& header)
{
    QJsonObject object;
    object.insert("kind", QString::fromLatin1(kPlanKind.data(), kPlanKind.size()));
    object.insert("version", header.version);
    PutText(object, "id", header.id);
    object.insert("items", static_cast<double>(header.items));
    PutText(object, "format", header.format);
    PutText(object, "preset", header.preset);
    PutText(object, "created", header.created);
    return LineText(object);
}

std::string PlanItemLine(const PlanItem& item)
{
    QJsonObject object;
    object.insert("index", static_cast<double>(item.index));
    PutText(object, "input", item.input);
    // Written even when empty: ReadItem requires the field for a skipped item but accepts an empty
    // text.
    PutText(object, "output", item.output);
    const std::string_view decision = DecisionName(item.decision);
    object.insert("decision", QString::fromLatin1(decision.data(), decision.size()));
    if (item.Converts())
        PutText(object, "engine", item.engine);
    // From here on empty texts and zeros are left out; ReadItem gives a missing one the same empty
    // text or 0.
    if (!item.audio.empty())
        PutText(object, "audio", item.audio);
    if (!item.reason.empty())
        PutText(object, "reason", item.reason);
    if (item.durationMs > 0)
        object.insert("durationMs", static_cast<double>(item.durationMs));
    if (item.sizeLimitBytes > 0)
        object.insert("sizeLimitBytes", static_cast<double>(item.sizeLimitBytes));
    if (item.fitSizeBytes > 0)
        object.insert("fitSizeBytes", static_cast<double>(item.fitSizeBytes));
    return LineText(object);
}

bool IsPlanHeaderLine(std::string_view firstLine)
{
    PlanHeader header;
    const std::string error = ReadHeader(firstLine, header);
    // rfind from position 0 tests only the start of the text. A header of version 2 fails with
    // "the plan's format version is 2" and still counts as a plan; a line that is not JSON fails
    // with "not a plan" and does not. RefusedTarget decides by this what may be replaced.
    return error.rfind("not a plan", 0) != 0;
}

bool ReadPlan(const std::string& path, const std::optional<ItemRange>& only, Plan& plan,
              std::string& error)
{
    // Line by line: a plan may have a hundred thousand items, and a file named by mistake may
    // be any size, or have no line ends at all.
    LineFile file(kPlanLineLimit);
    if (std::string why; !file.Open(path, why)) {
        error = EscapeField(path) + ": cannot be read: " + why;
        return false;
    }
    // The problem may quote the plan's text, which is anybody's: escaped, no control character
    // of it reaches a terminal.
    const auto fail = [&](std::int64_t line, const std::string& problem) {
        error = EscapeField(path + ":" + std::to_string(line) + ": " + problem);
        return false;
    };
    // A failure after this point leaves the header and the items read so far in `plan`.
    plan = Plan{};
    std::int64_t itemLines = 0;
    std::string line;
    while (file.Next(line)) {
        const std::int64_t lineNumber = file.LineNumber();
        if (lineNumber == 1) {
            if (std::string problem = ReadHeader(line, plan.header); !problem.empty())
                return fail(1, problem);
            continue;
        }
        const std::int64_t index = itemLines++;
        if (index >= plan.header.items)
            return fail(lineNumber, "more item lines than the " +
                                        std::to_string(plan.header.items) + " the header counts");
        // The range 3 to 5 gives three entries, and items[0] then has index 3: a position in
        // `plan.items` is not an item number.
        if (only && (index < only->first || index > only->last))
            continue;
        PlanItem item;
        if (std::string problem = ReadItem(line, index, item); !problem.empty())
            return fail(lineNumber, problem);
        plan.items.push_back(std::move(item));
    }
    // Next() also returns false on a read error, so this comes first; otherwise a failed read
    // would be reported as an empty or short plan.
    if (!file.Error().empty())
        return fail(file.LineNumber(), file.Error());
    if (file.LineNumber() == 0)
        return fail(1, "the file is empty, not a plan of pellumar-cli");
    // Reading goes on to the end even past the wanted range, so a plan cut short is refused for
    // every task: with a count of 5 and 3 item lines, the task for item 0 fails too.
    if (itemLines != plan.header.items)
        return fail(file.LineNumber(), "the plan ends after " + std::to_string(itemLines) +
                                           " item lines; its header counts " +
                                           std::to_string(plan.header.items));
    return true;
}

}  // namespace pellumar::cli
